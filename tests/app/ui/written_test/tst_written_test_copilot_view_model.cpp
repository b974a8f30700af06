#include "../../stand_in_interview_repository.h"
#include "coro_wait.h"
#include "fake_clock.h"
#include "utils/completion.h"
#include "hostile_server.h"
#include "silent_computer.h"
#include "written_test_routes.h"
#include "account_routes.h"

#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "platform/relay/pc_relay_server.h"
#include "platform/relay/pc_relay_written_test_connector.h"
#include "ui/written_test/view_models/written_test_copilot_view_model.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using testsupport::awaitTask;

namespace {

// The relay's pairing texts refuse loopback hosts: the tests pair over this machine's own
// network address.
std::optional<QHostAddress> lanAddress()
{
    // Takes the first IPv4 candidate and passes over other protocols. An empty result makes
    // initTestCase() skip the whole class, which is why the tests may dereference this without a
    // check.
    const QList<PcRelayBindCandidate> candidates = PcRelayServer::listBindCandidates();
    for (const auto &candidate : candidates) {
        if (candidate.address.protocol() == QAbstractSocket::IPv4Protocol)
            return candidate.address;
    }
    return std::nullopt;
}

QString pairingAddressFor(const QHostAddress &host, quint16 port)
{
    return QStringLiteral("ws://%1:%2/?v=2&purpose=written_test&token=%3")
        .arg(host.toString())
        .arg(port)
        .arg(QStringLiteral("A").repeated(43));
}

// Encodes the same small image on each call. Tests compare uploads with a fresh call byte for byte
// and derive a size limit from its length, so the content must stay the same from call to call.
QByteArray pngBytes()
{
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A written test against the stand-in service and a computer relay on loopback.
struct Rig {
    // Member order matters. The view model holds pointers to the repository, the preferences and
    // the clock, and the model tester watches a model owned by the view model. Members are
    // destroyed in reverse, so those declared later go first, while what they point to still
    // exists.
    StandInInterviewRepository interviews;
    TemporaryPreferences prefs;
    InterviewSharedPreferencesRepository preferences{std::make_shared<PreferencesStore>(prefs.filePath())};
    // The relay runs on the system clock, since its traffic crosses real sockets.
    PcRelayServer server{Clock::system()};
    // Time for the view model moves only when a test advances this, so a timeout test takes no
    // real waiting and no limit runs out by accident on a slow machine.
    FakeClock clock;
    std::unique_ptr<WrittenTestCopilotViewModel> vm;
    std::unique_ptr<QAbstractItemModelTester> questionsTester;
    // Every screenshot request the computer saw; answered with the PNG unless told not to.
    QList<PcRelayCommand> commands;
    // Set to false before a request to keep it pending; the command is recorded all the same.
    bool answerScreenshots = true;

    Rig()
    {
        // Signs in first and stores the token, so the view model's requests to the service carry
        // valid credentials.
        interviews.api.credentials.setToken(
            accountStandIn(interviews.fixture.service())->signIn(QStringLiteral("+8613800000000"),
                                                                 QStringLiteral("+8613800000000"), QString()));
        WrittenTestCopilotViewModel::Services services;
        services.interviews = &interviews.repository;
        services.preferences = &preferences;
        services.connector = writtenTestRelayConnector(Clock::system());
        services.clock = &clock;
        vm = std::make_unique<WrittenTestCopilotViewModel>(services, WrittenTestInitialSettings{});
        // Checks the model's signals and indexes whenever it changes, so each test that adds a
        // question also tests the list model.
        questionsTester = std::make_unique<QAbstractItemModelTester>(vm->questions());
        // The command is recorded before it is answered, so a test that sees the reply can also
        // read the command. The reply repeats the request id and action, by which the view model
        // matches it to its request.
        QObject::connect(&server, &PcRelayServer::command, &server, [this](const PcRelayCommand &command) {
            commands << command;
            if (answerScreenshots)
                server.sendScreenshot(QString::fromLatin1(pngBytes().toBase64()), command.requestId, command.action);
        });
    }
    WrittenTestRoutesState &service() { return writtenTestRoutesState(interviews.fixture.service()); }
    bool connect()
    {
        // The port is known only after the server has started, so the pairing address comes from
        // the returned endpoint.
        const PcRelayServerEndpoint endpoint = awaitTask(server.start(*lanAddress(), PcRelayWirePurpose::writtenTest));
        vm->setPairingAddress(endpoint.pairingAddress(), QStringLiteral("scan"));
        const VoidResult connected = awaitTask(vm->connectToPc());
        // Both must hold: the call has succeeded and the view model's own state agrees.
        return connected.isOk() && vm->isConnectedToPc();
    }
    // Reads through the list model's role, the way a view does, and not from inner state.
    QString answerOf(int row) const { return vm->questions()->value(row, "answer").toString(); }
};

} // namespace

class TstWrittenTestCopilotViewModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips all tests of the class, also those that need no relay.
        if (!lanAddress())
            QSKIP("The relay pairs only over a network address; this machine has none besides loopback");
    }

    // The whole road: hello and ready, the screenshot by request id, the upload init, the
    // PUT with exactly the target's headers, the streamed answer folded.
    void screenshotToStreamedAnswer()
    {
        Rig rig;
        QVERIFY(rig.connect());
        QVERIFY(rig.server.isClientAuthenticated());
        QCOMPARE(rig.vm->pairingStatus(), WrittenTestPairingStatus::connected);
        // A pairing address is used up by a successful connection; what remains is the endpoint.
        QVERIFY(!rig.vm->hasPairingAddress());
        QVERIFY(rig.vm->endpoint().has_value());

        awaitTask(rig.vm->requestScreenshot()->execute());
        QVERIFY(rig.vm->requestScreenshot()->succeeded());
        QCOMPARE(rig.commands.size(), 1);
        QVERIFY(rig.commands.first().requestId.has_value());
        // Reading the screenshot also takes it: the second call below finds nothing, so one
        // picture can't become two questions.
        const std::optional<QString> shot = rig.vm->getLatestScreenshotData();
        QVERIFY(shot.has_value());
        // The relay sends bare base64; the view model adds the data prefix with the image type
        // that processImage() reads.
        QCOMPARE(*shot, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64()));
        QVERIFY(!rig.vm->getLatestScreenshotData().has_value());

        rig.vm->processImage(*shot);
        // The question is there as soon as processImage() returns, before any network traffic has
        // finished; only its answer arrives later and is polled.
        QCOMPARE(rig.vm->questions()->count(), 1);
        QCOMPARE(rig.vm->currentQuestionIndex(), 0);
        QTRY_COMPARE(rig.answerOf(0), QStringLiteral("P\n\nC1C2"));
        QVERIFY(!rig.vm->hasError());

        QCOMPARE(rig.service().uploads.size(), 1);
        const auto &upload = rig.service().uploads.first();
        QVERIFY(upload.received);
        QCOMPARE(upload.body, pngBytes());
        QStringList ours;
        // Gathers the headers that matter to an upload target: those starting with "x-",
        // authorization and content-type. The two expected entries are the target's own, so an
        // account token or a content type added by the client would make the list differ.
        for (const auto &[name, value] : upload.headers) {
            const QByteArray lower = name.toLower();
            if (lower.startsWith("x-") || lower == "authorization" || lower == "content-type")
                ours << QString::fromLatin1(lower + ": " + value);
        }
        // Sorting makes the comparison independent of the order in which the headers were sent.
        ours.sort();
        QCOMPARE(ours, (QStringList{QStringLiteral("x-amz-acl: private"),
                                    QStringLiteral("x-amz-meta-source: written-test")}));

        // Both requests carry the question's id; the answer request names the uploaded image.
        QList<LocalService::Request> answers;
        QList<LocalService::Request> inits;
        // Paths are compared whole. The upload path begins with the answer path, so a prefix match
        // would count the init request as an answer too.
        for (const auto &request : rig.interviews.fixture.service().requests()) {
            if (request.path == QLatin1String("/api/interview/written_exam_question/v3"))
                answers << request;
            if (request.path == QLatin1String("/api/interview/written_exam_question/v3/image_uploads"))
                inits << request;
        }
        QCOMPARE(answers.size(), 1);
        QCOMPARE(inits.size(), 1);
        const QString questionId = rig.vm->questions()->value(0, "questionId").toString();
        QCOMPARE(inits.first().jsonBody().value("request_id").toString(), questionId);
        // Comparing raw bytes also fixes the key order and the absence of spaces, which a
        // comparison of parsed JSON would let pass.
        QCOMPARE(inits.first().body,
                 QByteArray("{\"request_id\":\"") + questionId.toLatin1()
                     + "\",\"files\":[{\"name\":\"question.png\",\"content_type\":\"image/png\",\"size\":"
                     + QByteArray::number(pngBytes().size()) + "}]}");
        // The image is named by the reference that came with its upload. The other values come
        // from untouched settings: question type simple, language zh-CN, python and an empty
        // instruction.
        QCOMPARE(answers.first().body,
                 QByteArray("{\"question_type\":\"simple\",\"text\":\"\",\"image_refs\":[\"") + upload.ref.toLatin1()
                     + "\"],\"language\":\"zh-CN\",\"simple_question_instruction\":\"\",\"algo_programming_lang\":\"python\",\"request_id\":\""
                     + questionId.toLatin1() + "\"}");
    }

    // A refused upload init with the points code reaches the screen as that code.
    void insufficientPointsBecomesTheErrorCode()
    {
        Rig rig;
        // No relay is connected here: processImage() takes a picture from any source, and bare
        // base64 without a data prefix counts as an image too.
        rig.service().initBusinessCode = 407002;
        rig.service().initMessage = QStringLiteral("Not enough points");
        rig.vm->processImage(QString::fromLatin1(pngBytes().toBase64()));
        QTRY_VERIFY(rig.vm->hasError());
        QCOMPARE(rig.vm->errorCode(), std::optional<int>(407002));
        QCOMPARE(rig.vm->errorMessage(), std::optional<QString>(QStringLiteral("Not enough points")));
        // The message stands in two places: as the pending error and as the question's answer.
        // consumeError() clears the error only once the screen has dealt with it.
        QCOMPARE(rig.answerOf(0), QStringLiteral("Not enough points"));
        rig.vm->consumeError();
        QVERIFY(!rig.vm->hasError());
    }

    // Failures before the answer opens: one {error: "request failed"} and the end.
    void uploadFailuresBecomeOneGeneralError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("uploaded");
        // The limit of 1 << 20 is 1048576 bytes, far above the small PNG, so only the status can
        // fail this row.
        QTest::newRow("403 from the target") << 403 << qint64(1 << 20) << false;
        // The target would accept with 200, but the limit is one byte below the picture's size.
        // That tests the exact edge.
        QTest::newRow("one byte over the limit") << 200 << qint64(pngBytes().size() - 1) << false;
    }
    void uploadFailuresBecomeOneGeneralError()
    {
        QFETCH(int, status);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, uploaded);
        Rig rig;
        rig.service().uploadStatus = status;
        rig.service().maxBytes = maxBytes;
        rig.vm->processImage(QString::fromLatin1(pngBytes().toBase64()));
        QTRY_VERIFY(rig.vm->hasError());
        // Code 0 marks a general error, as opposed to a business code such as 407002 that the
        // service sent itself.
        QCOMPARE(rig.vm->errorCode(), std::optional<int>(0));
        QCOMPARE(rig.vm->errorMessage(), std::optional<QString>(QStringLiteral("request failed")));
        // Reading the first upload requires that the init request was made in both rows; what
        // failed is the step after it.
        QCOMPARE(rig.service().uploads.first().received, uploaded);
        // With no uploaded image there is nothing to ask about, so the answer request must not
        // have been sent.
        for (const auto &request : rig.interviews.fixture.service().requests())
            QVERIFY(request.path != QLatin1String("/api/interview/written_exam_question/v3"));
    }

    // An event whose data is not a JSON object is an error on the stream, which goes on.
    void malformedEventIsAnErrorAndTheStreamGoesOn()
    {
        Rig rig;
        // The broken event stands between two good ones, so the test shows both that it is
        // reported and that reading goes on after it.
        rig.service().answerEvents = {"{\"content\":\"A\"}", "not json", "{\"content\":\"B\"}"};
        WrittenTestRequest request;
        request.requestId = QStringLiteral("   ");
        request.questionImage = {pngBytes(), WrittenTestQuestionImageFormat::png};
        // Calls the repository directly, since the view model would supply its own question id and
        // never a blank one.
        const StreamResponse<StreamMessage> response = rig.interviews.repository.getAnswerToWrittenTestQuestion(request);
        QStringList seen;
        bool done = false;
        // Text, errors and the end all write to the same locals, so "seen" keeps the order in
        // which they arrived.
        response.stream.listen([&](const StreamMessage &m) { seen << m.content.value_or(QStringLiteral("-")); },
                               [&](const StreamError &) { seen << QStringLiteral("error"); }, [&]() { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(seen, (QStringList{QStringLiteral("A"), QStringLiteral("error"), QStringLiteral("B")}));
        // A blank id becomes "app-" and the time in microseconds, the same in both requests.
        const QString id = rig.service().uploads.first().requestId;
        // Microseconds since 1970 have 16 digits: 1700000000 seconds are 1700000000000000. A time
        // in milliseconds would have 13 and fail the pattern.
        QVERIFY2(QRegularExpression(QStringLiteral("^app-\\d{16,}$")).match(id).hasMatch(), qPrintable(id));
    }

    // Screenshots that cannot become questions set a general error and add nothing.
    void badScreenshotsAddNoQuestion_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("message");
        // The form is right but the type isn't supported, so the message differs from that of the
        // two rows whose form is broken.
        QTest::newRow("bmp") << QStringLiteral("data:image/bmp;base64,AAAA") << QStringLiteral("unsupported image type");
        QTest::newRow("no content type") << QStringLiteral("data:;base64,AAAA") << QStringLiteral("invalid image data");
        QTest::newRow("no base64 marker") << QStringLiteral("data:image/png,AAAA") << QStringLiteral("invalid image data");
    }
    void badScreenshotsAddNoQuestion()
    {
        QFETCH(QString, data);
        QFETCH(QString, message);
        Rig rig;
        rig.vm->processImage(data);
        // Compared without polling: the data is refused within the call, before a question is
        // added or a request is sent.
        QCOMPARE(rig.vm->errorCode(), std::optional<int>(0));
        QCOMPARE(rig.vm->errorMessage(), std::optional<QString>(message));
        QCOMPARE(rig.vm->questions()->count(), 0);
    }

    // The connection ends: a pending request fails as disconnected and no -10001 is set;
    // with nothing pending, -10001 is the pending error.
    void connectionLoss_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::newRow("request pending") << true;
        QTest::newRow("nothing pending") << false;
    }
    void connectionLoss()
    {
        QFETCH(bool, pending);
        Rig rig;
        rig.answerScreenshots = false;
        QVERIFY(rig.connect());
        if (pending) {
            // trigger() starts the command without waiting for it. Awaiting execute() here would
            // block, because the computer is told not to answer.
            rig.vm->requestScreenshot()->trigger();
            // Waits until the command has reached the computer, so that the loss really falls in
            // the middle of a request.
            QTRY_COMPARE(rig.commands.size(), 1);
            QVERIFY(rig.vm->isAwaitingScreenshot());
        }
        awaitTask(rig.server.stop());
        QTRY_VERIFY(!rig.vm->isConnectedToPc());
        // Holds in both rows: the pairing fails with its own code, whatever happens to a request.
        QCOMPARE(rig.vm->pairingStatus(), WrittenTestPairingStatus::failed);
        QCOMPARE(rig.vm->pairingErrorCode(), std::optional<QString>(QStringLiteral("connection_lost")));
        if (pending) {
            QTRY_VERIFY(rig.vm->requestScreenshot()->failed());
            // The loss is reported once. The failed command already tells the user, so a pending
            // error on top would show the same event twice.
            QVERIFY(!rig.vm->hasError());
            const auto &error = rig.vm->requestScreenshot()->result()->error();
            // The result holds a general error type; the cast proves it is the screenshot
            // exception and gives access to its reason.
            const auto *request = dynamic_cast<const WrittenTestScreenshotRequestException *>(&error);
            QVERIFY(request);
            QCOMPARE(request->failure, WrittenTestScreenshotRequestFailure::disconnected);
            QCOMPARE(writtenTestScreenshotErrorMessage(error),
                     QStringLiteral("The connection to the computer was interrupted. Reconnect and try again."));
        } else {
            QCOMPARE(rig.vm->errorCode(), std::optional<int>(WrittenTestCopilotViewModel::kConnectionLost));
        }
    }

    // A screenshot request the computer never answers runs out after its limit.
    void screenshotTimesOut()
    {
        Rig rig;
        rig.answerScreenshots = false;
        QVERIFY(rig.connect());
        rig.vm->requestScreenshot()->trigger();
        // The clock may move only after the command has arrived; otherwise the limit might pass
        // before the request is under way.
        QTRY_COMPARE(rig.commands.size(), 1);
        rig.clock.advance(WrittenTestCopilotViewModel::kScreenshotTimeoutMs);
        QTRY_VERIFY(rig.vm->requestScreenshot()->failed());
        QCOMPARE(writtenTestScreenshotErrorMessage(rig.vm->requestScreenshot()->result()->error()),
                 QStringLiteral("No screenshot was received. Make sure the desktop relay is running and screen "
                                "recording is allowed."));
        // A screenshot that arrives afterwards, for that id, is dropped.
        rig.server.sendScreenshot(QStringLiteral("AAAA"), rig.commands.first().requestId, QStringLiteral("screenshot"));
        // Nothing is supposed to happen, so there is no condition to poll for. The real 50 ms give
        // the late frame time to cross the socket and be dropped.
        QTest::qWait(50);
        QVERIFY(!rig.vm->hasLatestScreenshot());
    }

    // Error frames: for the pending request by its code; without an id, -10002.
    void relayErrorFrames()
    {
        Rig rig;
        rig.answerScreenshots = false;
        QVERIFY(rig.connect());
        rig.vm->requestScreenshot()->trigger();
        QTRY_COMPARE(rig.commands.size(), 1);
        // The id comes from the recorded command, so the error belongs to the pending request and
        // fails it instead of becoming a general error.
        rig.server.sendError(QStringLiteral("desktop_screenshot_busy"), QStringLiteral("busy"), rig.commands.first().requestId);
        QTRY_VERIFY(rig.vm->requestScreenshot()->failed());
        QCOMPARE(writtenTestScreenshotErrorMessage(rig.vm->requestScreenshot()->result()->error()),
                 writtenTestRelayErrorMessage(QStringLiteral("busy")));
    }

    // An error frame without a request id is the pending -10002 error with its relay code.
    void relayErrorOutsideARequest()
    {
        // Plays the computer by script: it accepts the socket, says ready, then sends an error
        // that names no request. The first argument of webSocketFrame() is the opcode, 1 for text.
        HostileServer peer(
            [](HostileConnection &c) {
                c.acceptWebSocket();
                c.send(HostileConnection::webSocketFrame(1, PcRelayCodec::encodeReady(2, PcRelayWirePurpose::writtenTest)));
                c.send(HostileConnection::webSocketFrame(
                    1, PcRelayCodec::encodeError(QStringLiteral("screen_capture_permission_denied"), QStringLiteral("denied"))));
            },
            *lanAddress());
        Rig rig;
        rig.vm->setPairingAddress(pairingAddressFor(*lanAddress(), peer.port()));
        // The ready frame comes first, so pairing succeeds, and the error that follows belongs to
        // a live connection and not to the pairing.
        QVERIFY(awaitTask(rig.vm->connectToPc()).isOk());
        QTRY_VERIFY(rig.vm->hasError());
        QCOMPARE(rig.vm->errorCode(), std::optional<int>(WrittenTestCopilotViewModel::kRelayError));
        QCOMPARE(rig.vm->errorMessage(), std::optional<QString>(QStringLiteral("denied")));
        QCOMPARE(rig.vm->errorRelayCode(), std::optional<QString>(QStringLiteral("screen_capture_permission_denied")));
    }

    // Pairing refusals of the computer: terminal codes clear the address, others keep it.
    void terminalPairingCodesClearTheAddress_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("keepsAddress");
        QTest::newRow("expired") << QStringLiteral("pairing_expired") << false;
        QTest::newRow("wrong token") << QStringLiteral("authentication_failed") << false;
        // An address that met a closed connection may still work on another try, so it is kept;
        // the codes above mean that this pairing can't succeed any more.
        QTest::newRow("closed without a code") << QStringLiteral("connection_failed") << true;
    }
    void terminalPairingCodesClearTheAddress()
    {
        QFETCH(QString, code);
        QFETCH(bool, keepsAddress);
        const QString token = code;
        HostileServer peer(
            [token](HostileConnection &c) {
                c.acceptWebSocket();
                // Here the code is never sent. The peer just closes, and the view model must
                // arrive at "connection_failed" by itself.
                if (token == QLatin1String("connection_failed"))
                    c.close();
                else
                    c.send(HostileConnection::webSocketFrame(1, PcRelayCodec::encodeError(token, QStringLiteral("no"))));
            },
            *lanAddress());
        Rig rig;
        rig.vm->setPairingAddress(pairingAddressFor(*lanAddress(), peer.port()));
        QVERIFY(rig.vm->hasPairingAddress());
        const VoidResult result = awaitTask(rig.vm->connectToPc());
        QVERIFY(result.isError());
        QCOMPARE(rig.vm->pairingStatus(), WrittenTestPairingStatus::failed);
        QCOMPARE(rig.vm->pairingErrorCode(), std::optional<QString>(code));
        QCOMPARE(rig.vm->hasPairingAddress(), keepsAddress);
    }

    // A version 1 address is not a written-test pairing.
    void versionOneAddressIsRefused()
    {
        Rig rig;
        rig.vm->setPairingAddress(QStringLiteral("192.168.1.20:1212"));
        const VoidResult result = awaitTask(rig.vm->connectToPc());
        QVERIFY(result.isError());
        QVERIFY(result.error().toString().contains(QStringLiteral("Network connection URL is not set")));
        // Still idle, not failed: the address was refused before any connection was tried.
        QCOMPARE(rig.vm->pairingStatus(), WrittenTestPairingStatus::idle);
    }

    // A close that never finishes: the disconnect still returns after 1 second, already idle.
    void disconnectIsBoundedByOneSecond()
    {
        // A client whose close() waits on a completion that nobody completes. The disconnect can
        // therefore end only through its own time limit.
        struct HangingClose : PcRelayClient {
            using PcRelayClient::PcRelayClient;
            std::shared_ptr<Completion> never = Completion::create();
            QCoro::Task<> close() override { co_await *never; }
        };
        SilentComputer computer;
        Rig rig;
        WrittenTestCopilotViewModel::Services services;
        services.interviews = &rig.interviews.repository;
        services.clock = &rig.clock;
        const quint16 port = computer.server.serverPort();
        // Ignores the pairing address and goes straight to the silent peer. The port is captured
        // by value, since the view model keeps the connector and calls it later.
        services.connector = [port](QString) -> QCoro::Task<Result<std::shared_ptr<PcRelayClient>>> {
            const WebSocketChannel socket(new QWebSocket(), [](QWebSocket *s) { s->deleteLater(); });
            socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
            (void)QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, testsupport::kEventWaitMs);
            // The client is released with deleteLater(), so it is deleted from the event loop and
            // not in the middle of one of its own signal handlers.
            co_return Result<std::shared_ptr<PcRelayClient>>::ok(std::shared_ptr<PcRelayClient>(
                new HangingClose(socket), [](PcRelayClient *c) { c->deleteLater(); }));
        };
        WrittenTestCopilotViewModel vm(services, WrittenTestInitialSettings{});
        // Only has to pass the address check, which refuses loopback. Port 1212 is never
        // contacted, because the connector above uses its own.
        vm.setPairingAddress(pairingAddressFor(*lanAddress(), 1212));
        QVERIFY(awaitTask(vm.connectToPc()).isOk());
        auto disconnecting = vm.disconnectFromPc();
        // Checked before the task is awaited: the state changes at once, so the screen needn't
        // wait for a slow close.
        QVERIFY(!vm.isConnectedToPc());
        QCOMPARE(vm.pairingStatus(), WrittenTestPairingStatus::idle);
        // Stops one millisecond short of the limit, lets the event loop run, then adds the last
        // one. With a limit of 1000 that is 999 and then 1.
        rig.clock.advance(WrittenTestCopilotViewModel::kDisconnectCancelLimitMs - 1);
        QTest::qWait(5);
        rig.clock.advance(1);
        const VoidResult result = awaitTask(std::move(disconnecting));
        // The timeout is reported as an error even though the view model has long been idle: the
        // caller learns that the close didn't finish.
        QVERIFY(result.isError());
        QVERIFY2(result.error().toString().contains(QStringLiteral("PC relay subscription cancellation timed out")),
                 qPrintable(result.error().toString()));
    }

    // Instructions: the first added becomes current; removing the current one moves to the
    // first left; the list is stored as JSON texts.
    void instructions()
    {
        Rig rig;
        // Checks the instruction list's model through each insert and removal below.
        QAbstractItemModelTester tester(rig.vm->instructions());
        const SimpleWrittenTestQuestionInstruction a{QStringLiteral("A"), QStringLiteral("short")};
        const SimpleWrittenTestQuestionInstruction b{QStringLiteral("B"), QStringLiteral("long")};
        QVERIFY(awaitTask(rig.vm->addSimpleWrittenTestQuestionInstruction(a)).isOk());
        QVERIFY(awaitTask(rig.vm->addSimpleWrittenTestQuestionInstruction(b)).isOk());
        // Adding B has not moved the choice: only the first entry becomes current by being added.
        QCOMPARE(rig.vm->currentSimpleWrittenTestQuestionInstruction(), std::optional(a));
        QVERIFY(awaitTask(rig.vm->removeSimpleWrittenTestQuestionInstruction(a)).isOk());
        QCOMPARE(rig.vm->currentSimpleWrittenTestQuestionInstruction(), std::optional(b));
        // Opens a second store on the same file, so the check sees what was written to disk and
        // not what the first store holds in memory.
        const auto stored = PreferencesStore(rig.prefs.filePath())
                                .getStringList(QLatin1String(InterviewSharedPreferencesRepository::kSimpleWrittenTestInstructionsKey));
        QCOMPARE(stored, std::optional(QStringList{QStringLiteral("{\"name\":\"B\",\"description\":\"long\"}")}));
        QVERIFY(awaitTask(rig.vm->removeSimpleWrittenTestQuestionInstruction(b)).isOk());
        // With the list empty there is no instruction left to move to, so the current one is
        // unset.
        QVERIFY(!rig.vm->currentSimpleWrittenTestQuestionInstruction());

        rig.vm->setAlgoProgrammingLang(WrittenTestAlgoProgrammingLang::golang);
        // The setter gives no task to await, so the file is polled. The expression builds a new
        // store on each try and so reads the file afresh.
        QTRY_COMPARE(PreferencesStore(rig.prefs.filePath())
                         .getString(QLatin1String(InterviewSharedPreferencesRepository::kAlgoProgrammingLangKey)),
                     std::optional(QStringLiteral("WrittenTestAlgoProgrammingLang.golang")));
        // Loads the settings the way a new start would, which proves that the stored text is also
        // understood on the way back.
        const WrittenTestInitialSettings loaded = awaitTask(WrittenTestInitialSettings::load(&rig.preferences));
        QCOMPARE(loaded.algoProgrammingLang, WrittenTestAlgoProgrammingLang::golang);
    }
};

// As with any Q_OBJECT class defined in a source file, the moc output has to be included below the
// class.
QTEST_MAIN(TstWrittenTestCopilotViewModel)
#include "tst_written_test_copilot_view_model.moc"
