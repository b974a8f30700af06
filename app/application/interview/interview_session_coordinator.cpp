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
    if (const auto *app = dynamic_cast<const AppException *>(&e))
        return app->toString();
    return QString::fromUtf8(e.what());
}

// What a connection wait shares with the connection it waits for, which may finish after
// the wait has given up (and after the coordinator is gone).
struct PendingConnection {
    std::shared_ptr<Completion> settled = Completion::create();
    std::optional<Result<WebSocketChannel>> result;
    bool abandoned = false;
    QString label;
};

QCoro::Task<> closeSocket(WebSocketChannel socket)
{
    if (!socket || socket->state() == QAbstractSocket::UnconnectedState)
        co_return;
    socket->close();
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
      _analytics(analytics),
      _repository(repository),
      _microphoneSource(microphoneSource),
      _desktopAudioSource(desktopAudioSource),
      _pauseOnBackground(pauseOnBackground),
      _buildDiagnosticsPayload(std::move(buildDiagnosticsPayload)),
      _clock(clock)
{
    if (_microphoneSource) {
        _microphoneHealthSubscription = std::make_shared<SignalSubscription>(QList<QMetaObject::Connection>{
            connect(_microphoneSource, &MobileMicrophoneAudioSource::healthEvent, this,
                    [this](const MobileMicrophoneCaptureHealthEvent &event) { _handleMicrophoneHealthEvent(event); })});
    }
}

InterviewSessionCoordinator::~InterviewSessionCoordinator()
{
    // Normally dispose() has run. If not, nothing may call back into this object: listeners
    // go with their subscriptions, and what is still open closes on its own, holding itself.
    _disposed = true;
    if (_serverTransport)
        detach([](TransportPtr transport) -> QCoro::Task<> { co_await transport->close(); }(_serverTransport), nullptr,
               "orphaned session socket close");
    for (const RelayClientPtr &client : {_pcRelayClient, _pendingPcRelayClient}) {
        if (client)
            detach([](RelayClientPtr c) -> QCoro::Task<> { co_await c->close(); }(client), nullptr,
                   "orphaned relay close");
    }
}

QStringList InterviewSessionCoordinator::retiringCleanupLabels() const
{
    QStringList labels = _retiringCleanups.values();
    labels.sort();
    return labels;
}

QCoro::Task<InterviewSessionStartOperationResult>
InterviewSessionCoordinator::startSessionOperation(InterviewSessionStartRequestPtr request)
{
    if (_disposed)
        co_return {Outcome::rejected, failure(QStringLiteral("Interview session coordinator is disposed"))};
    if (!_startOperation) {
        if (_lifecycleState != InterviewSessionLifecycleState::idle)
            co_return {Outcome::rejected, failure(QStringLiteral("Cannot start an interview session while lifecycle is ")
                                                  + wireName(_lifecycleState))};
        const bool needsDesktop = request->useDesktopAudio
            || request->settings.mode == InterviewCopilotSessionMode::doubleStream;
        if (_desktopAudioSource && needsDesktop && _desktopAudioRetirement)
            co_return {Outcome::rejected,
                       failure(QStringLiteral("Desktop audio from the previous session is still shutting down"))};

        const QPointer<InterviewSessionCoordinator> self(this);
        const quint64 g = ++_operationGeneration;
        _lifecycleState = InterviewSessionLifecycleState::starting;
        _startCancellation = Completion::create();
        _startRequest = request;
        const auto operation = std::make_shared<StartOperation>();
        _startOperation = operation;
        const StartExecution execution = co_await _startSessionExecution(request, g, _startCancellation);
        if (self && _startOperation == operation) {
            _startOperation.reset();
            _startCancellation.reset();
            _startRequest.reset();
        }
        operation->execution = execution;
        operation->done->complete();
        co_return {execution.outcome, execution.result};
    }
    if (_lifecycleState == InterviewSessionLifecycleState::starting && request == _startRequest) {
        const auto operation = _startOperation;
        co_await *operation->done;
        co_return {Outcome::joined, operation->execution->result};
    }
    co_return {Outcome::rejected, failure(QStringLiteral("A superseded interview session start is still cleaning up"))};
}

bool InterviewSessionCoordinator::_isStartCurrent(quint64 g) const
{
    return _lifecycleState == InterviewSessionLifecycleState::starting && _operationGeneration == g;
}

QCoro::Task<InterviewSessionCoordinator::StartExecution>
InterviewSessionCoordinator::_startSessionExecution(InterviewSessionStartRequestPtr request, quint64 g,
                                                    std::shared_ptr<Completion> cancellation)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    const StartExecution superseded{Outcome::superseded,
                                    failure(QStringLiteral("Interview session start was superseded"))};
    const InterviewCopilotSessionSettings &settings = request->settings;
    const QString mode = modeName(settings.mode);
    const bool doubleStream = settings.mode == InterviewCopilotSessionMode::doubleStream;

    if (!settings.modelTier) {
        _finishFailedStart(g);
        co_return StartExecution{Outcome::failed, failure(QStringLiteral("Interview model tier has not been loaded"))};
    }
    detach(_analytics->trackInterviewAction(QStringLiteral("start_clicked"), mode,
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
        const bool desktopForRequest = request->useDesktopAudio && _desktopAudioSource;
        const bool desktopAnyway = !desktopForRequest && doubleStream && _desktopAudioSource;
        if (desktopForRequest || desktopAnyway) {
            const Result<void> started = co_await _startDesktopAudioSource(_desktopAudioSource);
            if (!self)
                co_return superseded;
            if (!_isStartCurrent(g)) {
                co_await _cleanupPendingStartResources(started.isOk());
                co_return superseded;
            }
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
            co_await _awaitStartConnection(_repository->startInterviewCopilotSession(settings), cancellation,
                                           QStringLiteral("interview server"), kStartConnectionLimitMs);
        if (!self)
            co_return superseded;
        if (connection.isOk()) {
            InterviewRepository *repository = _repository;
            transport = TransportPtr(
                new InterviewSessionTransport(connection.value(),
                                              [repository](const InterviewCopilotInSessionSettings &s) {
                                                  return repository->encodeInterviewCopilotInSessionSettings(s);
                                              }),
                [](InterviewSessionTransport *t) { t->deleteLater(); });
            if (relay.watcher) {
                if (_pendingPcAudioSubscription == relay.watcher)
                    _pendingPcAudioSubscription.reset();
                _cancelSubscription(relay.watcher);
            }
            if (!_isStartCurrent(g)) {
                co_await _cleanupPendingStartResources(false, transport, relay.client, relay.watcher);
                co_return superseded;
            }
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
            if (microphoneStarted && _microphoneSource
                && (_microphoneSource->healthPhase() == MobileMicrophoneCaptureHealthPhase::idle
                    || _microphoneSource->healthPhase() == MobileMicrophoneCaptureHealthPhase::failed))
                co_return co_await fail(tr("Microphone capture was interrupted. Please start the interview again."),
                                        QStringLiteral("Microphone capture failed while starting session"));
            if (relay.client && relay.endedDuringStart && *relay.endedDuringStart)
                co_return co_await fail(request->networkErrorMessage,
                                        QStringLiteral("PC relay disconnected while starting session"));

            ensureDiagnosticsSession();
            if (relay.client && relay.client == _pendingPcRelayClient)
                _pendingPcRelayClient.reset();
            _commitSessionBundle(desktopStarted, doubleStream, relay.client, transport);
            _lifecycleState = InterviewSessionLifecycleState::running;
            if (desktopStarted || microphoneStarted)
                emit recordingChanged(true);
            sendSettings({.modelTier = settings.modelTier->id});
            sendSettings({.knowledgeBase = request->knowledgeBaseEnabled});
            if (request->answerInstruction)
                sendSettings({.answerInstruction = *request->answerInstruction});
            emit sessionStarted(QDateTime::fromMSecsSinceEpoch(_nowMs()));
            _notifyStateChanged();
            detach(_analytics->trackInterviewAction(QStringLiteral("start_result"), mode,
                                                    {{QStringLiteral("screen"), QStringLiteral("interview_setup")}},
                                                    QStringLiteral("success")),
                   this, "interview start analytics");
            qCInfo(lcInterviewSession) << "session started," << mode;
            co_return StartExecution{Outcome::started, Result<void>::ok()};
        }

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
            co_return StartExecution{Outcome::failed, Result<void>::error(connection.errorPtr())};
        }
        co_await _cleanupPendingStartResources(false, {}, relay.client, relay.watcher);
        co_return superseded;
    } catch (const std::exception &e) {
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

void InterviewSessionCoordinator::_finishFailedStart(quint64 g, bool notify)
{
    if (!_isStartCurrent(g))
        return;
    _lifecycleState = InterviewSessionLifecycleState::idle;
    if (notify)
        _notifyStateChanged();
}

void InterviewSessionCoordinator::_trackStartResultFailure(const QString &mode)
{
    detach(_analytics->trackInterviewAction(QStringLiteral("start_result"), mode,
                                            {{QStringLiteral("screen"), QStringLiteral("interview_setup")}},
                                            QStringLiteral("failure")),
           this, "interview start analytics");
}

namespace {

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
    pending->result = std::move(result);
    pending->settled->complete();
}

} // namespace

QCoro::Task<Result<WebSocketChannel>>
InterviewSessionCoordinator::_awaitStartConnection(QCoro::Task<Result<WebSocketChannel>> connection,
                                                   std::shared_ptr<Completion> cancellation, QString label,
                                                   qint64 timeoutMs)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    auto pending = std::make_shared<PendingConnection>();
    pending->label = label;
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
    auto race = std::make_shared<Race>();
    const auto settle = [race](Winner w) {
        if (race->winner == Winner::none)
            race->winner = w;
        race->wake->complete();
    };
    pending->settled->whenCompleted([settle] { settle(Winner::connection); });
    if (cancellation)
        cancellation->whenCompleted([settle] { settle(Winner::cancelled); });
    ClockTimer *limit = nullptr;
    if (race->winner == Winner::none) {
        limit = _clock->createTimer();
        limit->setSingleShot(true);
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
    pending->abandoned = true;
    const bool timedOut = race->winner == Winner::timedOut;
    co_return Result<WebSocketChannel>::error(
        TimeoutException(label + QStringLiteral(" connection ") + (timedOut ? QStringLiteral("timed out") : QStringLiteral("cancelled")),
                         timedOut ? std::optional<qint64>(timeoutMs) : std::nullopt));
}

QCoro::Task<Result<void>> InterviewSessionCoordinator::_startDesktopAudioSource(QPointer<InterviewAudioSource> source)
{
    const QPointer<InterviewSessionCoordinator> self(this);
    AppExceptionPtr startFailure;
    if (_desktopAudioRetirement) {
        startFailure = InterviewSessionException(QStringLiteral("Desktop audio from the previous session is still shutting down")).share();
    } else {
        _cancelSubscription(_desktopPacketsSubscription);
        _cancelSubscription(_desktopNoticesSubscription);
        _desktopPacketsSubscription.reset();
        _desktopNoticesSubscription.reset();
        if (auto *mac = qobject_cast<MacDesktopAudioSource *>(source.data())) {
            _desktopNoticesSubscription = std::make_shared<SignalSubscription>(QList<QMetaObject::Connection>{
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
        if (!self)
            co_return Result<void>::error(InterviewSessionException(QStringLiteral("Interview session coordinator is gone")));
        if (!startFailure) {
            _desktopAudioActive = true;
            co_return Result<void>::ok();
        }
    }
    _cancelSubscription(_desktopPacketsSubscription);
    _cancelSubscription(_desktopNoticesSubscription);
    _desktopPacketsSubscription.reset();
    _desktopNoticesSubscription.reset();
    co_await _retireDesktopAudioSource(source, false, QStringLiteral("desktop audio failed-start stop"));
    if (!self)
        co_return Result<void>::error(startFailure);
    _desktopAudioActive = false;
    const QString text = _describeDesktopAudioError(startFailure);
    emit errorOccurred(text);
    co_return Result<void>::error(InterviewSessionException(text));
}

QCoro::Task<bool> InterviewSessionCoordinator::_startMicrophoneRecording()
{
    const QPointer<InterviewSessionCoordinator> self(this);
    const QPointer<MobileMicrophoneAudioSource> microphone = _microphoneSource;
    if (!microphone)
        co_return false;
    if (microphone->isRecording())
        co_return true;
    resetDiagnostics();
    _cancelSubscription(_microphonePacketsSubscription);
    _microphonePacketsSubscription.reset();
    bool started = true;
    try {
        co_await microphone->start();
    } catch (...) {
        started = false;
    }
    if (!self)
        co_return false;
    if (started)
        co_return true;
    _cancelSubscription(_microphonePacketsSubscription);
    _microphonePacketsSubscription.reset();
    if (microphone) {
        try {
            co_await microphone->stop(false);
        } catch (...) {
        }
    }
    co_return false;
}

void InterviewSessionCoordinator::_commitSessionBundle(bool desktopStarted, bool framed, RelayClientPtr relayClient,
                                                       TransportPtr transport)
{
    Listener oldEvents = std::move(_serverEventsSubscription);
    TransportPtr oldTransport = std::move(_serverTransport);
    RelayClientPtr oldRelay = std::move(_pcRelayClient);
    Listener oldRelayAudio = std::move(_pcAudioSubscription);

    ensureDiagnosticsSession();
    const quint64 t = ++_transportGeneration;
    const quint64 r = ++_pcRelayGeneration;
    _serverTransport = transport;
    _pcRelayClient = relayClient;
    _resetLifecycleProtocol();
    _serverEventsSubscription = _listenToServerEvents(transport, t);
    _pcAudioSubscription = relayClient ? _listenToPcAudio(relayClient, r, t, transport) : Listener();
    _bindMicrophonePacketsTo(transport, t);
    if (desktopStarted)
        _bindDesktopAudioPacketsTo(transport, t, framed);
    // The first diagnostics frame leaves now, ahead of the start settings frames.
    _startDiagnosticsTimer(transport, t);

    if (oldEvents || oldTransport || oldRelay || oldRelayAudio)
        detach(_closeReplacedSessionResources(oldRelayAudio, oldRelay, oldEvents, oldTransport), this,
               "replaced session close");
}

bool InterviewSessionCoordinator::sendSettings(const InterviewCopilotInSessionSettings &settings)
{
    return _serverTransport && _serverTransport->sendSettings(settings);
}

void InterviewSessionCoordinator::_notifyStateChanged()
{
    // A disposed coordinator tells nobody anything.
    if (!_disposed)
        emit stateChanged();
}

ClockTimer *InterviewSessionCoordinator::_startTimer(qint64 ms, bool singleShot, std::function<void()> onTimeout)
{
    ClockTimer *timer = _clock->createTimer(this);
    timer->setSingleShot(singleShot);
    connect(timer, &ClockTimer::timeout, this, std::move(onTimeout));
    timer->start(ms);
    return timer;
}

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
