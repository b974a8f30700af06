/*
 * Drives the page from the preflight through one session to its end. The preflight moves
 * m_preflight to Ready, startInterview then creates the coordinator, and from there the
 * coordinator's changed signal runs sessionChanged, which brings the close guard, deadline,
 * indicator and question list up to date. Back, the end button and the window's requests meet in
 * confirmEnd, which shares one end dialog among its waiters. Coroutines here may resume after the
 * page is gone or disposed, so they check a QPointer to it before touching members. dispose
 * detaches the page from the window and the session and lets the audio engine live on for its
 * clean-up.
 */
#include "mock_interview_live_view_model.h"

#include "clock.h"
#include "data/repositories/mock_interview/mock_interview_prep_pending_store.h"
#include "data/services/analytics/app_analytics_service.h"
#include "platform/app_lifecycle.h"
#include "platform/window/desktop_window_client.h"
#include "ui/core/notifications/notification_manager.h"
#include "utils/command_run.h"
#include "utils/detach.h"
#include "utils/language_change.h"
#include "utils/unicode_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMockLive, "kestrova.mock_interview.live")

namespace {

using Phase = MockInterviewConnectionPhase;

// Stopping still counts as running, so the close guard stays on until the session has really
// ended. Idle, ended, error and detached do not count.
bool isRunningPhase(Phase phase)
{
    return phase == Phase::preparingAudio || phase == Phase::connecting || phase == Phase::reconnecting
           || phase == Phase::live || phase == Phase::stopping;
}

MockInterviewFailure microphoneFailure()
{
    return {MockInterviewFailureKind::microphonePermission};
}

MockInterviewFailure audioDeviceFailure()
{
    return {MockInterviewFailureKind::audioDevice};
}

} // namespace

MockInterviewLiveViewModel::MockInterviewLiveViewModel(Arguments arguments, Services services, QObject *parent)
    : QObject(parent),
      m_args(std::move(arguments)),
      m_services(std::move(services)),
      m_checkPreflight(new Command0<void>([this]() { return ranToEnd(checkPreflight()); }, this)),
      m_requestPermission(new Command0<void>([this]() { return ranToEnd(requestPermission()); }, this))
{
    // These services are used later without null checks. Analytics, notifications, lifecycle and
    // the settings opener are checked where they are used and may be absent.
    Q_ASSERT(m_services.engine && m_services.transport && m_services.answerChoices && m_services.window
             && m_services.clock);
    // Takes ownership through the QObject tree; dispose undoes this so that the engine can outlive
    // the page.
    m_services.engine->setParent(this);
    // The title and the status texts are read through tr() anew.
    followLanguageChanges(this, [this] { emit changed(); });
    if (m_services.lifecycle) {
        connect(m_services.lifecycle, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                detach(recheckPermission(), this, "mock interview permission recheck");
        });
    }
    m_checkPreflight->trigger();
    if (!trial())
        detach(loadAnswerChoice(), this, "mock interview answer choice");
}

MockInterviewLiveViewModel::~MockInterviewLiveViewModel()
{
    dispose();
}

QString MockInterviewLiveViewModel::title() const
{
    // A title that is missing or only blanks falls back to the session number.
    if (m_args.jdTitle) {
        const QString trimmed = unicode_text::trimmed(*m_args.jdTitle);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return tr("Mock interview · #%1").arg(m_args.sessionId);
}

MockInterviewLiveViewModel::Page MockInterviewLiveViewModel::page() const
{
    if (!m_session)
        return Page::Preflight;
    if (m_session->phase() == Phase::error)
        return Page::Failure;
    // An ended trial stays on the session page, because sessionChanged pops the route at that
    // moment.
    if (m_session->phase() == Phase::ended && !trial())
        return Page::Ended;
    return Page::Session;
}

QString MockInterviewLiveViewModel::microphoneStatus() const
{
    switch (m_preflight) {
    case PreflightState::Checking:
        return tr("Checking");
    case PreflightState::PermissionRequired:
        return tr("Permission needed");
    case PreflightState::PermissionBlocked:
        return tr("Turn it on in System Settings");
    case PreflightState::Ready:
        return tr("Allowed");
    case PreflightState::Unsupported:
        return tr("Waiting for another audio device");
    case PreflightState::Error:
        return tr("Please check again");
    }
    return {};
}

std::optional<MockInterviewFailure> MockInterviewLiveViewModel::shownFailure() const
{
    // The preflight's failure counts only until a session exists; after that the session's own
    // failure, or its absence, decides.
    if (!m_session)
        return m_preflightFailure;
    return m_session->failure();
}

QString MockInterviewLiveViewModel::failureTitle() const
{
    const auto failure = shownFailure();
    return failure ? failure->title() : tr("The mock interview cannot go on right now");
}

QString MockInterviewLiveViewModel::failureMessage() const
{
    const auto failure = shownFailure();
    return failure ? failure->message() : QString();
}

bool MockInterviewLiveViewModel::failureIsMicrophone() const
{
    const auto failure = shownFailure();
    return failure && failure->kind == MockInterviewFailureKind::microphonePermission;
}

bool MockInterviewLiveViewModel::running() const
{
    return m_session && isRunningPhase(m_session->phase());
}

QCoro::Task<> MockInterviewLiveViewModel::checkPreflight()
{
    // The page may be deleted while a call is awaited. After each wait self is tested first,
    // because m_disposed can be read only if the page still exists.
    QPointer<MockInterviewLiveViewModel> self(this);
    m_preflight = PreflightState::Checking;
    m_preflightFailure.reset();
    emit changed();
    QPointer<MockInterviewAudioEngine> engine(m_services.engine);
    try {
        const MockInterviewAudioSupport support = co_await engine->checkSupport();
        if (!self || m_disposed)
            co_return;
        if (!support.supported || !support.voiceProcessingAvailable) {
            m_preflight = PreflightState::Unsupported;
            m_preflightFailure = audioDeviceFailure();
            emit changed();
            co_return;
        }
        // Must be known before showPermission runs, which reads a denied permission differently on
        // Android.
        m_android = support.platform == MockInterviewAudioPlatform::android;
        const auto status = co_await engine->checkPermission();
        if (!self || m_disposed)
            co_return;
        showPermission(status, false);
    } catch (const MockInterviewAudioException &e) {
        if (!self || m_disposed)
            co_return;
        m_preflight = PreflightState::Error;
        m_preflightFailure = MockInterviewFailure::fromAudioStart(e.code);
        emit changed();
    }
}

// Maps a permission status to the preflight state; requested tells whether the user was just
// asked. On Android a plain check also reports denied when the user was never asked, so denied
// there gives PermissionRequired and blocks only after a request. On other platforms denied blocks
// at once.
void MockInterviewLiveViewModel::showPermission(MockInterviewAudioPermissionStatus status, bool requested)
{
    using S = MockInterviewAudioPermissionStatus;
    if (status == S::granted)
        m_preflight = PreflightState::Ready;
    else if (status == S::denied && (requested || !m_android))
        m_preflight = PreflightState::PermissionBlocked;
    else
        m_preflight = PreflightState::PermissionRequired;
    if (m_preflight == PreflightState::PermissionBlocked)
        m_preflightFailure = microphoneFailure();
    else
        m_preflightFailure.reset();
    emit changed();
    // The trial has no start button, so it starts here as soon as the permission is there, whether
    // that came from the first check, a request or a recheck.
    if (trial() && m_preflight == PreflightState::Ready)
        startInterview();
}

QCoro::Task<> MockInterviewLiveViewModel::requestPermission()
{
    QPointer<MockInterviewLiveViewModel> self(this);
    QPointer<MockInterviewAudioEngine> engine(m_services.engine);
    // The system's permission prompt can take the focus and give it back, which would set off
    // recheckPermission; this flag holds the recheck off until the request has its answer.
    m_requestingPermission = true;
    try {
        const auto status = co_await engine->requestPermission();
        if (!self || m_disposed)
            co_return;
        m_requestingPermission = false;
        showPermission(status, true);
    } catch (const MockInterviewAudioException &e) {
        if (!self || m_disposed)
            co_return;
        m_requestingPermission = false;
        m_preflight = PreflightState::Error;
        m_preflightFailure = MockInterviewFailure::fromAudioStart(e.code);
        emit changed();
    }
}

QCoro::Task<> MockInterviewLiveViewModel::recheckPermission()
{
    // Runs each time the app becomes active, for a user who returns from the system settings. It
    // acts only while a permission is what the preflight lacks, and never beside a request or a
    // session.
    if (m_session || m_requestingPermission
        || (m_preflight != PreflightState::PermissionRequired && m_preflight != PreflightState::PermissionBlocked))
        co_return;
    QPointer<MockInterviewLiveViewModel> self(this);
    QPointer<MockInterviewAudioEngine> engine(m_services.engine);
    try {
        const auto status = co_await engine->checkPermission();
        // Only a grant is passed on. Passing on denied with requested false would turn Android's
        // blocked state back into PermissionRequired.
        if (self && !m_disposed && !m_session && status == MockInterviewAudioPermissionStatus::granted)
            showPermission(status, false);
    } catch (const MockInterviewAudioException &) {
        // Nothing changes; the page keeps its permission state.
    }
}

QCoro::Task<> MockInterviewLiveViewModel::loadAnswerChoice()
{
    const auto stored = m_services.answerChoices->readShowsAnswers();
    // A choice the user has already made, or a session already started, wins over the stored one.
    // With nothing stored the choice stays false.
    if (stored && !m_answerChosen && !m_session && !m_disposed) {
        m_answerChoice = *stored;
        emit changed();
    }
    co_return;
}

void MockInterviewLiveViewModel::chooseAnswers(bool shows)
{
    if (m_session)
        return;
    m_answerChosen = true;
    m_answerChoice = shows;
    emit changed();
}

void MockInterviewLiveViewModel::startInterview()
{
    // m_session is never cleared once set, so a page runs at most one session and a second press
    // does nothing.
    if (m_session || m_preflight != PreflightState::Ready || m_disposed)
        return;
    if (!trial())
        m_services.answerChoices->writeShowsAnswers(m_answerChoice);
    // The trial asks for answers whatever the choice says, and leaves the stored choice alone.
    const bool asksForAnswers = trial() || m_answerChoice;
    m_session = new MockInterviewSessionCoordinator(
        m_args.socketPath, asksForAnswers, m_services.engine,
        [this](const QString &event, const QVariantMap &properties) { reportDiagnostic(event, properties); },
        m_services.transport.get(), m_services.clock, this);
    // Answers show only if this side asked for them and the service has not refused; no word from
    // the service yet counts as yes.
    m_showsAnswers = asksForAnswers && m_session->serverSuggestedAnswers().value_or(true);
    m_lists.setConversation(&m_session->conversation());
    m_session->setConversationObserver(&m_lists);
    connect(m_session, &MockInterviewSessionCoordinator::changed, this, &MockInterviewLiveViewModel::sessionChanged);
    connect(m_session, &MockInterviewSessionCoordinator::inputLevelChanged, this,
            [this](double level) { m_indicator.setInputLevel(level); });
    QPointer<MockInterviewLiveViewModel> self(this);
    // The window client may outlive this page, so the handler holds a QPointer and does nothing
    // once the page is gone.
    m_services.window->setRequestHandler([self](DesktopWindowRequest request) {
        if (self)
            detach(self->answerWindowRequest(request), self.data(), "mock interview window request");
    });
    emit changed();
    refreshIndicator();
    // Started last, when the lists, signal connections and window handler are in place, so that
    // none of them misses an early change.
    detach(m_session->start(), m_session, "mock interview start");
}

void MockInterviewLiveViewModel::sessionChanged()
{
    if (!m_session || m_disposed)
        return;
    syncCloseGuard();
    const Phase phase = m_session->phase();
    if (phase == Phase::ended && !m_endReported) {
        // Set before the call, because the opener's slots may run inside notify and lead back
        // here. This keeps the report to one per page.
        m_endReported = true;
        if (m_args.callback)
            m_args.callback->notify(m_session->endedReason().value_or(QStringLiteral("completed")));
    }
    m_showsAnswers = m_session->asksForAnswers() && m_session->serverSuggestedAnswers().value_or(true);
    // Converted only when the deadline itself changes, so other session changes do not shift the
    // end time. With a deadline of 90,000 and a session clock at 30,000, m_endsAt is 60 seconds
    // from now.
    if (m_session->deadlineMs() != m_deadlineMs) {
        // The deadline is on the session's clock; the top bars count down on the wall clock.
        m_deadlineMs = m_session->deadlineMs();
        m_endsAt = m_deadlineMs ? QDateTime::currentDateTimeUtc().addMSecs(*m_deadlineMs - m_services.clock->nowMs())
                                : QDateTime();
    }
    refreshIndicator();
    emit changed();
    if (trial() && phase == Phase::ended && !m_closing) {
        // Set before the signals, so that a leave() called from their handlers returns at once and
        // the route is popped only once.
        m_closing = true;
        emit endDialogDismissed();
        emit popRequested();
    }
}

void MockInterviewLiveViewModel::refreshIndicator()
{
    if (!m_session)
        return;
    // Worked out once here: the indicator shows it and the question list tags by it.
    const MockTurn turn = MockTurnIndicator::turnOf(m_session->phase(), m_session->turnState().phase,
                                                    m_session->awaitingQuestionCardFor().has_value(),
                                                    !m_session->questionCards().isEmpty());
    m_indicator.setTurn(turn);
    m_lists.setTurn(turn);
    m_indicator.setInputLevel(m_session->inputLevel());
    syncTicker();
}

// While the candidate speaks, the answering time advances once a second.
void MockInterviewLiveViewModel::syncTicker()
{
    const bool listening = m_indicator.turn() == MockTurn::Listening;
    const auto answering = m_session ? m_session->answeringForMs() : std::nullopt;
    // Sets the time right away instead of leaving the first value to the first tick a second
    // later. Outside listening it is -1, which hides the time.
    m_indicator.setAnsweringMs(listening && answering ? *answering : -1);
    if (listening && !m_ticker) {
        m_ticker = m_services.clock->createTimer(this);
        m_ticker->setInterval(1000);
        connect(m_ticker, &ClockTimer::timeout, this, [this] {
            const auto ms = m_session ? m_session->answeringForMs() : std::nullopt;
            m_indicator.setAnsweringMs(ms ? *ms : -1);
        });
        m_ticker->start();
    } else if (!listening && m_ticker) {
        // The timer exists only while listening, so the next answer gets a new one whose first
        // tick is a full second away.
        delete m_ticker;
        m_ticker = nullptr;
    }
}

void MockInterviewLiveViewModel::syncCloseGuard()
{
    const bool guard = running() && !m_disposed;
    if (!running() && m_endDialog) {
        // The session ended by itself: an open end dialog goes and counts as no.
        m_endDialogAnswer = false;
        const auto dialog = m_endDialog; // the waiter may drop the member while it resumes
        dialog->complete();
        emit endDialogDismissed();
    }
    // Only a change goes to the window; sessionChanged comes here on each change of the session.
    if (guard == m_closeGuard)
        return;
    m_closeGuard = guard;
    detach(m_services.window->setCloseGuard(guard), m_services.window, "mock interview close guard");
}

void MockInterviewLiveViewModel::reportDiagnostic(const QString &event, const QVariantMap &properties)
{
    if (!m_services.analytics)
        return;
    AnalyticsProperties all{{QStringLiteral("screen"), QStringLiteral("mock_interview_live")},
                            {QStringLiteral("mock_session_id"), m_args.sessionId}};
    // The session's own properties follow the two that identify the screen and the session.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        all.append({it.key(), it.value()});
    // The analytics service lives as long as the container.
    detach(m_services.analytics->trackInterviewAction(event, QStringLiteral("mock"), all), nullptr,
           "mock interview report");
}

// Asks whether to end the session and resumes with the answer. If a dialog is already open, a
// second caller waits on the same completion and gets the same answer, so the user sees one
// dialog.
QCoro::Task<bool> MockInterviewLiveViewModel::confirmEnd()
{
    if (!m_endDialog) {
        m_endDialog = Completion::create();
        m_endDialogAnswer = false;
        emit endDialogRequested();
    }
    // The local copy keeps the completion alive while waiting, even after another waiter has reset
    // the member.
    const auto dialog = m_endDialog;
    QPointer<MockInterviewLiveViewModel> self(this);
    co_await *dialog;
    if (!self)
        co_return false;
    // Cleared only if it is still the dialog waited for; a newer one belongs to its own waiters.
    if (m_endDialog == dialog)
        m_endDialog.reset();
    co_return m_endDialogAnswer;
}

void MockInterviewLiveViewModel::answerEndDialog(bool end)
{
    if (!m_endDialog)
        return;
    m_endDialogAnswer = end;
    const auto dialog = m_endDialog;
    dialog->complete();
}

// Stops the session and waits until it no longer runs, is destroyed, or kStopWaitMs (10 seconds)
// has passed, whichever comes first. It returns at once if nothing runs.
QCoro::Task<> MockInterviewLiveViewModel::stopAndWait()
{
    QPointer<MockInterviewSessionCoordinator> session(m_session);
    if (!session || !isRunningPhase(session->phase()))
        co_return;
    auto done = Completion::create();
    // Connected before stop() is called, so a session that ends right away is still noticed.
    const auto connection = connect(session, &MockInterviewSessionCoordinator::changed, this, [session, done] {
        if (!session || !isRunningPhase(session->phase()))
            done->complete();
    });
    connect(session, &QObject::destroyed, this, [done] { done->complete(); });
    m_services.clock->singleShot(kStopWaitMs, this, [done] { done->complete(); });
    detach(session->stop(), session.data(), "mock interview stop");
    QPointer<MockInterviewLiveViewModel> self(this);
    co_await *done;
    if (self)
        disconnect(connection);
}

void MockInterviewLiveViewModel::leave()
{
    if (m_closing)
        return;
    if (running()) {
        // While the session is already stopping, a further back action is ignored: there is
        // nothing left to ask.
        if (m_session->phase() != Phase::stopping)
            detach(leaveRunning(), this, "mock interview leave");
        return;
    }
    emit popRequested();
}

QCoro::Task<> MockInterviewLiveViewModel::leaveRunning()
{
    QPointer<MockInterviewLiveViewModel> self(this);
    const bool end = co_await confirmEnd();
    // The session may have ended by itself while the dialog was open, so running() is tested again
    // before the stop.
    if (!self || !end || !running())
        co_return;
    co_await m_session->stop();
}

void MockInterviewLiveViewModel::endNow()
{
    // A paid session is never ended by one stray press: the end dialog asks first.
    if (m_session && running() && m_session->phase() != Phase::stopping && m_indicator.turn() != MockTurn::Ending)
        detach(leaveRunning(), this, "mock interview end");
}

void MockInterviewLiveViewModel::openMicrophoneSettings()
{
    if (m_services.openMicrophoneSettings)
        detach(m_services.openMicrophoneSettings(), this, "microphone settings");
}

void MockInterviewLiveViewModel::copyLine(const QString &text)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
    if (m_services.notifications)
        m_services.notifications->showInfoToast(tr("Copied to clipboard"));
}

// Answers a close or quit request of the window. Without a running session it quits or hides the
// window at once; with one it asks, stops the session and then quits if a quit was requested. A
// close of a running session ends the interview but does not hide the window.
QCoro::Task<> MockInterviewLiveViewModel::answerWindowRequest(DesktopWindowRequest request)
{
    QPointer<MockInterviewLiveViewModel> self(this);
    QPointer<DesktopWindowClient> window(m_services.window);
    // Noted before the return below, so a quit that arrives while a close is being answered is not
    // lost: the first call reads the flag after the stop and quits.
    if (request == DesktopWindowRequest::quit)
        m_quitRequested = true;
    if (m_answeringWindowRequest)
        co_return;
    if (running()) {
        m_answeringWindowRequest = true;
        if (m_session->phase() != Phase::stopping) {
            const bool end = co_await confirmEnd();
            if (!self)
                co_return;
            // A no counts only while the session still runs. If it ended by itself, the dialog
            // also reports no, but there is nothing left to protect and the request goes on.
            if (!end && running()) {
                m_quitRequested = false;
                m_answeringWindowRequest = false;
                co_return;
            }
        }
        co_await stopAndWait();
        if (!self)
            co_return;
        const bool quit = m_quitRequested;
        m_answeringWindowRequest = false;
        if (quit && window)
            co_await window->quit();
        co_return;
    }
    const bool quit = m_quitRequested;
    m_quitRequested = false;
    if (!window)
        co_return;
    if (quit)
        co_await window->quit();
    else
        co_await window->hideWindow();
}

// Runs once, from the destructor or an earlier call. m_disposed is set first, so that coroutines
// and handlers resumed by the steps below see it.
void MockInterviewLiveViewModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Releases whoever still waits in confirmEnd; without this they would stay suspended.
    if (const auto dialog = m_endDialog)
        dialog->complete();
    if (m_services.window) {
        m_services.window->setRequestHandler({});
        if (m_closeGuard) {
            m_closeGuard = false;
            detach(m_services.window->setCloseGuard(false), m_services.window, "mock interview close guard");
        }
    }
    if (m_session) {
        // Disconnected before the session's dispose, so that changes during its teardown no longer
        // reach this page.
        disconnect(m_session, nullptr, this, nullptr);
        m_session->dispose();
        // The coordinator's teardown closes the socket, then disposes the engine: the engine
        // outlives this page for that long.
        if (auto *engine = m_services.engine) {
            // Without a parent the engine is not deleted along with this page. The timer comes
            // from the system clock and has the engine as its context, so it does not depend on
            // the page or its services.
            engine->setParent(nullptr);
            Clock::system()->singleShot(MockInterviewSessionCoordinator::kCloseWaitMs + 5000, engine,
                                        [engine] { engine->deleteLater(); });
        }
    } else if (m_services.engine) {
        // The engine outlives this page for its own clean-up.
        auto *engine = m_services.engine;
        engine->setParent(nullptr);
        // The engine is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while the lambda object is gone once this statement ends.
        detach(
            [](MockInterviewAudioEngine *e) -> QCoro::Task<> {
                try {
                    co_await e->dispose();
                } catch (const MockInterviewAudioException &) {
                }
                // Reached after a failed dispose too, since the audio exception is swallowed
                // above; otherwise the engine, now without a parent, would leak.
                e->deleteLater();
            }(engine),
            engine, "mock interview engine dispose");
    }
}
