// The desktop's capture mode, the host's capture permissions and the sound check; without
// native capture, the phone's microphone grant and the relaying computer's address.

#include "ui/interview/view_models/copilot_view_model.h"

#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "platform/audio/audio_level.h"
#include "platform/audio/desktop_audio_capture_client.h"
#include "platform/audio/mac_desktop_audio_source.h"
#include "utils/detach.h"

namespace {

// Holds the setup side of interview audio: which sources the capture mode needs, what the host
// permits, and whether sound arrives from each source. The usual path runs from
// requestNativeAudioPermissions, which asks the host, into startNativeAudioCheck, which reads the
// grants again, subscribes to the client's events and starts it; the events then set the heard
// flags and levels until stopNativeAudioCheck. The capture mode and the session mode in m_settings
// move together when capture is native. Coroutines that touch members after an await first test a
// QPointer, because the view model may be gone by then. Without native capture, only a microphone
// flag and a host and port are kept, and the address can be saved and loaded.
class CaptureException : public AppException {
public:
    explicit CaptureException(QString message) : message(std::move(message)) {}
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(CaptureException)
    QString message;
};

// An AppException gives its own text through toString; anything else falls back to what(), read as
// UTF-8.
QString failureText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppException *>(&e))
        return app->toString();
    return QString::fromUtf8(e.what());
}

Result<void> failed(const QString &text) { return Result<void>::error(CaptureException(text)); }

} // namespace

LocalText CopilotViewModel::screenRecordingPermission()
{
    return LocalText::of<CopilotViewModel>(
        QT_TR_NOOP("Allow screen and system audio recording in System Settings, restart the app, then check again."));
}

LocalText CopilotViewModel::microphonePermission()
{
    return LocalText::of<CopilotViewModel>(QT_TR_NOOP("Please allow microphone access first."));
}

LocalText CopilotViewModel::noMicrophone()
{
    return LocalText::of<CopilotViewModel>(QT_TR_NOOP("No microphone was found. Connect a microphone and check again."));
}

QString CopilotViewModel::screenRecordingPermissionText() { return screenRecordingPermission().text(); }

QString CopilotViewModel::microphonePermissionText() { return microphonePermission().text(); }

QString CopilotViewModel::noMicrophoneText() { return noMicrophone().text(); }

QString CopilotViewModel::nativeCaptureUnavailableText() { return QStringLiteral("Native audio capture is not available"); }

// Either measure is enough, and both comparisons are strict: rms 0.001 with peak 0.02 counts as
// heard, while rms 0.002 with peak 0.01 does not.
bool CopilotViewModel::isNativeAudioHeard(double rms, double peak) { return rms > 0.002 || peak > 0.01; }

// micVisualLevel takes the peak first, the reverse of this method's own parameter order.
double CopilotViewModel::nativeAudioVisualLevel(double rms, double peak) { return micVisualLevel(peak, rms); }

// Both the interview's audio source and the sound check take their source list from here, so the
// check tests the same inputs the session will use.
DesktopAudioCaptureSources CopilotViewModel::nativeAudioCaptureSources() const
{
    if (m_captureMode == CaptureMode::advanced)
        return {DesktopAudioCaptureSource::system, DesktopAudioCaptureSource::microphone};
    return {DesktopAudioCaptureSource::microphone};
}

void CopilotViewModel::_createNativeAudioSource()
{
    // Without a capture client a source that reports the unsupported platform takes the place of
    // the real one, so m_nativeAudioSource is set on both paths.
    if (!m_captureClient) {
        m_nativeAudioSource = std::make_unique<UnsupportedInterviewAudioSource>(
            tr("Native audio capture is not available on this platform yet."),
            InterviewAudioSourceFailureCode::unsupportedPlatform);
        return;
    }
    // Asked at every start: a mode chosen between sessions applies to the next one.
    m_nativeAudioSource = std::make_unique<MacDesktopAudioSource>(
        m_captureClient.data(), [this] { return nativeAudioCaptureSources(); });
}

// The microphone is needed in every mode; the screen capture grant counts only in advanced mode,
// the one that also records system audio.
bool CopilotViewModel::nativeAudioPermissionsReady() const
{
    return m_nativeMicrophoneGranted && (m_captureMode != CaptureMode::advanced || m_nativeScreenCaptureGranted);
}

// Follows the same rule as the permissions: in advanced mode both sources must have been heard,
// otherwise the microphone alone is enough.
bool CopilotViewModel::nativeAudioDetectionComplete() const
{
    return m_nativeMicrophoneHeard && (m_captureMode != CaptureMode::advanced || m_nativeSystemAudioHeard);
}

void CopilotViewModel::setInterviewMode(InterviewCopilotSessionMode mode)
{
    // Without native capture there is no capture mode to keep in step, so the session mode is
    // stored directly. Otherwise _setInterviewCaptureMode derives it again from the capture mode.
    if (!m_usesNativeAudioCapture) {
        m_settings = m_settings.copyWith({.mode = mode});
        emit stateChanged();
        return;
    }
    _setInterviewCaptureMode(mode == InterviewCopilotSessionMode::doubleStream ? CaptureMode::advanced
                                                                               : CaptureMode::automatic);
}

void CopilotViewModel::_setInterviewCaptureMode(CaptureMode mode)
{
    const InterviewCopilotSessionMode sessionMode =
        mode == CaptureMode::advanced ? InterviewCopilotSessionMode::doubleStream : InterviewCopilotSessionMode::singleStream;
    // Returns early only when both the capture mode and the session mode already match. Choosing
    // the same mode again therefore keeps the sound check's results, while a session mode that
    // differs is still brought into line.
    if (!m_usesNativeAudioCapture || (mode == m_captureMode && m_settings.mode == sessionMode))
        return;
    // The stop is not awaited. Its coroutine clears the running flag after the client has stopped,
    // so the flag may still be true when this method returns.
    if (m_nativeAudioCheckRunning)
        detach(stopNativeAudioCheck(), this, "stop the sound check for a new mode");
    m_captureMode = mode;
    // What was heard under the old mode's sources says nothing about the new set, so detection
    // starts again. The permission flags stay, as they do not depend on the mode.
    _clearNativeAudioCheckState();
    m_settings = m_settings.copyWith({.mode = sessionMode});
    emit stateChanged();
}

// Resets only what a check has measured and its error. The running flag, the event subscription
// and the permission flags are left to the callers.
void CopilotViewModel::_clearNativeAudioCheckState()
{
    m_nativeSystemAudioHeard = false;
    m_nativeMicrophoneHeard = false;
    m_nativeSystemAudioLevel = 0;
    m_nativeMicrophoneLevel = 0;
    m_nativeAudioError.reset();
}

void CopilotViewModel::_applyNativeAudioPermissionStatus(const DesktopAudioCapturePermissionStatus &status)
{
    m_nativeScreenCaptureGranted = status.screenCaptureGranted;
    m_nativeMicrophoneGranted = status.microphoneGranted;
    m_nativeMicrophoneDevicePresent = status.microphoneDevicePresent;
}

// Meant for when the microphone grant is missing: it tells a refused permission from an absent
// device by the last applied status, so _applyNativeAudioPermissionStatus has to run first.
LocalText CopilotViewModel::_microphoneMissing() const
{
    return m_nativeMicrophoneDevicePresent ? microphonePermission() : noMicrophone();
}

// Success means that the host could be asked, not that anything was granted. Callers must read the
// permission flags afterwards, as startNativeAudioCheck does.
QCoro::Task<Result<void>> CopilotViewModel::checkNativeAudioPermissions()
{
    if (!m_usesNativeAudioCapture || !m_captureClient)
        co_return failed(nativeCaptureUnavailableText());
    QPointer<CopilotViewModel> self = this;
    // The failure is carried out of the catch block so that one test of self covers both outcomes
    // before any member is written.
    std::optional<QString> failure;
    DesktopAudioCapturePermissionStatus status;
    try {
        status = co_await m_captureClient->checkPermissions();
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    if (!self)
        co_return failure ? failed(*failure) : Result<void>::ok();
    if (failure) {
        m_nativeAudioError = LocalText::fixed(*failure);
        emit stateChanged();
        co_return failed(*failure);
    }
    _applyNativeAudioPermissionStatus(status);
    m_nativeAudioError.reset();
    emit stateChanged();
    co_return Result<void>::ok();
}

// Asks for the microphone alone, whatever the capture mode. A failure goes only to the caller;
// m_nativeAudioError is not changed here, unlike in requestNativeAudioPermissions.
QCoro::Task<Result<void>> CopilotViewModel::requestNativeMicrophonePermission()
{
    if (!m_usesNativeAudioCapture || !m_captureClient)
        co_return failed(nativeCaptureUnavailableText());
    QPointer<CopilotViewModel> self = this;
    DesktopAudioCapturePermissionStatus status;
    try {
        const DesktopAudioCaptureSources sources{DesktopAudioCaptureSource::microphone};
        status = co_await m_captureClient->requestPermissions(sources);
    } catch (const std::exception &e) {
        co_return failed(failureText(e));
    }
    if (!self)
        co_return Result<void>::ok();
    _applyNativeAudioPermissionStatus(status);
    emit stateChanged();
    if (m_nativeMicrophoneGranted)
        co_return Result<void>::ok();
    co_return failed(_microphoneMissing().text());
}

// Checks, requests, then judges the status that the request returned, and goes straight on to the
// sound check when all needed grants are there. The result is then that of the sound check.
QCoro::Task<Result<void>> CopilotViewModel::requestNativeAudioPermissions()
{
    if (!m_usesNativeAudioCapture || !m_captureClient)
        co_return failed(nativeCaptureUnavailableText());
    QPointer<CopilotViewModel> self = this;
    // Records the error, notifies and builds the result in one step. It uses this, so it may be
    // called only after self has been tested.
    auto fail = [this](const LocalText &text) {
        m_nativeAudioError = text;
        emit stateChanged();
        return failed(text.text());
    };
    try {
        const DesktopAudioCapturePermissionStatus checked = co_await m_captureClient->checkPermissions();
        if (!self)
            co_return Result<void>::ok();
        _applyNativeAudioPermissionStatus(checked);
        // Published before the request is awaited, so the hint about System Settings is already
        // visible while the request is pending. It is not final: the status from the request
        // decides below.
        if (m_captureMode == CaptureMode::advanced && !m_nativeScreenCaptureGranted) {
            m_nativeAudioError = screenRecordingPermission();
            emit stateChanged();
        }
        const DesktopAudioCaptureSources sources = nativeAudioCaptureSources();
        const DesktopAudioCapturePermissionStatus requested = co_await m_captureClient->requestPermissions(sources);
        if (!self)
            co_return Result<void>::ok();
        _applyNativeAudioPermissionStatus(requested);
    } catch (const std::exception &e) {
        if (!self)
            co_return failed(failureText(e));
        co_return fail(LocalText::fixed(failureText(e)));
    }
    // The screen grant is tested before the microphone, so when both are missing in advanced mode
    // the screen recording text is the one shown.
    if (m_captureMode == CaptureMode::advanced && !m_nativeScreenCaptureGranted)
        co_return fail(screenRecordingPermission());
    if (!m_nativeMicrophoneGranted)
        co_return fail(_microphoneMissing());
    // Removes the early screen recording hint, or an older error, now that the needed grants are
    // present.
    m_nativeAudioError.reset();
    emit stateChanged();
    co_return co_await startNativeAudioCheck();
}

QCoro::Task<Result<void>> CopilotViewModel::startNativeAudioCheck()
{
    if (!m_usesNativeAudioCapture || !m_captureClient)
        co_return failed(nativeCaptureUnavailableText());
    // A check that is already running is left alone and reported as success, so its heard flags
    // are not lost.
    if (m_nativeAudioCheckRunning)
        co_return Result<void>::ok();
    QPointer<CopilotViewModel> self = this;
    // Reads the grants again instead of relying on the flags, since the user can change them in
    // the system settings between calls. The call has already stored and announced its own error,
    // so that error is just passed on.
    const Result<void> checked = co_await checkNativeAudioPermissions();
    if (!self || checked.isError())
        co_return checked;
    auto fail = [this](const LocalText &text) {
        m_nativeAudioError = text;
        emit stateChanged();
        return failed(text.text());
    };
    if (m_captureMode == CaptureMode::advanced && !m_nativeScreenCaptureGranted)
        co_return fail(screenRecordingPermission());
    if (!m_nativeMicrophoneGranted)
        co_return fail(_microphoneMissing());

    // A check that ended with an error event leaves its subscription in place. It is dropped
    // before the state is cleared so that two listeners never feed the same flags.
    m_nativeAudioSubscription.reset();
    _clearNativeAudioCheckState();
    // Listening begins before the client is started, so events sent during start are not missed.
    m_nativeAudioSubscription = std::make_unique<SignalSubscription>(m_captureClient->events()->listen(
        this, [this](const DesktopAudioCaptureEvent &event) { _handleNativeAudioCheckEvent(event); },
        [this](const PlatformException &error) {
            m_nativeAudioCheckRunning = false;
            m_nativeAudioError = LocalText::fixed(error.toString());
            emit stateChanged();
        }));
    try {
        const DesktopAudioCaptureSources sources = nativeAudioCaptureSources();
        co_await m_captureClient->start(sources);
    } catch (const std::exception &e) {
        const QString text = failureText(e);
        if (!self)
            co_return failed(text);
        // With the subscription gone, later events cannot change the levels or replace the error
        // of the failed start.
        m_nativeAudioSubscription.reset();
        m_nativeAudioCheckRunning = false;
        co_return fail(LocalText::fixed(text));
    }
    if (!self)
        co_return Result<void>::ok();
    // Set only once start has returned without an exception; stopNativeAudioCheck relies on it to
    // decide whether the client has to be stopped.
    m_nativeAudioCheckRunning = true;
    emit stateChanged();
    co_return Result<void>::ok();
}

QCoro::Task<> CopilotViewModel::stopNativeAudioCheck()
{
    // Dropped before the client is asked to stop, so events that arrive during the wait no longer
    // change the state.
    m_nativeAudioSubscription.reset();
    QPointer<CopilotViewModel> self = this;
    // The native audio source is given this same client, so it is stopped only when the sound
    // check is marked as running.
    if (m_nativeAudioCheckRunning && m_captureClient) {
        try {
            co_await m_captureClient->stop();
        } catch (const std::exception &e) {
            // A failed stop is kept for display only; the check still counts as ended below.
            if (self)
                m_nativeAudioError = LocalText::fixed(failureText(e));
        }
    }
    if (!self)
        co_return;
    m_nativeAudioCheckRunning = false;
    emit stateChanged();
}

void CopilotViewModel::_handleNativeAudioCheckEvent(const DesktopAudioCaptureEvent &event)
{
    if (const auto *level = std::get_if<DesktopAudioLevelEvent>(&event)) {
        const double display = nativeAudioVisualLevel(level->rms, level->peak);
        const bool heard = isNativeAudioHeard(level->rms, level->peak);
        if (level->source == DesktopAudioCaptureSource::microphone) {
            // Once heard, a source stays heard through later silence, until the state is cleared
            // or the microphone restarts. The level, in contrast, follows each event.
            m_nativeMicrophoneHeard = m_nativeMicrophoneHeard || heard;
            m_nativeMicrophoneLevel = display;
        } else {
            m_nativeSystemAudioHeard = m_nativeSystemAudioHeard || heard;
            m_nativeSystemAudioLevel = display;
        }
        emit stateChanged();
    } else if (const auto *error = std::get_if<DesktopAudioCaptureErrorEvent>(&event)) {
        // The subscription stays: later events still show.
        m_nativeAudioCheckRunning = false;
        m_nativeAudioError = LocalText::fixed(error->message);
        emit stateChanged();
    } else if (const auto *status = std::get_if<DesktopAudioStatusEvent>(&event)) {
        // A restarting microphone has to prove itself again: nativeAudioDetectionComplete turns
        // false until another loud enough event arrives. The system audio flags and the running
        // flag are not affected.
        if (status->source == DesktopAudioCaptureSource::microphone && status->state == QLatin1String("restarting")) {
            m_nativeMicrophoneHeard = false;
            m_nativeMicrophoneLevel = 0;
            m_nativeAudioError.reset();
            emit stateChanged();
        }
    }
}

// --- without native capture: the phone's microphone and the relaying computer ---

void CopilotViewModel::setMicrophonePermissionGranted(bool granted)
{
    m_microphonePermissionGranted = granted;
    emit stateChanged();
}

void CopilotViewModel::setNetworkConnectionHost(std::optional<QString> host)
{
    m_networkConnectionHost = std::move(host);
    emit stateChanged();
}

void CopilotViewModel::setNetworkConnectionPort(std::optional<int> port)
{
    m_networkConnectionPort = port;
    emit stateChanged();
}

QString CopilotViewModel::networkConnectionUrlMissingText()
{
    return QStringLiteral("Network connection URL is not set");
}

QCoro::Task<Result<void>> CopilotViewModel::saveNetworkConnectionUrl()
{
    if (m_usesNativeAudioCapture)
        co_return Result<void>::ok();
    // An empty host counts as missing, just like one that was never set.
    if (!m_networkConnectionHost || m_networkConnectionHost->isEmpty() || !m_networkConnectionPort)
        co_return failed(networkConnectionUrlMissingText());
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(*m_networkConnectionHost);
    url.setPort(*m_networkConnectionPort);
    // QUrl rejects a port out of range, such as 70000, and the caller gets the same text as for a
    // missing address.
    if (!url.isValid())
        co_return failed(networkConnectionUrlMissingText());
    InterviewSharedPreferencesRepository *preferences = m_preferences;
    // With no preferences repository there is nowhere to store the address; this counts as
    // success.
    if (!preferences)
        co_return Result<void>::ok();
    const Result<void> saved = co_await preferences->saveLocalNetworkConnectionUrl(url);
    co_return saved;
}

// No repository, a failed read and an address never saved all come back as an empty optional, so
// callers cannot tell them apart.
QCoro::Task<std::optional<QUrl>> CopilotViewModel::savedNetworkConnectionUrl()
{
    InterviewSharedPreferencesRepository *preferences = m_preferences;
    if (!preferences)
        co_return std::nullopt;
    const Result<std::optional<QUrl>> stored = co_await preferences->getLocalNetworkConnectionUrl();
    if (stored.isError())
        co_return std::nullopt;
    co_return stored.value();
}

QCoro::Task<Result<void>> CopilotViewModel::_loadNetworkConnection()
{
    // Only a phone relaying from a computer uses the address; a failed read is no failure.
    if (m_usesNativeAudioCapture || m_settings.mode != InterviewCopilotSessionMode::doubleStream)
        co_return Result<void>::ok();
    QPointer<CopilotViewModel> self = this;
    const std::optional<QUrl> url = co_await savedNetworkConnectionUrl();
    // Without a usable host the current host and port are kept, not cleared.
    if (!self || !url || url->host().isEmpty())
        co_return Result<void>::ok();
    m_networkConnectionHost = url->host();
    // QUrl::port returns -1 when the URL names no port. That becomes an empty optional, which
    // saveNetworkConnectionUrl treats as missing.
    m_networkConnectionPort = url->port() >= 0 ? std::optional<int>(url->port()) : std::nullopt;
    emit stateChanged();
    co_return Result<void>::ok();
}
