// Diagnostics sessions, snapshots and the diagnostics timer; reactions to the microphone's
// health.
#include "interview_session_coordinator.h"

#include <QCoreApplication>
#include <QUuid>

#include "utils/detach.h"

void InterviewSessionCoordinator::ensureDiagnosticsSession()
{
    if (!_diagnosticsClientSessionId)
        resetDiagnostics();
}

void InterviewSessionCoordinator::resetDiagnostics()
{
    _diagnosticsClientSessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _wsSendCount = 0;
    _wsSendBytesTotal = 0;
    _audioFrameSequence = 0;
    _lastWsSendAtMs.reset();
    _lastMicrophoneHealthEvent.reset();
    if (_microphoneSource)
        _microphoneSource->resetDiagnostics();
}

void InterviewSessionCoordinator::updateMicrophoneEnvironment(MobileMicrophoneCaptureEnvironmentState state)
{
    if (_microphoneSource)
        _microphoneSource->updateEnvironment(state);
}

InterviewSessionDiagnosticsSnapshot InterviewSessionCoordinator::_diagnosticsSnapshot() const
{
    InterviewSessionDiagnosticsSnapshot s;
    s.clientSessionId = _diagnosticsClientSessionId;
    s.wsSendCount = _wsSendCount;
    s.wsSendBytesTotal = _wsSendBytesTotal;
    if (_lastWsSendAtMs)
        s.lastWsSendAt = QDateTime::fromMSecsSinceEpoch(*_lastWsSendAtMs);
    s.wsOpen = _serverTransport && !_transportEnded;
    if (const MobileMicrophoneAudioSource *microphone = _microphoneSource) {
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
    if (_lastMicrophoneHealthEvent) {
        s.microphoneHealthReason = _lastMicrophoneHealthEvent->reason;
        if (_lastMicrophoneHealthEvent->error)
            s.microphoneHealthError = _lastMicrophoneHealthEvent->error->toString();
        s.lastMicrophoneHealthEventAt = _lastMicrophoneHealthEvent->at;
    }
    s.retiringCleanupCount = retiringCleanupCount();
    return s;
}

void InterviewSessionCoordinator::_sendDiagnosticsToServer(const InterviewSessionTransport *transport, quint64 t)
{
    if (!transport || transport != _serverTransport.get() || t != _transportGeneration)
        return;
    OrderedJsonObject payload = _buildDiagnosticsPayload ? _buildDiagnosticsPayload(_diagnosticsSnapshot())
                                                          : OrderedJsonObject();
    payload.insert(QStringLiteral("app_lifecycle_state"), wireName(_appLifecycleState))
        .insert(QStringLiteral("audio_route"), QStringLiteral("unknown"));
    // A frame that does not leave is dropped; the next tick sends fresh numbers.
    _serverTransport->sendDiagnostics(payload);
}

void InterviewSessionCoordinator::_sendCurrentDiagnosticsImmediately()
{
    if (_serverTransport)
        _sendDiagnosticsToServer(_serverTransport.get(), _transportGeneration);
}

void InterviewSessionCoordinator::_startDiagnosticsTimer(const TransportPtr &transport, quint64 t)
{
    _stopDiagnosticsTimer();
    const InterviewSessionTransport *target = transport.get();
    _sendDiagnosticsToServer(target, t);
    _diagnosticsTimer = _startTimer(kDiagnosticsPeriodMs, false, [this, target, t] {
        if (target != _serverTransport.get() || t != _transportGeneration) {
            _stopDiagnosticsTimer();
            return;
        }
        _sendDiagnosticsToServer(target, t);
    });
}

void InterviewSessionCoordinator::_stopDiagnosticsTimer()
{
    _cancelTimer(_diagnosticsTimer);
}

void InterviewSessionCoordinator::_handleMicrophoneHealthEvent(const MobileMicrophoneCaptureHealthEvent &event)
{
    using Phase = MobileMicrophoneCaptureHealthPhase;
    if (_disposed)
        return;
    _lastMicrophoneHealthEvent = event;
    if (event.reason == MobileMicrophoneCaptureHealthReason::sendTimerRestarted)
        _sendCurrentDiagnosticsImmediately();
    // Phases are told apart by their position; anything past failed counts as failed.
    const int position = int(event.phase);
    if (position <= int(Phase::starting) || event.phase == Phase::restarting)
        return;
    if (event.phase == Phase::healthy) {
        _maybeShowRestoredStatus();
        if (event.reason == MobileMicrophoneCaptureHealthReason::rebuildSucceeded && _microphoneInterrupted
            && !_lifecycleProtocolEnabled) {
            _microphoneInterrupted = false;
            emit statusMessage(tr("Microphone capture restored"));
            _sendCurrentDiagnosticsImmediately();
        }
    } else if (event.phase == Phase::stalled) {
        _sendCurrentDiagnosticsImmediately();
        if (!_microphoneInterrupted) {
            _microphoneInterrupted = true;
            emit statusMessage(tr("Microphone capture interrupted, recovering automatically..."));
        }
    } else if (event.phase == Phase::suspended) {
        if (!_lifecycleProtocolEnabled)
            emit statusMessage(tr("Capture interrupted for a moment, checking the audio..."));
    } else {
        _microphoneInterrupted = false;
        if (_lifecycleState == InterviewSessionLifecycleState::running) {
            emit recordingChanged(false);
            emit errorOccurred(tr("Microphone capture was interrupted. Please start the interview again."));
            _sendCurrentDiagnosticsImmediately();
            _stoppedByFailure = true;
            detach(close(false), this, "microphone failure close");
        }
    }
}
