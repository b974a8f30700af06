/*
 * Runs the session transport against a local service and checks which addresses it opens, how a
 * connection ends and that messages keep their order. Each test builds a Link, opens a connection
 * through it and then compares what the service recorded or sent with what the client side saw.
 * Traffic passes through the event loop, so the tests wait with awaitTask or QTRY_COMPARE before
 * they judge.
 */
#include "data/services/mock_interview/mock_interview_session_transport.h"
#include "mock_interview_routes.h"
#include "stand_in_api_client.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Member order matters: the client is made over the fixture and the transport holds a plain
// pointer to the client. Destruction runs the other way round, so the transport goes first.
struct Link {
    LocalServiceFixture fixture;
    StandInApiClient api{fixture};
    // A reference and not a copy: steps set here are the ones the routes play, and what the routes
    // record shows up here.
    MockInterviewRoutesState &server = mockInterviewRoutesState(fixture.service());
    IoMockInterviewSessionTransport transport{api.client.get()};

    Result<std::shared_ptr<MockInterviewSessionConnection>> open(const QString &address)
    {
        return awaitTask(transport.connect(address));
    }
};

} // namespace

class TestMockInterviewSessionTransport : public QObject {
    Q_OBJECT
private slots:
    void onlyTheServiceOriginIsOpened_data();
    void onlyTheServiceOriginIsOpened();
    void closesOnceWithACutReason();
    void serverCloseEndsTheConnection();
    void messagesArriveInOrder();
};

void TestMockInterviewSessionTransport::onlyTheServiceOriginIsOpened_data()
{
    QTest::addColumn<QString>("address"); // %1: the stand-in's port
    QTest::addColumn<bool>("opens");
    QTest::newRow("relative") << "/api/mock-interview/session?session_id=1" << true;
    QTest::newRow("loopback origin") << "ws://127.0.0.1:%1/api/mock-interview/session?session_id=1" << true;
    // The same host on another port is another origin.
    QTest::newRow("other port") << "ws://127.0.0.1:1/api/mock-interview/session" << false;
    QTest::newRow("other host in clear") << "ws://example.com:%1/api/mock-interview/session" << false;
    QTest::newRow("wss to another host") << "wss://example.com/api/mock-interview/session" << false;
    // The origin is right, yet an address with a token in its query is refused.
    QTest::newRow("token in the query") << "/api/mock-interview/session?token=abc" << false;
}

void TestMockInterviewSessionTransport::onlyTheServiceOriginIsOpened()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    Link link;
    // arg() is called only where %1 occurs, as QString warns when there is no marker to replace.
    const auto result = link.open(address.contains(QLatin1String("%1")) ? address.arg(link.fixture.port()) : address);
    QCOMPARE(result.isOk(), opens);
    // In the token row the address leads to the local service, so zero handshakes shows that the
    // refusal came before any request.
    QCOMPARE(link.server.handshakes.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(link.server.handshakes.first().header("authorization"), QByteArray("Bearer user-token-abc"));
}

void TestMockInterviewSessionTransport::closesOnceWithACutReason()
{
    Link link;
    auto connection = link.open(QStringLiteral("/api/mock-interview/session")).value();
    // 120 bytes and three characters of two bytes make 126, over the limit of 123. One of them
    // gives 122 and a second would give 124, so one is left.
    const QString reason = QString(120, QLatin1Char('x')) + QString(3, QChar(0x00E9));
    // Both closes start before either is awaited, and the second is awaited first. Both tasks must
    // finish, while only the first code and reason reach the server.
    auto first = connection->close(4011, reason);
    auto second = connection->close(1000, QStringLiteral("again"));
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    QVERIFY(!connection->sendText("{}"));
    QTRY_COMPARE(link.server.closes.size(), 1);
    QCOMPARE(link.server.closes.first().code, 4011);
    QCOMPARE(link.server.closes.first().reason, QString(120, QLatin1Char('x')) + QChar(0x00E9));
}

void TestMockInterviewSessionTransport::serverCloseEndsTheConnection()
{
    Link link;
    auto connection = link.open(QStringLiteral("/api/mock-interview/session")).value();
    QSignalSpy closed(connection.get(), &MockInterviewSessionConnection::closed);
    QVERIFY(connection->sendText("{}"));
    link.server.dropAll();
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(connection->isClosed());
    QVERIFY(!connection->sendText("{}"));
    QVERIFY(!connection->sendBinary(QByteArray(2, 0)));
    // Gives a second closed signal time to arrive, so the count of one does not rest on timing.
    QTest::qWait(20);
    QCOMPARE(closed.size(), 1);
}

void TestMockInterviewSessionTransport::messagesArriveInOrder()
{
    Link link;
    // A binary message stands between two texts, so order kept only within each kind would fail.
    link.server.onClockSync = {MockInterviewRoutesState::Step::text(mock_interview_frames::ready()),
                               MockInterviewRoutesState::Step::binary(QByteArray("\x01\x02", 2)),
                               MockInterviewRoutesState::Step::text(mock_interview_frames::ended())};
    auto connection = link.open(QStringLiteral("/api/mock-interview/session")).value();
    QStringList seen;
    // Connected before clock_sync goes out, since that message sets off the replies. Both signals
    // fill one list, which makes the order across the two kinds visible.
    QObject::connect(connection.get(), &MockInterviewSessionConnection::text, [&seen](const QString &t) { seen.append(t); });
    QObject::connect(connection.get(), &MockInterviewSessionConnection::binary,
                     [&seen](const QByteArray &b) { seen.append(QString::fromLatin1(b.toHex())); });
    QVERIFY(connection->sendText(R"({"type":"clock_sync","audio_ctx_time":0})"));
    QVERIFY(connection->sendBinary(QByteArray(4, 1)));
    QTRY_COMPARE(seen.size(), 3);
    QCOMPARE(seen, (QStringList{QString::fromUtf8(mock_interview_frames::ready()), QStringLiteral("0102"),
                                QString::fromUtf8(mock_interview_frames::ended())}));
    // The other direction: the four bytes must arrive as one binary message.
    QTRY_COMPARE(link.server.receivedBinaries(), QList<QByteArray>{QByteArray(4, 1)});
}

QTEST_MAIN(TestMockInterviewSessionTransport)
#include "tst_mock_interview_session_transport.moc"
