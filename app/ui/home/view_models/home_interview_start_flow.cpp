/*
 * Runs the steps from a start request to an open interview session as coroutines: checks of points
 * and settings, capture permissions, a sound check, the copilot's start and the handover of its
 * view model to the screen. startInterview handles a start on this device and startWithComputer
 * one with a computer's host and port; both go through checkPointsAndSettings and
 * startAndOpenSession. They share m_starting, which admits one attempt at a time, and
 * m_startError, which the steps write without notifying and which finish publishes through
 * setStarting. Objects may be destroyed while a step is suspended, so the steps hold QPointers and
 * test them after resuming.
 */
#include "ui/home/view_models/home_interview_start_flow.h"

#include "ui/core/platform/platform_actions.h"
#include "ui/home/view_models/home_copilot_session.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/relay/view_models/home_relay_controller.h"
#include "utils/app_exception.h"
#include "utils/detach.h"
#include "utils/language_change.h"

namespace {

AnalyticsProperties reason(const QString &why) { return {{QStringLiteral("reason"), why}}; }

// The outcome's own name, as analytics reports it.
QString outcomeName(InterviewSessionStartOutcome outcome)
{
    // There is no default label, so a compiler can warn when a new outcome is added without a
    // name. The strings go into analytics events, where a changed spelling would split the
    // recorded data.
    switch (outcome) {
    case InterviewSessionStartOutcome::started:
        return QStringLiteral("started");
    case InterviewSessionStartOutcome::joined:
        return QStringLiteral("joined");
    case InterviewSessionStartOutcome::rejected:
        return QStringLiteral("rejected");
    case InterviewSessionStartOutcome::superseded:
        return QStringLiteral("superseded");
    case InterviewSessionStartOutcome::failed:
        break;
    }
    return QStringLiteral("failed");
}

} // namespace

QString soundCheckOutcomeName(SoundCheckOutcome outcome)
{
    // dismissed is also what runSoundCheck uses when the screen gives no answer, so the event does
    // not tell the two apart.
    switch (outcome) {
    case SoundCheckOutcome::start:
        return QStringLiteral("start");
    case SoundCheckOutcome::skipped:
        return QStringLiteral("skipped");
    case SoundCheckOutcome::dismissed:
        break;
    }
    return QStringLiteral("dismissed");
}

LocalText HomeInterviewStartFlow::modelMissingText()
{
    // QT_TR_NOOP only marks the literal for extraction and leaves it untranslated, so what is
    // stored is the source text and not one language's wording.
    return LocalText::of<HomeInterviewStartFlow>(QT_TR_NOOP("The answer model could not be read. Please try again later."));
}

LocalText HomeInterviewStartFlow::languagesUnusableText()
{
    return LocalText::of<HomeInterviewStartFlow>(
        QT_TR_NOOP("The interview language is not available. Choose the language again under \"Adjust\"."));
}

LocalText HomeInterviewStartFlow::startFailedText()
{
    return LocalText::of<HomeInterviewStartFlow>(QT_TR_NOOP("The interview could not start. Check the network and try again."));
}

// Shown only when the server refuses for points although the refreshed balance looks sufficient;
// see onServerInsufficientPoints.
LocalText HomeInterviewStartFlow::serverInsufficientPointsText()
{
    return LocalText::of<HomeInterviewStartFlow>(
        QT_TR_NOOP("Not enough points to start the interview. Buy points and try again."));
}

LocalText HomeInterviewStartFlow::microphoneRefusedText()
{
    return LocalText::of<HomeInterviewStartFlow>(
        QT_TR_NOOP("You need to grant microphone permission to record audio messages."));
}

HomeInterviewStartFlow::HomeInterviewStartFlow(HomeInterviewController *controller, HomeStartScreen *screen,
                                               QObject *parent, MicrophonePermission *permission)
    : QObject(parent), m_controller(controller), m_screen(screen),
      m_ownPermission(permission ? nullptr : std::make_unique<PlatformMicrophonePermission>()),
      m_permission(permission ? permission : m_ownPermission.get()),
      m_start(new Command0<void>([this] { return _start(); }, this))
{
    // An error already on the card has to be read again in the new language, so a language change
    // is announced like a change of state.
    followLanguageChanges(this, [this] { emit changed(); });
}

HomeInterviewStartFlow::~HomeInterviewStartFlow() = default;

// The command succeeds even when the attempt was blocked, so a caller cannot learn the outcome
// from its result.
QCoro::Task<Result<void>> HomeInterviewStartFlow::_start()
{
    // What went wrong is startErrorText, which the card shows.
    co_await startInterview();
    co_return Result<void>::ok();
}

void HomeInterviewStartFlow::soundCheckFromSettings()
{
    detach(openSoundCheckFromSettings(), this, "sound check from settings");
}

// The error is replaced, not merged: a caller that wants to keep the current reason passes
// m_startError back in, as finish does. Taking it by value makes that work, since the copy exists
// before the member is assigned.
void HomeInterviewStartFlow::setStarting(bool starting, std::optional<LocalText> error)
{
    m_starting = starting;
    m_startError = std::move(error);
    emit changed();
}

QCoro::Task<> HomeInterviewStartFlow::startInterview()
{
    // m_starting is set before the first suspension, so a second click during the checks returns
    // here at once.
    if (m_starting || !m_controller)
        co_return;
    setStarting(true);
    m_controller->track(QStringLiteral("start_clicked"));
    QPointer<HomeInterviewStartFlow> self = this;
    // Whatever reason the steps wrote shows once the attempt ends, also when a step throws.
    auto finish = [self]() {
        // startAndOpenSession clears m_starting itself when the session opens, and then there is
        // nothing left to finish.
        if (self && self->m_starting)
            self->setStarting(false, self->m_startError);
    };
    try {
        // The home relay and a local interview would capture the same sound: one stops first.
        if (m_homeRelay) {
            const bool relayStopped = co_await ensureHomeRelayStoppedBeforeLocalInterview(m_homeRelay);
            if (!self)
                co_return;
            if (!relayStopped) {
                finish();
                co_return;
            }
        }
        const bool checked = co_await checkPointsAndSettings();
        if (!self) // the home went during the checks
            co_return;
        if (checked && m_controller) {
            HomeCopilotSession *copilot = m_controller->copilot();
            // go stands for both "the flow still exists" and "the user may go on". A sound check
            // that is skipped keeps it true; a dismissed one, or a refused permission, makes it
            // false and the attempt ends without a start.
            bool go = true;
            if (copilot && copilot->capturesNatively()) {
                const bool allowed = co_await ensureDesktopCapturePermissions();
                go = self && allowed;
                if (go && m_controller) {
                    // The sound check comes after the permissions, because without them there
                    // would be no sound to check.
                    const bool needed = co_await m_controller->needsSoundCheck();
                    go = bool(self);
                    if (go && needed) {
                        const SoundCheckOutcome outcome = co_await showDesktopSoundCheck(true);
                        go = self && outcome != SoundCheckOutcome::dismissed;
                    }
                }
            }
            else if (copilot && m_controller->mode() == HomeInterviewMode::automatic) {
                // A phone listens through its own microphone; in the advanced mode it only
                // relays from a computer and needs no check.
                const bool allowed = co_await ensureMobileMicrophone();
                go = self && allowed;
                if (go && m_controller) {
                    const bool needed = co_await m_controller->needsSoundCheck();
                    go = bool(self);
                    if (go && needed) {
                        const SoundCheckOutcome outcome = co_await showPhoneSoundCheck(true);
                        go = self && outcome != SoundCheckOutcome::dismissed;
                    }
                }
            }
            if (!self)
                co_return;
            // The returned SessionStart is not used here; on this path the user learns the reason
            // from m_startError.
            if (go)
                co_await startAndOpenSession();
        }
    } catch (...) {
        // Without this the exception would leave m_starting true, and both entry points would
        // refuse later attempts.
        finish();
        throw;
    }
    finish();
}

// True means the start may go on. On false the reason is in m_startError, except for low points,
// which the card shows itself, and for a missing object.
QCoro::Task<bool> HomeInterviewStartFlow::checkPointsAndSettings()
{
    QPointer<HomeInterviewStartFlow> self = this;
    QPointer<HomeInterviewController> controller = m_controller;
    // Refreshed first, so the test below uses the current balance and not the one from when the
    // home was opened.
    co_await controller->refreshPoints();
    if (!self || !controller)
        co_return false;
    if (!controller->hasEnoughPoints()) {
        // The card shows the low-points notice and the purchase button instead.
        controller->track(QStringLiteral("start_blocked"), reason(QStringLiteral("low_points")));
        co_return false;
    }
    HomeCopilotSession *copilot = controller->copilot();
    if (!copilot)
        co_return false;
    if (!copilot->settings().modelTier) {
        m_startError = modelMissingText();
        // A failed load would leave the tier missing on the next attempt too. The reload is only
        // kicked off here; this attempt still ends, and the user starts again.
        if (copilot->edgeNodesLoadFailed())
            copilot->restartLoad();
        controller->track(QStringLiteral("start_blocked"), reason(QStringLiteral("model_tier")));
        co_return false;
    }
    // Tested after the tier, so when both are missing the message names the model and only that
    // reason is tracked.
    if (!copilot->canStartWithInterviewLanguages()) {
        m_startError = languagesUnusableText();
        controller->track(QStringLiteral("start_blocked"), reason(QStringLiteral("language")));
        co_return false;
    }
    co_return true;
}

QCoro::Task<HomeInterviewStartFlow::SessionStart> HomeInterviewStartFlow::startAndOpenSession()
{
    QPointer<HomeInterviewStartFlow> self = this;
    QPointer<HomeInterviewController> controller = m_controller;
    QPointer<HomeCopilotSession> copilot = controller ? controller->copilot() : nullptr;
    if (!copilot)
        co_return SessionStart::blocked;
    const InterviewCopilotSessionMode mode = copilot->settings().mode;
    // A start already running in this mode is left alone; the second request ends quietly, without
    // an error text.
    if (copilot->startRunning(mode))
        co_return SessionStart::blocked;
    const Result<InterviewSessionStartOutcome> result = co_await copilot->start(mode);
    if (!self || !controller || !copilot)
        co_return SessionStart::blocked;
    if (result.isError()) {
        // The pointer form of dynamic_cast gives null for other error types, which then take the
        // general failure path below.
        const auto *api = dynamic_cast<const ApiError *>(&result.error());
        if (api && api->businessCode == 407002) {
            co_await onServerInsufficientPoints();
            co_return SessionStart::blocked;
        }
        // A computer start reports its own failure.
        if (!m_computerStarting)
            m_startError = startFailedText();
        controller->track(QStringLiteral("start_failed"), reason(QStringLiteral("command")));
        co_return SessionStart::failed;
    }
    const InterviewSessionStartOutcome outcome = result.value();
    // Only started goes on to open a session. For example, joined is tracked as a start_failed
    // event with the reason "joined" and returns blocked, while failed returns failed, which
    // runComputerStart turns into connectFailed.
    if (outcome != InterviewSessionStartOutcome::started) {
        controller->track(QStringLiteral("start_failed"), reason(outcomeName(outcome)));
        co_return outcome == InterviewSessionStartOutcome::failed ? SessionStart::failed : SessionStart::blocked;
    }
    // The service refused the language while starting: the language picker comes instead.
    if (copilot->returnToLanguageSettings())
        co_return SessionStart::blocked;
    controller->track(QStringLiteral("session_opened"));
    // Both flags are cleared before the live session is awaited. That wait lasts until the session
    // is over, and the card would otherwise show a start in progress for the whole interview.
    m_computerStarting = false;
    setStarting(false);
    QObject *viewModel = copilot->viewModel();
    co_await m_screen->openLiveSession(viewModel);
    if (!self)
        co_return SessionStart::opened;
    co_await afterSession();
    co_return SessionStart::opened;
}

QCoro::Task<> HomeInterviewStartFlow::afterSession()
{
    QPointer<HomeInterviewStartFlow> self = this;
    QPointer<HomeInterviewController> controller = m_controller;
    if (!controller)
        co_return;
    // Detached, so a slow balance request does not hold up the language picker or the closing of
    // the connection.
    detach(controller->refreshPoints(), controller, "home balance after the interview");
    QPointer<HomeCopilotSession> copilot = controller->copilot();
    if (!copilot)
        co_return;
    // When the session ended over its language, the picker takes over and the steps below are
    // skipped.
    if (copilot->returnToLanguageSettings()) {
        co_await m_screen->showLanguagePicker();
        co_return;
    }
    co_await copilot->closeConnection();
    // The flag is read a second time because it may have changed while the connection was closing.
    if (self && copilot && !copilot->returnToLanguageSettings())
        copilot->reloadInterviewLanguages();
}

QCoro::Task<> HomeInterviewStartFlow::onServerInsufficientPoints()
{
    QPointer<HomeInterviewStartFlow> self = this;
    QPointer<HomeInterviewController> controller = m_controller;
    controller->track(QStringLiteral("start_failed"), reason(QStringLiteral("insufficient_points")));
    co_await controller->refreshPoints();
    // When the refreshed balance is too low the card's notice says it already.
    if (self && controller && controller->hasEnoughPoints())
        m_startError = serverInsufficientPointsText();
}

QCoro::Task<bool> HomeInterviewStartFlow::ensureDesktopCapturePermissions()
{
    QPointer<HomeInterviewStartFlow> self = this;
    QPointer<HomeInterviewController> controller = m_controller;
    QPointer<HomeCopilotSession> copilot = controller ? controller->copilot() : nullptr;
    // With no native capture there is nothing to grant, so the answer is true and the start is not
    // held up.
    if (!copilot || !copilot->capturesNatively())
        co_return true;
    // Readiness is read only after this check, so permissions granted since the last one count and
    // the guide is not shown needlessly.
    co_await copilot->checkNativeAudioPermissions();
    if (!copilot)
        co_return false;
    if (copilot->nativeAudioPermissionsReady())
        co_return true;
    if (!self || !controller)
        co_return false;
    controller->track(QStringLiteral("permission_guide_shown"));
    const bool continued = co_await m_screen->showPermissionGuide();
    // Continuing in the guide is not enough: the permissions must be ready as well. The expression
    // uses only locals, so the flow itself may have gone by now.
    co_return continued && copilot && copilot->nativeAudioPermissionsReady();
}

QCoro::Task<SoundCheckOutcome> HomeInterviewStartFlow::showDesktopSoundCheck(bool forStart)
{
    const SoundCheckOutcome outcome = co_await runSoundCheck(forStart, false);
    co_return outcome;
}

QCoro::Task<SoundCheckOutcome> HomeInterviewStartFlow::showPhoneSoundCheck(bool forStart)
{
    const SoundCheckOutcome outcome = co_await runSoundCheck(forStart, true);
    co_return outcome;
}

// A check dismissed during a start leaves the mode unchecked, so the next start shows it again.
QCoro::Task<SoundCheckOutcome> HomeInterviewStartFlow::runSoundCheck(bool forStart, bool phone)
{
    QPointer<HomeInterviewStartFlow> self = this;
    QPointer<HomeInterviewController> controller = m_controller;
    if (!controller)
        co_return SoundCheckOutcome::dismissed;
    controller->track(QStringLiteral("sound_check_shown"), {{QStringLiteral("for_start"), forStart}});
    // The phone's page stops its own probe before it answers; the host's check is stopped here.
    QCoro::Task<std::optional<SoundCheckOutcome>> showing =
        phone ? m_screen->showPhoneSoundCheck(forStart) : m_screen->showDesktopSoundCheck(forStart);
    const std::optional<SoundCheckOutcome> shown = co_await showing;
    QPointer<HomeCopilotSession> copilot = controller ? controller->copilot() : nullptr;
    // This stands before the test of self, so the native check is stopped even when the flow went
    // away while the page was open.
    if (!phone && copilot)
        co_await copilot->stopNativeAudioCheck();
    // A page that closes without an answer counts as dismissed.
    const SoundCheckOutcome outcome = shown.value_or(SoundCheckOutcome::dismissed);
    if (!self || !controller)
        co_return outcome;
    // Marks the check as done in three of the four cases: start or skipped during a start, and
    // whatever the outcome from the settings. Only a dismissal during a start leaves it unmarked.
    if (!(outcome == SoundCheckOutcome::dismissed && forStart))
        co_await controller->markSoundChecked();
    if (controller)
        controller->track(QStringLiteral("sound_check_finished"),
                          {{QStringLiteral("for_start"), forStart},
                           {QStringLiteral("outcome"), soundCheckOutcomeName(outcome)}});
    co_return outcome;
}

// Follows the permission steps of a start but passes false for forStart and ignores the outcome,
// since no session follows. Unlike startInterview it does not look at the mode, so the phone's
// check can be opened in the advanced mode too.
QCoro::Task<> HomeInterviewStartFlow::openSoundCheckFromSettings()
{
    QPointer<HomeInterviewStartFlow> self = this;
    HomeCopilotSession *copilot = m_controller ? m_controller->copilot() : nullptr;
    if (!copilot)
        co_return;
    if (copilot->capturesNatively()) {
        const bool allowed = co_await ensureDesktopCapturePermissions();
        if (!self || !allowed)
            co_return;
        co_await showDesktopSoundCheck(false);
        co_return;
    }
    const bool allowed = co_await ensureMobileMicrophone();
    if (!self || !allowed)
        co_return;
    co_await showPhoneSoundCheck(false);
}

QCoro::Task<MicrophonePermissionStatus> HomeInterviewStartFlow::interviewMicrophonePermissionStatus(bool request)
{
    // Only the chosen call is made: status() reads the present state, while request() asks for the
    // permission.
    QCoro::Task<MicrophonePermissionStatus> asking = request ? m_permission->request() : m_permission->status();
    const MicrophonePermissionStatus status = co_await asking;
    co_return status;
}

// Goes from the cheapest source to the most intrusive: the flag kept by the copilot, the
// platform's status, then a request to the user. A grant found on the way is written back to the
// copilot, so the next start returns at the first test.
QCoro::Task<bool> HomeInterviewStartFlow::ensureMobileMicrophone()
{
    QPointer<HomeInterviewStartFlow> self = this;
    QPointer<HomeInterviewController> controller = m_controller;
    QPointer<HomeCopilotSession> copilot = controller ? controller->copilot() : nullptr;
    if (!copilot)
        co_return false;
    if (copilot->microphonePermissionGranted())
        co_return true;
    const MicrophonePermissionStatus status = co_await interviewMicrophonePermissionStatus(false);
    if (!self || !copilot)
        co_return false;
    if (status == MicrophonePermissionStatus::granted) {
        copilot->setMicrophonePermissionGranted(true);
        co_return true;
    }
    // The system no longer shows its prompt in this state, so the user is sent to the settings.
    // This attempt ends even if the permission is granted there; the next one reads the status
    // again.
    if (status == MicrophonePermissionStatus::permanentlyDenied) {
        co_await m_screen->showMicrophoneSettingsDialog();
        co_return false;
    }
    QPointer<HomeInterviewStartFlow> flow = this;
    // A coroutine lambda reads its captures from the closure, which must therefore outlive the
    // returned task. It captures a QPointer and not this, because the flow may be gone by the time
    // the question is put; the answer is then denied.
    std::function<QCoro::Task<MicrophonePermissionStatus>()> ask = [flow]() -> QCoro::Task<MicrophonePermissionStatus> {
        if (!flow)
            co_return MicrophonePermissionStatus::denied;
        const MicrophonePermissionStatus status = co_await flow->interviewMicrophonePermissionStatus(true);
        co_return status;
    };
    std::function<bool(const MicrophonePermissionStatus &)> isGranted = [](const MicrophonePermissionStatus &status) {
        return status == MicrophonePermissionStatus::granted;
    };
    QCoro::Task<MicrophonePermissionStatus> asking = requestPermissionWithRationale<MicrophonePermissionStatus>(
        MicrophonePermissionStatus::denied, isGranted, PermissionPurpose::microphone, ask);
    const MicrophonePermissionStatus asked = co_await asking;
    // Tested before m_startError is written below, since that is a member of an object that may no
    // longer exist.
    if (!self || !copilot)
        co_return false;
    if (asked == MicrophonePermissionStatus::granted) {
        copilot->setMicrophonePermissionGranted(true);
        co_return true;
    }
    m_startError = microphoneRefusedText();
    co_return false;
}

// The host is taken by value because a reference could dangle once the coroutine has suspended. It
// shares m_starting with startInterview, so the two kinds of start exclude each other.
QCoro::Task<HomeInterviewStartFlow::ComputerStartResult> HomeInterviewStartFlow::startWithComputer(QString host,
                                                                                                  int port)
{
    if (m_starting || !m_controller)
        co_return ComputerStartResult::blocked;
    setStarting(true);
    m_controller->track(QStringLiteral("start_clicked"), {{QStringLiteral("via"), QStringLiteral("scan")}});
    // Keeps startAndOpenSession from writing its general failure text; the caller gets
    // connectFailed instead. It must be set before the steps run.
    m_computerStarting = true;
    QPointer<HomeInterviewStartFlow> self = this;
    QPointer<HomeCopilotSession> copilot = m_controller->copilot();
    // Whatever the result, and also when a step throws: no error toast follows, and the
    // reason the steps wrote shows.
    auto finish = [self, copilot]() {
        // The copilot is cleared before and apart from the test of self, because it may still
        // exist when the flow does not.
        if (copilot)
            copilot->clearErrorNotice();
        if (!self)
            return;
        self->m_computerStarting = false;
        if (self->m_starting)
            self->setStarting(false, self->m_startError);
    };
    ComputerStartResult result = ComputerStartResult::blocked;
    try {
        result = co_await runComputerStart(std::move(host), port);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    co_return result;
}

QCoro::Task<HomeInterviewStartFlow::ComputerStartResult> HomeInterviewStartFlow::runComputerStart(QString host,
                                                                                                 int port)
{
    QPointer<HomeInterviewStartFlow> self = this;
    // The address is set before the checks, and saveNetworkConnectionUrl below runs only when they
    // pass.
    m_controller->useComputerAddress(host, port);
    const bool checked = co_await checkPointsAndSettings();
    if (!self || !checked || !m_controller)
        co_return ComputerStartResult::blocked;
    QPointer<HomeCopilotSession> copilot = m_controller->copilot();
    if (!copilot)
        co_return ComputerStartResult::blocked;
    const Result<void> saved = co_await copilot->saveNetworkConnectionUrl();
    // The local result is read before self is tested, so a failed save is reported as
    // connectFailed even when the flow has gone.
    if (saved.isError())
        co_return ComputerStartResult::connectFailed;
    if (!self)
        co_return ComputerStartResult::blocked;
    const SessionStart started = co_await startAndOpenSession();
    // blocked covers starts that ended without a connection failure, such as a refusal for points
    // or a start already running, and keeps them apart from connectFailed.
    switch (started) {
    case SessionStart::opened:
        co_return ComputerStartResult::opened;
    case SessionStart::failed:
        co_return ComputerStartResult::connectFailed;
    case SessionStart::blocked:
        break;
    }
    co_return ComputerStartResult::blocked;
}
