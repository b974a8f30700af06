// Construction, starting a session and committing it.
#include "interview_session_coordinator.h"

#include "data/repositories/interview/interview_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "platform/audio/mac_desktop_audio_source.h"
#include "platform/relay/pc_relay_client.h"
#include "utils/detach.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QWebSocket>

// Brings up an interview session in stages and withdraws the attempt if something newer overtakes
// it. startSessionOperation admits one start at a time and hands it to _startSessionExecution,
// which starts desktop audio or the relay, then the microphone, then the socket, and finally
// commits them together. The stages share the lifecycle state and the operation generation. After
// a suspension the code first checks that the coordinator still exists, then that its generation
// is current, before it touches members. Errors and supersession go through
// _cleanupPendingStartResources, so the state returns to idle only after what was opened has been
// dealt with.
Q_LOGGING_CATEGORY(lcInterviewSession, "kestrova.interview.session")

namespace {

using Outcome = InterviewSessionStartOutcome;

QString modeName(InterviewCopilotSessionMode mode)
{
    return mode == InterviewCopilotSessionMode::doubleStream ? QStringLiteral("doubleStream")
                                                              : QStringLiteral("singleStream");
}

Result<void> failure(const QString &message)
{
    return Result<void>::error(InterviewSessionException(message));
}

QString textOf(const std::exception &e)
{
    // An AppException supplies its own text through toString(); other exceptions have just what(),
    // read here as UTF-8.
    if (const auto *app = dynamic_cast<const AppException *>(&e))
        return app->toString();
    return QString::fromUtf8(e.what());
}

// What a connection wait shares with the connection it waits for, which may finish after
// the wait has given up (and after the coordinator is gone).
struct PendingConnection {
    // Completed only after result has been filled, so a waiter woken by it may dereference result.
    // It stays incomplete when the wait was abandoned first.
    std::shared_ptr<Completion> settled = Completion::create();
    std::optional<Result<WebSocketChannel>> result;
    // Set by the waiter when it gives up and read by runConnection when the answer arrives; it
    // decides who is responsible for closing the socket.
    bool abandoned = false;
    QString label;
};

// Takes the socket by value so that the coroutine frame keeps it alive until it has disconnected.
// A null or already unconnected socket returns at once.
QCoro::Task<> closeSocket(WebSocketChannel socket)
{
    if (!socket || socket->state() == QAbstractSocket::UnconnectedState)
        co_return;
    socket->close();
    // close() may already have brought the socket to the unconnected state. Waiting for
    // disconnected after that would wait for a signal that has already gone by, hence the second
    // look at the state.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(socket.get(), &QWebSocket::disconnected);
}

} // namespace

InterviewSessionCoordinator::InterviewSessionCoordinator(AppAnalyticsService *analytics, InterviewRepository *repository,
                                                         MobileMicrophoneAudioSource *microphoneSource,
                                                         InterviewAudioSource *desktopAudioSource, bool pauseOnBackground,
                                                         DiagnosticsPayloadBuilder buildDiagnosticsPayload, Clock *clock,
                                                         QObject *parent)
    : QObject(parent),
      m_analytics(analytics),
      m_repository(repository),
      m_microphoneSource(microphoneSource),
      m_desktopAudioSource(desktopAudioSource),
      m_pauseOnBackground(pauseOnBackground),
      m_buildDiagnosticsPayload(std::move(buildDiagnosticsPayload)),
      m_clock(clock)
{
    // The source is null where there is no library-side microphone. Health events are followed for
    // the coordinator's whole life, not per session, so a failure during a start is noticed as
    // well.
    if (m_microphoneSource) {
        m_microphoneHealthSubscription = std::make_shared<SignalSubscription>(QList<QMetaObject::Connection>{
            connect(m_microphoneSource, &MobileMicrophoneAudioSource::healthEvent, this,
                    [this](const MobileMicrophoneCaptureHealthEvent &event) { _handleMicrophoneHealthEvent(event); })});
    }
}

InterviewSessionCoordinator::~InterviewSessionCoordinator()
{
    // Normally dispose() has run. If not, nothing may call back into this object: listeners
    // go with their subscriptions, and what is still open closes on its own, holding itself.
    m_disposed = true;
    // The transport is passed as an argument, not captured: a coroutine's parameters are copied
    // into its frame, while the captures of a temporary lambda die with it at the end of this
    // statement. The copy keeps the transport alive until close() has finished.
    if (m_serverTransport)
        detach([](TransportPtr transport) -> QCoro::Task<> { co_await transport->close(); }(m_serverTransport), nullptr,
               "orphaned session socket close");
    // A relay can be held as committed or, during a start, as pending. The commit clears the
    // pending pointer when it takes the client over, so the same client is not closed twice here.
    for (const RelayClientPtr &client : {m_pcRelayClient, m_pendingPcRelayClient}) {
        if (client)
            detach([](RelayClientPtr c) -> QCoro::Task<> { co_await c->close(); }(client), nullptr,
                   "orphaned relay close");
    }
}

QStringList InterviewSessionCoordinator::retiringCleanupLabels() const
{
    // QHash has no defined order, so the labels are sorted to give the same list for the same set
    // of clean-ups.
    QStringList labels = m_retiringCleanups.values();
    labels.sort();
    return labels;
}

// The checks up to the first co_await run without suspending, so two callers cannot both be
// admitted. The first caller runs the start and gets its outcome. A second caller with the same
// request object waits for that run and gets joined, and anyone else is rejected.
QCoro::Task<InterviewSessionStartOperationResult>
InterviewSessionCoordinator::startSessionOperation(InterviewSessionStartRequestPtr request)
{
    if (m_disposed)
        co_return {Outcome::rejected, failure(QStringLiteral("Interview session coordinator is disposed"))};
    if (!m_startOperation) {
        if (m_lifecycleState != InterviewSessionLifecycleState::idle)
            co_return {Outcome::rejected, failure(QStringLiteral("Cannot start an interview session while lifecycle is ")
                                                  + wireName(m_lifecycleState))};
        // Double stream needs desktop audio even when the request does not ask for it. Refusing
        // here, before the state changes, leaves the coordinator idle and lets the caller try
        // again once the old source has shut down.
        const bool needsDesktop = request->useDesktopAudio
            || request->settings.mode == InterviewCopilotSessionMode::doubleStream;
        if (m_desktopAudioSource && needsDesktop && m_desktopAudioRetirement)
            co_return {Outcome::rejected,
                       failure(QStringLiteral("Desktop audio from the previous session is still shutting down"))};

        const QPointer<InterviewSessionCoordinator> self(this);
        // The new number makes work begun under older ones stale. If this start takes 5 and a
        // close moves the counter to 6, _isStartCurrent(5) stays false even if a later start sets
        // the state to starting again.
        const quint64 g = ++_operationGeneration;
        m_lifecycleState = InterviewSessionLifecycleState::starting;
        m_startCancellation = Completion::create();
        m_startRequest = request;
        const auto operation = std::make_shared<StartOperation>();
        m_startOperation = operation;
        const StartExecution execution = co_await _startSessionExecution(request, g, m_startCancellation);
        // The coordinator may be gone by now, and the members are cleared only if they still
        // belong to this operation.
        if (self && m_startOperation == operation) {
            m_startOperation.reset();
            m_startCancellation.reset();
            m_startRequest.reset();
        }
        // The execution must be stored before done completes, because joined callers dereference
        // it as soon as they wake. The members are cleared earlier still, so a woken caller no
        // longer finds this operation in progress.
        operation->execution = execution;
        operation->done->complete();
        co_return {execution.outcome, execution.result};
    }
    // Joining compares request pointers, not contents: an equal but separate request is rejected.
    // A start that was overtaken but has not finished cleaning up also ends in the rejection
    // below, because m_startOperation is still set.
    if (m_lifecycleState == InterviewSessionLifecycleState::starting && request == m_startRequest) {
        // The local copy keeps the operation alive, since the first caller resets m_startOperation
        // before it completes done.
        const auto operation = m_startOperation;
        co_await *operation->done;
        // joined says nothing about success. The result is the first caller's and may be an error.
        co_return {Outcome::joined, operation->execution->result};
    }
    co_return {Outcome::rejected, failure(QStringLiteral("A superseded interview session start is still cleaning up"))};
}

// Both parts are needed: the state alone cannot tell this start from a later one, and the
// generation alone stays equal after the start has committed or failed.
bool InterviewSessionCoordinator::_isStartCurrent(quint64 g) const
{
    return m_lifecycleState == InterviewSessionLifecycleState::starting && _operationGeneration == g;
}

// Runs the stages in order and returns started, failed or superseded. A superseded start emits no
// error and leaves the lifecycle state to whoever overtook it.
QCoro::Task<InterviewSessionCoordinator::StartExecution>
InterviewSessionCoordinator::_startSessionExecution(InterviewSessionStartRequestPtr request, quint64 g,
                                                    std::shared_ptr<Completion> cancellation)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    const StartExecution superseded{Outcome::superseded,
                                    failure(QStringLiteral("Interview session start was superseded"))};
    // A reference into the request stays valid across suspensions because the frame holds the
    // shared request.
    const InterviewCopilotSessionSettings &settings = request->settings;
    const QString mode = modeName(settings.mode);
    const bool doubleStream = settings.mode == InterviewCopilotSessionMode::doubleStream;

    // The tier is dereferenced for the analytics below and again after the commit, so a missing
    // one must end the start here, before any capture is running.
    if (!settings.modelTier) {
        _finishFailedStart(g);
        co_return StartExecution{Outcome::failed, failure(QStringLiteral("Interview model tier has not been loaded"))};
    }
    detach(m_analytics->trackInterviewAction(QStringLiteral("start_clicked"), mode,
                                            {{QStringLiteral("screen"), QStringLiteral("interview_setup")},
                                             {QStringLiteral("has_resume"), settings.resume.has_value()},
                                             {QStringLiteral("knowledge_base_enabled"), request->knowledgeBaseEnabled},
                                             {QStringLiteral("speech_language"), settings.speechLanguageCode},
                                             {QStringLiteral("model_tier"), settings.modelTier->id}}),
           this, "interview start analytics");

    bool desktopStarted = false;
    bool microphoneStarted = false;
    RelayStart relay;
    TransportPtr transport;
    std::optional<QString> unexpected;
    try {
        // Audio.
        const bool desktopForRequest = request->useDesktopAudio && m_desktopAudioSource;
        // Double stream prefers a local desktop source even if the request did not ask for one,
        // and turns to the relay only without such a source. For example, double stream with a
        // null source makes both flags false and takes the relay branch, while single stream with
        // a null source goes on without desktop audio.
        const bool desktopAnyway = !desktopForRequest && doubleStream && m_desktopAudioSource;
        if (desktopForRequest || desktopAnyway) {
            const Result<void> started = co_await _startDesktopAudioSource(m_desktopAudioSource);
            if (!self)
                co_return superseded;
            if (!_isStartCurrent(g)) {
                // desktopStarted is still false at this point, so the result itself tells the
                // clean-up whether the source needs stopping.
                co_await _cleanupPendingStartResources(started.isOk());
                co_return superseded;
            }
            // _startDesktopAudioSource has already stopped the source and shown the error, so only
            // the analytics and the state remain.
            if (started.isError()) {
                _trackStartResultFailure(desktopAnyway ? QStringLiteral("doubleStream") : mode);
                _finishFailedStart(g);
                co_return StartExecution{Outcome::failed, started};
            }
            desktopStarted = true;
        } else if (doubleStream) {
            relay = co_await _startPcRelayPath(request, g, cancellation);
            if (!self)
                co_return superseded;
            if (relay.outcome == RelayStart::Outcome::superseded)
                co_return superseded;
            // A failed relay start must carry its failure, which is dereferenced here.
            if (relay.outcome == RelayStart::Outcome::failed)
                co_return StartExecution{Outcome::failed, *relay.failure};
        }

        // The phone microphone.
        if (request->startMicrophoneCapture) {
            const bool started = co_await _startMicrophoneRecording();
            if (!self)
                co_return superseded;
            if (!_isStartCurrent(g)) {
                co_await _cleanupPendingStartResources(false, {}, relay.client, relay.watcher);
                co_return superseded;
            }
            if (!started) {
                // The clean-up is awaited before the state goes back to idle. It also undoes the
                // earlier stages, either the desktop source or the relay, as the flags and handles
                // say.
                co_await _cleanupPendingStartResources(desktopStarted, {}, relay.client, relay.watcher);
                if (!self)
                    co_return superseded;
                emit errorOccurred(tr("Failed to start the microphone. Check the microphone permission and try again."));
                _trackStartResultFailure(mode);
                _finishFailedStart(g, true);
                co_return StartExecution{Outcome::failed, failure(QStringLiteral("Failed to start microphone capture"))};
            }
            microphoneStarted = true;
        }

        // The session socket.
        const Result<WebSocketChannel> connection =
            co_await _awaitStartConnection(m_repository->startInterviewCopilotSession(settings), cancellation,
                                           QStringLiteral("interview server"), kStartConnectionLimitMs);
        if (!self)
            co_return superseded;
        if (connection.isOk()) {
            // The encoder captures the repository pointer and not the coordinator, so a transport
            // that outlives the coordinator can still encode settings.
            InterviewRepository *repository = m_repository;
            transport = TransportPtr(
                new InterviewSessionTransport(connection.value(),
                                              [repository](const InterviewCopilotInSessionSettings &s) {
                                                  return repository->encodeInterviewCopilotInSessionSettings(s);
                                              }),
                [](InterviewSessionTransport *t) { t->deleteLater(); });
            // The watcher served only the start; on commit _listenToPcAudio takes its place. The
            // pending member is cleared only if it still holds this same watcher.
            if (relay.watcher) {
                if (m_pendingPcAudioSubscription == relay.watcher)
                    m_pendingPcAudioSubscription.reset();
                _cancelSubscription(relay.watcher);
            }
            // The socket may have opened just before a close overtook this start. It is then
            // handed to the clean-up instead of being committed. On the successful path nothing
            // suspends between this check and the commit, so the answer still holds there.
            if (!_isStartCurrent(g)) {
                co_await _cleanupPendingStartResources(false, transport, relay.client, relay.watcher);
                co_return superseded;
            }
            // Ends a start whose socket did open. The reference captures stay valid because each
            // call is awaited at once, while this frame and its locals still exist.
            const auto fail = [&](const QString &shown, const QString &reason) -> QCoro::Task<StartExecution> {
                co_await _cleanupPendingStartResources(desktopStarted, transport, relay.client, relay.watcher,
                                                       microphoneStarted);
                if (!self)
                    co_return superseded;
                emit errorOccurred(shown);
                _trackStartResultFailure(mode);
                _finishFailedStart(g, true);
                co_return StartExecution{Outcome::failed, failure(reason)};
            };
            // Opening the socket can take up to 20 s, and capture may have stopped meanwhile.
            // Without this check a session could be committed with a dead microphone.
            if (microphoneStarted && m_microphoneSource
                && (m_microphoneSource->healthPhase() == MobileMicrophoneCaptureHealthPhase::idle
                    || m_microphoneSource->healthPhase() == MobileMicrophoneCaptureHealthPhase::failed))
                co_return co_await fail(tr("Microphone capture was interrupted. Please start the interview again."),
                                        QStringLiteral("Microphone capture failed while starting session"));
            // The flag is shared so that it can be changed while this coroutine is suspended. If
            // it is true, the relay is already gone and the session would have no computer audio.
            if (relay.client && relay.endedDuringStart && *relay.endedDuringStart)
                co_return co_await fail(request->networkErrorMessage,
                                        QStringLiteral("PC relay disconnected while starting session"));

            ensureDiagnosticsSession();
            // From here the committed member owns the relay, so the pending one must let go of it.
            if (relay.client && relay.client == m_pendingPcRelayClient)
                m_pendingPcRelayClient.reset();
            _commitSessionBundle(desktopStarted, doubleStream, relay.client, transport);
            // The state becomes running only when transport and listeners are in place, so
            // handlers of the signals below see a complete session. It also makes _isStartCurrent
            // false for this start.
            m_lifecycleState = InterviewSessionLifecycleState::running;
            if (desktopStarted || microphoneStarted)
                emit recordingChanged(true);
            // sendSettings uses the committed transport, so these calls must follow
            // _commitSessionBundle. Each value travels in a frame of its own.
            sendSettings({.modelTier = settings.modelTier->id});
            sendSettings({.knowledgeBase = request->knowledgeBaseEnabled});
            if (request->answerInstruction)
                sendSettings({.answerInstruction = *request->answerInstruction});
            emit sessionStarted(QDateTime::fromMSecsSinceEpoch(_nowMs()));
            _notifyStateChanged();
            detach(m_analytics->trackInterviewAction(QStringLiteral("start_result"), mode,
                                                    {{QStringLiteral("screen"), QStringLiteral("interview_setup")}},
                                                    QStringLiteral("success")),
                   this, "interview start analytics");
            qCInfo(lcInterviewSession) << "session started," << mode;
            co_return StartExecution{Outcome::started, Result<void>::ok()};
        }

        // The socket did not open but the start is still current, so it is undone and reported
        // here. If it was overtaken while waiting, it ends silently below.
        if (_isStartCurrent(g)) {
            co_await _cleanupPendingStartResources(desktopStarted, {}, relay.client, relay.watcher, microphoneStarted);
            if (!self)
                co_return superseded;
            // A refusal for low balance is the view model's to show.
            const auto *apiError = connection.errorAs<ApiError>();
            if (!apiError || !apiError->isInsufficientPoints())
                emit errorOccurred(connection.error().toString());
            _trackStartResultFailure(mode);
            _finishFailedStart(g, true);
            qCInfo(lcInterviewSession) << "session did not open";
            // Passing on the original error object keeps its type, so the caller can still
            // recognise an ApiError for low balance.
            co_return StartExecution{Outcome::failed, Result<void>::error(connection.errorPtr())};
        }
        co_await _cleanupPendingStartResources(false, {}, relay.client, relay.watcher);
        co_return superseded;
    } catch (const std::exception &e) {
        // C++ does not allow co_await inside a catch handler, so only the text is kept here and
        // the clean-up runs after the block. The handles are declared outside the try for the same
        // reason: they show how far the start had got.
        unexpected = textOf(e);
    }

    // Anything unforeseen between starting audio and committing.
    if (!self)
        co_return superseded;
    if (!_isStartCurrent(g)) {
        co_await _cleanupPendingStartResources(desktopStarted, transport, relay.client, relay.watcher, microphoneStarted);
        co_return superseded;
    }
    co_await _cleanupPendingStartResources(desktopStarted, transport, relay.client, relay.watcher, microphoneStarted);
    if (!self)
        co_return superseded;
    const QString text = QStringLiteral("Failed to start interview copilot session: ") + *unexpected;
    emit errorOccurred(text);
    _trackStartResultFailure(mode);
    _finishFailedStart(g, true);
    co_return StartExecution{Outcome::failed, failure(text)};
}

// Does nothing for an overtaken start, whose state now belongs to a newer operation. Without
// notify the state goes back to idle but stateChanged is not emitted.
void InterviewSessionCoordinator::_finishFailedStart(quint64 g, bool notify)
{
    if (!_isStartCurrent(g))
        return;
    m_lifecycleState = InterviewSessionLifecycleState::idle;
    if (notify)
        _notifyStateChanged();
}

void InterviewSessionCoordinator::_trackStartResultFailure(const QString &mode)
{
    detach(m_analytics->trackInterviewAction(QStringLiteral("start_result"), mode,
                                            {{QStringLiteral("screen"), QStringLiteral("interview_setup")}},
                                            QStringLiteral("failure")),
           this, "interview start analytics");
}

namespace {

// Runs apart from the wait and holds what it needs in its parameters, so it can finish after the
// waiter has left. Exceptions become error results, and each answer is either handed to the waiter
// or, if it is a late socket, closed.
QCoro::Task<> runConnection(QCoro::Task<Result<WebSocketChannel>> connection, std::shared_ptr<PendingConnection> pending,
                            std::function<void(WebSocketChannel, QString)> closeLate)
{
    std::optional<Result<WebSocketChannel>> result;
    try {
        result = co_await std::move(connection);
    } catch (const std::exception &e) {
        result = Result<WebSocketChannel>::error(
            InterviewSessionException(pending->label + QStringLiteral(" connection failed: ") + textOf(e)));
    }
    if (pending->abandoned) {
        // Nobody waits for this socket any more: it must not stay open.
        if (result->isOk() && result->value())
            closeLate(result->value(), QStringLiteral("late ") + pending->label + QStringLiteral(" channel close"));
        co_return;
    }
    // The result goes in first, because completing settled may wake the waiter, which reads it.
    pending->result = std::move(result);
    pending->settled->complete();
}

} // namespace

// Waits for a connection without being tied to it: the connection runs detached while its answer,
// the cancellation and the time limit race. Losing the race does not stop the connection attempt;
// it only marks it abandoned, so that a socket arriving later is closed.
QCoro::Task<Result<WebSocketChannel>>
InterviewSessionCoordinator::_awaitStartConnection(QCoro::Task<Result<WebSocketChannel>> connection,
                                                   std::shared_ptr<Completion> cancellation, QString label,
                                                   qint64 timeoutMs)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    auto pending = std::make_shared<PendingConnection>();
    pending->label = label;
    // With the coordinator alive, a late close is counted among its owned clean-ups. Otherwise it
    // runs detached, and closeSocket holds the socket itself.
    const auto closeLate = [self](WebSocketChannel socket, QString lateLabel) {
        if (self)
            self->_beginOwnedCleanup(closeSocket(socket), lateLabel);
        else
            detach(closeSocket(socket), nullptr, "late session socket close");
    };
    detach(runConnection(std::move(connection), pending, closeLate), nullptr, "session connection");

    // The first of: the connection's answer, the cancellation, the time limit.
    enum class Winner { none, connection, cancelled, timedOut };
    struct Race {
        std::shared_ptr<Completion> wake = Completion::create();
        Winner winner = Winner::none;
    };
    // Shared because the callbacks can fire after this coroutine has returned, for instance when
    // the cancellation completes later.
    auto race = std::make_shared<Race>();
    const auto settle = [race](Winner w) {
        // The first call decides. If the connection answers after 19 s and a cancellation follows,
        // the winner remains connection.
        if (race->winner == Winner::none)
            race->winner = w;
        race->wake->complete();
    };
    pending->settled->whenCompleted([settle] { settle(Winner::connection); });
    if (cancellation)
        cancellation->whenCompleted([settle] { settle(Winner::cancelled); });
    ClockTimer *limit = nullptr;
    // The connection or the cancellation may have settled the race already, in which case no timer
    // is needed.
    if (race->winner == Winner::none) {
        limit = m_clock->createTimer();
        limit->setSingleShot(true);
        // The timer is its own receiver, not the coordinator, so the limit can still end the wait
        // after the coordinator is gone.
        connect(limit, &ClockTimer::timeout, limit, [settle] { settle(Winner::timedOut); });
        limit->start(timeoutMs);
    }
    co_await *race->wake;
    if (limit) {
        limit->stop();
        limit->deleteLater();
    }
    if (race->winner == Winner::connection)
        co_return *pending->result;
    // Tells runConnection that a socket arriving from now on has no taker and must be closed.
    pending->abandoned = true;
    const bool timedOut = race->winner == Winner::timedOut;
    // Both ways of giving up use TimeoutException. With the label "interview server" and a limit
    // of 20000 the text ends in "connection timed out" and carries 20000; a cancellation ends in
    // "connection cancelled" and carries no limit.
    co_return Result<WebSocketChannel>::error(
        TimeoutException(label + QStringLiteral(" connection ") + (timedOut ? QStringLiteral("timed out") : QStringLiteral("cancelled")),
                         timedOut ? std::optional<qint64>(timeoutMs) : std::nullopt));
}

// Starts the source and reports its own failure: callers get a result whose message has already
// been emitted, and should not show it again.
QCoro::Task<Result<void>> InterviewSessionCoordinator::_startDesktopAudioSource(QPointer<InterviewAudioSource> source)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    // Every kind of failure stores its error here, so a single path below stops the source and
    // reports it.
    AppExceptionPtr startFailure;
    if (m_desktopAudioRetirement) {
        startFailure = InterviewSessionException(QStringLiteral("Desktop audio from the previous session is still shutting down")).share();
    } else {
        _cancelSubscription(m_desktopPacketsSubscription);
        _cancelSubscription(m_desktopNoticesSubscription);
        m_desktopPacketsSubscription.reset();
        m_desktopNoticesSubscription.reset();
        // Only the Mac source has notices. They are connected before start() so that a notice
        // raised while starting still reaches the user.
        if (auto *mac = qobject_cast<MacDesktopAudioSource *>(source.data())) {
            m_desktopNoticesSubscription = std::make_shared<SignalSubscription>(QList<QMetaObject::Connection>{
                connect(mac, &MacDesktopAudioSource::notice, this, [this](const QString &text) { emit statusMessage(text); })});
        }
        try {
            if (!source)
                throw InterviewSessionException(QStringLiteral("Desktop audio source is gone"));
            co_await source->start();
        } catch (const AppException &e) {
            startFailure = e.share();
        } catch (const std::exception &e) {
            startFailure = InterviewSessionException(QString::fromUtf8(e.what())).share();
        }
        // start() may have outlived the coordinator, so this check comes before any member is
        // written.
        if (!self)
            co_return Result<void>::error(InterviewSessionException(QStringLiteral("Interview session coordinator is gone")));
        if (!startFailure) {
            m_desktopAudioActive = true;
            co_return Result<void>::ok();
        }
    }
    _cancelSubscription(m_desktopPacketsSubscription);
    _cancelSubscription(m_desktopNoticesSubscription);
    m_desktopPacketsSubscription.reset();
    m_desktopNoticesSubscription.reset();
    // A source that failed to start may still be partly running, so it is retired as after a
    // normal session.
    co_await _retireDesktopAudioSource(source, false, QStringLiteral("desktop audio failed-start stop"));
    if (!self)
        co_return Result<void>::error(startFailure);
    m_desktopAudioActive = false;
    const QString text = _describeDesktopAudioError(startFailure);
    emit errorOccurred(text);
    co_return Result<void>::error(InterviewSessionException(text));
}

// Returns true at once if the microphone is already recording and then leaves diagnostics and
// packet listener alone. Otherwise it starts afresh, without a packet listener until the commit
// binds one to the new transport.
QCoro::Task<bool> InterviewSessionCoordinator::_startMicrophoneRecording()
{
    const QPointer<InterviewSessionCoordinator> self(this);
    const QPointer<MobileMicrophoneAudioSource> microphone = m_microphoneSource;
    if (!microphone)
        co_return false;
    if (microphone->isRecording())
        co_return true;
    resetDiagnostics();
    _cancelSubscription(m_microphonePacketsSubscription);
    m_microphonePacketsSubscription.reset();
    bool started = true;
    try {
        co_await microphone->start();
    } catch (...) {
        // Only the fact is noted, since the stop that follows has to be awaited outside the
        // handler.
        started = false;
    }
    if (!self)
        co_return false;
    if (started)
        co_return true;
    _cancelSubscription(m_microphonePacketsSubscription);
    m_microphonePacketsSubscription.reset();
    // The source may have been destroyed while start() was pending. An error from stop() is
    // swallowed, because the failed start is what the caller needs to know.
    if (microphone) {
        try {
            co_await microphone->stop(false);
        } catch (...) {
        }
    }
    co_return false;
}

// Swaps the whole session in one go, without suspending, so no event can arrive between the old
// set and the new one.
void InterviewSessionCoordinator::_commitSessionBundle(bool desktopStarted, bool framed, RelayClientPtr relayClient,
                                                       TransportPtr transport)
{
    // Moving the old resources out empties the members, so the new ones can take their place
    // before the old ones are closed.
    Listener oldEvents = std::move(m_serverEventsSubscription);
    TransportPtr oldTransport = std::move(m_serverTransport);
    RelayClientPtr oldRelay = std::move(m_pcRelayClient);
    Listener oldRelayAudio = std::move(m_pcAudioSubscription);

    ensureDiagnosticsSession();
    // The generations advance before the new listeners are made. Anything that remembers the old
    // numbers, such as a listener of the replaced socket, no longer matches.
    const quint64 t = ++_transportGeneration;
    const quint64 r = ++_pcRelayGeneration;
    m_serverTransport = transport;
    m_pcRelayClient = relayClient;
    // The protocol state is cleared before listening starts, so that nothing the new socket
    // reports is wiped again.
    _resetLifecycleProtocol();
    m_serverEventsSubscription = _listenToServerEvents(transport, t);
    m_pcAudioSubscription = relayClient ? _listenToPcAudio(relayClient, r, t, transport) : Listener();
    // The microphone is bound even if this start did not begin capture, whereas desktop audio is
    // bound only if its source was started.
    _bindMicrophonePacketsTo(transport, t);
    if (desktopStarted)
        _bindDesktopAudioPacketsTo(transport, t, framed);
    // The first diagnostics frame leaves now, ahead of the start settings frames.
    _startDiagnosticsTimer(transport, t);

    // The old session is closed in the background, so the new one does not wait for it.
    if (oldEvents || oldTransport || oldRelay || oldRelayAudio)
        detach(_closeReplacedSessionResources(oldRelayAudio, oldRelay, oldEvents, oldTransport), this,
               "replaced session close");
}

bool InterviewSessionCoordinator::sendSettings(const InterviewCopilotInSessionSettings &settings)
{
    return m_serverTransport && m_serverTransport->sendSettings(settings);
}

void InterviewSessionCoordinator::_notifyStateChanged()
{
    // A disposed coordinator tells nobody anything.
    if (!m_disposed)
        emit stateChanged();
}

// The coordinator is the receiver, so the callback cannot run after its destruction. The caller
// keeps the pointer and ends the timer with _cancelTimer.
ClockTimer *InterviewSessionCoordinator::_startTimer(qint64 ms, bool singleShot, std::function<void()> onTimeout)
{
    ClockTimer *timer = m_clock->createTimer(this);
    timer->setSingleShot(singleShot);
    connect(timer, &ClockTimer::timeout, this, std::move(onTimeout));
    timer->start(ms);
    return timer;
}

// Takes the caller's pointer by reference and clears it, so cancelling twice does nothing the
// second time. Disconnecting first means no further timeout is delivered before the deferred
// deletion.
void InterviewSessionCoordinator::_cancelTimer(ClockTimer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->disconnect();
    // A timer may be cancelled from inside its own timeout.
    timer->deleteLater();
    timer = nullptr;
}
