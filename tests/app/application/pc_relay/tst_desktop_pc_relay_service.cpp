/*
 * Tests the desktop side of the phone relay end to end over real loopback sockets, while screen
 * capture, sound and time are fakes the test drives. A Rig wires the fakes into one server and
 * service; a Phone or a raw peer then connects with the endpoint that start returned, sends
 * requests, and the test compares what the phone received with the outcomes the service signalled.
 * Starts that overlap, are cancelled or fail are checked through a sound source that blocks on a
 * gate. The last tests need no phone: they check how network interfaces are scored, named and
 * picked, and how a stored bind address is read.
 */
#include "application/pc_relay/desktop_pc_relay_service.h"
#include "application/pc_relay/relay_network_preference.h"
#include "coro_wait.h"
#include "data/services/preferences/preferences_store.h"
#include "fake_clock.h"
#include "platform/audio/fake_desktop_audio_capture_client.h"
#include "platform/audio/mac_desktop_audio_source.h"
#include "platform/relay/pc_relay_client.h"
#include "platform/relay/relay_test_peers.h"
#include "temp_preferences.h"
#include "test_environment.h"
#include "utils/completion.h"

#include <QNetworkInterface>
#include <QWebSocket>
#include <QtTest>

using testsupport::awaitTask;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);

// The host's screenshot channel as a test scripts it: each capture waits until the test
// answers it, or is answered at once with answerAtOnce when that is set.
class FakeScreenshotClient : public DesktopScreenshotClient {
    Q_OBJECT
public:
    // One capture the test has yet to answer. The list and the suspended coroutine share it, so it
    // outlives whichever lets go first, and an answer that comes after the service gave up still
    // has somewhere to land.
    struct Pending {
        std::shared_ptr<Completion> answered = Completion::create();
        std::optional<QString> dataUri;
        std::optional<DesktopScreenshotException> failure;
    };
    // Grows by one per capture asked for, including those answered at once, so its size tells a
    // test whether a request reached the screen capture at all.
    QList<std::shared_ptr<Pending>> captures;
    std::optional<QString> answerAtOnce;

    // Both permission calls report success, so each failure a test sees comes from the capture
    // itself.
    QCoro::Task<DesktopScreenshotPermissionStatus> checkPermissions() override { co_return {true}; }
    QCoro::Task<DesktopScreenshotPermissionStatus> requestPermissions() override { co_return {true}; }
    QCoro::Task<std::optional<QString>> capturePrimaryDisplay() override
    {
        const auto pending = std::make_shared<Pending>();
        // Recorded before the wait, because tests wait for this list to grow and then answer by
        // index.
        captures << pending;
        if (answerAtOnce) {
            const std::optional<QString> copy = answerAtOnce; // co_return moves from what it is given
            co_return copy;
        }
        co_await *pending->answered;
        if (pending->failure)
            throw *pending->failure;
        co_return pending->dataUri;
    }
    void answer(int index, std::optional<QString> dataUri)
    {
        // The value is stored before the completion fires, so the coroutine finds it whenever it
        // resumes. The same order holds in fail.
        captures.at(index)->dataUri = std::move(dataUri);
        captures.at(index)->answered->complete();
    }
    void fail(int index, const DesktopScreenshotException &failure)
    {
        captures.at(index)->failure = failure;
        captures.at(index)->answered->complete();
    }
};

// A sound feed whose start waits until the test opens it.
class GatedAudioSource : public InterviewAudioSource {
    Q_OBJECT
public:
    std::shared_ptr<Completion> gate = Completion::create();
    // "start" is noted before the gate and "started" after it, so a test can tell a start still
    // waiting from one that went through, and see whether a stop came before or after.
    QStringList calls;
    QCoro::Task<> start() override
    {
        calls << QStringLiteral("start");
        // A local copy keeps this completion alive for the whole wait, even if the test puts
        // another one into gate meanwhile.
        const std::shared_ptr<Completion> waitFor = gate;
        co_await *waitFor;
        calls << QStringLiteral("started");
    }
    QCoro::Task<> stop(bool) override
    {
        // Leaves the gate alone: a start that is waiting stays suspended until the test opens it,
        // which is what lets a test stop the service in the middle of a start.
        calls << QStringLiteral("stop");
        co_return;
    }
};

// A phone built on the real client, which collects decoded events in order of arrival. The event
// handler captures this, so a Phone must stay where it was constructed and not be copied or moved.
// The socket's deleter uses deleteLater, which leaves the deletion to the event loop instead of
// destroying the socket inside one of its own signals.
struct Phone {
    WebSocketChannel socket{new QWebSocket(), [](QWebSocket *s) { s->deleteLater(); }};
    std::shared_ptr<PcRelayClient> client;
    QList<PcRelayEvent> events;

    // Loopback is no address a phone would take from a code, so the info is handed over.
    explicit Phone(const PcRelayPairingInfo &info)
    {
        client = PcRelayClient::create(socket);
        QObject::connect(client.get(), &PcRelayClient::event, client.get(),
                         [this](const PcRelayEvent &e) { events.append(e); });
        // The spy and the event handler are both attached before open, so neither the handshake
        // nor an early message can be missed.
        QSignalSpy opened(socket.get(), &QWebSocket::connected);
        socket->open(QUrl(info.webSocketUri()));
        // The relay may refuse and close at once: the handshake's end is what counts.
        if (!QTest::qWaitFor([&] { return !opened.isEmpty(); }))
            qFatal("phone did not connect");
        // With a token the phone introduces itself by a hello, and the written tests then wait for
        // a ready event. Without one nothing is sent, so the interview tests wait for the server's
        // isClientAuthenticated instead.
        if (info.token)
            socket->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeHello(*info.token)));
    }
    void request(PcRelayCommandType action, const QString &id)
    {
        socket->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeRequest(action, id)));
    }
    // Filters the events by variant type, keeping their order. The result is a fresh list of
    // copies on each call, so it can be polled inside QTRY_COMPARE, but a reference into it lasts
    // no longer than the list.
    template<typename Event> QList<Event> of() const
    {
        QList<Event> found;
        for (const PcRelayEvent &e : events)
            if (const auto *typed = std::get_if<Event>(&e))
                found.append(*typed);
        return found;
    }
};

// Everything one test needs, wired by pointer. Member order matters: the server takes the clock,
// the audio source takes the capture client, and the service takes them all, so the service must
// be declared after them to be built later and destroyed earlier.
struct Rig {
    FakeClock clock;
    PcRelayServer server;
    FakeDesktopAudioCaptureClient capture;
    MacDesktopAudioSource audio{&capture};
    GatedAudioSource gated;
    FakeScreenshotClient screenshots;
    DesktopPcRelayService service;
    // Gets one entry per finished screenshot request, so its size also counts how many requests
    // the service has dealt with.
    QStringList outcomes; // "sent" or the failure's message

    explicit Rig(bool gatedAudio = false, PcRelayServerLimits limits = {})
        : server(&clock, limits),
          service(&server, gatedAudio ? static_cast<InterviewAudioSource *>(&gated) : &audio, &screenshots, &clock)
    {
        QObject::connect(&service, &DesktopPcRelayService::screenshotSent, &service, [this] { outcomes << "sent"; });
        QObject::connect(&service, &DesktopPcRelayService::screenshotFailed, &service,
                         [this](const QString &m) { outcomes << m; });
    }
};

// Turns a start into text that can be compared: "started", or the exception's message. An
// exception that is not an AppException passes through to the caller.
QString startFailure(DesktopPcRelayService &service, bool withAudio)
{
    try {
        awaitTask(service.start(kLoopback, withAudio));
        return QStringLiteral("started");
    } catch (const AppException &e) {
        return e.toString();
    }
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row.
class TestDesktopPcRelayService : public QObject {
    Q_OBJECT
private slots:
    void writtenTestAnswersRecognizeWithTheScreenshot();
    void captureFailuresReachThePhone_data();
    void captureFailuresReachThePhone();
    void interviewForwardsTheSessionSound();
    void stalledPhoneIsToldBusyWithoutACapture_data();
    void stalledPhoneIsToldBusyWithoutACapture();
    void busyAnswersAreLoggedOncePerInterval();
    void overlappingStartsShareOneBind();
    void stopCancelsAStartInFlight();
    void networkKinds_data();
    void networkKinds();
    void preferredCandidate();
    void bindAddressSetting_data();
    void bindAddressSetting();
    void candidatesForTheSetAddress();
};

void TestDesktopPcRelayService::writtenTestAnswersRecognizeWithTheScreenshot()
{
    Rig rig;
    const PcRelayServerEndpoint endpoint = awaitTask(rig.service.start(kLoopback, false));
    QCOMPARE(endpoint.version, 2);
    QVERIFY(rig.capture.calls.isEmpty()); // the written test captures no sound
    Phone phone(endpoint.pairingInfo());
    QTRY_COMPARE(phone.of<PcRelayReadyEvent>().size(), 1);

    phone.request(PcRelayCommandType::recognize, QStringLiteral("q1"));
    // Waiting for the capture to appear proves the request has crossed the socket; answer(0)
    // before that would index an empty list.
    QTRY_COMPARE(rig.screenshots.captures.size(), 1);
    rig.screenshots.answer(0, QStringLiteral("data:image/png;base64,iVBORw0KGgo="));
    QTRY_COMPARE(phone.of<PcRelayScreenshotEvent>().size(), 1);
    QCOMPARE(phone.of<PcRelayScreenshotEvent>().first().dataUri(), QStringLiteral("data:image/png;base64,iVBORw0KGgo="));
    QCOMPARE(phone.of<PcRelayScreenshotEvent>().first().requestId.value_or(QString()), QStringLiteral("q1"));
    QCOMPARE(rig.outcomes, QStringList{"sent"});

    // The reply's type is the request's action.
    QByteArray lastFrame;
    // Both actions decode to the same screenshot event, so the raw frame is kept to see which type
    // it carries. The check also relies on type being the frame's first key.
    connect(phone.socket.get(), &QWebSocket::textMessageReceived, this,
            [&lastFrame](const QString &frame) { lastFrame = frame.toUtf8(); });
    phone.request(PcRelayCommandType::screenshot, QStringLiteral("q2"));
    QTRY_COMPARE(rig.screenshots.captures.size(), 2);
    rig.screenshots.answer(1, QStringLiteral("AAAA")); // no "base64,": sent whole
    QTRY_VERIFY(lastFrame.startsWith(R"({"type":"screenshot")"));
    QCOMPARE(phone.of<PcRelayScreenshotEvent>().last().base64Png, QStringLiteral("AAAA"));
    awaitTask(rig.service.dispose());
}

void TestDesktopPcRelayService::captureFailuresReachThePhone_data()
{
    QTest::addColumn<QString>("how"); // "empty", "timeout", "denied", "late"
    QTest::addColumn<QString>("code");
    QTest::newRow("empty answer") << "empty" << "desktop_screenshot_empty";
    QTest::newRow("host refusal") << "denied" << "screen_capture_permission_denied";
    QTest::newRow("seven seconds") << "timeout" << "desktop_screenshot_timeout";
}

void TestDesktopPcRelayService::captureFailuresReachThePhone()
{
    QFETCH(QString, how);
    QFETCH(QString, code);
    Rig rig;
    const PcRelayServerEndpoint endpoint = awaitTask(rig.service.start(kLoopback, false));
    Phone phone(endpoint.pairingInfo());
    QTRY_COMPARE(phone.of<PcRelayReadyEvent>().size(), 1);
    phone.request(PcRelayCommandType::screenshot, QStringLiteral("r1"));
    QTRY_COMPARE(rig.screenshots.captures.size(), 1);
    if (how == QLatin1String("empty")) {
        // A present but empty string, not a missing one: the host did answer, with no picture in
        // it.
        rig.screenshots.answer(0, QString());
    } else if (how == QLatin1String("denied")) {
        // The row's code goes in with the exception and is expected back at the phone, so a host
        // refusal must keep its own code rather than become a general one.
        rig.screenshots.fail(0, DesktopScreenshotException(code, QStringLiteral("not allowed")));
    } else {
        // Stops one millisecond short of the limit: 6,999 passes without an error, and one more
        // makes 7,000 and fires the timeout. The short real wait lets the event loop deliver an
        // error that came too early; without it the emptiness check could pass before such an
        // error arrived.
        rig.clock.advance(6'999);
        QTest::qWait(20);
        QVERIFY(phone.of<PcRelayErrorEvent>().isEmpty());
        rig.clock.advance(1);
    }
    QTRY_COMPARE(phone.of<PcRelayErrorEvent>().size(), 1);
    // Copied by value, since the list that of() returns is gone at the end of this statement.
    const PcRelayErrorEvent error = phone.of<PcRelayErrorEvent>().first();
    QCOMPARE(error.code, code);
    QCOMPARE(error.requestId.value_or(QString()), QStringLiteral("r1"));
    QCOMPARE(rig.outcomes, QStringList{error.message});
    if (how == QLatin1String("timeout")) {
        // The host's late answer is ignored, and the next request is taken.
        rig.screenshots.answer(0, QStringLiteral("data:image/png;base64,AAAA"));
        phone.request(PcRelayCommandType::screenshot, QStringLiteral("r2"));
        QTRY_COMPARE(rig.screenshots.captures.size(), 2);
        // Checked only once the second capture has begun, so the late answer has had turns of the
        // event loop in which it could have wrongly gone out.
        QVERIFY(phone.of<PcRelayScreenshotEvent>().isEmpty());
    }
    awaitTask(rig.service.dispose());
}

void TestDesktopPcRelayService::interviewForwardsTheSessionSound()
{
    Rig rig;
    const PcRelayServerEndpoint endpoint = awaitTask(rig.service.start(kLoopback, true));
    // Starting with sound gives protocol version 1; the written test, started without it, gets
    // version 2.
    QCOMPARE(endpoint.version, 1);
    QVERIFY(rig.capture.calls.contains(QStringLiteral("start")));
    // Before a phone connects, chunks are dropped, not kept.
    rig.capture.emitFrame(DesktopAudioCaptureSource::system, QByteArray(320, '\x01'));
    Phone phone(endpoint.pairingInfo());
    QTRY_VERIFY(rig.server.isClientAuthenticated());
    // Sizes and fill bytes differ from the early chunk's. Had that one been kept, it would come
    // first and the comparison at index 0 would fail.
    const QByteArray system(640, '\x05');
    const QByteArray mic(320, '\x06');
    rig.capture.emitFrame(DesktopAudioCaptureSource::system, system);
    rig.capture.emitFrame(DesktopAudioCaptureSource::microphone, mic);
    QTRY_COMPARE(phone.of<PcRelayAudioEvent>().size(), 2);
    QVERIFY(phone.of<PcRelayAudioEvent>().at(0) == (PcRelayAudioEvent{PcRelayAudioType::system, system}));
    QVERIFY(phone.of<PcRelayAudioEvent>().at(1) == (PcRelayAudioEvent{PcRelayAudioType::microphone, mic}));

    // Version 1 asks without ids: a second request while a capture runs is busy at once.
    phone.socket->sendTextMessage(QStringLiteral(R"({"action":"screenshot"})"));
    QTRY_COMPARE(rig.screenshots.captures.size(), 1);
    // A different action than the one running, yet still refused: both share the single capture
    // slot. The refusal leaves the first capture untouched, as its answer below still arrives.
    phone.socket->sendTextMessage(QStringLiteral(R"({"action":"recognize"})"));
    QTRY_COMPARE(phone.of<PcRelayErrorEvent>().size(), 1);
    QCOMPARE(phone.of<PcRelayErrorEvent>().first().code, QStringLiteral("desktop_screenshot_busy"));
    rig.screenshots.answer(0, QStringLiteral("data:image/png;base64,AAAA"));
    QTRY_COMPARE(phone.of<PcRelayScreenshotEvent>().size(), 1);

    awaitTask(rig.service.stop());
    QCOMPARE(rig.capture.calls.last(), QStringLiteral("stop"));
    QVERIFY(!rig.server.endpoint());
}

// A phone that asks and asks but reads nothing: no screenshot is captured while the last one
// still waits for it, what waits stays under the bound, and each request is answered, with
// a screenshot or a busy error the phone reads once it reads again.
void TestDesktopPcRelayService::stalledPhoneIsToldBusyWithoutACapture_data()
{
    QTest::addColumn<bool>("interview"); // else the written test, with request ids
    QTest::newRow("interview") << true;
    QTest::newRow("written test") << false;
}

void TestDesktopPcRelayService::stalledPhoneIsToldBusyWithoutACapture()
{
    QFETCH(bool, interview);
    PcRelayServerLimits limits;
    // 1 MiB, against screenshots of 96 KiB of text each, so at most ten can wait in the relay's
    // socket before the bound is reached.
    limits.maxUnsentBytes = 1024 * 1024;
    Rig rig(false, limits);
    const QString screenshot(96 * 1024, QLatin1Char('A'));
    rig.screenshots.answerAtOnce = QStringLiteral("data:image/png;base64,") + screenshot;
    const PcRelayServerEndpoint endpoint = awaitTask(rig.service.start(kLoopback, interview));
    // A peer that can stop reading. The Phone's QWebSocket would go on draining its socket
    // whenever the event loop ran, and nothing would pile up on the relay's side.
    RawPeer phone(quint16(endpoint.port));
    phone.upgrade();
    QVERIFY(phone.waitFor("HTTP/1.1 101"));
    if (!interview) {
        phone.send(PcRelayCodec::encodeHello(*endpoint.pairingToken));
        QTRY_COMPARE(phone.of<PcRelayReadyEvent>().size(), 1);
    }
    QTRY_VERIFY(rig.server.isClientAuthenticated());
    // The server's own end of the connection, found as its direct child, because the unsent bytes
    // have to be measured where they wait.
    const auto *relaySide = rig.server.findChild<QWebSocket *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(relaySide);
    phone.stopReading();

    // 14 MiB asked for: several times what the kernel's buffers take.
    constexpr int kRequests = 150;
    qint64 most = 0;
    for (int i = 0; i < kRequests; ++i) {
        phone.send(PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, QStringLiteral("r%1").arg(i)));
        // Each request is finished before the next is sent. No request can then meet a running
        // capture, so a busy answer here comes from the unsent backlog alone.
        QVERIFY(QTest::qWaitFor([&] { return rig.outcomes.size() == i + 1; }, testsupport::kEventWaitMs));
        most = std::max(most, relaySide->bytesToWrite());
    }
    const int sent = int(rig.outcomes.count(QStringLiteral("sent")));
    qInfo("%d of %d screenshots sent; at most %lld bytes waited", sent, kRequests, most);
    QVERIFY2(most <= limits.maxUnsentBytes, qPrintable(QString::number(most)));
    // Guards the test itself: if every screenshot had gone out, the buffers never filled and the
    // bound was not exercised.
    QVERIFY(sent < kRequests);
    // As many captures as screenshots sent means that a refused request was turned away before the
    // screen was captured, not after.
    QCOMPARE(rig.screenshots.captures.size(), sent);

    phone.readAgain();
    QTRY_COMPARE(phone.of<PcRelayScreenshotEvent>().size() + phone.of<PcRelayErrorEvent>().size(), kRequests);
    QCOMPARE(phone.of<PcRelayScreenshotEvent>().size(), sent);
    for (const PcRelayErrorEvent &e : phone.of<PcRelayErrorEvent>())
        QCOMPARE(e.code, QStringLiteral("desktop_screenshot_busy"));
    if (!interview) {
        // Every request acknowledged and answered once, under its own id.
        QCOMPARE(phone.of<PcRelayAckEvent>().size(), kRequests);
        QSet<QString> answered;
        for (const PcRelayScreenshotEvent &e : phone.of<PcRelayScreenshotEvent>())
            answered << e.requestId.value_or(QString());
        for (const PcRelayErrorEvent &e : phone.of<PcRelayErrorEvent>())
            answered << e.requestId.value_or(QString());
        // The answers number 150 in total, so 150 distinct ids among them leave no room for one
        // answered twice or not at all.
        QCOMPARE(answered.size(), kRequests);
    }
    awaitTask(rig.service.dispose());
}

// A phone sets how often it is told busy, not how often that is logged.
void TestDesktopPcRelayService::busyAnswersAreLoggedOncePerInterval()
{
    Rig rig;
    const PcRelayServerEndpoint endpoint = awaitTask(rig.service.start(kLoopback, true));
    Phone phone(endpoint.pairingInfo());
    QTRY_VERIFY(rig.server.isClientAuthenticated());
    // Created after the phone has connected, so lines logged during the start and the pairing are
    // not collected.
    LoggedLines log("kestrova.relay.desktop");
    const QString request = QStringLiteral(R"({"action":"screenshot"})");
    phone.socket->sendTextMessage(request);
    QTRY_COMPARE(rig.screenshots.captures.size(), 1); // held: every request now is busy
    for (int i = 0; i < 50; ++i)
        phone.socket->sendTextMessage(request);
    QTRY_COMPARE(phone.of<PcRelayErrorEvent>().size(), 50);
    const QString busy = QStringLiteral("desktop_screenshot_busy");
    // 50 refusals, one line: the first is logged and the other 49 are only counted.
    QCOMPARE(log.containing(busy).size(), 1);

    // The held capture times out on the way; the next one is held again.
    rig.clock.advance(PcRelayLogPace::kIntervalMs);
    phone.socket->sendTextMessage(request);
    QTRY_COMPARE(rig.screenshots.captures.size(), 2);
    phone.socket->sendTextMessage(request);
    QTRY_COMPARE(log.containing(busy).size(), 2);
    // The 49 counted silently plus this refusal make 50 since the last line; with the first one
    // that is 51 in all. The request that began the second capture was not refused and is not
    // counted.
    QVERIFY2(log.containing(busy).last().endsWith(QLatin1String("(50 since the last line, 51 in all)")),
             qPrintable(log.containing(busy).last()));
    awaitTask(rig.service.dispose());
}

void TestDesktopPcRelayService::overlappingStartsShareOneBind()
{
    Rig rig(true);
    std::optional<PcRelayServerEndpoint> first;
    std::optional<PcRelayServerEndpoint> second;
    // The audio start is where the first start waits; the second joins it.
    auto one = [](DesktopPcRelayService *s, std::optional<PcRelayServerEndpoint> *out) -> QCoro::Task<> {
        *out = co_await s->start(kLoopback, true);
    };
    // A QCoro task runs at once up to its first suspension, so both starts are already under way
    // here, before either is awaited.
    QCoro::Task<> a = one(&rig.service, &first);
    QCoro::Task<> b = one(&rig.service, &second);
    QVERIFY(!first && !second);
    rig.gated.gate->complete();
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    QVERIFY(first && second);
    QVERIFY(*first == *second);
    // A single start and started pair shows the second caller waited for the first one's work
    // instead of starting the sound again.
    QCOMPARE(rig.gated.calls, (QStringList{"start", "started"}));
    // Running: the arguments of a later start are ignored.
    QVERIFY(awaitTask(rig.service.start(kLoopback, false)) == *first);
    awaitTask(rig.service.dispose());
    QCOMPARE(startFailure(rig.service, true), QStringLiteral("StateError: Desktop PC relay service is disposed"));
}

void TestDesktopPcRelayService::stopCancelsAStartInFlight()
{
    Rig rig(true);
    QString outcome;
    auto starting = [](DesktopPcRelayService *s, QString *out) -> QCoro::Task<> {
        try {
            co_await s->start(kLoopback, true);
            *out = QStringLiteral("started");
        } catch (const AppException &e) {
            *out = e.toString();
        }
    };
    QCoro::Task<> run = starting(&rig.service, &outcome);
    QVERIFY(outcome.isEmpty());
    // Completes while the gate is still shut, so stop does not wait for the start in flight. The
    // gate is opened only afterwards, and the start finds on resuming that it was cancelled.
    awaitTask(rig.service.stop());
    rig.gated.gate->complete();
    awaitTask(std::move(run));
    QCOMPARE(outcome, QStringLiteral("StateError: PC relay start was cancelled"));
    QVERIFY(!rig.server.endpoint());
    QVERIFY(!rig.service.isRunning());
    // The capture that began after the stop was stopped again.
    QCOMPARE(rig.gated.calls.last(), QStringLiteral("stop"));

    // A sound feed that cannot start leaves nothing running.
    Rig failing;
    failing.capture.startFailure = PlatformException(QStringLiteral("permission_denied"), QStringLiteral("no"));
    QVERIFY(startFailure(failing.service, true) != QStringLiteral("started"));
    // The start failed on the sound, and the server must not keep an endpoint open after that.
    QVERIFY(!failing.server.endpoint());
}

void TestDesktopPcRelayService::networkKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    // The scores fit a name part plus an address part. A wired name scores 30 with a public
    // address and 50 with a 192.168 one; a name no rule knows gets 20 from the same range. A
    // bridge stands at -100, and a tunnel or container in the private 172 range reaches only -85.
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("en0, 192.168") << "en0" << "192.168.1.20" << 55 << "Wi-Fi";
    QTest::newRow("en1, 10/8") << "en1" << "10.0.0.5" << 40 << "Local network";
    QTest::newRow("en0, benchmark range") << "en0" << "198.18.0.1" << -15 << "Wi-Fi";
    QTest::newRow("en0, IPv6") << "en0" << "fe80::1" << 15 << "Wi-Fi";
    QTest::newRow("utun3") << "utun3" << "172.20.0.1" << -85 << "utun3";
    QTest::newRow("bridge100") << "bridge100" << "8.8.8.8" << -100 << "bridge100";
    QTest::newRow("awdl0") << "awdl0" << "8.8.8.8" << -100 << "awdl0";
    QTest::newRow("llw0") << "llw0" << "8.8.8.8" << -100 << "llw0";
    QTest::newRow("anpi0") << "anpi0" << "8.8.8.8" << -100 << "anpi0";
    QTest::newRow("ap1") << "ap1" << "8.8.8.8" << -100 << "ap1";
    QTest::newRow("Ethernet 2") << "Ethernet 2" << "8.8.8.8" << 30 << "Wired network";
    // Contains the word Ethernet but is a virtual adapter, so it must not match the wired rule of
    // the row above.
    QTest::newRow("vEthernet (WSL)") << "vEthernet (WSL)" << "8.8.8.8" << -100 << "vEthernet (WSL)";
    // The spaces around the name are part of the test: it has to be recognized and shown without
    // them.
    QTest::newRow("Wi-Fi") << " Wi-Fi " << "172.16.0.2" << 55 << "Wi-Fi";
    QTest::newRow("Linux wired") << "enp3s0" << "192.168.0.9" << 50 << "Wired network";
    QTest::newRow("Linux wireless: no rule names it") << "wlp2s0" << "192.168.0.9" << 20 << "wlp2s0";
    QTest::newRow("docker0") << "docker0" << "172.17.0.1" << -85 << "docker0";
    // Scores 30 below the same wired name with a public address, so this range counts against a
    // candidate.
    QTest::newRow("shared address space") << "eth0" << "100.64.1.1" << 0 << "Wired network";
    // The private 172 block ends at 31, so this address gets neither bonus nor penalty and the
    // wired name's 30 remains.
    QTest::newRow("172.32 is public") << "eth0" << "172.32.0.1" << 30 << "Wired network";
}

void TestDesktopPcRelayService::networkKinds()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(int, score);
    QFETCH(QString, displayName);
    const PcRelayBindCandidate candidate{name, QHostAddress(address)};
    QCOMPARE(relayBindCandidateScore(candidate), score);
    QCOMPARE(relayNetworkDisplayName(candidate), displayName);
}

void TestDesktopPcRelayService::preferredCandidate()
{
    const PcRelayBindCandidate en1{QStringLiteral("en1"), QHostAddress(QStringLiteral("192.168.1.5"))};
    const PcRelayBindCandidate en0{QStringLiteral("en0"), QHostAddress(QStringLiteral("10.0.0.2"))};
    // The expected winner is listed second, so it has to win by score and not by position.
    QVERIFY(preferredRelayBindCandidate({en1, en0})->matches(en0));
    const PcRelayBindCandidate twin{QStringLiteral("en1"), QHostAddress(QStringLiteral("192.168.1.6"))};
    // Same interface name and same address range, so the two tie, and the one listed first is
    // kept.
    QVERIFY(preferredRelayBindCandidate({en1, twin})->matches(en1));
    QVERIFY(!preferredRelayBindCandidate({}));
}

// The address the preferences tell the relay to serve: an IPv4 address as written, anything
// else as none.
void TestDesktopPcRelayService::bindAddressSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("address");
    QTest::newRow("none stored") << QVariant() << QString();
    QTest::newRow("loopback") << QVariant(QStringLiteral("127.0.0.2")) << QStringLiteral("127.0.0.2");
    QTest::newRow("spaces around") << QVariant(QStringLiteral(" 192.168.1.20 ")) << QStringLiteral("192.168.1.20");
    QTest::newRow("empty") << QVariant(QString()) << QString();
    QTest::newRow("IPv6") << QVariant(QStringLiteral("::1")) << QString();
    QTest::newRow("a host name") << QVariant(QStringLiteral("relay.local")) << QString();
}

void TestDesktopPcRelayService::bindAddressSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, address);
    TemporaryPreferences file;
    PreferencesStore store(file.filePath());
    // An invalid QVariant writes nothing, which keeps "no entry in the file" apart from the row
    // that stores an empty string.
    if (stored.isValid())
        QVERIFY(store.setString(QLatin1String(kRelayBindAddressKey), stored.toString()));
    const std::optional<QHostAddress> read = relayBindAddressSetting(store);
    // No address is compared as an empty string, the way the table writes it.
    QCOMPARE(read ? read->toString() : QString(), address);
}

// The set address as the computer has it: any 127.x.y.z on the loopback interface, one of the
// interfaces' own addresses on that interface, and none that no interface has.
void TestDesktopPcRelayService::candidatesForTheSetAddress()
{
    // The loopback interface is named differently from system to system, so its name is looked up
    // rather than written into the test.
    QString loopbackInterface;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if ((interface.flags() & QNetworkInterface::IsLoopBack) && (interface.flags() & QNetworkInterface::IsUp))
            loopbackInterface = interface.name();
    }
    QVERIFY(!loopbackInterface.isEmpty());
    const QHostAddress loopback(QStringLiteral("127.0.0.2"));
    const QList<PcRelayBindCandidate> onLoopback = PcRelayServer::listBindCandidatesFor(loopback);
    // Loopback interfaces commonly list just their first address, so this one has to be accepted
    // for its range and not because an interface reports it.
    QCOMPARE(onLoopback.size(), 1);
    QVERIFY(onLoopback.first().matches(PcRelayBindCandidate{loopbackInterface, loopback}));

    // Each address the server offers must lead back to exactly one candidate with the same
    // interface and address. A computer without any candidates skips the loop.
    for (const PcRelayBindCandidate &own : PcRelayServer::listBindCandidates()) {
        const QList<PcRelayBindCandidate> found = PcRelayServer::listBindCandidatesFor(own.address);
        QCOMPARE(found.size(), 1);
        QVERIFY(found.first().matches(own));
    }

    const QHostAddress elsewhere(QStringLiteral("198.51.100.7")); // a documentation address
    // Makes sure this computer does not hold the address, so the empty list below can only mean
    // that no interface has it.
    QVERIFY(!QNetworkInterface::allAddresses().contains(elsewhere));
    QVERIFY(PcRelayServer::listBindCandidatesFor(elsewhere).isEmpty());
}

// The .moc include below brings in the meta-object code for the Q_OBJECT classes defined in this
// .cpp; without it the program would not link.
KESTROVA_TEST_MAIN(TestDesktopPcRelayService)
#include "tst_desktop_pc_relay_service.moc"
