// Diagnostics sessions, snapshots and the diagnostics timer; reactions to the microphone's
// health.
#include "interview_session_coordinator.h"

#include <QCoreApplication>
#include <QUuid>

#include "utils/detach.h"

// Keeps an existing id together with its running totals; only resetDiagnostics() starts them over.
void InterviewSessionCoordinator::ensureDiagnosticsSession()
{
    if (!m_diagnosticsClientSessionId)
        resetDiagnostics();
}

// Id, counters and last health event change together, so totals reported under a new id start from
// zero. The microphone source keeps counters of its own and has to be reset along with them.
void InterviewSessionCoordinator::resetDiagnostics()
{
    m_diagnosticsClientSessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _wsSendCount = 0;
    _wsSendBytesTotal = 0;
    _audioFrameSequence = 0;
    _lastWsSendAtMs.reset();
    m_lastMicrophoneHealthEvent.reset();
    if (m_microphoneSource)
        m_microphoneSource->resetDiagnostics();
}

void InterviewSessionCoordinator::updateMicrophoneEnvironment(MobileMicrophoneCaptureEnvironmentState state)
{
    if (m_microphoneSource)
        m_microphoneSource->updateEnvironment(state);
}

// Gathers the coordinator's send counters, the microphone's live figures and the last stored
// health event. Whatever has no source yet (no send, no microphone, no event) keeps the default of
// the snapshot type.
InterviewSessionDiagnosticsSnapshot InterviewSessionCoordinator::_diagnosticsSnapshot() const
{
    InterviewSessionDiagnosticsSnapshot s;
    s.clientSessionId = m_diagnosticsClientSessionId;
    s.wsSendCount = _wsSendCount;
    s.wsSendBytesTotal = _wsSendBytesTotal;
    if (_lastWsSendAtMs)
        s.lastWsSendAt = QDateTime::fromMSecsSinceEpoch(*_lastWsSendAtMs);
    // Holding a transport object is not enough: once m_transportEnded is set the socket is
    // reported as closed.
    s.wsOpen = m_serverTransport && !m_transportEnded;
    if (const MobileMicrophoneAudioSource *microphone = m_microphoneSource) {
        s.audioChunkCount = microphone->audioChunkCount();
        s.audioChunkBytesTotal = microphone->audioChunkBytesTotal();
        s.lastChunkAt = microphone->lastAudioChunkAt();
        s.timerActive = microphone->timerActive();
        s.subscriptionActive = microphone->subscriptionActive();
        s.recorderOpen = microphone->recorderOpen();
        s.recording = microphone->isRecording();
        s.microphoneHealthPhase = microphone->healthPhase();
        s.microphoneRebuildAttemptCount = microphone->rebuildAttemptCount();
        s.lastMicrophonePacketAt = microphone->lastPacketAt();
        s.microphoneDroppedAudioBytesTotal = microphone->droppedAudioBytesTotal();
    }
    // These fields describe the last stored event, while the phase above is read live from the
    // microphone, so the two may belong to different moments.
    if (m_lastMicrophoneHealthEvent) {
        s.microphoneHealthReason = m_lastMicrophoneHealthEvent->reason;
        if (m_lastMicrophoneHealthEvent->error)
            s.microphoneHealthError = m_lastMicrophoneHealthEvent->error->toString();
        s.lastMicrophoneHealthEventAt = m_lastMicrophoneHealthEvent->at;
    }
    s.retiringCleanupCount = retiringCleanupCount();
    return s;
}

void InterviewSessionCoordinator::_sendDiagnosticsToServer(const InterviewSessionTransport *transport, quint64 t)
{
    // The raw pointer is only compared, never dereferenced. The generation is checked as well
    // because a new transport may be allocated at the address of a destroyed one.
    if (!transport || transport != m_serverTransport.get() || t != _transportGeneration)
        return;
    // The payload builder is optional; without it the message carries just the two fields added
    // below.
    OrderedJsonObject payload = m_buildDiagnosticsPayload ? m_buildDiagnosticsPayload(_diagnosticsSnapshot())
                                                          : OrderedJsonObject();
    payload.insert(QStringLiteral("app_lifecycle_state"), wireName(m_appLifecycleState))
        .insert(QStringLiteral("audio_route"), QStringLiteral("unknown"));
    // A frame that does not leave is dropped; the next tick sends fresh numbers.
    m_serverTransport->sendDiagnostics(payload);
}

void InterviewSessionCoordinator::_sendCurrentDiagnosticsImmediately()
{
    if (m_serverTransport)
        _sendDiagnosticsToServer(m_serverTransport.get(), _transportGeneration);
}

// Sends one report at once and then one per period. The old timer is stopped first so that two
// never run side by side.
void InterviewSessionCoordinator::_startDiagnosticsTimer(const TransportPtr &transport, quint64 t)
{
    _stopDiagnosticsTimer();
    const InterviewSessionTransport *target = transport.get();
    _sendDiagnosticsToServer(target, t);
    // Captures a bare pointer instead of the shared one, so the timer does not keep a replaced
    // transport alive.
    m_diagnosticsTimer = _startTimer(kDiagnosticsPeriodMs, false, [this, target, t] {
        if (target != m_serverTransport.get() || t != _transportGeneration) {
            _stopDiagnosticsTimer();
            return;
        }
        _sendDiagnosticsToServer(target, t);
    });
}

void InterviewSessionCoordinator::_stopDiagnosticsTimer()
{
    _cancelTimer(m_diagnosticsTimer);
}

void InterviewSessionCoordinator::_handleMicrophoneHealthEvent(const MobileMicrophoneCaptureHealthEvent &event)
{
    using Phase = MobileMicrophoneCaptureHealthPhase;
    if (m_disposed)
        return;
    // Stored before anything is sent, because _diagnosticsSnapshot() reads the reason and error
    // from here.
    m_lastMicrophoneHealthEvent = event;
    if (event.reason == MobileMicrophoneCaptureHealthReason::sendTimerRestarted)
        _sendCurrentDiagnosticsImmediately();
    // Phases are told apart by their position; anything past failed counts as failed.
    const int position = int(event.phase);
    // Phases up to starting, and restarting, are normal steps on the way to healthy and call for
    // no message.
    if (position <= int(Phase::starting) || event.phase == Phase::restarting)
        return;
    if (event.phase == Phase::healthy) {
        _maybeShowRestoredStatus();
        // Without the lifecycle protocol, the notice needs both an earlier stall and a successful
        // rebuild. With the protocol, _maybeShowRestoredStatus() above takes over telling the
        // user.
        if (event.reason == MobileMicrophoneCaptureHealthReason::rebuildSucceeded && m_microphoneInterrupted
            && !m_lifecycleProtocolEnabled) {
            m_microphoneInterrupted = false;
            emit statusMessage(tr("Microphone capture restored"));
            _sendCurrentDiagnosticsImmediately();
        }
    } else if (event.phase == Phase::stalled) {
        _sendCurrentDiagnosticsImmediately();
        // The flag limits the notice to one per interruption: two stalled events in a row send
        // diagnostics twice but show the message once.
        if (!m_microphoneInterrupted) {
            m_microphoneInterrupted = true;
            emit statusMessage(tr("Microphone capture interrupted, recovering automatically..."));
        }
    } else if (event.phase == Phase::suspended) {
        if (!m_lifecycleProtocolEnabled)
            emit statusMessage(tr("Capture interrupted for a moment, checking the audio..."));
    } else {
        m_microphoneInterrupted = false;
        // Only a running session is ended here. The last diagnostics go out before close() begins,
        // while the transport is still held.
        if (m_lifecycleState == InterviewSessionLifecycleState::running) {
            emit recordingChanged(false);
            emit errorOccurred(tr("Microphone capture was interrupted. Please start the interview again."));
            _sendCurrentDiagnosticsImmediately();
            m_stoppedByFailure = true;
            detach(close(false), this, "microphone failure close");
        }
    }
}
