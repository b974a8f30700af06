// Moving audio from the sources to the session socket, and reaching a computer's relay on
// the phone path.
#include "interview_session_coordinator.h"

#include "data/repositories/interview/interview_repository.h"
#include "data/services/api/interview_api.h"
#include "platform/audio/desktop_audio_capture_client.h"
#include "platform/relay/pc_relay_client.h"
#include "utils/detach.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInterviewSession)

void InterviewSessionCoordinator::_bindDesktopAudioPacketsTo(const TransportPtr &transport, quint64 t, bool framed)
{
    // The old subscription is moved out and cancelled before any early return. A rebind thus never
    // leaves two listeners feeding the socket, and a call without active desktop audio leaves the
    // field empty.
    if (Listener previous = std::move(m_desktopPacketsSubscription))
        previous->cancel();
    if (!m_desktopAudioActive || !m_desktopAudioSource)
        return;
    // The raw pointer is only compared, never followed, so it may outlive the transport. The
    // generation is checked with it because a new transport could be allocated at the same
    // address.
    const InterviewSessionTransport *target = transport.get();
    const auto stale = [this, target, t] { return target != m_serverTransport.get() || t != _transportGeneration; };
    m_desktopPacketsSubscription = std::make_shared<SignalSubscription>(m_desktopAudioSource->listenPackets(
        this,
        [this, target, t, framed, stale](const InterviewAudioPacket &packet) {
            if (stale())
                return;
            if (framed)
                _sendFramedAudioPacketTo(target, t, packet);
            else
                _sendAudioTo(target, t, packet.bytes);
        },
        [this, stale](const AppExceptionPtr &error) {
            // Capture trouble is shown; the session runs on and the source reports its recovery.
            if (!stale())
                emit errorOccurred(_describeDesktopAudioError(error));
        }));
}

void InterviewSessionCoordinator::_bindMicrophonePacketsTo(const TransportPtr &transport, quint64 t)
{
    if (Listener previous = std::move(m_microphonePacketsSubscription))
        previous->cancel();
    if (!m_microphoneSource)
        return;
    // By now the old subscription is gone, so an idle or failed microphone ends up with no
    // listener. It has to be bound again once it is capturing.
    const auto phase = m_microphoneSource->healthPhase();
    if (phase == MobileMicrophoneCaptureHealthPhase::idle || phase == MobileMicrophoneCaptureHealthPhase::failed)
        return;
    // The callback needs no staleness test of its own: _sendAudioTo compares the same pointer and
    // generation before it sends.
    const InterviewSessionTransport *target = transport.get();
    // Microphone trouble arrives as health events, not on the packet stream.
    m_microphonePacketsSubscription = std::make_shared<SignalSubscription>(m_microphoneSource->listenPackets(
        this, [this, target, t](const InterviewAudioPacket &packet) { _sendAudioTo(target, t, packet.bytes); }));
}

// Returns true only if the current transport took the bytes. Audio that arrives while paused,
// after the socket ended or for an older transport is dropped here, not queued, and the send
// counters stay as they were.
bool InterviewSessionCoordinator::_sendAudioTo(const InterviewSessionTransport *transport, quint64 t,
                                               const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_transportEnded || _audioPaused() || transport != m_serverTransport.get()
        || t != _transportGeneration)
        return false;
    if (!m_serverTransport->sendAudio(bytes))
        return false;
    // These count what was handed to the socket, so a framed packet adds the size of its whole
    // frame, not just that of its audio.
    ++_wsSendCount;
    _wsSendBytesTotal += bytes.size();
    _lastWsSendAtMs = _nowMs();
    // Audio flowing again may complete a restore.
    _maybeShowRestoredStatus();
    return true;
}

bool InterviewSessionCoordinator::_sendFramedAudioPacketTo(const InterviewSessionTransport *transport, quint64 t,
                                                           const InterviewAudioPacket &packet)
{
    // This test has to come before the encoding, because _sendAudioTo sees only the finished frame
    // and could not tell that the packet in it was empty.
    if (packet.bytes.isEmpty())
        return false;
    const QByteArray frame = InterviewAudioFrameCodec::encodeFramedV1(packet, _audioFrameSequence);
    if (!_sendAudioTo(transport, t, frame))
        return false; // a frame that did not leave never uses up a number
    // The number wraps within 32 bits: 4294967295 is followed by 0.
    _audioFrameSequence = (_audioFrameSequence + 1) % 4294967296LL;
    return true;
}

// A null error is allowed: both casts then give null and the general text is returned with nothing
// after the colon.
QString InterviewSessionCoordinator::_describeDesktopAudioError(const AppExceptionPtr &error)
{
    if (const auto *capture = dynamic_cast<const DesktopAudioCaptureException *>(error.get()))
        return capture->message;
    if (const auto *source = dynamic_cast<const InterviewAudioSourceException *>(error.get()))
        return source->message;
    return QStringLiteral("Desktop audio capture failed: ") + (error ? error->toString() : QString());
}

// Opens the relay for start g and parks it as pending. A missing host or port is thrown, while a
// failed connection is reported to the user here and returned as a failed outcome. The caller must
// look at the outcome before it uses relay.client, which is set only on the last path.
QCoro::Task<InterviewSessionCoordinator::RelayStart>
InterviewSessionCoordinator::_startPcRelayPath(InterviewSessionStartRequestPtr request, quint64 g,
                                               std::shared_ptr<Completion> cancellation)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    RelayStart relay;
    if (!request->pcRelayHost || !request->pcRelayPort)
        throw InterviewSessionException(QStringLiteral("PC relay host and port are required"));

    const Result<WebSocketChannel> connection =
        co_await _connectToPcWithRetry(*request->pcRelayHost, *request->pcRelayPort, cancellation, g);
    // This comes before _isStartCurrent, which may not be called on a coordinator that was
    // destroyed during the wait.
    if (!self) {
        relay.outcome = RelayStart::Outcome::superseded;
        co_return relay;
    }
    // A later operation overtook this start while it was connecting. A socket that did open
    // belongs to nobody else yet, so it is closed here, without making the caller wait for it.
    if (!_isStartCurrent(g)) {
        if (connection.isOk() && connection.value())
            detach(_closePcRelayClient(PcRelayClient::create(connection.value())), this, "superseded relay close");
        relay.outcome = RelayStart::Outcome::superseded;
        co_return relay;
    }
    if (connection.isError()) {
        emit errorOccurred(request->networkErrorMessage);
        _trackStartResultFailure(QStringLiteral("doubleStream"));
        _finishFailedStart(g);
        relay.outcome = RelayStart::Outcome::failed;
        relay.failure = Result<void>::error(connection.errorPtr());
        co_return relay;
    }

    // Watch the relay while the session socket opens: packets are dropped, its end is noted.
    relay.client = PcRelayClient::create(connection.value());
    // The flag is shared because the callbacks can still set it after this coroutine has returned.
    // An error and a plain end both count as ended.
    relay.endedDuringStart = std::make_shared<bool>(false);
    auto watched = PcRelayAudioSource::create(relay.client.get());
    const auto ended = relay.endedDuringStart;
    relay.watcher = std::make_shared<SignalSubscription>(watched->listenPackets(
        this, [](const InterviewAudioPacket &) {}, [ended](const AppExceptionPtr &) { *ended = true; },
        [ended] { *ended = true; }));
    relay.watcher->keepAlive(watched);
    // As pending members, the client and its watcher can be found by a close that overtakes the
    // start. Whichever clean-up takes them out of these fields first is the one that closes them.
    m_pendingPcRelayClient = relay.client;
    m_pendingPcAudioSubscription = relay.watcher;
    co_return relay;
}

// Tries until one attempt connects, within a single time limit shared by the attempts and the
// pauses between them. If 7 s have gone by, the next attempt gets the limit less 7 s.
QCoro::Task<Result<WebSocketChannel>>
InterviewSessionCoordinator::_connectToPcWithRetry(QString host, int port, std::shared_ptr<Completion> cancellation,
                                                   quint64 g)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    const QPointer<Clock> clock = m_clock;
    const qint64 startedAt = clock->elapsedMs();
    const auto remaining = [clock, startedAt] { return kStartConnectionLimitMs - (clock->elapsedMs() - startedAt); };
    // This time-out is the answer only if no attempt was made. After a failed attempt, running out
    // of time returns that attempt's own error instead.
    Result<WebSocketChannel> last =
        Result<WebSocketChannel>::error(TimeoutException(QStringLiteral("PC relay connection timed out"), kStartConnectionLimitMs));
    while (self && _isStartCurrent(g)) {
        const qint64 budget = remaining();
        if (budget <= 0)
            break;
        auto attemptCancellation = std::make_shared<PcRelayConnectCancellation>();
        // Callbacks from earlier attempts stay registered on the start's cancellation. A weak
        // pointer keeps them from holding on to attempts that are over; they find nothing to lock
        // and do nothing.
        const std::weak_ptr<PcRelayConnectCancellation> weakCancellation = attemptCancellation;
        cancellation->whenCompleted([weakCancellation] {
            if (const auto c = weakCancellation.lock())
                c->cancel();
        });
        last = co_await _awaitStartConnection(m_repository->connectToPc(host, port, attemptCancellation, budget),
                                              cancellation, QStringLiteral("PC relay"), budget);
        // An open socket is returned even when the start was overtaken meanwhile, so that
        // _startPcRelayPath can close it.
        if (!self || last.isOk() || !_isStartCurrent(g))
            co_return last;
        // Only a socket failure (refused, unreachable, reset) is worth another attempt.
        if (!last.errorAs<NetworkException>())
            co_return last;
        const qint64 left = remaining();
        if (left <= 0)
            break;
        // The pause ends early on cancellation and is cut to the time left; the loop condition
        // then decides whether to go on.
        co_await _waitAtMost(cancellation, clock, std::min(kRelayRetrySpacingMs, left));
    }
    co_return last;
}

// Forwards relay audio as framed packets. The caller stores the returned listener and must make
// client and r the current relay, since packets are ignored until both match. Audio and a plain
// end also need the transport to be current; an error checks the relay alone and leaves the
// transport test to the arguments of close().
InterviewSessionCoordinator::Listener InterviewSessionCoordinator::_listenToPcAudio(const RelayClientPtr &client,
                                                                                     quint64 r, quint64 t,
                                                                                     const TransportPtr &transport)
{
    const PcRelayClient *relay = client.get();
    const InterviewSessionTransport *target = transport.get();
    const auto relayCurrent = [this, relay, r] { return relay == m_pcRelayClient.get() && r == _pcRelayGeneration; };
    const auto allCurrent = [this, relayCurrent, target, t] {
        return relayCurrent() && target == m_serverTransport.get() && t == _transportGeneration;
    };
    auto source = PcRelayAudioSource::create(client.get());
    auto listener = std::make_shared<SignalSubscription>(source->listenPackets(
        this,
        [this, allCurrent, target, t](const InterviewAudioPacket &packet) {
            if (allCurrent())
                _sendFramedAudioPacketTo(target, t, packet);
        },
        [this, relayCurrent, target, t](const AppExceptionPtr &error) {
            if (!relayCurrent())
                return;
            emit errorOccurred(QStringLiteral("Failed to process data: ") + (error ? error->toString() : QString()));
            // Set before the close begins, because _closeCurrentResources reads it to report that
            // the user did not end this session.
            m_stoppedByFailure = true;
            detach(close(false, target, t), this, "relay failure close");
        },
        [this, allCurrent, target, t] {
            if (!allCurrent())
                return;
            emit errorOccurred(tr("The phone audio connection was lost. Please start the interview again."));
            m_stoppedByFailure = true;
            detach(close(false, target, t), this, "relay end close");
        }));
    listener->keepAlive(source);
    return listener;
}
