// Ending a session: close, owned clean-ups, retiring the desktop source, the end of the
// socket, disposal.
#include "interview_session_coordinator.h"

#include "platform/relay/pc_relay_client.h"
#include "utils/detach.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcInterviewSession)

namespace {

// Resumes the caller from a queued call on the application object, so whatever is already running
// on the main thread's stack returns first. The queued lambda shares ownership of the completion.
QCoro::Task<> nextTurn()
{
    auto turn = Completion::create();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [turn] { turn->complete(); }, Qt::QueuedConnection);
    co_await *turn;
}

} // namespace

// Ends the current session, or joins a close that is already running; a joining caller's
// flushRecording then has no effect. The two expected values let event handlers ask for the end of
// their own socket without hitting a newer one. Left out, they are not checked.
QCoro::Task<> InterviewSessionCoordinator::close(bool flushRecording,
                                                 const InterviewSessionTransport *expectedServerTransport,
                                                 std::optional<quint64> expectedGeneration)
{
    if (m_closeOperation) {
        // The local copy keeps the completion alive during the wait, since _runClose clears the
        // member before it completes the operation.
        const auto operation = m_closeOperation;
        co_await *operation;
        co_return;
    }
    // A request about a transport that is gone is stale.
    if ((expectedServerTransport && expectedServerTransport != m_serverTransport.get())
        || (expectedGeneration && *expectedGeneration != _transportGeneration))
        co_return;
    const auto operation = _beginClose(flushRecording, true);
    co_await *operation;
}

// Closes without a state notification and leaves the microphone out, because it is disposed of as
// a whole at the end. The microphone pointer is copied first so that this still happens if the
// coordinator is destroyed during the wait.
QCoro::Task<> InterviewSessionCoordinator::dispose()
{
    const QPointer<InterviewSessionCoordinator> self(this);
    const QPointer<MobileMicrophoneAudioSource> microphone = m_microphoneSource;
    m_disposed = true;
    const auto operation = _beginClose(false, false, false);
    co_await *operation;
    // The close was told to skip the microphone, so its listeners are still attached and are
    // cancelled here.
    if (self) {
        _cancelSubscription(m_microphonePacketsSubscription);
        _cancelSubscription(m_microphoneHealthSubscription);
        m_microphonePacketsSubscription.reset();
        m_microphoneHealthSubscription.reset();
    }
    if (microphone)
        co_await microphone->dispose();
}

// Does the part of a close that must happen at once and detaches the rest. If a close is already
// running its completion is returned and the arguments are ignored, so there is one close at a
// time.
std::shared_ptr<Completion> InterviewSessionCoordinator::_beginClose(bool flush, bool notify, bool stopMicrophone)
{
    using S = InterviewTranscriptionStatus;
    if (m_closeOperation)
        return m_closeOperation;
    const quint64 g = ++_operationGeneration;
    _cancelLifecycleAckWait();
    // Transient statuses go; a terminal one (disconnected, pauseExpired, ...) stays.
    if (m_transcriptionStatus == S::paused || m_transcriptionStatus == S::interrupted
        || m_transcriptionStatus == S::recovering || m_transcriptionStatus == S::restored)
        _setTranscriptionStatus(S::none);
    m_lifecycleState = InterviewSessionLifecycleState::stopping;
    // The close is in place before a start in flight learns it was overtaken, so anything
    // that start does on its way out shares this close.
    const auto operation = Completion::create();
    m_closeOperation = operation;
    if (m_startCancellation && !m_startCancellation->isCompleted())
        m_startCancellation->complete();
    detach(_runClose(g, flush, notify, stopMicrophone, operation), nullptr, "interview session close");
    return operation;
}

QCoro::Task<> InterviewSessionCoordinator::_runClose(quint64 g, bool flush, bool notify, bool stopMicrophone,
                                                     std::shared_ptr<Completion> operation)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    try {
        co_await _closeCurrentResources(g, flush, notify, stopMicrophone);
    } catch (const std::exception &e) {
        qCWarning(lcInterviewSession) << "session close failed:" << e.what();
    }
    // Cleared before the completion fires: a waiter that resumes straight away and calls close()
    // then begins a new one instead of joining one that is over.
    if (self && m_closeOperation == operation)
        m_closeOperation.reset();
    // Reached even when the coordinator is gone, so that those waiting on the close are released.
    operation->complete();
}

QCoro::Task<> InterviewSessionCoordinator::_closeCurrentResources(quint64 g, bool flush, bool notify,
                                                                  bool stopMicrophone)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    // Copies are taken before the first wait. Later the members are compared with them, so a
    // socket or relay put in place meanwhile is left alone.
    const TransportPtr transport = m_serverTransport;
    const Listener eventsListener = m_serverEventsSubscription;
    const RelayClientPtr relayClient = m_pcRelayClient;
    const Listener relayAudioListener = m_pcAudioSubscription;
    // Moving the pending relay pieces out makes this close their owner. When the overtaken start
    // runs _cleanupPendingStartResources, it no longer finds them pending and does not close them
    // a second time.
    const RelayClientPtr pendingRelayClient = std::move(m_pendingPcRelayClient);
    const Listener pendingRelayWatcher = std::move(m_pendingPcAudioSubscription);
    m_pendingPcRelayClient.reset();
    m_pendingPcAudioSubscription.reset();
    const std::shared_ptr<StartOperation> start = m_startOperation;
    const QPointer<MobileMicrophoneAudioSource> microphone = m_microphoneSource;
    const QPointer<Clock> clock = m_clock;

    if (transport) {
        // One set flag is enough to make this false: after a lost relay m_stoppedByFailure is
        // true, so the duration is reported as not ended by the user. Without a transport there
        // was no session to measure and nothing is emitted.
        const bool endedByUser = !m_transportEnded && !m_serverEnded && !m_stoppedByFailure;
        emit recordInterviewDuration(endedByUser);
        qCInfo(lcInterviewSession) << "session closing, ended by user:" << endedByUser;
    }
    // The rest runs on a later turn, so callers that arrive meanwhile share this close.
    co_await nextTurn();
    if (!self)
        co_return;
    if (stopMicrophone) {
        // The microphone stops while the transport is still current, because _sendAudioTo would
        // refuse flushed audio once the transport is dropped below. Without a transport there is
        // nowhere to flush to.
        co_await _stopMicrophoneRecording(flush && transport, true);
        if (!self)
            co_return;
    }
    if (transport && transport == m_serverTransport) {
        // From here every late event or timer of this socket does nothing.
        ++_transportGeneration;
        // Only the members are cleared; the copies above keep the objects alive until their
        // clean-ups have run.
        m_serverTransport.reset();
        m_serverEventsSubscription.reset();
        _stopDiagnosticsTimer();
    }
    if (relayClient && relayClient == m_pcRelayClient) {
        ++_pcRelayGeneration;
        m_pcRelayClient.reset();
        m_pcAudioSubscription.reset();
    }
    if (g == _operationGeneration)
        m_diagnosticsClientSessionId.reset();

    // Together; each owned one is waited for at most the clean-up wait.
    std::vector<QCoro::Task<>> steps;
    steps.push_back(_cancelOwnedSubscription(eventsListener));
    steps.push_back(_cancelOwnedSubscription(relayAudioListener));
    steps.push_back(_cancelOwnedSubscription(pendingRelayWatcher));
    steps.push_back(_stopDesktopAudioSource(flush));
    steps.push_back(_closeServerTransport(transport));
    steps.push_back(_closePcRelayClient(relayClient));
    steps.push_back(_closePcRelayClient(pendingRelayClient));
    if (stopMicrophone && microphone)
        steps.push_back(_runOwnedCleanup(microphone->close(), QStringLiteral("microphone recorder close")));
    // QCoro tasks start when they are created, so this loop only waits for them. Two clean-ups of
    // 1 s and 2 s hold it for about 2 s, not 3.
    for (auto &step : steps)
        co_await std::move(step);
    if (!self)
        co_return;

    // A start that was overtaken gets a little time to close what it opened.
    if (start)
        co_await _waitAtMost(start->done, clock, kOwnedCleanupWaitMs);
    if (!self)
        co_return;

    // If another operation has begun since, the lifecycle state belongs to it and stays as it is.
    if (g == _operationGeneration) {
        m_lifecycleState = InterviewSessionLifecycleState::idle;
        if (notify)
            _notifyStateChanged();
    }
}

// Returns false if the stop threw or the coordinator went away; recordingChanged is then not
// emitted and the packet subscription stays.
QCoro::Task<bool> InterviewSessionCoordinator::_stopMicrophoneRecording(bool flush, bool notify)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    const QPointer<MobileMicrophoneAudioSource> microphone = m_microphoneSource;
    bool stopped = true;
    try {
        if (microphone)
            co_await microphone->stop(flush);
    } catch (...) {
        stopped = false;
    }
    if (!self || !stopped)
        co_return false;
    if (notify)
        emit recordingChanged(false);
    // Cancelled only after the stop has finished, so packets flushed by it still reach the
    // listener.
    _cancelSubscription(m_microphonePacketsSubscription);
    m_microphonePacketsSubscription.reset();
    co_return true;
}

QCoro::Task<> InterviewSessionCoordinator::_stopDesktopAudioSource(bool flush)
{
    const Listener packets = std::move(m_desktopPacketsSubscription);
    const Listener notices = std::move(m_desktopNoticesSubscription);
    m_desktopPacketsSubscription.reset();
    m_desktopNoticesSubscription.reset();
    const bool wasActive = m_desktopAudioActive;
    // Cleared before the first wait, so a second call that arrives meanwhile sees an inactive
    // source and does not stop it again.
    m_desktopAudioActive = false;
    _cancelSubscription(packets);
    _cancelSubscription(notices);
    if (wasActive && m_desktopAudioSource)
        co_await _retireDesktopAudioSource(m_desktopAudioSource, flush, QStringLiteral("desktop audio stop"));
}

// Stops the source, or joins a stop that is still running, in which case flush and label are not
// used. If the wait times out, the retirement stays in its member, so the next call waits for the
// same stop.
QCoro::Task<> InterviewSessionCoordinator::_retireDesktopAudioSource(QPointer<InterviewAudioSource> source, bool flush,
                                                                     QString label)
{
    std::shared_ptr<Completion> retirement = m_desktopAudioRetirement;
    if (!retirement) {
        // The source's stop may outlive this coordinator; it guards itself.
        const auto stop = [](QPointer<InterviewAudioSource> s, bool f) -> QCoro::Task<> {
            if (s)
                co_await s->stop(f);
        };
        retirement = _beginOwnedCleanup(stop(source, flush), label);
        // The stop may already be over when _beginOwnedCleanup returns; then there is nothing for
        // later calls to join.
        if (!retirement->isCompleted()) {
            m_desktopAudioRetirement = retirement;
            const QPointer<InterviewSessionCoordinator> self(this);
            retirement->whenCompleted([self, retirement] {
                if (self && self->m_desktopAudioRetirement == retirement)
                    self->m_desktopAudioRetirement.reset();
            });
        }
    }
    co_await _awaitOwnedCleanup(retirement);
}

// Reacts to the end of the current socket. During a close the end is expected, so it changes
// neither the status nor the flags.
void InterviewSessionCoordinator::_handleTransportEnded(const InterviewSessionTransport *transport, quint64 t)
{
    if (transport != m_serverTransport.get() || t != _transportGeneration
        || m_lifecycleState == InterviewSessionLifecycleState::stopping)
        return;
    _cancelLifecycleAckWait();
    // From here _sendAudioTo refuses audio, and the close started below reports the session as not
    // ended by the user.
    m_transportEnded = true;
    // If m_serverEnded is already set, the status is left as it stands and not overwritten with
    // disconnected.
    if (!m_serverEnded)
        _setTranscriptionStatus(InterviewTranscriptionStatus::disconnected);
    qCInfo(lcInterviewSession) << "session socket ended";
    detach(close(false, transport, t), this, "ended session close");
}

QCoro::Task<> InterviewSessionCoordinator::_cleanupPendingStartResources(bool stopDesktopAudio,
                                                                         TransportPtr serverTransport,
                                                                         RelayClientPtr pcRelayClient,
                                                                         Listener pcAudioWatcher,
                                                                         bool stopMicrophoneAudio)
{
    // Relay pieces are only this start's to close while they are still the pending ones.
    if (pcRelayClient && pcRelayClient == m_pendingPcRelayClient)
        m_pendingPcRelayClient.reset();
    else
        pcRelayClient.reset();
    if (pcAudioWatcher && pcAudioWatcher == m_pendingPcAudioSubscription)
        m_pendingPcAudioSubscription.reset();
    else
        pcAudioWatcher.reset();

    _cancelSubscription(pcAudioWatcher);
    std::vector<QCoro::Task<>> steps;
    steps.push_back(_closeServerTransport(serverTransport));
    steps.push_back(_closePcRelayClient(pcRelayClient));
    if (stopDesktopAudio)
        steps.push_back(_stopDesktopAudioSource(false));
    // The wrapper turns a Task<bool> into the Task<> that the vector holds. It takes the task as a
    // parameter because a capture would die with the temporary lambda while the coroutine is still
    // suspended.
    if (stopMicrophoneAudio)
        steps.push_back([](QCoro::Task<bool> stop) -> QCoro::Task<> { co_await std::move(stop); }(
            _stopMicrophoneRecording(false, false)));
    for (auto &step : steps)
        co_await std::move(step);
}

// Works on what it is handed and leaves the members alone, since they may already hold the new
// session. The listeners are cancelled before the closes begin, and both closes are started before
// either is awaited.
QCoro::Task<> InterviewSessionCoordinator::_closeReplacedSessionResources(Listener relayAudioListener,
                                                                          RelayClientPtr relayClient,
                                                                          Listener eventsListener, TransportPtr transport)
{
    _cancelSubscription(relayAudioListener);
    _cancelSubscription(eventsListener);
    auto closeTransport = _closeServerTransport(std::move(transport));
    auto closeRelay = _closePcRelayClient(std::move(relayClient));
    co_await std::move(closeTransport);
    co_await std::move(closeRelay);
}

namespace {

// A free function, so it can finish after the coordinator is destroyed. The entry is forgotten
// before done completes, so a waiter that resumes no longer finds this clean-up listed.
QCoro::Task<> runCleanup(QCoro::Task<> action, std::shared_ptr<Completion> done,
                         QPointer<InterviewSessionCoordinator> owner, std::function<void()> forget)
{
    try {
        co_await std::move(action);
    } catch (...) {
        // A clean-up's failure changes nothing: it is over either way.
    }
    if (owner)
        forget();
    done->complete();
}

} // namespace

std::shared_ptr<Completion> InterviewSessionCoordinator::_beginOwnedCleanup(QCoro::Task<> action, const QString &label)
{
    auto done = Completion::create();
    // Listed before the action is detached: an action that finishes at once removes its entry
    // straight away, and inserting afterwards would leave that entry behind. The completion's
    // address serves as the key and stays unique while runCleanup holds it.
    m_retiringCleanups.insert(done.get(), label);
    const QPointer<InterviewSessionCoordinator> self(this);
    const Completion *key = done.get();
    detach(runCleanup(std::move(action), done, self,
                      [self, key] {
                          if (self)
                              self->m_retiringCleanups.remove(key);
                      }),
           nullptr, "owned clean-up");
    return done;
}

QCoro::Task<> InterviewSessionCoordinator::_awaitOwnedCleanup(std::shared_ptr<Completion> cleanup)
{
    // On time-out the clean-up keeps running and stays counted.
    co_await _waitAtMost(std::move(cleanup), m_clock, kOwnedCleanupWaitMs);
}

// Returns when the action is over or the wait runs out, and does not tell the caller which.
QCoro::Task<> InterviewSessionCoordinator::_runOwnedCleanup(QCoro::Task<> action, QString label)
{
    co_await _awaitOwnedCleanup(_beginOwnedCleanup(std::move(action), label));
}

QCoro::Task<> InterviewSessionCoordinator::_cancelOwnedSubscription(Listener listener)
{
    if (!listener)
        co_return;
    // Cancelling is a plain call, but as a task it goes the same way as the other clean-ups, where
    // an exception is swallowed and the entry is tracked.
    const auto cancel = [](Listener l) -> QCoro::Task<> {
        l->cancel();
        co_return;
    };
    co_await _runOwnedCleanup(cancel(listener), QStringLiteral("session stream subscription cancel"));
}

QCoro::Task<> InterviewSessionCoordinator::_closeServerTransport(TransportPtr transport)
{
    if (!transport)
        co_return;
    // The lambda's parameter owns a share of the transport, so it lives until its close is done,
    // even if the wait below gives up earlier.
    const auto closeIt = [](TransportPtr t) -> QCoro::Task<> { co_await t->close(); };
    co_await _runOwnedCleanup(closeIt(transport), QStringLiteral("server transport close"));
}

QCoro::Task<> InterviewSessionCoordinator::_closePcRelayClient(RelayClientPtr client)
{
    if (!client)
        co_return;
    const auto closeIt = [](RelayClientPtr c) -> QCoro::Task<> { co_await c->close(); };
    co_await _runOwnedCleanup(closeIt(client), QStringLiteral("PC relay close"));
}

void InterviewSessionCoordinator::_cancelSubscription(const Listener &listener)
{
    if (listener)
        listener->cancel();
}

// Waits for completion or for ms, whichever comes first. With a limit of 3 s, one that completes
// after 2 s gives true at 2 s, and one that does not gives false at 3 s. A null completion counts
// as done; a missing clock gives false at once.
QCoro::Task<bool> InterviewSessionCoordinator::_waitAtMost(std::shared_ptr<Completion> completion,
                                                           QPointer<Clock> clock, qint64 ms)
{
    if (!completion || completion->isCompleted())
        co_return true;
    if (!clock)
        co_return false;
    // The limit completes this separate object and not the one passed in, so a time-out does not
    // make the awaited work look finished to others.
    auto wake = Completion::create();
    completion->whenCompleted([wake] { wake->complete(); });
    ClockTimer *limit = clock->createTimer();
    limit->setSingleShot(true);
    QObject::connect(limit, &ClockTimer::timeout, limit, [wake] { wake->complete(); });
    limit->start(ms);
    co_await *wake;
    limit->stop();
    // The timer was created without a parent, so it has to be released here.
    limit->deleteLater();
    // The answer comes from the completion itself, not from what woke the wait, so work that
    // finishes just as the limit strikes still counts as done.
    co_return completion->isCompleted();
}
