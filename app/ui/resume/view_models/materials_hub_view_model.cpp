/*
 * Drives the materials hub: the latest resumes with their rename, delete and create actions, and
 * the strip of running or finished imports. A picked file passes through a profile check to an
 * import or a payment question; the import screen's result then opens the resume or asks about the
 * price again. Changes of the coordinator reload the resume list, refill the strip and, while the
 * hub is the visible page, acknowledge finished imports. Coroutines that use the hub after an
 * await hold a QPointer and test it first, because the hub can be destroyed meanwhile.
 */
#include "ui/resume/view_models/materials_hub_view_model.h"

#include "clock.h"
#include "data/repositories/resume/resume_changes.h"
#include "data/repositories/resume_analysis/resume_analysis_changes.h"
#include "data/repositories/resume/resume_import_file_check.h"
#include "data/repositories/user/user_repository.h"
#include "routing/app_router.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/platform/platform_actions.h"
#include "ui/purchase/paywall_service.h"
#include "ui/resume_analysis/view_models/resume_analysis_summary_coordinator.h"
#include "ui/resume/view_models/async_resume_import_view_model.h"
#include "ui/resume/view_models/materials_date_label.h"
#include "ui/resume/view_models/resume_detail_view_model.h"
#include "utils/detach.h"
#include "routing/resume_route_extras.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMaterialsHub, "kestrova.resume.materials")

namespace {

// A succeeded import counts only once its thread carries a resume; until then there is nothing to
// open, reload or acknowledge.
bool hasImportedResume(const ResumeImportSession &session)
{
    return session.status == ResumeImportJobStatus::succeeded && session.thread && session.thread->resume;
}

QString commonError()
{
    return MaterialsHubViewModel::tr("An error occurred, please try again later.");
}

} // namespace

// services is moved into m_services first, so everything built after it has to read m_services and
// not the parameter. The clock and resume import pointers are stored as given; only the imports
// are tested for null.
MaterialsHubViewModel::MaterialsHubViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_resumes(new ResumeViewModel(m_services.interviews, this, m_services.resumeSaves)),
      m_jdAttempts(new MaterialsJdAttemptsViewModel(m_services.jdAnalyses, m_services.clock, m_services.lifecycle, this)),
      m_summaries(new ResumeAnalysisSummaryCoordinator(m_services.analysis, m_services.clock, this)),
      m_strip(new ResumeImportStripModel(this)),
      m_knowledgeCard(new MaterialsKnowledgeBaseCardModel(m_services.knowledgeBase, m_services.knowledgeImport,
                                                          m_services.notifications, this)),
      m_retry(m_services.clock->createTimer(this)),
      m_rename(new Command1<void, ResumeTitleChange>([this](ResumeTitleChange c) { return _rename(std::move(c)); },
                                                     this)),
      m_delete(new Command1<void, QString>([this](QString id) { return _delete(std::move(id)); }, this)),
      m_refresh(new Command0<void>([this]() { return _refreshAll(); }, this))
{
    // QML passes a map with resumeId and title. Without a resumeId the argument is refused, while
    // a missing title arrives as an empty string.
    m_rename->setArgumentReader([](const QVariant &argument) -> std::optional<ResumeTitleChange> {
        const QVariantMap map = argument.toMap();
        if (!map.contains(QStringLiteral("resumeId")))
            return std::nullopt;
        return ResumeTitleChange{map.value(QStringLiteral("resumeId")).toString(),
                                 map.value(QStringLiteral("title")).toString()};
    });
    m_resumes->followChanges(m_services.resumeChanges);
    // The card owns the pair from here on.
    m_services.knowledgeBase = nullptr;
    m_services.knowledgeImport = nullptr;
    // The retry runs the normal change handler once more, which picks up every finished import in
    // the strip that is still unacknowledged.
    m_retry->setSingleShot(true);
    m_retry->setInterval(kAcknowledgeRetryMs);
    connect(m_retry, &ClockTimer::timeout, this, &MaterialsHubViewModel::_handleResumeImportsChanged);

    connect(m_resumes, &ResumeViewModel::changed, this, [this] {
        // Runs on any change of the list; _syncAnalysisResumeIds returns early when the ids are
        // the same, so this does not ask for summaries each time.
        _syncAnalysisResumeIds();
        m_resumes->resolveTotalResumes();
        emit changed();
    });
    connect(m_summaries, &ResumeAnalysisSummaryCoordinator::changed, this, &MaterialsHubViewModel::changed);
    m_summaries->followChanges(m_services.analysisChanges);
    if (m_services.imports)
        connect(m_services.imports, &ResumeImportCoordinator::changed, this,
                &MaterialsHubViewModel::_handleResumeImportsChanged);
    _syncAnalysisResumeIds();
    detach(m_summaries->load(), this, "resume analysis summaries");
    if (m_services.imports)
        detach(m_services.imports->activate(), this, "resume imports");
    // Posted, so the first pass over the imports runs after the constructor has returned and its
    // caller had a chance to set the router.
    QTimer::singleShot(0, this, &MaterialsHubViewModel::_handleResumeImportsChanged);
}

MaterialsHubViewModel::~MaterialsHubViewModel()
{
    // The coordinator is a child object and is deleted only in ~QObject, when the hub's own
    // members are already gone, so it is shut down here while they still exist.
    m_summaries->dispose();
}

QUrl MaterialsHubViewModel::pickerFolder()
{
    return filePickerFolder();
}

void MaterialsHubViewModel::setRouter(AppRouter *router)
{
    m_router = router;
    m_knowledgeCard->setRouter(router);
}

void MaterialsHubViewModel::openAllResumes()
{
    if (m_router)
        m_router->push(QStringLiteral("/resumes/all"), QVariant::fromValue(AllResumesRouteExtra{this}));
}

// ---- the resume section -----------------------------------------------------------------

int MaterialsHubViewModel::shownResumeCount() const
{
    return int(std::min<qsizetype>(kShownResumes, m_resumes->threads().size()));
}

QString MaterialsHubViewModel::countLabel() const
{
    const auto total = m_resumes->totalResumes();
    // An unknown total and a total of zero both give an empty label.
    if (!total || *total < 1)
        return QString();
    return tr("%1 in total").arg(*total);
}

bool MaterialsHubViewModel::showsSeeAll() const
{
    if (!m_resumes->threadsLoaded() || m_resumes->threadsLoadFailed() || m_resumes->threads().isEmpty())
        return false;
    // Before the total is known the loaded rows are counted instead. hasMoreThreads covers the
    // case where that count is small only because further pages have not been loaded.
    const qint64 count = m_resumes->totalResumes().value_or(m_resumes->threads().size());
    return count > kShownResumes || m_resumes->hasMoreThreads();
}

QString MaterialsHubViewModel::seeAllLabel() const
{
    const auto total = m_resumes->totalResumes();
    return total ? tr("All %n resume(s)", nullptr, int(*total)) : tr("View all resumes");
}

QString MaterialsHubViewModel::updatedLabel(const QDateTime &updatedAt) const
{
    return tr("Updated %1").arg(materialsDateLabel(updatedAt));
}

void MaterialsHubViewModel::_syncAnalysisResumeIds()
{
    QSet<QString> ids;
    QStringList list;
    for (const Thread &thread : m_resumes->threads()) {
        ids.insert(thread.id);
        list << thread.id;
    }
    // Compared as a set, so a mere change of order, as after an edit, asks for nothing. The list
    // keeps the shown order for the coordinator.
    if (m_analysisIds == ids)
        return;
    m_analysisIds = ids;
    m_summaries->setResumeIds(list);
    // An empty list is still passed on above, so old ids are dropped, but there is nothing to
    // fetch for it.
    if (!ids.isEmpty())
        detach(m_summaries->refresh(!m_summaries->hasLoaded()), this, "resume analysis summaries");
}

QString MaterialsHubViewModel::detailLocation(const QString &resumeId, bool analysisTab)
{
    QUrlQuery query;
    // QUrlQuery takes values in percent-encoded form, so the id is encoded first: a&b travels as
    // a%26b and cannot be read as two parameters.
    query.addQueryItem(QStringLiteral("id"), QString::fromLatin1(QUrl::toPercentEncoding(resumeId)));
    query.addQueryItem(QStringLiteral("tab"), analysisTab ? QStringLiteral("analysis") : QStringLiteral("content"));
    return QStringLiteral("/resumes/detail?") + query.toString(QUrl::FullyEncoded);
}

void MaterialsHubViewModel::openResume(const QString &resumeId, bool analysisTab)
{
    detach(_openResume(resumeId, analysisTab), this, "open a resume");
}

// Reads the record first and opens the detail only if that worked, so a failure shows as a toast
// on the hub and not as an empty page. The id is taken by value because the detached coroutine can
// outlive the caller's string.
QCoro::Task<> MaterialsHubViewModel::_openResume(QString resumeId, bool analysisTab)
{
    QPointer<MaterialsHubViewModel> self(this);
    auto loading = m_resumes->getResumeCommand()->execute(resumeId);
    co_await loading;
    if (!self)
        co_return;
    const auto &result = m_resumes->getResumeCommand()->result();
    // The result is empty if the command has not produced one, and a thread may come without a
    // resume; both are treated like an error.
    if (!result || result->isError() || !result->value().resume || !m_router) {
        m_services.notifications->showErrorToast(commonError());
        co_return;
    }
    // The detail shows the record read here and edits through this list's save queue.
    ResumeDetailRouteExtra extra;
    extra.thread = result->value();
    extra.resumeViewModel = m_resumes;
    const QString location = detailLocation(resumeId, analysisTab);
    auto showing = m_router->pushForResult(location, QVariant::fromValue(extra));
    // Resumes when the detail page gives back its result. The user may have run an analysis there,
    // so the summaries are read again.
    co_await showing;
    if (self)
        detach(m_summaries->refresh(), this, "resume analysis summaries");
}

QCoro::Task<Result<void>> MaterialsHubViewModel::_rename(ResumeTitleChange change)
{
    QPointer<MaterialsHubViewModel> self(this);
    auto renaming = m_resumes->updateResumeTitleCommand()->execute(change);
    co_await renaming;
    // The command that would report this result belongs to the hub and is gone with it, so the
    // value returned here reaches nobody.
    if (!self)
        co_return Result<void>::ok();
    // A command that did not run has no result; it is turned into an error so that the toast and
    // renameFinished(false) still follow.
    const Result<void> result = m_resumes->updateResumeTitleCommand()->result().value_or(
        Result<void>::error(ResumeSaveFailure(QStringLiteral("rename did not run"))));
    if (result.isOk())
        _reloadAfterWrite();
    else
        m_services.notifications->showErrorToast(commonError());
    emit renameFinished(result.isOk());
    co_return result;
}

// Works like _rename: the list's own command does the work, and deleteFinished is emitted after
// both success and failure so the dialog can react.
QCoro::Task<Result<void>> MaterialsHubViewModel::_delete(QString resumeId)
{
    QPointer<MaterialsHubViewModel> self(this);
    auto deleting = m_resumes->deleteResumeCommand()->execute(resumeId);
    co_await deleting;
    if (!self)
        co_return Result<void>::ok();
    const Result<void> result = m_resumes->deleteResumeCommand()->result().value_or(
        Result<void>::error(ResumeSaveFailure(QStringLiteral("delete did not run"))));
    if (result.isOk())
        _reloadAfterWrite();
    else
        m_services.notifications->showErrorToast(commonError());
    emit deleteFinished(result.isOk());
    co_return result;
}

void MaterialsHubViewModel::createBlankResume()
{
    detach(_createBlank(), this, "create a resume");
}

QCoro::Task<> MaterialsHubViewModel::_createBlank()
{
    QPointer<MaterialsHubViewModel> self(this);
    ResumeCreateRequest request;
    request.title = tr("Untitled resume");
    request.resume.metadata.personalInfoSectionTitle = tr("Personal Info");
    request.resume.metadata.professionalExperienceSectionTitle = tr("Experience");
    request.resume.metadata.educationSectionTitle = tr("Education");
    request.resume.metadata.projectsSectionTitle = tr("Projects");
    // The lists are set but empty, which differs from leaving the optionals unset: the new resume
    // has these sections, just without entries.
    request.resume.professionalExperience = QList<ResumeExperienceItem>();
    request.resume.education = QList<ResumeEducationItem>();
    request.resume.projects = QList<ResumeProjectItem>();
    request.resume.customSections = QList<ResumeCustomSectionItem>();
    auto creating = m_resumes->createResumeCommand()->execute(request);
    co_await creating;
    if (!self)
        co_return;
    const auto &result = m_resumes->createResumeCommand()->result();
    if (!result || result->isError()) {
        m_services.notifications->showErrorToast(commonError());
        co_return;
    }
    // The id is taken out before the list is reset. openResume then reads the new record by that
    // id, like any other resume.
    const QString id = result->value().id;
    _reloadAfterWrite();
    openResume(id, false);
}

QCoro::Task<Result<void>> MaterialsHubViewModel::_refreshAll()
{
    // The resumes and the job description attempts are only started here. The command ends with
    // the summaries, and it returns ok whatever they give, so its end does not mean that the lists
    // have arrived. No member is used after the await, so no QPointer is needed.
    m_resumes->resetThreads();
    m_jdAttempts->startRefresh();
    auto refreshing = m_summaries->refresh();
    co_await refreshing;
    co_return Result<void>::ok();
}

// ---- imports ----------------------------------------------------------------------------

void MaterialsHubViewModel::_showPriceError()
{
    m_services.notifications->showErrorToast(tr("Unable to confirm the import price. Please try again."));
}

void MaterialsHubViewModel::uploadResume()
{
    detach(_uploadResume(), this, "resume upload");
}

QCoro::Task<> MaterialsHubViewModel::_uploadResume()
{
    QPointer<MaterialsHubViewModel> self(this);
    if (!m_services.imports)
        co_return;
    // Activation comes first so that activeSession can also see an import the coordinator learns
    // of only now.
    auto activating = m_services.imports->activate();
    co_await activating;
    if (!self)
        co_return;
    // One import at a time: a running one is shown instead of a new file being asked for.
    if (const auto active = m_services.imports->activeSession()) {
        // No file is passed on for an import that is already running, so a refusal coming back
        // from its screen does not lead to the payment question.
        detach(_openImportAndPresent(active->requestId, std::nullopt), this, "resume import screen");
        co_return;
    }
    // The page opens its file picker on this signal; the chosen file comes back through
    // chooseFile.
    emit filePickRequested();
}

void MaterialsHubViewModel::chooseFile(const QUrl &file)
{
    // The import reads from a path, so a URL that is not a local file is ignored.
    if (!file.isLocalFile())
        return;
    const QString path = file.toLocalFile();
    const ResumeImportFileProblem problem = checkResumeImportFile(QFileInfo(path));
    // An empty file goes on to the import, which reports it.
    if (problem != ResumeImportFileProblem::none && problem != ResumeImportFileProblem::empty) {
        m_services.notifications->showErrorToast(
            tr("Only PDF or Docx files are supported, and the file size must be less than 8MB"));
        return;
    }
    detach(_startResumeImport(path), this, "resume import start");
}

QCoro::Task<> MaterialsHubViewModel::_startResumeImport(QString filePath)
{
    QPointer<MaterialsHubViewModel> self(this);
    auto reading = m_services.users->getUserProfile();
    const Result<UserProfile> profile = co_await reading;
    if (!self)
        co_return;
    // Checked again because another import may have started while the picker was open or the
    // profile was being read.
    if (const auto active = m_services.imports->activeSession()) {
        detach(_openImportAndPresent(active->requestId, std::nullopt), this, "resume import screen");
        co_return;
    }
    // Only a known quota of exactly 0 asks for payment first. With 2 left, with no quota given or
    // with an unreadable profile the import starts at once, and a priced refusal then comes back
    // through _openImportAndPresent.
    if (profile.isOk() && profile.value().numImportCv == 0) {
        auto confirming = _confirmPaidImport(filePath, profile.value());
        co_await confirming;
        co_return;
    }
    const QString requestId = m_services.imports->beginImport(filePath);
    detach(_openImportAndPresent(requestId, filePath), this, "resume import screen");
}

QCoro::Task<> MaterialsHubViewModel::_confirmPaidImport(QString filePath, UserProfile profile)
{
    // A missing price or one below 1 cannot be offered for confirmation, so the question is not
    // asked at all.
    if (!profile.resumeImportPointPrice || *profile.resumeImportPointPrice < 1) {
        _showPriceError();
        co_return;
    }
    // File and price wait here for answerPayment. The price is kept so that the import is started
    // with the one the user was shown, even if the profile changes meanwhile.
    m_paymentFile = filePath;
    m_paymentPrice = *profile.resumeImportPointPrice;
    emit paymentRequested(profile.point, m_paymentPrice);
}

void MaterialsHubViewModel::cancelPayment()
{
    // Clearing the file is enough to cancel: answerPayment does nothing without one.
    m_paymentFile.clear();
}

void MaterialsHubViewModel::answerPayment(ResumeImportPaymentChoice::Choice choice)
{
    // Taking the file out makes the question answerable once: a second tap on Confirm finds it
    // empty and starts no second import.
    const QString file = std::exchange(m_paymentFile, QString());
    if (file.isEmpty() || !m_services.imports)
        return;
    if (choice == ResumeImportPaymentChoice::Confirm) {
        // beginImport can refuse a paid import by throwing. It is caught here so the user sees the
        // reason and no import screen is opened.
        try {
            const QString requestId = m_services.imports->beginImport(
                file, ResumeImportPaymentPolicy::quotaThenPoints, m_paymentPrice);
            detach(_openImportAndPresent(requestId, file), this, "resume import screen");
        } catch (const AppException &error) {
            qCWarning(lcMaterialsHub) << "Paid import refused before it started";
            m_services.notifications->showErrorToast(error.toString());
        }
    } else if (choice == ResumeImportPaymentChoice::TopUp) {
        detach(_topUp(file), this, "resume import top-up");
    }
}

QCoro::Task<> MaterialsHubViewModel::_topUp(QString filePath)
{
    QPointer<MaterialsHubViewModel> self(this);
    // Without a paywall service this stays false, and _afterTopUp then ends without starting an
    // import.
    bool purchased = false;
    if (m_services.paywall) {
        auto paying = m_services.paywall->showPaywall(QStringLiteral("resume_import"));
        purchased = co_await paying;
    }
    if (self)
        co_await _afterTopUp(purchased, filePath);
}

QCoro::Task<> MaterialsHubViewModel::_afterTopUp(bool purchased, QString filePath)
{
    QPointer<MaterialsHubViewModel> self(this);
    auto reading = m_services.users->getUserProfile();
    const Result<UserProfile> profile = co_await reading;
    // The profile is read in either case, but without a purchase its result is not used and the
    // flow ends silently.
    if (!self || !purchased)
        co_return;
    if (profile.isError()) {
        _showPriceError();
        co_return;
    }
    const UserProfile &p = profile.value();
    // An absent quota counts as free imports left, in line with _startResumeImport, which asks for
    // payment only at exactly 0.
    const bool freeLeft = !p.numImportCv || *p.numImportCv > 0;
    // The balance may equal the price: with a price of 30, 30 points are enough and 20 are not.
    const bool affordable = p.resumeImportPointPrice && *p.resumeImportPointPrice > 0
        && p.point >= *p.resumeImportPointPrice;
    if (freeLeft || affordable) {
        // Goes through the normal start, so with no free imports left the user still confirms the
        // price before points are spent.
        auto starting = _startResumeImport(filePath);
        co_await starting;
        co_return;
    }
    m_services.notifications->showInfoToast(p.resumeImportPointPrice
                                                ? tr("Not enough points")
                                                : tr("Unable to confirm the import price. Please try again."));
}

void MaterialsHubViewModel::openImport(const QString &requestId)
{
    if (!m_services.imports)
        return;
    const auto session = m_services.imports->sessionForRequest(requestId);
    if (!session)
        return;
    // An imported resume opens directly and a running import opens its screen. A failed one does
    // nothing here, nor does one that succeeded without a resume.
    if (hasImportedResume(*session))
        openResume(session->thread->id, false);
    else if (!session->isTerminal())
        detach(_openImportAndPresent(requestId, std::nullopt), this, "resume import screen");
}

void MaterialsHubViewModel::dismissImport(const QString &requestId)
{
    if (m_services.imports)
        m_services.imports->dismiss(requestId);
}

// Shows the import screen and acts on what it closes with: an uploaded resume is presented, a
// priced refusal leads back to the payment question, and a null result just ends. filePath is set
// only when this hub started the import from a file.
QCoro::Task<> MaterialsHubViewModel::_openImportAndPresent(QString requestId, std::optional<QString> filePath)
{
    QPointer<MaterialsHubViewModel> self(this);
    if (!m_router)
        co_return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("request_id"), QString::fromLatin1(QUrl::toPercentEncoding(requestId)));
    const QString location = QStringLiteral("/resumes/upload?") + query.toString(QUrl::FullyEncoded);
    // Marked before the push, so the strip does not acknowledge this import while its screen is
    // handling it. Each path after the await, as long as the hub lives, has to reach
    // _endPresenting, or the import would stay excluded.
    m_presentingIds.insert(requestId);
    auto showing = m_router->pushForResult(location);
    const QVariant result = co_await showing;
    if (!self)
        co_return;
    // Null when the user left the screen.
    const std::optional<ResumeImportResult> imported = result.metaType() == QMetaType::fromType<ResumeImportResult>()
        ? std::optional(result.value<ResumeImportResult>())
        : std::nullopt;
    if (imported && imported->kind == ResumeImportResult::Kind::uploaded) {
        // The mark stays until the detail has closed as well, which covers the moment between the
        // two pages.
        auto presenting = _presentImportedResume(imported->requestId, imported->resumeId);
        co_await presenting;
        if (self)
            _endPresenting(requestId);
        co_return;
    }
    _endPresenting(requestId);
    if (!imported || imported->kind != ResumeImportResult::Kind::rejected || !filePath)
        co_return;
    // For this code the user is told why the price question appears a second time.
    if (imported->code == 413005)
        m_services.notifications->showInfoToast(tr("The import price changed. Please review it again."));
    // Read anew so that the question shows the current price and balance and not those from before
    // the refusal.
    auto reading = m_services.users->getUserProfile();
    const Result<UserProfile> profile = co_await reading;
    if (!self)
        co_return;
    if (profile.isError()) {
        _showPriceError();
        co_return;
    }
    auto confirming = _confirmPaidImport(*filePath, profile.value());
    co_await confirming;
}

QCoro::Task<> MaterialsHubViewModel::_presentImportedResume(QString requestId, QString resumeId)
{
    QPointer<MaterialsHubViewModel> self(this);
    if (!m_router)
        co_return;
    const QString location = detailLocation(resumeId, false);
    auto showing = m_router->pushForResult(location);
    co_await showing;
    if (!self || !m_services.imports)
        co_return;
    // Acknowledged only after the detail has been shown and closed, so an import whose resume was
    // never presented is not marked as seen from here.
    auto acknowledging = m_services.imports->acknowledge(requestId);
    co_await acknowledging;
    if (self)
        detach(m_summaries->refresh(), this, "resume analysis summaries");
}

QList<ResumeImportSession> MaterialsHubViewModel::visibleImportSessions(QList<ResumeImportSession> sessions)
{
    // Unfinished imports come first, then the latest update. A running one at 100 stands before
    // finished ones at 300 and 200. A session without a job counts as 0 and goes last in its
    // group, and ties keep the coordinator's order.
    std::stable_sort(sessions.begin(), sessions.end(), [](const ResumeImportSession &a, const ResumeImportSession &b) {
        if (a.isTerminal() != b.isTerminal())
            return !a.isTerminal();
        const qint64 at = a.job ? a.job->updatedAt : 0;
        const qint64 bt = b.job ? b.job->updatedAt : 0;
        return at > bt;
    });
    // Cut after sorting, so what falls away is the oldest finished imports first.
    if (sessions.size() > kShownImports)
        sessions.resize(kShownImports);
    return sessions;
}

bool MaterialsHubViewModel::_isTopmost() const
{
    // Without a router there is no other page that could cover the hub. With one, the visible
    // entry has to belong to this very object; no visible entry means not on top.
    if (!m_router)
        return true;
    RouteEntry *entry = m_router->visibleEntry();
    return entry && entry->viewModel() == this;
}

void MaterialsHubViewModel::pageShown()
{
    // Imports the service could not list before are asked for again; once listed, this
    // only confirms the account.
    if (m_services.imports)
        detach(m_services.imports->activate(), this, "resume imports");
    // Needed even if activation changes nothing: becoming visible is by itself what allows
    // finished imports to be acknowledged.
    _handleResumeImportsChanged();
}

void MaterialsHubViewModel::_handleResumeImportsChanged()
{
    if (!m_services.imports)
        return;
    const QList<ResumeImportSession> sessions = m_services.imports->sessions();
    for (const ResumeImportSession &session : sessions) {
        // Changes arrive often and carry the same finished sessions, so each request id reloads
        // the list only once. The id is recorded before the reload.
        if (hasImportedResume(session) && !m_reloadedIds.contains(session.requestId)) {
            m_reloadedIds.insert(session.requestId);
            _reloadAfterWrite();
        }
    }
    // Read before the strip is replaced, so changed is emitted only when the imports appear or
    // disappear as a whole.
    const bool had = hasImports();
    m_strip->replace(visibleImportSessions(sessions));
    if (had != hasImports())
        emit changed();
    // Several changes in one turn of the event loop share a single check. Visibility is tested
    // when it runs, after any navigation done in the same turn.
    if (m_checkPending)
        return;
    m_checkPending = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPending = false;
        if (_isTopmost())
            _acknowledgeVisibleImportTerminals();
    });
}

void MaterialsHubViewModel::_reloadAfterWrite()
{
    // A list that follows the resumes' owner has been told already.
    if (!m_resumes->followsChanges())
        m_resumes->resetThreads();
}

void MaterialsHubViewModel::_endPresenting(const QString &requestId)
{
    m_presentingIds.remove(requestId);
    // While the import was being presented the strip skipped it, and no further change may be
    // coming, so the check is started again here.
    _handleResumeImportsChanged();
}

void MaterialsHubViewModel::_acknowledgeVisibleImportTerminals()
{
    // A copy: an acknowledgement can change the imports, and so the strip, before it returns.
    const QList<ResumeImportSession> sessions = m_strip->sessions();
    for (const ResumeImportSession &session : sessions) {
        // A succeeded import without its resume is not finished yet for this purpose and stays
        // unacknowledged.
        const bool finished = session.status == ResumeImportJobStatus::failed || hasImportedResume(session);
        // Between the import screen's close and the detail's push the hub is on top
        // for a moment without being seen; the import it presents is not the strip's.
        if (finished && !m_acknowledgedIds.contains(session.requestId) && !m_presentingIds.contains(session.requestId))
            detach(_acknowledgeVisibleImportTerminal(session.requestId), this, "acknowledge an import");
    }
}

QCoro::Task<> MaterialsHubViewModel::_acknowledgeVisibleImportTerminal(QString requestId)
{
    QPointer<MaterialsHubViewModel> self(this);
    // The strip is checked again on later changes, possibly while this call still waits; the id in
    // m_inFlightIds keeps a second call from being sent.
    if (m_inFlightIds.contains(requestId))
        co_return;
    m_inFlightIds.insert(requestId);
    auto acknowledging = m_services.imports->acknowledge(requestId);
    co_await acknowledging;
    if (!self)
        co_return;
    // Removed whatever the outcome, or a retry would be turned away at the top of this method.
    m_inFlightIds.remove(requestId);
    // Success is read from the session's own flag. If it is not set, one shared timer starts a new
    // pass over the strip, and several failures together need only that one.
    const auto session = m_services.imports->sessionForRequest(requestId);
    if (session && session->acknowledged)
        m_acknowledgedIds.insert(requestId);
    else if (!m_retry->isActive())
        m_retry->start();
}
