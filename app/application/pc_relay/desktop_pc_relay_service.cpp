/*
 * Runs the relay between this computer and a phone: it starts the server, feeds it audio packets
 * and answers screenshot commands. start() shares one attempt among concurrent callers and leaves
 * the work to runStart(), which brings up server, audio and command handling in that order and
 * undoes them on failure. stop() and dispose() raise m_generation before they wait, and the
 * coroutines compare their own number with it after a suspension to see whether they were
 * overtaken. Screenshot commands run detached, one at a time, as a race between the capture and a
 * timer.
 */
#include "desktop_pc_relay_service.h"

#include "platform/audio/interview_audio_source.h"
#include "platform/audio/mac_desktop_audio_source.h"
#include "utils/completion.h"
#include "utils/detach.h"

#include "clock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDesktopRelay, "kestrova.relay.desktop")

namespace {

// Shared by the capture, the timer and the waiting command, so it outlives whichever ends first.
// After a timeout a late capture may still write dataUri or error here, but nobody reads them any
// more.
struct CaptureState {
    std::shared_ptr<Completion> done = Completion::create();
    std::optional<QString> dataUri;
    std::exception_ptr error;
    bool timedOut = false;
};

// A free coroutine with its own copies of the pointer and the state, so it can finish after the
// service is gone. A failure is stored rather than thrown, because the command waits on done and
// not on this task.
QCoro::Task<> captureInto(QPointer<DesktopScreenshotClient> client, std::shared_ptr<CaptureState> state)
{
    try {
        // Thrown inside the try on purpose: a missing client then takes the same path through
        // state->error as a failed capture.
        if (!client)
            throw DesktopScreenshotException(QStringLiteral("desktop_screenshot_unavailable"),
                                             DesktopPcRelayService::tr("Screen capture failed"));
        std::optional<QString> answer = co_await client->capturePrimaryDisplay();
        state->dataUri = std::move(answer);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done->complete();
}

// The Base64 text of a PNG data URI: what follows the first "base64,", or the whole text.
std::optional<QString> base64Part(const std::optional<QString> &dataUri)
{
    // For "data:image/png;base64,AAAA" the marker is found at 15 and has 7 characters, so the text
    // from 22 on, "AAAA", is returned. Nothing after the marker gives nullopt, the same as no data
    // at all.
    if (!dataUri || dataUri->isEmpty())
        return std::nullopt;
    const QString marker = QStringLiteral("base64,");
    const qsizetype at = dataUri->indexOf(marker);
    const QString part = at < 0 ? *dataUri : dataUri->mid(at + marker.size());
    return part.isEmpty() ? std::nullopt : std::optional<QString>(part);
}

DesktopPcRelayStateException cancelled()
{
    return DesktopPcRelayStateException(QStringLiteral("PC relay start was cancelled"));
}

} // namespace

// Result of one start, shared by all callers that wait for it. By the time done completes, either
// endpoint or error is set, so a waiter checks error first and may then read endpoint.
struct DesktopPcRelayService::StartInFlight {
    std::shared_ptr<Completion> done = Completion::create();
    std::optional<PcRelayServerEndpoint> endpoint;
    std::exception_ptr error;
};

DesktopPcRelayService::DesktopPcRelayService(PcRelayServer *server, InterviewAudioSource *audio,
                                             DesktopScreenshotClient *screenshots, Clock *clock, QObject *parent)
    : QObject(parent), m_server(server), m_audio(audio), m_screenshots(screenshots), m_clock(clock)
{
    connect(server, &PcRelayServer::clientConnectedChanged, this, &DesktopPcRelayService::clientConnectedChanged);
    // Levels exist just for this kind of source; with another source, or none, the cast gives null
    // and audioLevel stays silent.
    if (auto *desktop = qobject_cast<MacDesktopAudioSource *>(audio))
        connect(desktop, &MacDesktopAudioSource::level, this, &DesktopPcRelayService::audioLevel);
}

DesktopPcRelayService *DesktopPcRelayService::platformDefault(BinaryMessenger *messenger,
                                                             DesktopAudioCaptureClient *capture, Clock *clock)
{
    auto *server = new PcRelayServer(clock);
    auto *audio = new MacDesktopAudioSource(capture);
    auto *screenshots = new MethodChannelDesktopScreenshotClient(messenger);
    auto *service = new DesktopPcRelayService(server, audio, screenshots, clock);
    // The parts are built before the service that takes them, so they become its children
    // afterwards and are deleted with it. The service itself has no parent: the caller owns it.
    server->setParent(service);
    audio->setParent(service);
    screenshots->setParent(service);
    return service;
}

DesktopPcRelayService::~DesktopPcRelayService()
{
    // The packet handler captures this and must not fire any more. A destructor can't await, so
    // stopping the audio and the server is left to dispose().
    m_audioSubscription.cancel();
}

QCoro::Task<PcRelayServerEndpoint> DesktopPcRelayService::start(QHostAddress address, bool withAudio)
{
    if (m_disposed)
        throw DesktopPcRelayStateException(QStringLiteral("Desktop PC relay service is disposed"));
    // A running relay is returned as it is; the address and withAudio of this call are not
    // compared with those it was started with.
    if (m_running && m_server && m_server->endpoint())
        co_return *m_server->endpoint();
    // The local copy keeps the attempt alive while waiting, since its owner resets m_startInFlight
    // before completing it. A joining caller gets the first caller's endpoint or the same
    // exception.
    if (const std::shared_ptr<StartInFlight> running = m_startInFlight) {
        co_await *running->done;
        if (running->error)
            std::rethrow_exception(running->error);
        // A copy: co_return moves from what it is given, and other callers share this one.
        const PcRelayServerEndpoint shared = *running->endpoint;
        co_return shared;
    }
    // If this start gets 1 and stop() then raises the number to 2, runStart() finds 1 != 2 at its
    // next check and throws the cancelled exception.
    const quint64 generation = ++m_generation;
    const auto flight = std::make_shared<StartInFlight>();
    m_startInFlight = flight;
    QPointer<DesktopPcRelayService> self(this);
    try {
        PcRelayServerEndpoint endpoint = co_await runStart(address, withAudio, generation);
        flight->endpoint = endpoint;
    } catch (...) {
        flight->error = std::current_exception();
    }
    // The service may have been destroyed during the await, hence self. Clearing the member before
    // complete() lets a caller that wakes up and calls start() again begin a new attempt instead
    // of joining the finished one.
    if (self && m_startInFlight == flight)
        m_startInFlight.reset();
    flight->done->complete();
    if (flight->error)
        std::rethrow_exception(flight->error);
    const PcRelayServerEndpoint started = *flight->endpoint;
    co_return started;
}

QCoro::Task<PcRelayServerEndpoint> DesktopPcRelayService::runStart(QHostAddress address, bool withAudio,
                                                                   quint64 generation)
{
    const QPointer<PcRelayServer> server = m_server;
    // Stays outside the try: if the server fails to start, this run has set up nothing else and
    // the exception goes straight to start().
    const PcRelayServerEndpoint endpoint =
        co_await server->start(address, withAudio ? PcRelayWirePurpose::interview : PcRelayWirePurpose::writtenTest);
    // The clean-up below has to await, which C++ forbids inside a catch block, so the exception is
    // kept here and rethrown afterwards. audioFailure does the same for the audio start.
    std::exception_ptr failure;
    bool audioStarted = false;
    try {
        // The server start suspended, so a stop may have come in between; checked before the audio
        // is touched.
        if (m_generation != generation)
            throw cancelled();
        if (withAudio && m_audio) {
            m_audioSubscription.cancel();
            // Subscribed before the audio starts, so packets that arrive during the start are
            // forwarded. It also lets a stop() in that time see an active subscription and stop
            // the audio.
            m_audioSubscription = m_audio->listenPackets(this, [this](const InterviewAudioPacket &packet) {
                // Without a paired phone the chunk is dropped: nothing is buffered.
                if (packet.source == InterviewAudioPacketSource::microphone)
                    m_server->sendMicrophoneAudio(packet.bytes);
                else
                    m_server->sendSystemAudio(packet.bytes);
            });
            std::exception_ptr audioFailure;
            try {
                co_await m_audio->start();
            } catch (...) {
                audioFailure = std::current_exception();
            }
            if (audioFailure) {
                m_audioSubscription.cancel();
                std::rethrow_exception(audioFailure);
            }
            audioStarted = true;
            if (m_generation != generation)
                throw cancelled();
        }
        // Drops the connection of an earlier run; with two of them a single command would be
        // handled twice.
        disconnect(m_commandConnection);
        m_commandConnection = connect(server, &PcRelayServer::command, this, [this](const PcRelayCommand &command) {
            detach(handleCommand(command), this, "relay screenshot");
        });
        // Set last, when everything is up: handleCommand() and reportFailure() stay silent while
        // it is false.
        m_running = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        m_audioSubscription.cancel();
        // A capture that began after a stop overtook this start must not run on unseen.
        if (audioStarted && m_audio)
            co_await m_audio->stop();
        // The server was already started at this point, so a failed or cancelled start must not
        // leave it listening.
        if (server)
            co_await server->stop();
        std::rethrow_exception(failure);
    }
    co_return endpoint;
}

QCoro::Task<> DesktopPcRelayService::stop()
{
    // Raised before the first await, so a start or capture in progress finds itself overtaken when
    // it resumes.
    ++m_generation;
    co_await stopRun();
}

QCoro::Task<> DesktopPcRelayService::stopRun()
{
    // An endpoint without m_running means a start is still under way with its server already up;
    // that has to be stopped too.
    if (!m_running && !(m_server && m_server->endpoint()))
        co_return;
    // Read before the cancel below, after which the subscription would no longer show that this
    // run used the audio.
    const bool stopAudio = m_audioSubscription.isActive();
    m_running = false;
    disconnect(m_commandConnection);
    m_audioSubscription.cancel();
    // Only a run that started the feed stops it.
    if (stopAudio && m_audio)
        co_await m_audio->stop();
    // Frees the next run from a capture that is still pending. That capture belongs to an older
    // generation and leaves the flag alone when it ends.
    m_screenshotInProgress = false;
    if (m_server)
        co_await m_server->stop();
}

QCoro::Task<> DesktopPcRelayService::dispose()
{
    if (m_disposed)
        co_return;
    // Set before any await, so a new start() is refused from here on. A second dispose() returns
    // at once, without waiting for the first.
    m_disposed = true;
    ++m_generation;
    // Lets the overtaken start finish its own clean-up first, so that it can't run alongside
    // stopRun(). Its error goes to its callers and is not thrown here.
    if (const std::shared_ptr<StartInFlight> running = m_startInFlight)
        co_await *running->done;
    co_await stopRun();
    if (m_server)
        co_await m_server->dispose();
}

QCoro::Task<DesktopScreenshotPermissionStatus> DesktopPcRelayService::checkScreenshotPermissions()
{
    co_return co_await m_screenshots->checkPermissions();
}

QCoro::Task<DesktopScreenshotPermissionStatus> DesktopPcRelayService::requestScreenshotPermissions()
{
    co_return co_await m_screenshots->requestPermissions();
}

QCoro::Task<> DesktopPcRelayService::handleCommand(PcRelayCommand command)
{
    const quint64 generation = m_generation;
    // Also while the last screenshot still waits for a phone that does not read: a capture
    // now could not be sent, and would only cost the work.
    if (m_screenshotInProgress || (m_server && m_server->isBacklogged())) {
        reportFailure(command, generation, QStringLiteral("desktop_screenshot_busy"),
                      tr("The computer is still working on the previous screenshot. Try again shortly."));
        co_return;
    }
    m_screenshotInProgress = true;
    const auto state = std::make_shared<CaptureState>();
    // A late answer of the host finds the state completed and changes nothing.
    m_clock->singleShot(kScreenshotTimeoutMs, this, [state] {
        if (!state->done->isCompleted()) {
            state->timedOut = true;
            state->done->complete();
        }
    });
    // Detached rather than awaited, because a host that never answers would hold up this command
    // past the timeout.
    detach(captureInto(m_screenshots, state), nullptr, "relay screenshot capture");
    QPointer<DesktopPcRelayService> self(this);
    co_await *state->done;
    if (!self)
        co_return;
    // Cleared after a timeout too, so the phone can ask again even if the host is still busy with
    // the old capture. In a newer run the flag may belong to another command and is left as it is.
    if (m_generation == generation)
        m_screenshotInProgress = false;
    // The run that asked has ended, so neither phone nor listeners hear of the result.
    if (!m_running || m_generation != generation)
        co_return;

    if (state->timedOut) {
        reportFailure(command, generation, QStringLiteral("desktop_screenshot_timeout"),
                      tr("The computer's screenshot timed out. Switch back to the question window and try again."));
        co_return;
    }
    if (state->error) {
        // Rethrown to sort it by type, the most specific first: a screenshot exception keeps its
        // own code and message, while the others share one code and add their text to a translated
        // sentence.
        try {
            std::rethrow_exception(state->error);
        } catch (const DesktopScreenshotException &e) {
            reportFailure(command, generation, e.code, e.message);
        } catch (const AppException &e) {
            reportFailure(command, generation, QStringLiteral("desktop_screenshot_capture_failed"),
                          tr("Could not capture the computer's screen: %1").arg(e.toString()));
        } catch (const std::exception &e) {
            reportFailure(command, generation, QStringLiteral("desktop_screenshot_capture_failed"),
                          tr("Could not capture the computer's screen: %1").arg(QString::fromUtf8(e.what())));
        }
        co_return;
    }
    const std::optional<QString> base64 = base64Part(state->dataUri);
    if (!base64) {
        reportFailure(command, generation, QStringLiteral("desktop_screenshot_empty"),
                      tr("The computer made no usable screenshot. Check that the screen is available and try again."));
        co_return;
    }
    // A refused send has two causes, told apart by whether the phone is still authenticated: a
    // full backlog means try later, a lost phone means reconnect.
    if (m_server && m_server->sendScreenshot(*base64, command.requestId, command.action))
        emit screenshotSent();
    else if (m_server && m_server->isClientAuthenticated()) // still there: its backlog is full
        reportFailure(command, generation, QStringLiteral("desktop_screenshot_busy"),
                      tr("The computer is still working on the previous screenshot. Try again shortly."));
    else
        reportFailure(command, generation, QStringLiteral("pc_relay_client_disconnected"),
                      tr("The phone disconnected. Reconnect it and take the screenshot again."));
}

void DesktopPcRelayService::reportFailure(const PcRelayCommand &command, quint64 generation, const QString &code,
                                          const QString &message)
{
    if (!m_running || m_generation != generation)
        return;
    if (m_server)
        m_server->sendError(code, message, command.requestId);
    // A phone decides how often it asks: one line per code per interval.
    const auto pace = m_failureLogs.try_emplace(code, m_clock).first;
    // An empty result skips just the log line; the phone and screenshotFailed get the message for
    // each failure of the current run.
    if (const auto line = pace->second.count())
        qCInfo(lcDesktopRelay).noquote() << "Relay screenshot failed:" << code << line->counts();
    emit screenshotFailed(message);
}
