/*
 * Feeds the resume screens: it loads the list page by page, works out the total, offers the
 * single-resume calls as commands and passes edits to the save queue. List loads are coroutines
 * that share m_loadSequence; after each wait a load checks that the view model still exists and
 * that its number is still the newest before it touches any state. m_listGeneration does the same
 * for the total, which belongs to one load of the first page. Status changes from the loads and
 * from the save queue reach the screens through the single changed() signal.
 */
#include "resume_view_model.h"

#include "data/repositories/interview/interview_repository.h"
#include "ui/core/utils/formatters.h"
#include "utils/data_changes.h"

Q_LOGGING_CATEGORY(lcResumeViewModel, "kestrova.resume")

// ---- the update command ---------------------------------------------------------------------

CoalescingResumeUpdateCommand::CoalescingResumeUpdateCommand(Queue queue, QObject *parent)
    : QObject(parent), m_queue(std::move(queue))
{
}

QCoro::Task<Result<void>> CoalescingResumeUpdateCommand::execute(QString resumeId, Resume resume,
                                                                  std::optional<Resume> base)
{
    // The command may be destroyed during the wait. The answer is still returned then, but the
    // counter and the signal are left alone.
    const QPointer<CoalescingResumeUpdateCommand> self(this);
    // A count rather than a flag, because edits overlap: with two waiting, the first answer brings
    // it from 2 to 1 and the command still shows work in flight.
    ++m_inFlight;
    emit changed();
    const Result<void> answer = co_await m_queue(std::move(resumeId), std::move(resume), std::move(base));
    if (self) {
        --m_inFlight;
        emit changed();
    }
    co_return answer;
}

// ---- the view model ---------------------------------------------------------------------------

ResumeViewModel::ResumeViewModel(InterviewRepository *repository, QObject *parent, ResumeSaveQueue *saves)
    : QObject(parent),
      m_repository(repository),
      m_threads(new ResumeThreadListModel(this)),
      m_saves(saves ? saves : new ResumeSaveQueue(repository, nullptr, this))
{
    m_load = new Command0<void>([this]() { return _loadFirstPage(); }, this);
    // This command and those for delete, read and title capture the repository rather than this
    // view model, so their calls do not depend on the view model's life. The repository has to
    // outlive them.
    m_listResumes = new Command1<ListThreads, int>(
        [repository](int page) { return resumeCallOrFailure(repository->listResumes(page)); }, this);
    m_deleteResume = new Command1<void, QString>(
        [repository](QString id) { return resumeCallOrFailure(repository->deleteResume(std::move(id))); }, this);
    m_createResume = new Command1<Thread, ResumeCreateRequest>(
        [this](ResumeCreateRequest request) { return _create(std::move(request)); }, this);
    m_getResume = new Command1<Thread, QString>(
        [repository](QString id) { return resumeCallOrFailure(repository->getResume(std::move(id))); }, this);
    m_updateResumeTitle = new Command1<void, ResumeTitleChange>(
        [repository](ResumeTitleChange change) {
            return resumeCallOrFailure(repository->updateResumeTitle(change.resumeId, change.title));
        },
        this);
    m_updateResume = new CoalescingResumeUpdateCommand(
        [this](QString id, Resume resume, std::optional<Resume> base) {
            return _queueSave(std::move(id), std::move(resume), std::move(base));
        },
        this);
    m_saveGate = new ResumeSaveGate(this);
    // Whichever screen's edit it was: the save state of every resume shows on every screen.
    connect(m_saves, &ResumeSaveQueue::changed, this, &ResumeViewModel::changed);

    m_load->trigger();
}

ResumeViewModel::~ResumeViewModel() = default;

// ---- the list -----------------------------------------------------------------------------

std::optional<qint64> ResumeViewModel::totalResumes() const
{
    if (!m_threadsLoaded || m_threadsLoadFailed)
        return std::nullopt;
    // With the last page loaded, the list itself is the total and no request is needed.
    if (m_currentPage >= m_totalPages)
        return threads().size();
    // A resolved total counts only for the page count it was worked out for. If a later page
    // reports 6 pages instead of 5, the total is unknown again until it is resolved anew.
    if (m_resolvedForPages == m_totalPages)
        return m_resolvedTotal;
    return std::nullopt;
}

QCoro::Task<Result<void>> ResumeViewModel::_loadFirstPage()
{
    const QPointer<ResumeViewModel> self(this);
    // Taking a new number supersedes any load under way, a next page included.
    const quint64 sequence = ++m_loadSequence;
    m_loadInFlight = sequence;
    // Only the flags are reset here. The old rows stay in the model until a successful answer
    // replaces them, and a failed reload leaves them there.
    m_threadsLoaded = false;
    m_threadsLoadFailed = false;
    m_moreThreadsFailed = false;
    emit changed();

    // A throw is a failed first page too: the screens then offer their retry.
    const Result<ListThreads> page = co_await resumeCallOrFailure(m_repository->listResumes(1));
    // A superseded load still reports its own outcome to its caller, but must not clear
    // m_loadInFlight, which now belongs to the newer load.
    if (!self || sequence != m_loadSequence)
        co_return page.isOk() ? Result<void>::ok() : Result<void>::error(page.errorPtr());
    m_loadInFlight = 0;
    m_threadsLoaded = true;
    if (page.isError()) {
        qCWarning(lcResumeViewModel) << "The first page of resumes failed to load";
        m_threadsLoadFailed = true;
        emit changed();
        co_return Result<void>::error(page.errorPtr());
    }
    m_threadsLoadFailed = false;
    m_currentPage = 1;
    m_totalPages = page.value().totalPages;
    m_firstPageCount = int(page.value().threads.size());
    // Tells a running _resolveTotal() that its counts are out of date. Setting m_resolvedForPages
    // to -1 below likewise makes the stored total match no page count.
    ++m_listGeneration;
    m_resolvedTotal.reset();
    m_resolvedForPages = -1;
    m_threads->replace(page.value().threads);
    emit changed();
    co_return Result<void>::ok();
}

void ResumeViewModel::resetThreads()
{
    detach(_loadFirstPage(), this, "resume list reload");
}

void ResumeViewModel::followChanges(DataChanges *changes)
{
    // Only the first object passed is followed. A second connection would reload the list twice
    // for each change.
    if (!changes || m_followsChanges)
        return;
    m_followsChanges = true;
    connect(changes, &DataChanges::changed, this, &ResumeViewModel::resetThreads);
}

void ResumeViewModel::loadMoreThreads()
{
    // The sequence number doubles as a flag: it is incremented before use, so a running load is
    // never 0.
    if (m_loadInFlight || !hasMoreThreads())
        return;
    detach(_loadNextPage(), this, "resume list page");
}

QCoro::Task<> ResumeViewModel::_loadNextPage()
{
    const QPointer<ResumeViewModel> self(this);
    // loadMoreThreads() starts this only when nothing is loading, so the new number supersedes no
    // load. It is there so that a later reload can supersede this one.
    const quint64 sequence = ++m_loadSequence;
    m_loadInFlight = sequence;
    const int page = m_currentPage + 1;
    if (m_moreThreadsFailed) {
        m_moreThreadsFailed = false;
        emit changed();
    }

    const Result<ListThreads> answer = co_await resumeCallOrFailure(m_repository->listResumes(page));
    if (!self || sequence != m_loadSequence)
        co_return; // a reload of the first page took over
    m_loadInFlight = 0;
    if (answer.isError()) {
        // The list stays; the next call asks for the same page.
        qCInfo(lcResumeViewModel) << "Resume page" << page << "failed to load";
        m_moreThreadsFailed = true;
        emit changed();
        co_return;
    }
    // Advances only on success: if page 3 fails after page 2, m_currentPage stays 2 and the next
    // call computes 3 again.
    m_currentPage = page;
    m_totalPages = answer.value().totalPages;
    m_threads->append(answer.value().threads);
    emit changed();
}

void ResumeViewModel::resolveTotalResumes()
{
    detach(_resolveTotal(), this, "resume total");
}

QCoro::Task<> ResumeViewModel::_resolveTotal()
{
    const QPointer<ResumeViewModel> self(this);
    InterviewRepository *const repository = m_repository;
    for (;;) {
        // Checked again on every pass, since a reload may have failed, or left a single page,
        // during the wait. m_resolving keeps a second call from sending the same request.
        if (m_resolving || !m_threadsLoaded || m_threadsLoadFailed || m_currentPage >= m_totalPages
            || m_totalPages == m_resolvedForPages)
            co_return;
        // Noted before the wait, to tell afterwards whether the first page was replaced in the
        // meantime.
        const quint64 generation = m_listGeneration;
        m_resolving = true;
        std::optional<qint64> total;
        try {
            total = co_await resolvePagedTotal(
                m_firstPageCount,
                [repository](int page) -> QCoro::Task<Result<int>> {
                    // Called without resumeCallOrFailure, so a throw can reach the catch below.
                    const Result<ListThreads> answer = co_await repository->listResumes(page);
                    if (answer.isError())
                        co_return Result<int>::error(answer.errorPtr());
                    co_return Result<int>::ok(int(answer.value().threads.size()));
                },
                m_totalPages);
        } catch (...) {
            // Without this reset, one throw would block every later attempt to resolve the total.
            if (self)
                m_resolving = false;
            throw;
        }
        if (!self)
            co_return;
        m_resolving = false;
        if (generation == m_listGeneration) {
            // The page count is stored along with the result even when the total is empty, so the
            // same question is not asked again until the page count or the list changes.
            m_resolvedTotal = total;
            m_resolvedForPages = m_totalPages;
            emit changed();
            co_return;
        }
        // The first page was loaded again meanwhile: its counts decide now.
    }
}

QCoro::Task<Result<Thread>> ResumeViewModel::_create(ResumeCreateRequest request)
{
    // Held in the coroutine's frame, so the later steps do not read this view model after a wait
    // and creation can finish even if the screen is gone.
    InterviewRepository *const repository = m_repository;
    const Result<QString> created = co_await resumeCallOrFailure(repository->createResume(request.title));
    if (created.isError())
        co_return Result<Thread>::error(created.errorPtr());
    const QString id = created.value();
    // Sent directly, not through the queue: the record is not on any screen yet.
    const Result<void> saved = co_await resumeCallOrFailure(repository->updateResume(id, request.resume));
    if (saved.isError())
        co_return Result<Thread>::error(saved.errorPtr());
    // Read back so that the caller gets the record as the service holds it, not one put together
    // from the request.
    co_return co_await resumeCallOrFailure(repository->getResume(id));
}

// ---- the save queue -------------------------------------------------------------------------

ResumeViewModel::SaveStatus ResumeViewModel::saveStatusFor(const QString &resumeId) const
{
    switch (m_saves->statusFor(resumeId)) {
    case ResumeSaveQueue::Status::idle:
        break;
    case ResumeSaveQueue::Status::saving:
        return SaveStatus::saving;
    case ResumeSaveQueue::Status::error:
        return SaveStatus::error;
    }
    return SaveStatus::idle;
}

std::shared_ptr<const AppException> ResumeViewModel::saveErrorFor(const QString &resumeId) const
{
    return m_saves->errorFor(resumeId);
}

bool ResumeViewModel::hasPendingResumeSave(const QString &resumeId) const
{
    return m_saves->hasPending(resumeId);
}

bool ResumeViewModel::canAnalyzeResume(const QString &resumeId) const
{
    // Both checks are needed: an edit can be waiting in the queue while no save is running or
    // failed.
    return saveStatusFor(resumeId) == SaveStatus::idle && !hasPendingResumeSave(resumeId);
}

std::optional<Resume> ResumeViewModel::unsavedResume(const QString &resumeId) const
{
    return m_saves->unsavedResume(resumeId);
}

QCoro::Task<Result<void>> ResumeViewModel::_queueSave(QString resumeId, Resume resume, std::optional<Resume> base)
{
    // Not a coroutine itself: it hands on the queue's own task, so the wait does not depend on
    // this view model. The same holds for retry and flush below.
    return m_saves->queue(std::move(resumeId), std::move(resume), std::move(base));
}

QCoro::Task<Result<void>> ResumeViewModel::retryResumeSave(QString resumeId)
{
    return m_saves->retry(std::move(resumeId));
}

QCoro::Task<Result<void>> ResumeViewModel::flushResumeSave(QString resumeId)
{
    return m_saves->flush(std::move(resumeId));
}

QCoro::Task<bool> ResumeViewModel::ensureResumeSavedBeforeHandoff(QPointer<QObject> screen, QString resumeId)
{
    const QPointer<ResumeViewModel> self(this);
    // Passes a copy of the id, since the loop needs it again for each retry.
    Result<void> answer = co_await flushResumeSave(resumeId);
    while (answer.isError()) {
        // Checked before asking, so no question opens for a screen that has gone.
        if (!screen || !self)
            co_return false;
        qCInfo(lcResumeViewModel) << "The save gate asks to retry a failed resume save";
        // Handoffs that wait at the same time share one question and get the same answer. If this
        // view model is destroyed meanwhile, its gate goes too and answers false, which ends the
        // wait.
        const bool retry = co_await m_saveGate->ask();
        if (!retry || !self)
            co_return false;
        // A retry that fails leads back to the question. For example, a failed flush, "retry",
        // another failure and "cancel" ask twice and return false.
        answer = co_await retryResumeSave(resumeId);
    }
    co_return true;
}

