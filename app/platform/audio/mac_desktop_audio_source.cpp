/*
 * Turns desktop capture events into a live session's audio packets. start() checks permission for
 * the wanted sources, subscribes to the client's events and then starts the host; handleEvent()
 * forwards what arrives. Failures pass through markFailed(), which clears m_started and tells the
 * listeners, and a failing start() also throws. A failure during capture therefore lets start()
 * run again without a stop() in between.
 */
#include "mac_desktop_audio_source.h"

MacDesktopAudioSource::MacDesktopAudioSource(DesktopAudioCaptureClient *captureClient, SourcesProvider requestedSources,
                                             QObject *parent)
    : InterviewAudioSource(parent), m_client(captureClient), m_requestedSources(std::move(requestedSources))
{
    // An empty provider would throw when start() calls it.
    if (!m_requestedSources)
        m_requestedSources = [] { return defaultDesktopAudioCaptureSources(); };
}

// Delegates with a null client, cast because a bare nullptr would fit both constructors, then
// creates the client in the body with this object as its parent.
MacDesktopAudioSource::MacDesktopAudioSource(BinaryMessenger *messenger, SourcesProvider requestedSources,
                                             QObject *parent)
    : MacDesktopAudioSource(static_cast<DesktopAudioCaptureClient *>(nullptr), std::move(requestedSources), parent)
{
    m_client = new MethodChannelDesktopAudioCaptureClient(messenger, this);
}

QCoro::Task<> MacDesktopAudioSource::start()
{
    if (m_started)
        co_return;
    // Both weak pointers live in the coroutine's frame, so they can still be tested after a
    // co_await when this object is gone and its members cannot be read.
    const QPointer<MacDesktopAudioSource> self(this);
    const QPointer<DesktopAudioCaptureClient> client = m_client;
    // Read once per start, so a changed choice applies from the next start and the permission
    // check and the host see the same list.
    const DesktopAudioCaptureSources sources = m_requestedSources();
    const bool wantsSystem = sources.contains(DesktopAudioCaptureSource::system);
    const bool wantsMicrophone = sources.contains(DesktopAudioCaptureSource::microphone);

    // A failure of the check reaches the caller as it is.
    const DesktopAudioCapturePermissionStatus permissions = co_await client->checkPermissions();
    if (!self || !client)
        co_return;
    // Only wanted sources are checked: a microphone-only start goes ahead with screen capture
    // denied.
    if (wantsSystem && !permissions.screenCaptureGranted) {
        const DesktopAudioCaptureException failure(
            QStringLiteral("screen_capture_permission_denied"),
            tr("Allow screen and system audio recording in System Settings, then restart the app and try again."));
        // Listeners get the specific code, while the caller gets captureFailed with the same text.
        markFailed(failure);
        throw InterviewAudioSourceException(InterviewAudioSourceFailureCode::captureFailed, failure.message);
    }
    if (wantsMicrophone && !permissions.microphoneGranted) {
        const DesktopAudioCaptureException failure =
            permissions.microphoneDevicePresent
            ? DesktopAudioCaptureException(QStringLiteral("microphone_permission_denied"),
                                           tr("Please allow microphone access first."))
            : DesktopAudioCaptureException(QStringLiteral("microphone_device_missing"),
                                           tr("No microphone found. Connect a microphone and try again."));
        markFailed(failure);
        throw InterviewAudioSourceException(InterviewAudioSourceFailureCode::captureFailed, failure.message);
    }

    // A failure during capture leaves its subscription in place, so it is dropped here before a
    // new one is made; otherwise packets would go out twice. Listening comes before the host's
    // start so that its first events are not missed.
    m_eventSubscription.cancel();
    m_eventSubscription = client->events()->listen(
        this, [this](const DesktopAudioCaptureEvent &event) { handleEvent(event); },
        [this](const PlatformException &error) {
            markFailed(DesktopAudioCaptureException(QStringLiteral("desktop_audio_event_error"), error.toString()));
        });

    // An optional tells an empty failure text from success. The failure is handled after the try
    // block, once it is known that this object still exists.
    std::optional<QString> failureMessage;
    try {
        co_await client->start(sources);
    } catch (const PlatformException &e) {
        // The host's own reason (in the user's language) arrives as the message.
        failureMessage = e.message.isEmpty() ? e.toString() : e.message;
    } catch (const AppException &e) {
        failureMessage = e.toString();
    } catch (const std::exception &e) {
        failureMessage = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failureMessage) {
        m_started = true;
        co_return;
    }
    m_eventSubscription.cancel();
    markFailed(DesktopAudioCaptureException(QStringLiteral("desktop_audio_start_failed"), *failureMessage));
    throw InterviewAudioSourceException(InterviewAudioSourceFailureCode::captureFailed, *failureMessage);
}

// The flush flag is ignored because frames are forwarded as they arrive and none are held back.
QCoro::Task<> MacDesktopAudioSource::stop(bool)
{
    const QPointer<MacDesktopAudioSource> self(this);
    const QPointer<DesktopAudioCaptureClient> client = m_client;
    std::exception_ptr failure;
    try {
        if (client)
            co_await client->stop();
    } catch (...) {
        // Held until the subscription and m_started are reset, so a failed host stop still leaves
        // this object stopped; the caller then gets the original exception.
        failure = std::current_exception();
    }
    if (self) {
        m_eventSubscription.cancel();
        m_started = false;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void MacDesktopAudioSource::handleEvent(const DesktopAudioCaptureEvent &event)
{
    if (const auto *frame = std::get_if<DesktopAudioFrameEvent>(&event)) {
        // The frame's bytes go on as they are: QByteArray shares, nothing is copied.
        emit packet(InterviewAudioPacket{frame->source == DesktopAudioCaptureSource::microphone
                                             ? InterviewAudioPacketSource::microphone
                                             : InterviewAudioPacketSource::system,
                                         InterviewAudioPacketFormat::pcmS16le16kMono, frame->bytes});
    } else if (const auto *levelEvent = std::get_if<DesktopAudioLevelEvent>(&event)) {
        emit level(*levelEvent);
    } else if (const auto *error = std::get_if<DesktopAudioCaptureErrorEvent>(&event)) {
        markFailed(DesktopAudioCaptureException(error->code, error->message, error->source));
    } else if (const auto *status = std::get_if<DesktopAudioStatusEvent>(&event)) {
        // The state is not passed on, and a status without a message produces no notice.
        if (!status->message.isEmpty())
            emit notice(status->message);
    }
}

void MacDesktopAudioSource::markFailed(const DesktopAudioCaptureException &failure)
{
    // Cleared before the emit because direct listeners run inside it: one that calls start() again
    // would otherwise return early as already started.
    m_started = false;
    emit packetError(failure.share());
}
