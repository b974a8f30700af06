/*
 * Sets the view model up and down and runs an import from chosen files to one extraction batch.
 * importFiles checks the files, asks the repository for an upload target and sends the bytes file
 * by file, then creates the batch over the collected references. The upload stage doubles as the
 * lock: an import starts only from idle, and both _failImport and the success path go back there.
 * Since the view model can go away during an await, a QPointer is tested before members are
 * touched again. The new batch then joins the list that the poll follows.
 */
#include "knowledge_import_view_model.h"

#include "application/server_work/server_job.h"
#include "clock.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/knowledge_import_dismissals.h"

#include <QUuid>

#include <algorithm>

Q_LOGGING_CATEGORY(lcKnowledgeImportViewModel, "kestrova.knowledge_base.import")

KnowledgeImportViewModel::KnowledgeImportViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : Clock::system()),
      // Behind the window the poll waits; back in front it waits a whole interval again.
      m_poll(new ServerJob({.intervalMs = kPollIntervalMs, .maxBackoffSteps = 4, .readAtOnceInFront = false}, m_clock,
                           m_services.lifecycle, this)),
      m_dismissals(m_services.dismissals ? m_services.dismissals
                                         : new KnowledgeImportDismissals(m_services.preferences, this))
{
    // A dismissal on another screen hides the batch here too.
    connect(m_dismissals, &KnowledgeImportDismissals::changed, this, &KnowledgeImportViewModel::_notify);
    // The job starts idle, so constructing the view model reads nothing; startMonitoring,
    // refreshBatches or a changed batch sets it going. The second function passes on the verdict
    // _listBatches has already reached.
    m_poll->follow<ServerJobNext>([this]() { return _listBatches(); }, [](ServerJobNext next) { return next; },
                                  ServerJob::Start::idle);
}

KnowledgeImportViewModel::~KnowledgeImportViewModel()
{
    dispose();
}

QString KnowledgeImportViewModel::_newUuid() const
{
    return m_services.uuid ? m_services.uuid() : QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void KnowledgeImportViewModel::_notify()
{
    // Operations that were waiting when dispose ran still come through here as they finish.
    if (!m_isDisposed)
        emit changed();
}

void KnowledgeImportViewModel::dispose()
{
    if (m_isDisposed)
        return;
    // Set before the poll is stopped and the upload cancelled, so whatever those calls set off
    // finds the view model disposed. The destructor comes here again after an owner's own dispose
    // and returns above.
    m_isDisposed = true;
    m_poll->stop();
    cancelUpload();
}

void KnowledgeImportViewModel::cancelUpload()
{
    // Only marks the token; importFiles notices it and resets the stage through _failImport. While
    // submitting, the request for the batch is already out, so the call does nothing.
    if ((m_uploadStage == UploadStage::preparing || m_uploadStage == UploadStage::uploading) && m_uploadCancellation)
        m_uploadCancellation->cancel();
}

Result<KnowledgeImportBatch> KnowledgeImportViewModel::_failImport(std::shared_ptr<const AppException> error)
{
    // A cancelled token outranks the error passed in, since an upload broken off by the token may
    // come back as some other failure that would then be shown.
    if (m_uploadCancellation && m_uploadCancellation->isCancelled())
        error = KnowledgeImportCancelledException().share();
    if (dynamic_cast<const KnowledgeImportCancelledException *>(error.get()))
        m_errorMessage.reset();
    else
        m_errorMessage = error->toString();
    m_uploadStage = UploadStage::idle;
    m_uploadProgress = 0.0;
    m_uploadCancellation.reset();
    _notify();
    return Result<KnowledgeImportBatch>::error(std::move(error));
}

// The files are taken by value because the loop holds references into the list across its awaits.
QCoro::Task<Result<KnowledgeImportBatch>> KnowledgeImportViewModel::importFiles(QList<KnowledgeImportFile> files)
{
    using R = Result<KnowledgeImportBatch>;
    // The checks come before any state changes, so a refused call leaves a running import's stage,
    // token and message as they were. Their errors go to the caller only, not into the error
    // message.
    if (m_uploadStage != UploadStage::idle)
        co_return R::error(KnowledgeImportStateException(QStringLiteral("A knowledge import is already running")));
    if (files.isEmpty() || files.size() > kMaxFiles)
        co_return R::error(FormatException(QStringLiteral("Select between 1 and 5 files")));
    for (const KnowledgeImportFile &file : std::as_const(files)) {
        if (!isSupportedKnowledgeImportFile(file.name, file.contentType))
            co_return R::error(FormatException(QStringLiteral("Only PDF and Markdown files are supported")));
        if (file.bytes.isEmpty() || file.bytes.size() > knowledgeImportMaxBytesFor(file.name))
            co_return R::error(FormatException(QStringLiteral("A selected file is empty or too large")));
    }

    QPointer<KnowledgeImportViewModel> self(this);
    m_uploadStage = UploadStage::preparing;
    m_uploadProgress = 0.0;
    m_errorMessage.reset();
    // The local copy stays valid for this import after _failImport has reset the member.
    const auto token = std::make_shared<KnowledgeImportUploadCancellation>();
    m_uploadCancellation = token;
    _notify();

    // Gone while waiting: the caller learns it was cancelled, nothing here is touched.
    const auto gone = [] { return R::error(KnowledgeImportCancelledException()); };
    const int count = int(files.size());
    QStringList refs;
    for (int i = 0; i < count; ++i) {
        const KnowledgeImportFile &file = files.at(i);
        if (token->isCancelled())
            co_return _failImport(KnowledgeImportCancelledException().share());
        auto asking = m_services.interviews->createKnowledgeImportUpload(file);
        const Result<KnowledgeImportUploadTarget> target = co_await asking;
        if (!self)
            co_return gone();
        if (target.isError())
            co_return _failImport(target.errorPtr());
        if (target.value().maxBytes < file.bytes.size())
            co_return _failImport(FormatException(QStringLiteral("File exceeds the server upload limit")).share());
        // Catches a cancel that came while the target was being requested, before any bytes of
        // this file are sent.
        if (token->isCancelled())
            co_return _failImport(KnowledgeImportCancelledException().share());
        // From the second file on the stage is already uploading; it does not fall back to
        // preparing between files.
        m_uploadStage = UploadStage::uploading;
        _notify();
        InterviewRepository::KnowledgeImportProgress onProgress = [self, i, count](double p) {
            // A report that arrives after the stage has left uploading is dropped, else it would
            // overwrite the 1.0 or 0.0 set there.
            if (!self || self->m_uploadStage != UploadStage::uploading)
                return;
            // Files weigh the same whatever their size: the second of four (i = 1) at half way
            // gives (1 + 0.5) / 4 = 0.375. The clamp keeps a file within its own share.
            self->m_uploadProgress = (i + std::clamp(p, 0.0, 1.0)) / count;
            self->_notify();
        };
        auto uploading = m_services.interviews->uploadKnowledgeImportFile(target.value(), file, std::move(onProgress), token);
        const Result<void> uploaded = co_await uploading;
        if (!self)
            co_return gone();
        if (uploaded.isError())
            co_return _failImport(uploaded.errorPtr());
        refs.append(target.value().uploadRef);
    }
    // The last point where a cancel counts, for one that came during the final upload.
    if (token->isCancelled())
        co_return _failImport(KnowledgeImportCancelledException().share());
    m_uploadStage = UploadStage::submitting;
    m_uploadProgress = 1.0;
    _notify();

    // Every batch creation is a new request: an id is never reused.
    auto creating = m_services.interviews->createKnowledgeImportBatch(_newUuid(), refs);
    const Result<KnowledgeImportBatch> batch = co_await creating;
    if (!self)
        co_return gone();
    if (batch.isError())
        co_return _failImport(batch.errorPtr());
    m_uploadStage = UploadStage::idle;
    m_uploadProgress = 0.0;
    m_uploadCancellation.reset();
    // Merged first, because _schedulePollIfNeeded looks through the known batches for an active
    // one.
    _mergeBatch(batch.value());
    _schedulePollIfNeeded();
    _notify();
    co_return batch;
}
