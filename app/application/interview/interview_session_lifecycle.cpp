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
    // The slots compare this pointer and the generation, so a signal from a replaced transport is
    // dropped. They capture no shared pointer, and so the connections do not prolong the
    // transport's life.
    const InterviewSessionTransport *source = transport.get();
    const auto current = [this, source, t] { return source == m_serverTransport.get() && t == _transportGeneration; };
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

// Routes each server event by its type. A transport error that is not fatal is reported but leaves
// the session running.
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
            m_serverEnded = true;
            // Nothing more will be acknowledged, so the resend and the time limit must not fire
            // while the socket is closing.
            _cancelLifecycleAckWait();
        }
        // A known reason sets its own status. An unknown one clears the status if the error is
        // fatal and otherwise leaves it as it is.
        if (const auto status = _statusForTerminalReason(error->reason))
            _setTranscriptionStatus(*status);
        else if (error->isFatal)
            _setTranscriptionStatus(InterviewTranscriptionStatus::none);
        // A language rejection is announced in addition to the error text below, whereas
        // insufficient points replace that text with their own signal.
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
    if (m_lifecycleState == InterviewSessionLifecycleState::stopping || _serverSessionId || !event.sessionId)
        return;
    _serverSessionId = event.sessionId;
    // The id is already stored at this point, so later ready events are ignored even when the
    // protocol stays off.
    if (!event.supportsSessionLifecycle || *event.sessionId <= 0)
        return;
    m_lifecycleProtocolEnabled = true;
    // After _resetLifecycleProtocol() the counter is 0, so this first message carries seq 1. It is
    // also the one that declares the client's capabilities.
    _sendLifecycle(QStringLiteral("initial_snapshot"), true);
    if (m_appPaused)
        _setTranscriptionStatus(InterviewTranscriptionStatus::paused);
}

// Reports the app's paused or resumed state under a new sequence number and waits for its
// acknowledgement. Returns true only if the transport accepted the message; a refusal ends the
// transport before returning.
bool InterviewSessionCoordinator::_sendLifecycle(const QString &reason, bool declareCapabilities)
{
    if (!m_lifecycleProtocolEnabled || !m_serverTransport || m_transportEnded
        || m_lifecycleState == InterviewSessionLifecycleState::stopping)
        return false;
    _cancelLifecycleAckWait();
    // From here until the server acknowledges this number the state counts as unconfirmed. With 2
    // sent and 2 acknowledged, the next message is 3, and 2 < 3 holds back the restored status.
    _lastSentLifecycleSeq += 1;
    OrderedJsonObject message;
    message.insert(QStringLiteral("state"), m_appPaused ? QStringLiteral("paused") : QStringLiteral("resumed"))
        .insert(QStringLiteral("reason"), reason)
        .insert(QStringLiteral("seq"), _lastSentLifecycleSeq)
        .insert(QStringLiteral("client_ts_ms"), _nowMs())
        .insert(QStringLiteral("app_lifecycle_state"), wireName(m_appLifecycleState));
    // Kept for the resend, which must repeat the same seq and timestamp for the acknowledgement to
    // match.
    m_pendingLifecycleMessage = message;
    m_pendingDeclareCapabilities = declareCapabilities;
    // An earlier active report answered an earlier message; the server has to confirm again.
    m_serverActive = false;
    // Baseline for _maybeShowRestoredStatus(): only audio chunks counted after this moment prove
    // that capture works again.
    if (!m_appPaused)
        _microphoneChunksAtResume = m_microphoneSource ? m_microphoneSource->audioChunkCount() : 0;
    if (m_serverTransport->sendLifecycle(message, declareCapabilities)) {
        _armLifecycleAckWait();
        return true;
    }
    _handleTransportEnded(m_serverTransport.get(), _transportGeneration);
    return false;
}

// Starts the wait only in the foreground and only while the newest message is unacknowledged. A
// message sent in another state goes out without a time limit.
void InterviewSessionCoordinator::_armLifecycleAckWait()
{
    if (!m_lifecycleProtocolEnabled || !m_serverTransport || !m_pendingLifecycleMessage
        || m_appLifecycleState != AppLifecycleState::resumed || m_appPaused
        || _lastAckedLifecycleSeq >= _lastSentLifecycleSeq)
        return;
    _cancelLifecycleAckWait();
    const InterviewSessionTransport *transport = m_serverTransport.get();
    const quint64 t = _transportGeneration;
    const qint64 seq = _lastSentLifecycleSeq;
    const OrderedJsonObject message = *m_pendingLifecycleMessage;
    // Checked when a timer fires. A new transport, a newer message, an acknowledgement or leaving
    // the foreground each make the wait obsolete.
    const auto stillPending = [this, transport, t, seq] {
        return transport == m_serverTransport.get() && t == _transportGeneration
            && m_appLifecycleState == AppLifecycleState::resumed && _lastSentLifecycleSeq == seq
            && _lastAckedLifecycleSeq < seq;
    };
    // One resend at half the limit, then the session ends at the limit.
    m_lifecycleResendTimer = _startTimer(kLifecycleAckLimitMs / 2, true, [this, stillPending, transport, t, message] {
        _cancelTimer(m_lifecycleResendTimer);
        if (!stillPending())
            return;
        // A refused resend ends the transport at once instead of waiting for the limit.
        if (!m_serverTransport->sendLifecycle(message, m_pendingDeclareCapabilities))
            _handleTransportEnded(transport, t);
    });
    // Both timers start together, so the limit is measured from arming and leaves the server its
    // second half to answer the resend.
    m_lifecycleAckTimer = _startTimer(kLifecycleAckLimitMs, true, [this, stillPending, transport, t] {
        _cancelTimer(m_lifecycleAckTimer);
        if (stillPending()) {
            qCInfo(lcInterviewSession) << "lifecycle message unacknowledged, ending the session";
            _handleTransportEnded(transport, t);
        }
    });
}

void InterviewSessionCoordinator::_cancelLifecycleAckWait()
{
    _cancelTimer(m_lifecycleResendTimer);
    _cancelTimer(m_lifecycleAckTimer);
}

// Applies a state report from the server: filter out stale events, record the acknowledgement,
// handle the end, and only then let the state change what the user sees.
void InterviewSessionCoordinator::_handleSessionLifecycle(const InterviewSessionLifecycleEvent &event)
{
    if (m_lifecycleState == InterviewSessionLifecycleState::stopping || !m_lifecycleProtocolEnabled)
        return;
    // Old, repeated, foreign or acknowledging what was never sent: ignored.
    if (event.sessionId != _serverSessionId || event.ackSeq > _lastSentLifecycleSeq
        || event.stateVersion <= _lastStateVersion || event.recoveryGeneration < _lastRecoveryGeneration)
        return;
    // The version must rise strictly, while the recovery generation may stay equal. The version
    // starts at -1, so 0 is accepted; after 5, another 5 is dropped and 6 passes.
    _lastStateVersion = event.stateVersion;
    _lastRecoveryGeneration = event.recoveryGeneration;
    // A newer state version may still carry an older acknowledgement, so the maximum is kept: with
    // 3 acknowledged, an event with ackSeq 2 leaves it at 3.
    _lastAckedLifecycleSeq = std::max(_lastAckedLifecycleSeq, event.ackSeq);
    if (_lastAckedLifecycleSeq >= _lastSentLifecycleSeq)
        _cancelLifecycleAckWait();

    // Handled before the checks below, because the end counts even if the app is paused or the
    // newest message is unacknowledged.
    if (event.state == InterviewServerLifecycleState::ended) {
        m_serverEnded = true;
        // A reason that is missing or unknown falls back to disconnected, while session_ended maps
        // to none and therefore shows nothing.
        _setTranscriptionStatus(_statusForTerminalReason(event.reason).value_or(InterviewTranscriptionStatus::disconnected));
        if (m_serverTransport)
            _handleTransportEnded(m_serverTransport.get(), _transportGeneration);
        return;
    }
    // A report answering an older message describes the server before it learned the current
    // state, so it must not change the status. A paused app keeps its paused status.
    if (event.ackSeq < _lastSentLifecycleSeq || m_appPaused)
        return;
    m_serverActive = event.state == InterviewServerLifecycleState::active;
    switch (event.state) {
    case InterviewServerLifecycleState::active:
        _maybeShowRestoredStatus();
        break;
    case InterviewServerLifecycleState::clientPaused:
    case InterviewServerLifecycleState::clientSilent:
        // Remembers that the user saw an interruption, which is what allows recovering and
        // restored to be shown later.
        m_restorePending = true;
        _setTranscriptionStatus(InterviewTranscriptionStatus::interrupted);
        break;
    case InterviewServerLifecycleState::recovering:
        // Without an earlier interruption or resume, the server's recovery is not shown.
        if (m_restorePending)
            _setTranscriptionStatus(InterviewTranscriptionStatus::recovering);
        break;
    // Already returned above; listed so that the switch covers the enumerator.
    case InterviewServerLifecycleState::ended:
        break;
    }
}

// An empty result means the reason is missing or unknown, which differs from the status none.
// Callers depend on this to choose their own fallback.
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

// Called both when the server reports active and when the microphone turns healthy, since either
// may come last. The notice appears once all conditions hold, and clearing m_restorePending keeps
// it from repeating.
void InterviewSessionCoordinator::_maybeShowRestoredStatus()
{
    if (!m_restorePending || !m_serverActive || m_appPaused || _lastAckedLifecycleSeq < _lastSentLifecycleSeq)
        return;
    // While recording, the server's word is not enough. With a baseline of 120 chunks, a count of
    // 120 still waits and 121 passes. Without recording there is no audio to wait for.
    if (m_microphoneSource && m_microphoneSource->isRecording()
        && m_microphoneSource->audioChunkCount() <= _microphoneChunksAtResume)
        return;
    m_restorePending = false;
    _setTranscriptionStatus(InterviewTranscriptionStatus::restored);
}

void InterviewSessionCoordinator::_setTranscriptionStatus(InterviewTranscriptionStatus status)
{
    // Setting the same status again neither tracks it twice nor restarts the notice timer.
    if (status == m_transcriptionStatus)
        return;
    // Otherwise the expiry of an older restored notice could wipe out the status set now.
    _cancelTimer(m_restoredStatusTimer);
    m_transcriptionStatus = status;
    // Restored is a passing notice: it returns to none by itself after kRestoredNoticeMs.
    if (status == InterviewTranscriptionStatus::restored) {
        m_restoredStatusTimer = _startTimer(kRestoredNoticeMs, true, [this] {
            _cancelTimer(m_restoredStatusTimer);
            _setTranscriptionStatus(InterviewTranscriptionStatus::none);
        });
    }
    // Clearing the status is not tracked, and restored is recorded under the action name
    // "resumed".
    if (status != InterviewTranscriptionStatus::none) {
        const QString action =
            status == InterviewTranscriptionStatus::restored ? QStringLiteral("resumed") : wireName(status);
        detach(m_analytics->track(QStringLiteral("interview_asr_lifecycle"),
                                 {{QStringLiteral("event_origin"), QStringLiteral("app")}, {QStringLiteral("action"), action}}),
               this, "transcription status analytics");
    }
    _notifyStateChanged();
}

// Returns the protocol to its state before the first ready event. The status is assigned directly,
// so unlike _setTranscriptionStatus() this sends no analytics and no change notification.
void InterviewSessionCoordinator::_resetLifecycleProtocol()
{
    _cancelLifecycleAckWait();
    m_lifecycleProtocolEnabled = false;
    _serverSessionId.reset();
    _lastSentLifecycleSeq = 0;
    _lastAckedLifecycleSeq = 0;
    // Below zero so that a first event with version 0 counts as new.
    _lastStateVersion = -1;
    _lastRecoveryGeneration = 0;
    m_pendingLifecycleMessage.reset();
    m_pendingDeclareCapabilities = false;
    m_serverActive = false;
    m_restorePending = false;
    m_serverEnded = false;
    m_transportEnded = false;
    m_stoppedByFailure = false;
    _cancelTimer(m_restoredStatusTimer);
    m_transcriptionStatus = InterviewTranscriptionStatus::none;
}

// Passes a change of the app's state to the server, the microphone and diagnostics. With
// m_pauseOnBackground set, going to the background pauses the session; otherwise the server is not
// told and only the acknowledgement wait is adjusted.
void InterviewSessionCoordinator::updateAppLifecycle(AppLifecycleState state)
{
    if (m_disposed || state == m_appLifecycleState)
        return;
    m_appLifecycleState = state;
    _cancelLifecycleAckWait();
    const bool resumed = state == AppLifecycleState::resumed;
    if (m_pauseOnBackground) {
        // The inactive state matches neither branch below, so it keeps the previous value: an app
        // that was paused stays paused.
        const bool wasPaused = m_appPaused;
        if (state == AppLifecycleState::hidden || state == AppLifecycleState::paused || state == AppLifecycleState::detached)
            m_appPaused = true;
        else if (resumed)
            m_appPaused = false;
        // A message goes out when the paused flag flips and on every return to resumed. Hidden
        // followed by paused sends one message; resumed, inactive, resumed sends one on the return
        // although the flag never changed.
        if (!m_lifecycleProtocolEnabled || (m_appPaused == wasPaused && !resumed)) {
            // A merely inactive app is not reported to the server, but the user is shown that
            // recording is interrupted.
            if (m_lifecycleProtocolEnabled && state == AppLifecycleState::inactive && !m_appPaused && m_microphoneSource
                && m_microphoneSource->isRecording())
                _setTranscriptionStatus(InterviewTranscriptionStatus::interrupted);
        } else {
            // Resuming begins the wait for a restored notice, and pausing drops one still
            // outstanding.
            m_restorePending = !m_appPaused;
            const QString reason = !m_appPaused                          ? QStringLiteral("app_resumed")
                                   : state == AppLifecycleState::detached ? QStringLiteral("view_detached")
                                                                          : QStringLiteral("app_background");
            // After a failed send the transport has already been ended, so the status must not be
            // overwritten here.
            if (_sendLifecycle(reason))
                _setTranscriptionStatus(m_appPaused ? InterviewTranscriptionStatus::paused
                                                   : InterviewTranscriptionStatus::recovering);
        }
    } else if (resumed) {
        // Only the acknowledgement timers follow the platform: they run in the foreground.
        _armLifecycleAckWait();
    }
    // Comes after _sendLifecycle(), which takes the chunk baseline, so audio captured once the
    // microphone is told it is active counts as new. Any state but resumed suspends it.
    updateMicrophoneEnvironment(resumed ? MobileMicrophoneCaptureEnvironmentState::active
                                        : MobileMicrophoneCaptureEnvironmentState::suspended);
    _sendCurrentDiagnosticsImmediately();
}
