// The interview relay's capture permissions and its sound check before the start.
#include "pc_relay_view_model.h"

#include "utils/detach.h"

namespace {

// What the user reads of a host failure: its message, else its text form.
QString failureText(const AppException &error)
{
    // An empty platform message would leave the user with a blank error, so that case falls
    // through to the text form.
    if (const auto *platform = dynamic_cast<const PlatformException *>(&error); platform && !platform->message.isEmpty())
        return platform->message;
    return error.toString();
}

// A host call's answer, or the text the user reads of its failure.
template <typename T>
struct HostAnswer {
    // Test this one to tell success from failure. The failure text can itself be empty, when an
    // exception carries an empty message.
    std::optional<T> value;
    QString failure;
};

// Turns exceptions into a value, so that a caller resumes on one path and can test whether it
// still exists before handling either outcome. Anything thrown that is neither an AppException nor
// a std::exception still passes through.
template <typename T>
QCoro::Task<HostAnswer<T>> askHost(QCoro::Task<T> call)
{
    HostAnswer<T> answer;
    try {
        answer.value = co_await std::move(call);
    } catch (const AppException &e) {
        answer.failure = failureText(e);
    } catch (const std::exception &e) {
        answer.failure = QString::fromUtf8(e.what());
    }
    co_return answer;
}

// The same for a call without an answer: nothing when it went through.
QCoro::Task<std::optional<QString>> hostFailure(QCoro::Task<> call)
{
    // Success is the absence of a string, not an empty one: a failure with an empty message still
    // returns a string, so callers test for presence.
    try {
        co_await std::move(call);
        co_return std::nullopt;
    } catch (const AppException &e) {
        co_return failureText(e);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}

// The check's capture outlives a view model that went away while it listened.
QCoro::Task<> stopHostCapture(QPointer<DesktopAudioCaptureClient> capture)
{
    // The pointer was copied into the coroutine, so this works after the view model is gone; if
    // the client went too, there is nothing to stop.
    if (capture)
        co_await capture->stop();
}

} // namespace

// For an interview, idle and failed give true, while starting, running and stopping give false.
// For any other purpose the answer is false in all states.
bool PcRelayViewModel::canPreflightAudio() const
{
    return m_purpose == PcRelayPurpose::interview && (m_state == State::idle || m_state == State::failed);
}

void PcRelayViewModel::applyAudioPermissions(const DesktopAudioCapturePermissionStatus &status)
{
    m_hasAudioPermissionStatus = true;
    m_systemAudioPermissionGranted = status.screenCaptureGranted;
    m_microphonePermissionGranted = status.microphoneGranted;
    m_microphoneDevicePresent = status.microphoneDevicePresent;
}

Result<void> PcRelayViewModel::audioCheckFailure(const QString &message)
{
    m_audioCheckError = message;
    notify();
    return Result<void>::error(std::make_shared<PlatformException>(QStringLiteral("relay_audio_check_failed"), message));
}

QCoro::Task<Result<void>> PcRelayViewModel::checkAudioPermissions()
{
    if (m_disposed || !m_capture)
        co_return Result<void>::ok();
    const QPointer<PcRelayViewModel> self(this);
    const QPointer<DesktopAudioCaptureClient> capture = m_capture;
    const HostAnswer<DesktopAudioCapturePermissionStatus> status = co_await askHost(capture->checkPermissions());
    // The order matters: self is tested first, because reading m_disposed of a destroyed object
    // would be undefined behaviour.
    if (!self || m_disposed)
        co_return Result<void>::ok();
    if (!status.value)
        co_return audioCheckFailure(status.failure);
    applyAudioPermissions(*status.value);
    // A fresh answer clears the message of an earlier attempt. startAudioCheck sets a new one
    // afterwards if a permission is lacking.
    m_audioCheckError.reset();
    notify();
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> PcRelayViewModel::requestAudioPermissions()
{
    if (m_disposed || !m_capture || !canPreflightAudio())
        co_return Result<void>::ok();
    const QPointer<PcRelayViewModel> self(this);
    const QPointer<DesktopAudioCaptureClient> capture = m_capture;
    const HostAnswer<DesktopAudioCapturePermissionStatus> status =
        co_await askHost(capture->requestPermissions(defaultDesktopAudioCaptureSources()));
    if (!self || m_disposed)
        co_return Result<void>::ok();
    if (!status.value)
        co_return audioCheckFailure(status.failure);
    applyAudioPermissions(*status.value);
    // With both granted, startAudioCheck asks the host for the status once more before capturing,
    // so it does not depend on this answer.
    if (m_systemAudioPermissionGranted && m_microphonePermissionGranted) {
        m_audioCheckError.reset();
        notify();
        co_return co_await startAudioCheck();
    }
    // Only one message fits, and system audio comes first: with both permissions refused, the user
    // reads about screen recording and sees the microphone text on the next try.
    if (!m_systemAudioPermissionGranted)
        co_return audioCheckFailure(tr("Allow screen and system audio recording to relay the computer's sound."));
    co_return audioCheckFailure(m_microphoneDevicePresent
                                    ? tr("Allow the microphone to relay the microphone's sound.")
                                    : tr("No microphone found. Connect one and check again."));
}

QCoro::Task<Result<void>> PcRelayViewModel::startAudioCheck()
{
    // Returns ok rather than an error, so a press at the wrong moment shows no message.
    if (m_disposed || !m_capture || !canPreflightAudio() || m_audioCheckRunning)
        co_return Result<void>::ok();
    const QPointer<PcRelayViewModel> self(this);
    const QPointer<DesktopAudioCaptureClient> capture = m_capture;
    const Result<void> permissions = co_await checkAudioPermissions();
    if (!self || m_disposed)
        co_return Result<void>::ok();
    if (permissions.isError())
        co_return permissions;
    if (!m_systemAudioPermissionGranted)
        co_return audioCheckFailure(tr("Allow screen and system audio recording to check the computer's sound."));
    if (!m_microphonePermissionGranted)
        co_return audioCheckFailure(m_microphoneDevicePresent ? tr("Allow the microphone to check the microphone's sound.")
                                                              : tr("No microphone found. Connect one and check again."));
    // Checked again: a second press may have started a check during the wait.
    if (m_audioCheckRunning || !capture)
        co_return Result<void>::ok();

    // Drops any earlier listener and clears the old results, so that sound heard in a previous
    // check cannot pass for sound in this one.
    m_audioCheckSubscription.cancel();
    m_systemHeard = false;
    m_microphoneHeard = false;
    m_systemAudioLevel = 0.0;
    m_microphoneLevel = 0.0;
    m_audioCheckError.reset();
    // Listening begins before the host starts, so that levels or an error sent during the start
    // are not lost.
    m_audioCheckSubscription = capture->events()->listen(
        this, [this](const DesktopAudioCaptureEvent &event) { onAudioCheckEvent(event); },
        [this](const PlatformException &error) { endAudioCheck(failureText(error)); });

    const std::optional<QString> startFailure = co_await hostFailure(capture->start(defaultDesktopAudioCaptureSources()));
    const bool started = !startFailure;
    const QString failure = startFailure.value_or(QString());
    if (!self || m_disposed || (started && !m_audioCheckSubscription.isActive())) {
        // Given up while the host started (the view model went, or the relay took over):
        // a capture nobody listens to must not keep the microphone open.
        if (started && (!self || m_disposed))
            detach(stopHostCapture(capture), nullptr, "relay sound check stop");
        co_return Result<void>::ok();
    }
    if (!started) {
        // Cancelled before the failure is recorded, so that a late event cannot overwrite the
        // message.
        m_audioCheckSubscription.cancel();
        m_audioCheckRunning = false;
        co_return audioCheckFailure(failure);
    }
    m_audioCheckRunning = true;
    notify();
    co_return Result<void>::ok();
}

void PcRelayViewModel::onAudioCheckEvent(const DesktopAudioCaptureEvent &event)
{
    if (const auto *level = std::get_if<DesktopAudioLevelEvent>(&event)) {
        const double visual = pcRelayVisualLevel(level->rms, level->peak);
        const bool heard = pcRelayLevelHeard(level->rms, level->peak);
        // Whatever is not the microphone counts as system audio. After a loud event and then a
        // silent one, the heard flag stays true while the level drops to that of the silent event.
        if (level->source == DesktopAudioCaptureSource::microphone) {
            m_microphoneHeard = m_microphoneHeard || heard;
            m_microphoneLevel = visual;
        } else {
            m_systemHeard = m_systemHeard || heard;
            m_systemAudioLevel = visual;
        }
        notify();
    } else if (const auto *error = std::get_if<DesktopAudioCaptureErrorEvent>(&event)) {
        endAudioCheck(error->message);
    }
}

// A capture error ends the check; the host stops capturing for it, so the microphone does
// not stay open behind a check that no longer shows.
void PcRelayViewModel::endAudioCheck(const QString &message)
{
    // Read before the flag is cleared below, since it decides whether the host has to be told to
    // stop.
    const bool wasRunning = m_audioCheckRunning;
    m_audioCheckSubscription.cancel();
    m_audioCheckRunning = false;
    m_audioCheckError = message;
    // This runs inside an event callback and cannot wait, so the stop runs on its own and the
    // error shows at once.
    if (wasRunning && m_capture)
        detach(stopHostCapture(m_capture), this, "relay sound check stop");
    notify();
}

QCoro::Task<> PcRelayViewModel::stopAudioCheck(bool notifyListeners)
{
    // Cancelled before the wait, so that events sent while the host winds down no longer move the
    // meters or set an error.
    m_audioCheckSubscription.cancel();
    const bool wasRunning = m_audioCheckRunning;
    const QPointer<PcRelayViewModel> self(this);
    const QPointer<DesktopAudioCaptureClient> capture = m_capture;
    if (wasRunning && capture) {
        const std::optional<QString> failure = co_await hostFailure(capture->stop());
        if (!self)
            co_return;
        // A failed stop leaves its message but still ends the check below; a failure without text
        // keeps the message already there.
        if (failure && !failure->isEmpty())
            m_audioCheckError = *failure;
    }
    // Cleared only after the host has answered, so a new check asked for during the stop is turned
    // away by the guard in startAudioCheck.
    m_audioCheckRunning = false;
    if (notifyListeners)
        notify();
}
