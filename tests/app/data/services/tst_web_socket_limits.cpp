// The live and mock-interview sockets against a service that misbehaves on purpose: a message
// past the size limit, a flood of messages or pings, a service that stops reading. The socket
// closes with a clear failure past a limit, and memory stays bounded throughout; the time to
// fail and the peak memory are asserted as figures and printed.
#include "coro_wait.h"
#include "data/services/api/web_socket_limits.h"
#include "data/services/interview_session_transport.h"
#include "data/services/mock_interview/mock_interview_session_transport.h"
#include "case_cost.h"
#include "hostile_server.h"
#include "test_environment.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// One of the two transports over an open socket, seen through what both report.
struct Transport {
    std::shared_ptr<QWebSocket> socket;
    std::unique_ptr<InterviewSessionTransport> live;
    std::shared_ptr<MockInterviewSessionConnection> mock;
    int messages = 0;
    QStringList failures;
    bool ended = false;

    Transport(const QString &which, std::shared_ptr<QWebSocket> opened) : socket(std::move(opened))
    {
        if (which == QLatin1String("live")) {
            live = std::make_unique<InterviewSessionTransport>(
                socket, [](const InterviewCopilotInSessionSettings &) { return QString(); });
            QObject::connect(live.get(), &InterviewSessionTransport::event, [this]() { ++messages; });
            QObject::connect(live.get(), &InterviewSessionTransport::eventsError,
                             [this](const QString &message) { failures.append(message); });
            QObject::connect(live.get(), &InterviewSessionTransport::eventsEnded, [this]() { ended = true; });
        } else {
            mock = makeMockInterviewSessionConnection(socket);
            QObject::connect(mock.get(), &MockInterviewSessionConnection::text, [this]() { ++messages; });
            QObject::connect(mock.get(), &MockInterviewSessionConnection::binary, [this]() { ++messages; });
            QObject::connect(mock.get(), &MockInterviewSessionConnection::failed,
                             [this]() { failures.append(QStringLiteral("failed")); });
            QObject::connect(mock.get(), &MockInterviewSessionConnection::closed, [this]() { ended = true; });
        }
    }

    qint64 maxMessageBytes() const
    {
        return live ? InterviewSessionTransport::kMaxIncomingMessageBytes
                    : IoMockInterviewSessionTransport::kMaxIncomingMessageBytes;
    }
};

std::shared_ptr<QWebSocket> openTo(const HostileServer &server)
{
    auto socket = std::make_shared<QWebSocket>();
    socket->open(server.url(QStringLiteral("/session"), QStringLiteral("ws")));
    if (!QTest::qWaitFor([&socket] { return socket->state() == QAbstractSocket::ConnectedState; }, testsupport::kEventWaitMs))
        return nullptr;
    return socket;
}

// The server starts once the transport is attached to the socket.
constexpr int kStartDelayMs = 200;

} // namespace

class TestWebSocketLimits : public QObject {
    Q_OBJECT
private slots:
    // A message past the transport's cap, whole or in small frames, closes the socket with a
    // clear failure, even though this service never answers the close.
    void oversizedMessageClosesWithAFailure_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("shape");
        for (const QString &transport : {QStringLiteral("live"), QStringLiteral("mock")}) {
            const QByteArray t = transport.toLatin1();
            QTest::addRow("%s: one text frame", t.data()) << transport << "text";
            QTest::addRow("%s: one binary frame", t.data()) << transport << "binary";
            QTest::addRow("%s: text in 64 KiB frames", t.data()) << transport << "fragments";
        }
    }
    void oversizedMessageClosesWithAFailure()
    {
        QFETCH(QString, transport);
        QFETCH(QString, shape);
        const qint64 cap = transport == QLatin1String("live") ? InterviewSessionTransport::kMaxIncomingMessageBytes
                                                               : IoMockInterviewSessionTransport::kMaxIncomingMessageBytes;
        HostileServer server([shape, cap](HostileConnection &c) {
            c.acceptWebSocket();
            QTimer::singleShot(kStartDelayMs, &c, [&c, shape, cap]() {
                const QByteArray payload(cap + 1, 'a');
                if (shape == QLatin1String("fragments")) {
                    for (qint64 at = 0; at < payload.size(); at += 64 * 1024) {
                        const bool last = at + 64 * 1024 >= payload.size();
                        c.send(HostileConnection::webSocketFrame(at == 0 ? 1 : 0, payload.mid(at, 64 * 1024), last));
                    }
                } else {
                    c.send(HostileConnection::webSocketFrame(shape == QLatin1String("text") ? 1 : 2, payload));
                }
            });
        });
        Transport t(transport, openTo(server));
        QVERIFY(t.socket);
        const testsupport::CaseCost cost;
        QTRY_VERIFY_WITH_TIMEOUT(t.ended, 10'000);
        cost.report(transport + QLatin1Char(' ') + shape);
        QCOMPARE(t.messages, 0);
        QCOMPARE(t.failures.size(), 1);
        if (t.live)
            QCOMPARE(t.failures.first(),
                     QStringLiteral("The connection closed: a message was larger than %1 bytes").arg(cap));
        QCOMPARE(t.socket->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
        QVERIFY2(cost.elapsedMs() < kStartDelayMs + WebSocketLimits::kCloseGraceMs + 1500,
                 qPrintable(QString::number(cost.elapsedMs())));
        KESTROVA_VERIFY_GROWTH(cost, 4 * cap + 32 * kMiB);
    }

    // Floods: messages are handled as they come and memory stays bounded; pings that the
    // service sends while reading nothing of ours would pile our pongs up without end, so the
    // socket fails once the backlog passes its cap.
    void floodKeepsMemoryBounded_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("flood");
        for (const QString &transport : {QStringLiteral("live"), QStringLiteral("mock")}) {
            const QByteArray t = transport.toLatin1();
            QTest::addRow("%s: text messages", t.data()) << transport << "text";
            QTest::addRow("%s: binary messages", t.data()) << transport << "binary";
            QTest::addRow("%s: pings, ours unread", t.data()) << transport << "ping";
        }
    }
    void floodKeepsMemoryBounded()
    {
        QFETCH(QString, transport);
        QFETCH(QString, flood);
        constexpr qint64 kFlood = 64 * kMiB;
        const int opcode = flood == QLatin1String("text") ? 1 : flood == QLatin1String("binary") ? 2 : 9;
        // Texts the live reader takes as frames it ignores; 1 KiB each.
        const QByteArray frame = HostileConnection::webSocketFrame(
            opcode, opcode == 9 ? QByteArray(125, 'p') : QByteArray(R"({"type":"noise","pad":")") + QByteArray(1000, 'x') + "\"}");
        HostileServer server([opcode, &frame](HostileConnection &c) {
            c.acceptWebSocket();
            if (opcode == 9)
                c.stopReading(60'000);
            QTimer::singleShot(kStartDelayMs, &c, [&c, &frame]() {
                c.flood([&frame]() { return frame.repeated(64); }, kFlood, false);
            });
        });
        Transport t(transport, openTo(server));
        QVERIFY(t.socket);
        const testsupport::CaseCost cost;
        const qint64 frames = 64 * ((kFlood + frame.size() * 64 - 1) / (frame.size() * 64));
        if (opcode == 9) {
            QTRY_VERIFY_WITH_TIMEOUT(t.ended, 60'000);
            QCOMPARE(t.failures.size(), 1);
            if (t.live)
                QVERIFY2(t.failures.first().startsWith(QLatin1String("The service stopped reading")),
                         qPrintable(t.failures.first()));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(t.messages == frames, 60'000);
            QVERIFY(t.failures.isEmpty());
            QVERIFY(!t.ended);
        }
        cost.report(transport + QLatin1Char(' ') + flood);
        KESTROVA_VERIFY_GROWTH(cost, WebSocketLimits::kMaxUnsentBytes + 48 * kMiB);
    }

    // A close that the service never answers (it stopped reading while we were sending) ends
    // after the grace: the mock session's teardown waits on it.
    void unansweredCloseEndsAfterTheGrace()
    {
        HostileServer server([](HostileConnection &c) {
            c.acceptWebSocket();
            c.stopReading(60'000);
        });
        Transport t(QStringLiteral("mock"), openTo(server));
        QVERIFY(t.socket);
        // More of ours than the socket buffers hold, yet under the backlog cap: the close
        // frame waits behind them, and this service reads nothing.
        for (int i = 0; i < 24; ++i)
            QVERIFY(t.mock->sendBinary(QByteArray(256 * 1024, 'b')));
        QTest::qWait(300);
        QVERIFY(t.socket->bytesToWrite() > 0);
        const testsupport::CaseCost cost;
        testsupport::awaitTask(t.mock->close(1000, QStringLiteral("bye")), 10'000);
        cost.report(QStringLiteral("unanswered close"));
        QVERIFY(t.ended);
        QCOMPARE(t.socket->state(), QAbstractSocket::UnconnectedState);
        QVERIFY2(cost.elapsedMs() >= WebSocketLimits::kCloseGraceMs / 2, qPrintable(QString::number(cost.elapsedMs())));
        QVERIFY2(cost.elapsedMs() < WebSocketLimits::kCloseGraceMs + 1000, qPrintable(QString::number(cost.elapsedMs())));
    }
};

KESTROVA_TEST_MAIN(TestWebSocketLimits)
#include "tst_web_socket_limits.moc"
