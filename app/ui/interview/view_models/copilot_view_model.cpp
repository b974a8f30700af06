/*
 * Holds the interview copilot's state for the UI and ties the session coordinator, the balance
 * monitor and the resume repository to it. A start checks the language catalog and the processing
 * node, builds a request from the settings and waits for the coordinator, whose signals then bring
 * messages, recording state, errors and the end of the session. Incoming messages pass through a
 * reducer that merges them before the views are told. Resume reads and session starts check after
 * a wait that this object still exists, and the resume reads also compare a write counter.
 * dispose() sets m_disposed first, and the coordinator's handlers do nothing once it is set.
 */
#include "ui/interview/view_models/copilot_view_model.h"

#include "application/interview/interview_balance_monitor.h"
#include "application/interview/interview_session_coordinator.h"
#include "config/app_settings_provider.h"
#include "data/services/interview_edge_latency_probe.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "data/repositories/user/user_profile_store.h"
#include "platform/app_lifecycle.h"
#include "platform/audio/recorded_microphone_audio_source.h"
#include "utils/data_changes.h"
#include "utils/detach.h"
#include "utils/language_change.h"

#include "clock.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcCopilot, "kestrova.interview.copilot")

namespace {

constexpr int kDefaultSilenceTimeoutMs = 800;

// Carries a plain message as the error of a start that was refused here or failed without an error
// of its own.
class CopilotStartException : public AppException {
public:
    explicit CopilotStartException(QString message) : message(std::move(message)) {}
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(CopilotStartException)
    QString message;
};

using StartResult = Result<InterviewSessionStartOutcome>;

} // namespace

QString CopilotViewModel::languagesUnavailableText()
{
    return tr("Interview languages are unavailable. Refresh the language list and confirm your choice.");
}

QString CopilotViewModel::edgeNodeUnavailableText()
{
    return tr("The selected processing node is no longer available. Please choose again.");
}

LocalText CopilotViewModel::languageRejectedNoticeText()
{
    // QT_TR_NOOP only marks the text for the translation files and leaves the source string as it
    // is; the LocalText carries it under this class's translation context.
    return LocalText::of<CopilotViewModel>(
        QT_TR_NOOP("This interview language or translation pair is no longer available. Please check your language settings."));
}

// Builds an inert object: there is no coordinator or monitor, and m_disposed is already true, so
// dispose() returns at once. Members reachable from here must cope with a null coordinator, as
// isConnected() does.
CopilotViewModel::CopilotViewModel(QObject *parent) : QObject(parent) { m_disposed = true; }

CopilotViewModel::CopilotViewModel(AppAnalyticsService *analytics, InterviewSharedPreferencesRepository *preferences,
                                   InterviewRepository *repository, DesktopAudioCaptureClient *captureClient,
                                   Clock *clock, AppSettingsProvider *appSettings, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_repository(repository), m_clock(clock ? clock : Clock::system()),
      m_appSettings(appSettings), m_captureClient(captureClient), m_usesNativeAudioCapture(captureClient != nullptr)
{
    // Emits stateChanged after a language change so that the translated texts are read again.
    followLanguageChanges(this, [this] { emit stateChanged(); });
    // Must run before the coordinator is built, which receives the raw pointer to this source
    // below. The same holds for the microphone source.
    _createNativeAudioSource();
    m_settings = m_settings.copyWith({.mode = InterviewCopilotSessionMode::doubleStream,
                                      .speechLanguageCode = QStringLiteral("zh-CN"),
                                      .knowledgeBaseEnabled = true,
                                      .silenceTimeout = kDefaultSilenceTimeoutMs});
    // Always present, started only when a request asks for it: on the desktop the host
    // captures the microphone, so this source stays dormant.
    m_microphoneSource = std::make_unique<RecordedMicrophoneAudioSource>(MicrophoneAudioRecorderFactory{}, m_clock);
    m_coordinator = std::make_unique<InterviewSessionCoordinator>(
        analytics, repository, m_microphoneSource.get(), m_nativeAudioSource.get(), false,
        [this](const InterviewSessionDiagnosticsSnapshot &snapshot) { return buildDiagnosticsPayload(snapshot); },
        m_clock);
    _connectCoordinator();
    m_balance = new InterviewBalanceMonitor(
        repository, [this] { return isConnected(); }, m_clock, this);
    // The new balance goes into the profile store before the signals, because pointsBalance()
    // prefers the store's number and would otherwise still hand listeners the old one.
    connect(m_balance, &InterviewBalanceMonitor::pointsBalanceChanged, this, [this] {
        if (m_profiles && m_balance->pointsBalance())
            m_profiles->recordPoints(*m_balance->pointsBalance());
        emit pointsBalanceChanged();
        emit stateChanged();
    });
    connect(m_balance, &InterviewBalanceMonitor::lowBalanceWarningDue, this,
            [this](const InterviewLowBalanceWarning &w) { setLowBalanceWarning(w); });
    connect(m_balance, &InterviewBalanceMonitor::stopped, this, [this] {
        // dispose() stops the monitor after setting m_disposed, so the warning is not changed or
        // signalled during teardown.
        if (!m_disposed)
            setLowBalanceWarning(std::nullopt);
    });

    m_load = new Command0<void>([this] { return _load(); }, this);
    // Loading starts within the constructor; the views learn of its progress through the command
    // and stateChanged.
    detach(m_load->execute(), this, "copilot load");
    m_start = new Command0<InterviewSessionStartOutcome>([this] { return startInterviewCopilotSession(false); }, this);
    m_startSingleStream = new Command0<InterviewSessionStartOutcome>(
        [this] { return startSingleStreamInterviewWithRecording(); }, this);
    m_listResumes = new Command1<ListThreads, int>([this](int page) { return _listResumes(page); }, this);
    m_getResume = new Command1<Thread, QString>([this](QString id) { return m_repository->getResume(id); }, this);

    // The session follows the application's lifecycle; resumed until the platform says otherwise.
    updateAppLifecycle(AppLifecycleState::resumed);
}

void CopilotViewModel::followUserProfiles(UserProfileStore *profiles)
{
    // Only the first store is followed; a later call or a null store changes nothing.
    if (!profiles || m_profiles)
        return;
    m_profiles = profiles;
    // A balance fetched before the store was handed over is passed on now, since the monitor's
    // handler had nowhere to record it.
    if (m_balance && m_balance->pointsBalance())
        m_profiles->recordPoints(*m_balance->pointsBalance());
    connect(profiles, &UserProfileStore::changed, this, [this] {
        if (m_disposed)
            return;
        emit pointsBalanceChanged();
        emit stateChanged();
    });
}

void CopilotViewModel::followResumeChanges(DataChanges *changes)
{
    if (!changes)
        return;
    connect(changes, &DataChanges::changed, this, [this] {
        if (m_disposed)
            return;
        // Raised before the new read starts, so every resume read already waiting sees a different
        // number and drops its answer instead of overwriting newer data.
        ++m_resumeWrites;
        detach(_rereadResumes(), this, "resumes after a write");
    });
}

void CopilotViewModel::followAppLifecycle(AppLifecycle *lifecycle)
{
    if (!lifecycle)
        return;
    connect(lifecycle, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState state) {
        if (m_disposed)
            return;
        switch (state) {
        case Qt::ApplicationActive:
            updateAppLifecycle(AppLifecycleState::resumed);
            break;
        case Qt::ApplicationInactive:
            updateAppLifecycle(AppLifecycleState::inactive);
            break;
        case Qt::ApplicationHidden:
            updateAppLifecycle(AppLifecycleState::hidden);
            break;
        case Qt::ApplicationSuspended:
            updateAppLifecycle(AppLifecycleState::paused);
            break;
        }
    });
}

void CopilotViewModel::updateAppLifecycle(AppLifecycleState state)
{
    // The coordinator is null in an object made by the parent-only constructor.
    if (m_coordinator)
        m_coordinator->updateAppLifecycle(state);
}

void CopilotViewModel::loadMoreResumes()
{
    // One page at a time: while a read is running, further requests are ignored, so the same page
    // is not appended twice by repeated scrolling.
    if (m_listResumes && !m_listResumes->running() && m_hasMoreResumes)
        detach(m_listResumes->execute(m_resumePage + 1), this, "next resume page");
}

QCoro::Task<Result<ListThreads>> CopilotViewModel::_listResumes(int page)
{
    // Reading page 1 puts the list back into its loading state; later pages leave the flags alone,
    // so the rows shown stay valid while more arrive.
    if (page == 1) {
        m_resumesLoaded = false;
        m_resumesLoadFailed = false;
        emit stateChanged();
    }
    QPointer<CopilotViewModel> self = this;
    // Remembered before the wait and compared after it. If a resume was written meanwhile, the
    // caller still gets this result, but the shared list is left to _rereadResumes().
    const quint64 writes = m_resumeWrites;
    const Result<ListThreads> result = co_await m_repository->listResumes(page);
    if (!self || writes != m_resumeWrites)
        co_return result;
    if (result.isOk()) {
        // The old rows go only once the first page has arrived, so a failed read leaves them in
        // place.
        if (page == 1)
            m_resumes.clear();
        m_resumes.append(result.value().threads);
        m_resumePage = page;
        // With 3 pages in total, page 2 leaves more to read and page 3 does not.
        m_hasMoreResumes = page < result.value().totalPages;
        if (page == 1) {
            m_resumesLoadFailed = false;
            m_resumesLoaded = true;
        }
        // The rows may now hold the selected resume, or a newer copy of it, so the selection is
        // matched again.
        _syncSelectedResumeWithLoadedResumes();
    } else if (page == 1) {
        m_resumesLoadFailed = true;
        m_resumesLoaded = true;
    }
    emit stateChanged();
    co_return result;
}

// The owner disposes first; otherwise the coordinator's own teardown ends any session.
CopilotViewModel::~CopilotViewModel() = default;

void CopilotViewModel::_connectCoordinator()
{
    auto *c = m_coordinator.get();
    connect(c, &InterviewSessionCoordinator::statusMessage, this, [this](const QString &text) {
        // The same notice again is not signalled, until clearAudioNotice() has removed it.
        if (m_disposed || m_audioNotice == text)
            return;
        m_audioNotice = text;
        emit audioNoticeChanged();
    });
    connect(c, &InterviewSessionCoordinator::insufficientBalance, this, [this] {
        if (m_disposed)
            return;
        _stopBalanceMonitor();
        setBalanceExhausted(true);
    });
    connect(c, &InterviewSessionCoordinator::stateChanged, this, [this] {
        if (m_disposed)
            return;
        // A state change can mean the connection has ended, and a balance monitor makes no sense
        // without a session.
        if (!isConnected())
            _stopBalanceMonitor();
        emit stateChanged();
    });
    connect(c, &InterviewSessionCoordinator::errorOccurred, this, [this](const QString &text) {
        if (!m_disposed)
            setErrorMessage(text);
    });
    connect(c, &InterviewSessionCoordinator::sessionStarted, this, [this](const QDateTime &at) {
        if (m_disposed)
            return;
        // Both take the same time, but resetInterview() clears only m_sessionStartedAt.
        m_durationStartedAt = at;
        m_sessionStartedAt = at;
        _startBalanceMonitor();
    });
    connect(c, &InterviewSessionCoordinator::recordInterviewDuration, this, [this](bool endedByUser) {
        // Runs inside the coordinator's close, before its first wait: eligibility is set
        // when closeConnection() returns to the end dialog.
        if (!m_disposed)
            detach(recordInterviewDuration(endedByUser), this, "record the interview duration");
    });
    connect(c, &InterviewSessionCoordinator::languageRejected, this, [this](const QString &) {
        // A rejection in mid-session takes the same path as one at the start, which
        // startInterviewCopilotSession() handles itself.
        if (!m_disposed)
            detach(_handleLanguageRejection(), this, "language rejection during a session");
    });
    connect(c, &InterviewSessionCoordinator::messageReceived, this, [this](const InterviewCopilotMessage &message) {
        if (!m_disposed)
            handleIncomingServerMessage(message);
    });
    connect(c, &InterviewSessionCoordinator::recordingChanged, this, [this](bool recording) {
        if (!m_disposed)
            setRecording(recording);
    });
}

// --- notifiers ---

void CopilotViewModel::setErrorMessage(std::optional<QString> text)
{
    // Like the other setters here, it signals only a real change: the same error twice in a row
    // reaches the views once.
    if (m_errorMessage == text)
        return;
    m_errorMessage = std::move(text);
    emit errorMessageChanged();
}

void CopilotViewModel::setLowBalanceWarning(std::optional<InterviewLowBalanceWarning> warning)
{
    if (m_lowBalanceWarning == warning)
        return;
    m_lowBalanceWarning = warning;
    emit lowBalanceWarningChanged();
}

void CopilotViewModel::clearAudioNotice()
{
    if (!m_audioNotice)
        return;
    m_audioNotice.reset();
    emit audioNoticeChanged();
}

void CopilotViewModel::setBalanceExhausted(bool value)
{
    if (m_balanceExhausted == value)
        return;
    m_balanceExhausted = value;
    emit balanceExhaustedChanged();
}

void CopilotViewModel::setReturnToLanguageSettings(bool value)
{
    if (m_returnToLanguageSettings == value)
        return;
    m_returnToLanguageSettings = value;
    emit returnToLanguageSettingsChanged();
}

void CopilotViewModel::setRecording(bool value)
{
    if (m_isRecording == value)
        return;
    m_isRecording = value;
    emit isRecordingChanged();
}

void CopilotViewModel::setCurrentQuestionIndex(int index)
{
    if (m_currentQuestionIndex == index)
        return;
    m_currentQuestionIndex = index;
    emit currentQuestionIndexChanged();
}

void CopilotViewModel::clearNewQuestion()
{
    if (!m_newQuestion)
        return;
    m_newQuestion.reset();
    emit newQuestionChanged();
}

int CopilotViewModel::lowBalanceWarningMinutes() const
{
    if (!m_lowBalanceWarning)
        return 0;
    // The cast drops any part of a minute, so a threshold of 90 seconds would give 1. Without a
    // warning the result is 0.
    return int(std::chrono::duration_cast<std::chrono::minutes>(thresholdOf(m_lowBalanceWarning->level)).count());
}

std::optional<qint64> CopilotViewModel::pointsBalance() const
{
    // The store's number comes first, since other parts of the application can update it too; the
    // monitor's is the fallback until the store has one.
    if (m_profiles && m_profiles->points())
        return m_profiles->points();
    return m_balance ? m_balance->pointsBalance() : std::nullopt;
}

bool CopilotViewModel::isConnected() const
{
    // A transport alone is not enough: the coordinator can still hold one that has ended.
    return m_coordinator && m_coordinator->serverTransport() && !m_coordinator->transportEnded();
}

InterviewTranscriptionStatus CopilotViewModel::transcriptionStatus() const
{
    return m_coordinator ? m_coordinator->transcriptionStatus() : InterviewTranscriptionStatus::none;
}

std::optional<QDateTime> CopilotViewModel::messageFirstSeenAt(const QString &id) const
{
    // An id that handleIncomingServerMessage() has not seen since the last reset gives none.
    const auto it = m_messageFirstSeenAt.constFind(id);
    return it == m_messageFirstSeenAt.constEnd() ? std::nullopt : std::optional<QDateTime>(*it);
}

// --- choices ---

void CopilotViewModel::setInterviewResume(std::optional<Thread> resume)
{
    // The outer optional says that the field is to be set, the inner one holds the value. An empty
    // resume therefore clears the choice rather than leaving it unchanged.
    m_settings = m_settings.copyWith({.resume = std::optional<std::optional<Thread>>(std::move(resume))});
    emit stateChanged();
}

void CopilotViewModel::setInterviewJdAttachment(std::optional<InterviewJdAttachment> attachment)
{
    m_settings = m_settings.copyWith({.jdAttachment = std::optional<std::optional<InterviewJdAttachment>>(attachment)});
    emit stateChanged();
}

bool CopilotViewModel::isLanguageChoiceFrozen() const
{
    // m_sessionStarting covers the time before the coordinator leaves idle, such as the wait for
    // the sound check to stop; after that its lifecycle state takes over.
    return m_sessionStarting
        || (m_coordinator && m_coordinator->lifecycleState() != InterviewSessionLifecycleState::idle);
}

bool CopilotViewModel::canStartWithInterviewLanguages() const
{
    if (m_languageCatalogFailed || !m_languageCatalog)
        return false;
    // No selected node means "main". The catalog must belong to the very node chosen: with one
    // loaded for "main" and another node selected, a start is refused even if the languages match.
    const QString node = m_settings.selectedEdgeNodeId.value_or(QStringLiteral("main"));
    return m_languageCatalog->nodeId == node
        && m_languageCatalog->allows(m_settings.speechLanguageCode, m_settings.translateToCode);
}

int CopilotViewModel::interviewPointsPerMinuteForRegion(bool usesEdgeNode) const
{
    return PointCosts::interviewPointsPerMinute(usesEdgeNode, interviewRateIncludesTranslation());
}

int CopilotViewModel::currentInterviewPointsPerMinute() const
{
    // Having an edge node selected picks the edge rate; whether translation is included is decided
    // in the shared function.
    return interviewPointsPerMinuteForRegion(m_settings.selectedEdgeNodeId.has_value());
}

// --- loading ---

QCoro::Task<Result<void>> CopilotViewModel::_load()
{
    // All start together; the first failure in this order is the load's result.
    std::vector<QCoro::Task<Result<void>>> loaders;
    loaders.reserve(10);
    // A QCoro task runs up to its first wait as soon as it is called, so all of these are under
    // way before the loop below waits for the first.
    loaders.push_back(_loadAnswerInstructions());
    loaders.push_back(_loadHotwords());
    loaders.push_back(_loadEdgeNodes());
    loaders.push_back(_loadInitialResumes());
    loaders.push_back(reloadInterviewLanguages());
    loaders.push_back(_loadSilenceTimeout());
    loaders.push_back(_loadKnowledgeBase());
    loaders.push_back(_loadModelTiers());
    loaders.push_back(_loadAutoJump());
    loaders.push_back(_loadNetworkConnection());
    QPointer<CopilotViewModel> self = this;
    std::optional<Result<void>> first;
    for (auto &loader : loaders) {
        // Every loader is awaited, even after a failure, so the load does not finish while some
        // are still running. If the second and fifth fail, the second's error is returned.
        Result<void> result = co_await std::move(loader);
        if (!first && result.isError())
            first = result;
    }
    if (!self)
        co_return Result<void>::ok();
    co_return first.value_or(Result<void>::ok());
}

QCoro::Task<Result<void>> CopilotViewModel::_loadHotwords()
{
    // A failure shows in hotwordsError; it does not fail the load.
    (void)co_await reloadInterviewHotwords();
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> CopilotViewModel::_loadInitialResumes()
{
    // Back to the state of a list never read, so a repeated load starts again from page 1.
    m_resumePage = 1;
    m_hasMoreResumes = true;
    m_resumes.clear();
    m_resumesLoaded = false;
    m_resumesLoadFailed = false;
    emit stateChanged();
    QPointer<CopilotViewModel> self = this;
    const quint64 writes = m_resumeWrites;
    const auto page = co_await m_repository->listResumes(1);
    // After a write the read that followed it fills the list.
    if (!self || writes != m_resumeWrites)
        co_return Result<void>::ok();
    if (page.isOk()) {
        m_resumes.append(page.value().threads);
        // Page 1 was just read, so there is more only if the total is at least 2.
        m_hasMoreResumes = 1 < page.value().totalPages;
        m_resumesLoadFailed = false;
    } else {
        m_resumesLoadFailed = true;
    }
    m_resumesLoaded = true;
    _syncSelectedResumeWithLoadedResumes();
    emit stateChanged();
    co_return page.isOk() ? Result<void>::ok() : Result<void>::error(page.errorPtr());
}

QCoro::Task<> CopilotViewModel::_rereadResumes()
{
    // The pages shown, read again without emptying the list first; a newer write reads again.
    const quint64 writes = m_resumeWrites;
    // At least one page is read, even if no page count has been recorded yet.
    const int pages = std::max(1, m_resumePage);
    QPointer<CopilotViewModel> self = this;
    QList<Thread> read;
    bool more = false;
    int page = 1;
    for (; page <= pages; ++page) {
        const Result<ListThreads> answer = co_await m_repository->listResumes(page);
        // Checked after every page: a newer write has started its own read, so this one gives up
        // without touching the list.
        if (!self || m_disposed || writes != m_resumeWrites)
            co_return;
        if (answer.isError()) {
            // What is shown stays; a list that was still loading says it failed.
            if (!m_resumesLoaded) {
                m_resumesLoaded = true;
                m_resumesLoadFailed = true;
                emit stateChanged();
            }
            co_return;
        }
        read.append(answer.value().threads);
        // Taken from the latest answer, since the write may have changed the number of pages.
        more = page < answer.value().totalPages;
        if (!more)
            break;
    }
    // Replaced in one step after all pages have arrived, so the views never see a half-read list.
    m_resumes = std::move(read);
    // With 3 pages shown but only 2 left, the loop breaks at page 2 and 2 is kept. If all 3 are
    // read and more remain, page ends at 4 and the minimum brings it back to 3.
    m_resumePage = std::min(page, pages);
    m_hasMoreResumes = more;
    m_resumesLoaded = true;
    m_resumesLoadFailed = false;
    _syncSelectedResumeWithLoadedResumes();
    emit stateChanged();
}

void CopilotViewModel::_syncSelectedResumeWithLoadedResumes()
{
    if (m_resumes.isEmpty()) {
        // std::in_place with nullopt builds a set outer optional around an empty one, which clears
        // the resume. A bare nullopt would leave the outer one empty.
        if (m_settings.resume)
            m_settings = m_settings.copyWith({.resume = std::optional<std::optional<Thread>>(std::in_place, std::nullopt)});
        return;
    }
    std::optional<Thread> chosen;
    if (m_settings.resume)
        for (const Thread &t : m_resumes)
            if (t.id == m_settings.resume->id) {
                // The loaded copy replaces the selected one, so changes made to the resume reach
                // the settings.
                chosen = t;
                break;
            }
    // A selected resume missing from the loaded rows gives way to the first one. The same happens
    // when nothing was selected, so a list with rows leaves a resume chosen.
    m_settings = m_settings.copyWith({.resume = std::optional<std::optional<Thread>>(chosen.value_or(m_resumes.first()))});
}

// --- start and stop ---

QCoro::Task<StartResult> CopilotViewModel::startInterviewCopilotSession(bool startMicrophoneCapture)
{
    // A second start while one is pending is an ordinary outcome, not an error, so a double click
    // shows no message.
    if (m_sessionStarting)
        co_return StartResult::ok(InterviewSessionStartOutcome::rejected);
    if (!canStartWithInterviewLanguages())
        co_return StartResult::error(CopilotStartException(languagesUnavailableText()));
    if (!isSelectedInterviewEdgeNodeAvailable())
        co_return StartResult::error(CopilotStartException(edgeNodeUnavailableText()));
    // Set only after the checks above, so none of their early returns can leave it set and block
    // later starts.
    m_sessionStarting = true;
    QPointer<CopilotViewModel> self = this;
    // The session's capture replaces the sound check's.
    if (m_nativeAudioCheckRunning) {
        // The view model can be destroyed during this wait, so self is tested before any member is
        // touched again.
        co_await stopNativeAudioCheck();
        if (!self)
            co_return StartResult::ok(InterviewSessionStartOutcome::superseded);
    }
    // Clears what the previous session left behind, so an old rejection or an exhausted balance is
    // not shown for the new one.
    setReturnToLanguageSettings(false);
    setBalanceExhausted(false);

    InterviewSessionStartRequest request;
    // Taken after the wait for the sound check, so the request carries the settings as they are at
    // this moment.
    request.settings = m_settings;
    request.knowledgeBaseEnabled = m_settings.knowledgeBaseEnabled;
    if (m_settings.currentInterviewAnswerInstruction)
        request.answerInstruction = m_settings.currentInterviewAnswerInstruction->description();
    // The relay address is filled in only when there is no capture client; otherwise desktop audio
    // is requested below.
    if (!m_usesNativeAudioCapture) {
        request.pcRelayHost = m_networkConnectionHost;
        request.pcRelayPort = m_networkConnectionPort;
    }
    request.networkErrorMessage = QStringLiteral("network error");
    request.useDesktopAudio = m_usesNativeAudioCapture;
    request.startMicrophoneCapture = startMicrophoneCapture;

    InterviewSessionStartOperationResult operation;
    try {
        operation = co_await m_coordinator->startSessionOperation(
            std::make_shared<const InterviewSessionStartRequest>(std::move(request)));
    } catch (...) {
        // Without this, a start that threw would leave the flag set and every later one would be
        // rejected.
        if (self)
            m_sessionStarting = false;
        throw;
    }
    // The result still goes to the caller, built from the local operation alone because the
    // members are gone.
    if (!self)
        co_return operation.result.isError() ? StartResult::error(operation.result.errorPtr())
                                             : StartResult::ok(operation.outcome);
    // Cleared before the waits below; from here on isLanguageChoiceFrozen() depends on the
    // coordinator's state alone.
    m_sessionStarting = false;

    // A language rejection closes the session and reloads the catalog itself. Otherwise a catalog
    // marked stale is reloaded here, but only if no session came of the start.
    if (operation.result.isError() && operation.result.errorAs<InterviewLanguageRejectedException>()) {
        co_await _handleLanguageRejection();
    } else if (m_coordinator->lifecycleState() == InterviewSessionLifecycleState::idle && m_languageCatalogStale) {
        (void)co_await reloadInterviewLanguages();
    }
    if (!self)
        co_return StartResult::ok(operation.outcome);

    switch (operation.outcome) {
    case InterviewSessionStartOutcome::started:
    case InterviewSessionStartOutcome::joined:
        // An error in the result counts even when the outcome says started or joined. Rejected and
        // superseded starts return as plain outcomes instead, for the caller to tell apart.
        if (operation.result.isError())
            co_return StartResult::error(operation.result.errorPtr());
        co_return StartResult::ok(operation.outcome);
    case InterviewSessionStartOutcome::rejected:
    case InterviewSessionStartOutcome::superseded:
        co_return StartResult::ok(operation.outcome);
    case InterviewSessionStartOutcome::failed:
        break;
    }
    if (operation.result.isError())
        co_return StartResult::error(operation.result.errorPtr());
    // Reached when the outcome is failed but the operation brought no error, so the caller always
    // gets one for a failed start.
    co_return StartResult::error(CopilotStartException(QStringLiteral("Failed to start interview session")));
}

QCoro::Task<StartResult> CopilotViewModel::startSingleStreamInterviewWithRecording()
{
    // Only the single-stream start insists on a loaded model tier; startInterviewCopilotSession()
    // does not check for it.
    if (!m_settings.modelTier)
        co_return StartResult::error(CopilotStartException(QStringLiteral("Interview model tier has not been loaded")));
    // On the desktop the host captures the microphone, never the library.
    co_return co_await startInterviewCopilotSession(false);
}

QCoro::Task<> CopilotViewModel::closeConnection(bool flushRecording)
{
    // Stopped before the wait, so the monitor does not run on while the session is closing.
    _stopBalanceMonitor();
    co_await m_coordinator->close(flushRecording);
}

QCoro::Task<> CopilotViewModel::_handleLanguageRejection()
{
    if (m_disposed)
        co_return;
    QPointer<CopilotViewModel> self = this;
    // The session is closed before the catalog is reloaded. Either wait can outlast this object or
    // its disposal, so both are followed by the same check.
    co_await closeConnection(false);
    if (!self || m_disposed)
        co_return;
    setReturnToLanguageSettings(true);
    (void)co_await reloadInterviewLanguages();
    if (!self || m_disposed)
        co_return;
    // Set whether or not the reload worked, since its result is ignored.
    m_languageNotice = languageRejectedNoticeText();
    emit stateChanged();
}

void CopilotViewModel::resetInterview()
{
    m_reducer.reset();
    m_messageFirstSeenAt.clear();
    m_sessionStartedAt.reset();
    m_lastUserQuestionAtMs.reset();
    clearNewQuestion();
    // -1 stands for no current question.
    setCurrentQuestionIndex(-1);
    // Sent last, so its listeners find the reducer, the times and the current question already
    // cleared.
    emit messagesReset();
}

void CopilotViewModel::handleIncomingServerMessage(const InterviewCopilotMessage &message)
{
    // The same id arrives again as its message grows, and only the first arrival sets the time:
    // seen at 1000 ms and again at 3000 ms, it keeps 1000. The time comes from the injected clock.
    if (!m_messageFirstSeenAt.contains(message.id))
        m_messageFirstSeenAt.insert(message.id, QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()));
    const InterviewMessageReducerResult merged = m_reducer.upsert(message);
    if (merged.message)
        emit messageMerged(merged);
    // Counts every message handled, including one for which the reducer returned nothing and
    // messageMerged was not sent.
    ++m_messagesRevision;
    emit messagesRevisionChanged();
    // Done after the merge, because the range the index is held to depends on the questions now in
    // the reducer.
    setCurrentQuestionIndex(m_reducer.clampQuestionIndex(m_currentQuestionIndex));
    if (merged.isNewQuestionAnswerPair && merged.message) {
        // Announced after messageMerged, so directly connected list models have had their chance
        // to take in the row before anyone moves to it.
        m_newQuestion = *merged.message;
        emit newQuestionChanged();
    }
}

// --- balance ---

void CopilotViewModel::_startBalanceMonitor()
{
    // A missing, empty or blank node id counts as no edge node.
    const bool usesEdgeNode = !m_settings.selectedEdgeNodeId.value_or(QString()).trimmed().isEmpty();
    m_balance->start(usesEdgeNode, m_settings.translateToCode.has_value());
}

void CopilotViewModel::_stopBalanceMonitor()
{
    if (m_balance)
        m_balance->stop();
}

QCoro::Task<> CopilotViewModel::refreshPointsBalance()
{
    if (m_balance)
        co_await m_balance->refreshPointsBalance();
}

// --- disposal ---

void CopilotViewModel::stopBalanceMonitorForDispose() { _stopBalanceMonitor(); }

QCoro::Task<> CopilotViewModel::disposeActiveConnectionsAndRecorder()
{
    // Cleared by hand, because dispose() has already set m_disposed and the recordingChanged
    // handler would ignore the coordinator's own report.
    if (m_isRecording) {
        m_isRecording = false;
        emit isRecordingChanged();
    }
    co_await m_coordinator->dispose();
}

QCoro::Task<> CopilotViewModel::dispose()
{
    if (m_disposed)
        co_return;
    // Set before the first wait: a second dispose() returns at once, and signals that arrive
    // during the teardown are ignored.
    m_disposed = true;
    // The application object can already be gone at shutdown, in which case there is nothing to
    // disconnect.
    if (auto *app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    ++m_edgeNodesGeneration;
    ++m_languageGeneration;
    ++m_edgeLatencyGeneration;
    // Each step on its own: one that fails never keeps the socket or capture running.
    try {
        stopBalanceMonitorForDispose();
    } catch (const std::exception &e) {
        qCWarning(lcCopilot) << "Stopping the balance monitor failed:" << e.what();
    }
    try {
        co_await disposeActiveConnectionsAndRecorder();
    } catch (const std::exception &e) {
        qCWarning(lcCopilot) << "Closing the session failed:" << e.what();
    }
    try {
        if (m_edgeLatencyProbe)
            m_edgeLatencyProbe->close();
    } catch (const std::exception &e) {
        qCWarning(lcCopilot) << "Closing the latency probe failed:" << e.what();
    }
    // The sound check: stop listening, and ask the host to stop without waiting for it.
    m_nativeAudioSubscription.reset();
    if (m_nativeAudioCheckRunning && m_captureClient) {
        // Cleared before the stop is sent, because nobody waits for its answer. The detached call
        // gets no owner, unlike the others in this class, since this object may be gone before the
        // host replies.
        m_nativeAudioCheckRunning = false;
        detach(m_captureClient->stop(), nullptr, "stop the sound check on dispose");
    }
}
