// Server events, the session-lifecycle protocol with acknowledgement and one resend, the
// application's own lifecycle, and the transcription status.
#include "interview_session_coordinator.h"

#include "data/services/analytics/app_analytics_service.h"
#include "domain/models/interview/interview_language_catalog.h"
#include "utils/detach.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInterviewSession)

InterviewSessionCoordinator::Listener InterviewSessionCoordinator::_listenToServerEvents(const TransportPtr &transport,
                                                                                         quint64 t)
{
    const InterviewSessionTransport *source = transport.get();
    const auto current = [this, source, t] { return source == _serverTransport.get() && t == _transportGeneration; };
    QList<QMetaObject::Connection> connections;
    connections.append(connect(transport.get(), &InterviewSessionTransport::event, this,
                               [this, current](const InterviewSessionTransportEvent &event) {
                                   if (current())
                                       _dispatchServerEvent(event);
                               }));
    // The socket's failure or end ends the session: there is no reconnection.
    connections.append(connect(transport.get(), &InterviewSessionTransport::eventsError, this,
                               [this, current, source, t](const QString &) {
                                   if (current())
                                       _handleTransportEnded(source, t);
                               }));
    connections.append(connect(transport.get(), &InterviewSessionTransport::eventsEnded, this,
                               [this, current, source, t] {
                                   if (current())
                                       _handleTransportEnded(source, t);
                               }));
    return std::make_shared<SignalSubscription>(connections);
}

void InterviewSessionCoordinator::_dispatchServerEvent(const InterviewSessionTransportEvent &event)
{
    if (const auto *ready = std::get_if<InterviewSessionReadyEvent>(&event)) {
        _handleSessionReady(*ready);
    } else if (const auto *lifecycle = std::get_if<InterviewSessionLifecycleEvent>(&event)) {
        _handleSessionLifecycle(*lifecycle);
    } else if (const auto *message = std::get_if<InterviewSessionMessageEvent>(&event)) {
        emit messageReceived(message->message);
    } else if (const auto *error = std::get_if<InterviewSessionTransportErrorEvent>(&event)) {
        if (error->isFatal) {
            // The service closes the socket after a fatal error; its end ends the session.
            _serverEnded = true;
            _cancelLifecycleAckWait();
        }
        if (const auto status = _statusForTerminalReason(error->reason))
            _setTranscriptionStatus(*status);
        else if (error->isFatal)
            _setTranscriptionStatus(InterviewTranscriptionStatus::none);
        if (error->reason && isInterviewLanguageRejectionReason(*error->reason))
            emit languageRejected(*error->reason);
        if (error->reason == QStringLiteral("insufficient_points")) {
            emit insufficientBalance();
        } else {
            // The service's text, shown as it came.
            emit errorOccurred(error->message);
        }
    }
}

void InterviewSessionCoordinator::_handleSessionReady(const InterviewSessionReadyEvent &event)
{
    // Only the first ready event of a socket counts.
    if (_lifecycleState == InterviewSessionLifecycleState::stopping || _serverSessionId || !event.sessionId)
        return;
    _serverSessionId = event.sessionId;
    if (!event.supportsSessionLifecycle || *event.sessionId <= 0)
        return;
    _lifecycleProtocolEnabled = true;
    _sendLifecycle(QStringLiteral("initial_snapshot"), true);
    if (_appPaused)
        _setTranscriptionStatus(InterviewTranscriptionStatus::paused);
}

bool InterviewSessionCoordinator::_sendLifecycle(const QString &reason, bool declareCapabilities)
{
    if (!_lifecycleProtocolEnabled || !_serverTransport || _transportEnded
        || _lifecycleState == InterviewSessionLifecycleState::stopping)
        return false;
    _cancelLifecycleAckWait();
    _lastSentLifecycleSeq += 1;
    OrderedJsonObject message;
    message.insert(QStringLiteral("state"), _appPaused ? QStringLiteral("paused") : QStringLiteral("resumed"))
        .insert(QStringLiteral("reason"), reason)
        .insert(QStringLiteral("seq"), _lastSentLifecycleSeq)
        .insert(QStringLiteral("client_ts_ms"), _nowMs())
        .insert(QStringLiteral("app_lifecycle_state"), wireName(_appLifecycleState));
    _pendingLifecycleMessage = message;
    _pendingDeclareCapabilities = declareCapabilities;
    _serverActive = false;
    if (!_appPaused)
        _microphoneChunksAtResume = _microphoneSource ? _microphoneSource->audioChunkCount() : 0;
    if (_serverTransport->sendLifecycle(message, declareCapabilities)) {
        _armLifecycleAckWait();
        return true;
    }
    _handleTransportEnded(_serverTransport.get(), _transportGeneration);
    return false;
}

void InterviewSessionCoordinator::_armLifecycleAckWait()
{
    if (!_lifecycleProtocolEnabled || !_serverTransport || !_pendingLifecycleMessage
        || _appLifecycleState != AppLifecycleState::resumed || _appPaused
        || _lastAckedLifecycleSeq >= _lastSentLifecycleSeq)
        return;
    _cancelLifecycleAckWait();
    const InterviewSessionTransport *transport = _serverTransport.get();
    const quint64 t = _transportGeneration;
    const qint64 seq = _lastSentLifecycleSeq;
    const OrderedJsonObject message = *_pendingLifecycleMessage;
    const auto stillPending = [this, transport, t, seq] {
        return transport == _serverTransport.get() && t == _transportGeneration
            && _appLifecycleState == AppLifecycleState::resumed && _lastSentLifecycleSeq == seq
            && _lastAckedLifecycleSeq < seq;
    };
    // One resend at half the limit, then the session ends at the limit.
    _lifecycleResendTimer = _startTimer(kLifecycleAckLimitMs / 2, true, [this, stillPending, transport, t, message] {
        _cancelTimer(_lifecycleResendTimer);
        if (!stillPending())
            return;
        if (!_serverTransport->sendLifecycle(message, _pendingDeclareCapabilities))
            _handleTransportEnded(transport, t);
    });
    _lifecycleAckTimer = _startTimer(kLifecycleAckLimitMs, true, [this, stillPending, transport, t] {
        _cancelTimer(_lifecycleAckTimer);
        if (stillPending()) {
            qCInfo(lcInterviewSession) << "lifecycle message unacknowledged, ending the session";
            _handleTransportEnded(transport, t);
        }
    });
}

void InterviewSessionCoordinator::_cancelLifecycleAckWait()
{
    _cancelTimer(_lifecycleResendTimer);
    _cancelTimer(_lifecycleAckTimer);
}

void InterviewSessionCoordinator::_handleSessionLifecycle(const InterviewSessionLifecycleEvent &event)
{
    if (_lifecycleState == InterviewSessionLifecycleState::stopping || !_lifecycleProtocolEnabled)
        return;
    // Old, repeated, foreign or acknowledging what was never sent: ignored.
    if (event.sessionId != _serverSessionId || event.ackSeq > _lastSentLifecycleSeq
        || event.stateVersion <= _lastStateVersion || event.recoveryGeneration < _lastRecoveryGeneration)
        return;
    _lastStateVersion = event.stateVersion;
    _lastRecoveryGeneration = event.recoveryGeneration;
    _lastAckedLifecycleSeq = std::max(_lastAckedLifecycleSeq, event.ackSeq);
    if (_lastAckedLifecycleSeq >= _lastSentLifecycleSeq)
        _cancelLifecycleAckWait();

    if (event.state == InterviewServerLifecycleState::ended) {
        _serverEnded = true;
        _setTranscriptionStatus(_statusForTerminalReason(event.reason).value_or(InterviewTranscriptionStatus::disconnected));
        if (_serverTransport)
            _handleTransportEnded(_serverTransport.get(), _transportGeneration);
        return;
    }
    if (event.ackSeq < _lastSentLifecycleSeq || _appPaused)
        return;
    _serverActive = event.state == InterviewServerLifecycleState::active;
    switch (event.state) {
    case InterviewServerLifecycleState::active:
        _maybeShowRestoredStatus();
        break;
    case InterviewServerLifecycleState::clientPaused:
    case InterviewServerLifecycleState::clientSilent:
        _restorePending = true;
        _setTranscriptionStatus(InterviewTranscriptionStatus::interrupted);
        break;
    case InterviewServerLifecycleState::recovering:
        if (_restorePending)
            _setTranscriptionStatus(InterviewTranscriptionStatus::recovering);
        break;
    case InterviewServerLifecycleState::ended:
        break;
    }
}

std::optional<InterviewTranscriptionStatus>
InterviewSessionCoordinator::_statusForTerminalReason(const std::optional<QString> &reason)
{
    using S = InterviewTranscriptionStatus;
    if (!reason)
        return std::nullopt;
    static const QHash<QString, S> statuses{
        {QStringLiteral("pause_grace_expired"), S::pauseExpired},
        {QStringLiteral("client_audio_unavailable"), S::audioUnavailable},
        {QStringLiteral("asr_provider_timeout"), S::providerTimeout},
        {QStringLiteral("asr_provider_failed"), S::providerFailed},
        {QStringLiteral("asr_recovery_failed"), S::recoveryFailed},
        {QStringLiteral("asr_cleanup_pending"), S::recoveryFailed},
        {QStringLiteral("session_ended"), S::none},
        {QStringLiteral("session_closed"), S::none},
        {QStringLiteral("session_authorization_expired"), S::authorizationExpired},
        {QStringLiteral("transport_unavailable"), S::disconnected},
    };
    const auto it = statuses.constFind(*reason);
    if (it == statuses.cend())
        return std::nullopt;
    return *it;
}

void InterviewSessionCoordinator::_maybeShowRestoredStatus()
{
    if (!_restorePending || !_serverActive || _appPaused || _lastAckedLifecycleSeq < _lastSentLifecycleSeq)
        return;
    if (_microphoneSource && _microphoneSource->isRecording()
        && _microphoneSource->audioChunkCount() <= _microphoneChunksAtResume)
        return;
    _restorePending = false;
    _setTranscriptionStatus(InterviewTranscriptionStatus::restored);
}

void InterviewSessionCoordinator::_setTranscriptionStatus(InterviewTranscriptionStatus status)
{
    if (status == _transcriptionStatus)
        return;
    _cancelTimer(_restoredStatusTimer);
    _transcriptionStatus = status;
    if (status == InterviewTranscriptionStatus::restored) {
        _restoredStatusTimer = _startTimer(kRestoredNoticeMs, true, [this] {
            _cancelTimer(_restoredStatusTimer);
            _setTranscriptionStatus(InterviewTranscriptionStatus::none);
        });
    }
    if (status != InterviewTranscriptionStatus::none) {
        const QString action =
            status == InterviewTranscriptionStatus::restored ? QStringLiteral("resumed") : wireName(status);
        detach(_analytics->track(QStringLiteral("interview_asr_lifecycle"),
                                 {{QStringLiteral("event_origin"), QStringLiteral("app")}, {QStringLiteral("action"), action}}),
               this, "transcription status analytics");
    }
    _notifyStateChanged();
}

void InterviewSessionCoordinator::_resetLifecycleProtocol()
{
    _cancelLifecycleAckWait();
    _lifecycleProtocolEnabled = false;
    _serverSessionId.reset();
    _lastSentLifecycleSeq = 0;
    _lastAckedLifecycleSeq = 0;
    _lastStateVersion = -1;
    _lastRecoveryGeneration = 0;
    _pendingLifecycleMessage.reset();
    _pendingDeclareCapabilities = false;
    _serverActive = false;
    _restorePending = false;
    _serverEnded = false;
    _transportEnded = false;
    _stoppedByFailure = false;
    _cancelTimer(_restoredStatusTimer);
    _transcriptionStatus = InterviewTranscriptionStatus::none;
}

void InterviewSessionCoordinator::updateAppLifecycle(AppLifecycleState state)
{
    if (_disposed || state == _appLifecycleState)
        return;
    _appLifecycleState = state;
    _cancelLifecycleAckWait();
    const bool resumed = state == AppLifecycleState::resumed;
    if (_pauseOnBackground) {
        const bool wasPaused = _appPaused;
        if (state == AppLifecycleState::hidden || state == AppLifecycleState::paused || state == AppLifecycleState::detached)
            _appPaused = true;
        else if (resumed)
            _appPaused = false;
        if (!_lifecycleProtocolEnabled || (_appPaused == wasPaused && !resumed)) {
            if (_lifecycleProtocolEnabled && state == AppLifecycleState::inactive && !_appPaused && _microphoneSource
                && _microphoneSource->isRecording())
                _setTranscriptionStatus(InterviewTranscriptionStatus::interrupted);
        } else {
            _restorePending = !_appPaused;
            const QString reason = !_appPaused                          ? QStringLiteral("app_resumed")
                                   : state == AppLifecycleState::detached ? QStringLiteral("view_detached")
                                                                          : QStringLiteral("app_background");
            if (_sendLifecycle(reason))
                _setTranscriptionStatus(_appPaused ? InterviewTranscriptionStatus::paused
                                                   : InterviewTranscriptionStatus::recovering);
        }
    } else if (resumed) {
        // Only the acknowledgement timers follow the platform: they run in the foreground.
        _armLifecycleAckWait();
    }
    updateMicrophoneEnvironment(resumed ? MobileMicrophoneCaptureEnvironmentState::active
                                        : MobileMicrophoneCaptureEnvironmentState::suspended);
    _sendCurrentDiagnosticsImmediately();
}
