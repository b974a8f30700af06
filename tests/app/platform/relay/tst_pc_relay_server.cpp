/*
 * Drives a real PcRelayServer over loopback TCP and checks what its peers see: frames, close
 * codes, signals, log lines and the descriptors the process holds. A typical test starts a server
 * on a FakeClock, connects one or more peers, sends frames and waits for the answers. The server's
 * time limits run on the fake clock, so they pass only when a test advances it, while socket
 * traffic needs the event loop and real time; that is why short waits stand around the clock
 * steps. Server and peers share one process and one event loop, so a peer that blocked the thread
 * would stop the server too.
 */
#include "coro_wait.h"
#include "fake_clock.h"
#include "platform/relay/pc_relay_client.h"
#include "platform/relay/pc_relay_server.h"
#include "platform/relay/relay_test_peers.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

using testsupport::awaitTask;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);
const char *const kServerLog = "kestrova.relay.server";

// The phone: a WebSocket to the relay with its frames read by the phone's client.
struct Phone {
    // Deletion is left to the event loop, so letting go of the socket from inside one of its own
    // signals does not destroy it while it is still emitting.
    WebSocketChannel socket{new QWebSocket(), [](QWebSocket *s) { s->deleteLater(); }};
    std::shared_ptr<PcRelayClient> client;
    // In order of arrival and never cleared, so the counts the tests compare run over the phone's
    // whole life.
    QList<PcRelayEvent> events;
    // True once the handshake has succeeded, even if the relay closed the connection right after
    // it.
    bool opened = false;

    // helloToken: sent the moment the socket opens, as the phone's connector does.
    explicit Phone(const PcRelayServerEndpoint &endpoint, const std::optional<QString> &helloToken = std::nullopt)
    {
        // The client is attached before the socket opens, so that a frame sent right behind the
        // upgrade's answer finds its reader.
        client = PcRelayClient::create(socket);
        // The client is the context object, so the connection ends with it. The lambda holds this
        // Phone's address, so a Phone has to stay where it was built.
        QObject::connect(client.get(), &PcRelayClient::event, client.get(),
                         [this](const PcRelayEvent &e) { events.append(e); });
        // Connected before open(), so the hello leaves inside the connected signal, before the
        // constructor returns. The token is copied into the lambda because the argument may be a
        // temporary.
        if (helloToken)
            QObject::connect(socket.get(), &QWebSocket::connected, client.get(),
                             [this, token = *helloToken] { send(PcRelayCodec::encodeHello(token)); });
        // The spy keeps the signal after the fact. Asking the socket for its state instead would
        // give the wrong answer when the relay closes straight after the upgrade.
        QSignalSpy handshake(socket.get(), &QWebSocket::connected);
        socket->open(QUrl(endpoint.pairingInfo().webSocketUri()));
        // The relay may refuse and close at once: the handshake's end is what counts.
        opened = QTest::qWaitFor([&] { return !handshake.isEmpty(); });
    }
    void send(const QByteArray &frame) { socket->sendTextMessage(QString::fromUtf8(frame)); }
    // An unopened socket is in this state too, so this tells of a close only for a phone that got
    // through its handshake.
    bool closed() const { return socket->state() == QAbstractSocket::UnconnectedState; }
    // Copies out the events of one type and keeps their order. The list is a snapshot, so a test
    // that waits has to call this again on each try.
    template<typename Event> QList<Event> of() const
    {
        QList<Event> found;
        for (const PcRelayEvent &e : events)
            if (const auto *typed = std::get_if<Event>(&e))
                found.append(*typed);
        return found;
    }
    // One string per error, the code and the request id joined by a slash, with "-" where the
    // error names no request: "busy/r2" or "invalid_request_id/-".
    QStringList errorCodes() const
    {
        QStringList codes;
        for (const auto &e : of<PcRelayErrorEvent>())
            codes << e.code + QLatin1Char('/') + e.requestId.value_or(QStringLiteral("-"));
        return codes;
    }
};

// A phone reduced to its socket, outside Qt: it says hello as soon as its upgrade is answered,
// as the connector does, then reads to the end. Whether the relay ended the connection with a
// reset shows in the socket's pending error: a phone's stack may drop what it had not yet read
// when a reset arrives.
struct HelloAtOnce {
    // The whole stream: the HTTP answer's head first, then the raw WebSocket frames behind it.
    QByteArray received;
    // The errno of a failed recv, 0 if the stream came to an orderly end.
    int readError = 0;
    // What the socket still had pending after the last read, 0 if nothing.
    int socketError = 0;

    // The whole exchange runs in here, so the fields are final once the object exists. The waits
    // go through qWaitFor, which turns the event loop and so lets the relay answer.
    HelloAtOnce(quint16 port, const QString &token)
    {
        // Non-blocking, because a recv that waited would hold up the event loop the relay itself
        // runs on.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        // Waits until the socket is writable before it sends. For the first call that is also the
        // wait for the non-blocking connect to finish. A partial send counts as a failure.
        const auto sendAll = [fd](const QByteArray &bytes) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 5000);
            // MSG_NOSIGNAL turns a write to a connection already gone into an error return;
            // without it SIGPIPE would end the test program.
            return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
        };
        // Returns what recv did: above 0 for bytes, 0 for an orderly end, -1 for nothing there yet
        // or an error. Only a real error sets readError, so the waits below can tell the last two
        // apart.
        const auto readSome = [this, fd]() -> qint64 {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                received.append(buffer, n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                readError = errno;
            return n;
        };
        if (!sendAll("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"))
            qFatal("no upgrade request");
        // The read may take in frames that follow the head at once; they stay in received for the
        // caller to find behind the blank line.
        if (!QTest::qWaitFor([&] { readSome(); return received.contains("\r\n\r\n") || readError; }, testsupport::kEventWaitMs))
            qFatal("no answer to the upgrade");
        // The protocol wants every frame from a client masked; an unmasked one would be a protocol
        // error, not a hello.
        sendAll(maskedText(PcRelayCodec::encodeHello(token)));
        // Ends on either outcome, an orderly end or a read error, and leaves it to the test to say
        // which was right.
        if (!QTest::qWaitFor([&] { return readSome() == 0 || readError; }, testsupport::kEventWaitMs))
            qFatal("the relay did not end the connection");
        // Asked for after the end of the stream and before close(): a reset that follows the
        // relay's orderly end lets recv return 0 and shows up only here.
        socklen_t length = sizeof socketError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
        ::close(fd);
    }
};

// Descriptors this process holds for connections accepted on `port`: the relay's own side,
// told from the test's client ends by the local port of each socket.
int acceptedDescriptors(quint16 port)
{
    // Two steps: collect the inodes of the TCP sockets whose local port is the given one, then
    // count the descriptors of this process that point to one of them. The table alone would not
    // do, as it also lists connections no descriptor holds, such as those in TIME_WAIT or not yet
    // accepted.
    QSet<QByteArray> inodes;
    // Both tables are read, so a socket counts whichever address family it was made for.
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the column names
        while (!file.atEnd()) {
            // The columns are padded with runs of spaces; once these are collapsed, field 1 is the
            // local address, 3 the state and 9 the inode.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10)
                continue;
            // State 0A is a listening socket. The relay's own listener has the same local port but
            // is not a connection.
            const bool listening = fields.at(3) == "0A";
            // The address reads as hex IP, colon, hex port, so port 1212 stands there as 04BC. A
            // client end has the relay's port as its remote address in the next field, and so is
            // passed over.
            if (!listening && fields.at(1).split(':').value(1).toUShort(nullptr, 16) == port)
                inodes.insert(fields.at(9));
        }
    }
    int count = 0;
    const QString fds = QStringLiteral("/proc/self/fd");
    // The links under /proc/self/fd for sockets point to no real path, and QDir lists such links
    // only with the System filter.
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // readlink writes no terminator. The zeroed array, with one byte held back from the call,
        // supplies it.
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fds + QLatin1Char('/') + fd);
        // The descriptor used to list the directory is in the listing but closed by now, so its
        // link can no longer be read.
        if (::readlink(path.constData(), target, sizeof target - 1) <= 0)
            continue;
        const QByteArray text(target);
        // For "socket:[4321]", 13 characters long, this takes 4 characters from position 8:
        // "4321".
        if (text.startsWith("socket:[") && inodes.contains(text.mid(8, text.size() - 9)))
            ++count;
    }
    return count;
}

// `count` loopback addresses from 127.0.0.`first` on.
QList<QHostAddress> loopbackAddresses(int first, int count)
{
    QList<QHostAddress> addresses;
    for (int a = first; a < first + count; ++a)
        addresses << QHostAddress(QStringLiteral("127.0.0.%1").arg(a));
    return addresses;
}

// Connections that send `sends` (by default the start of a request head) and then nothing,
// the oldest first.
struct Unfinished {
    quint16 port;
    // In the order they were opened, also over several calls of open(), so an index names a
    // connection by its age. Closed ones stay in the list.
    std::vector<std::unique_ptr<QTcpSocket>> peers;

    // Opens `each` connections from every address in turn and returns once the relay has dealt
    // with them all. Further calls add to the peers already held.
    void open(const QList<QHostAddress> &from, int each, const QByteArray &sends = "GET / HTTP/1.1\r\nHost: x\r\n")
    {
        int unsettled = 0;
        for (const QHostAddress &address : from) {
            for (int i = 0; i < each; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                // Binding picks the source address, which is what the relay sees as the peer and
                // counts its share by.
                socket->bind(address);
                QTcpSocket *raw = socket.get();
                QObject::connect(raw, &QTcpSocket::connected, raw, [raw, sends] { raw->write(sends); });
                socket->connectToHost(kLoopback, port);
                peers.push_back(std::move(socket));
                // A few at a time: past the listen queue the kernel would hold a silent one
                // back for seconds, and out of order.
                if (++unsettled == 16) {
                    settle();
                    unsettled = 0;
                }
            }
        }
        // Waits for the last batch, which may be smaller than 16.
        settle();
    }

    // Every one has been accepted and kept, or closed: the relay holds as many as are still
    // connected.
    void settle()
    {
        // A peer still connecting keeps the wait going. After that, the open client ends must
        // match the relay's descriptors: with 300 from one address and a share of 5, 295 end
        // unconnected and 5 are open on both sides.
        const bool settled = QTest::qWaitFor([&] {
            qsizetype open = 0;
            for (const auto &p : peers) {
                if (p->state() == QAbstractSocket::ConnectedState)
                    ++open;
                else if (p->state() != QAbstractSocket::UnconnectedState)
                    return false;
            }
            // The right-hand side counts every accepted connection on the port, so no other peer,
            // such as a Phone, may be connected while this waits.
            return open == acceptedDescriptors(port);
        }, 20'000);
        // The limit is in real time; the fake clock does not move in here, so none of the relay's
        // own time limits can run out.
        if (!settled)
            qFatal("unfinished connections did not settle");
    }
};

} // namespace

// Holds no state: each test makes its own clock and server, so the tests do not depend on their
// order. A slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row.
class TestPcRelayServer : public QObject {
    Q_OBJECT
private slots:
    void writtenTestPairsAndAnswersOneRequestAtATime();
    void refusesBadPairings_data();
    void refusesBadPairings();
    void helloMustArriveWithinFiveSeconds();
    void secondPhoneIsRefused();
    void refusedPhoneReadsWhyBeforeTheClose();
    void silentConnectionHoldsTheSlotForFiveSeconds();
    void halfFinishedRequestsCannotUseUpDescriptors_data();
    void halfFinishedRequestsCannotUseUpDescriptors();
    void fullTableClosesTheOldestOfTheBusiestAddress();
    void refusalsAreLoggedOncePerInterval_data();
    void refusalsAreLoggedOncePerInterval();
    void connectionsAreLoggedOncePerInterval_data();
    void connectionsAreLoggedOncePerInterval();
    void invalidMessagesAfterPairingKeepTheConnection();
    void refusesPlainRequestsAndWebPages_data();
    void refusesPlainRequestsAndWebPages();
    void interviewCarriesAudioAndCommands();
    void interviewNewcomerWaitsForTheLivePhone();
    void interviewNewcomerReplacesAQuietPhone();
    void audioBacklogDropsFrames();
    void stalledPhoneBacklogStaysUnderTheBound();
    void busyPortFallsBackAndStopStartsAfresh();
    void noSocketToBeHadIsASocketError();
    void oversizedFramesNeverReachTheReader();
};

// One whole written-test session in order: start, pair, a request refused while another is open,
// an answer by picture, an answer by error, stop, and a second start. The later steps rest on the
// request state the earlier ones leave behind.
void TestPcRelayServer::writtenTestPairsAndAnswersOneRequestAtATime()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    QSignalSpy connected(&server, &PcRelayServer::clientConnectedChanged);
    QList<PcRelayCommand> commands;
    connect(&server, &PcRelayServer::command, this, [&](const PcRelayCommand &c) { commands << c; });
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    QCOMPARE(endpoint.version, 2);
    QVERIFY(endpoint.pairingToken && endpoint.pairingToken->size() == 43);
    // An exact comparison works because the fake clock stands still between start() and here;
    // 300'000 ms are five minutes.
    QVERIFY(endpoint.pairingExpiresAtMs == clock.nowMs() + 300'000);
    QCOMPARE(endpoint.pairingAddress(), "ws://127.0.0.1:" + QString::number(endpoint.port)
                                            + "/?v=2&purpose=written_test&token=" + *endpoint.pairingToken);
    // These characters need no escaping, which is why the address above can carry the token just
    // as it is.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(*endpoint.pairingToken).hasMatch());
    // A second start keeps the running endpoint, whatever it asks for.
    QVERIFY(awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview)) == endpoint);

    Phone phone(endpoint);
    // The socket is open but no hello has come, so there is nobody to send to and the call returns
    // false.
    QVERIFY(!server.sendScreenshot(QStringLiteral("AAAA"), std::nullopt, QStringLiteral("screenshot")));
    phone.send(PcRelayCodec::encodeHello(*endpoint.pairingToken));
    QTRY_COMPARE(phone.of<PcRelayReadyEvent>().size(), 1);
    QVERIFY(phone.of<PcRelayReadyEvent>().first() == (PcRelayReadyEvent{2, PcRelayWirePurpose::writtenTest}));
    QCOMPARE(connected.size(), 1);
    QCOMPARE(connected.first().first().toBool(), true);

    // A blank id is refused, and as there is no usable id to name, the error carries none. It does
    // not count as an open request: r1 right behind it is accepted, and r2 finds r1 still
    // unanswered and gets "busy".
    phone.send(R"({"action":"recognize","request_id":"   "})");
    phone.send(PcRelayCodec::encodeRequest(PcRelayCommandType::recognize, QStringLiteral("r1")));
    phone.send(PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, QStringLiteral("r2")));
    QTRY_COMPARE(phone.errorCodes(), (QStringList{"invalid_request_id/-", "busy/r2"}));
    // Needs no wait of its own: the relay answers r1 before r2 on the same connection, so once
    // "busy/r2" is here, the ack for r1 is too.
    QCOMPARE(phone.of<PcRelayAckEvent>().size(), 1);
    QCOMPARE(commands, (QList<PcRelayCommand>{{QStringLiteral("recognize"), QStringLiteral("r1")}}));

    // An answer has to carry the id of the open request. r2 was turned away, so neither a picture
    // nor an error for it goes out, and r1 stays open for the real answer below.
    QVERIFY(!server.sendScreenshot(QStringLiteral("AAAA"), QStringLiteral("r2"), QStringLiteral("recognize")));
    QVERIFY(!server.sendError(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("r2")));
    QVERIFY(server.sendScreenshot(QStringLiteral("iVBORw0KGgo="), QStringLiteral("r1"), QStringLiteral("recognize")));
    QTRY_COMPARE(phone.of<PcRelayScreenshotEvent>().size(), 1);
    QVERIFY(phone.of<PcRelayScreenshotEvent>().first() == (PcRelayScreenshotEvent{QStringLiteral("iVBORw0KGgo="), QStringLiteral("r1")}));
    // Answered: the next request is accepted, and an error answers it.
    phone.send(PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, QStringLiteral("r3")));
    QTRY_COMPARE(commands.size(), 2);
    QTRY_COMPARE(phone.of<PcRelayAckEvent>().size(), 2);
    QVERIFY(server.sendError(QStringLiteral("desktop_screenshot_empty"), QStringLiteral("m"), QStringLiteral("r3")));
    // Three over the whole session: the blank id, the busy r2 and now r3.
    QTRY_COMPARE(phone.errorCodes().size(), 3);
    QCOMPARE(phone.errorCodes().last(), QStringLiteral("desktop_screenshot_empty/r3"));

    awaitTask(server.stop());
    QTRY_VERIFY(phone.closed());
    // The signal's last value is false: stopping reports the paired phone as gone.
    QCOMPARE(connected.last().first().toBool(), false);
    QVERIFY(!server.endpoint());
    const PcRelayServerEndpoint again = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    // A token does not outlive a stop: the next start makes a new one, so the old pairing address
    // no longer fits.
    QVERIFY(again.pairingToken != endpoint.pairingToken);
}

void TestPcRelayServer::refusesBadPairings_data()
{
    QTest::addColumn<QByteArray>("first"); // "<right>" stands for a hello with the right token
    QTest::addColumn<qint64>("waitMs");
    QTest::addColumn<QString>("code");
    QTest::newRow("wrong token") << PcRelayCodec::encodeHello(QStringLiteral("wrong")) << qint64(0)
                                 << "authentication_failed";
    // Anything but a hello as the first message fails the pairing, even a well-formed request.
    QTest::newRow("request before hello") << PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, "r") << qint64(0)
                                          << "authentication_failed";
    // The wait is exactly the token's lifetime, so a token is already refused at the very
    // millisecond of its expiry.
    QTest::newRow("right token, expired") << QByteArray("<right>") << qint64(300'000) << "pairing_expired";
    QTest::newRow("not JSON") << QByteArray("{oops") << qint64(0) << "invalid_message";
}

// Each row sends one bad first message and expects the same ending: one error without a request
// id, a close with the policy code 1008, and no word to the application that a phone was
// connected.
void TestPcRelayServer::refusesBadPairings()
{
    QFETCH(QByteArray, first);
    QFETCH(qint64, waitMs);
    QFETCH(QString, code);
    FakeClock clock;
    PcRelayServerLimits limits;
    limits.helloTimeoutMs = 10'000'000; // the expiry, not the hello limit, is under test
    PcRelayServer server(&clock, limits);
    QSignalSpy connected(&server, &PcRelayServer::clientConnectedChanged);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    Phone phone(endpoint);
    // Advanced after the phone is connected, so the connection itself is made while the token is
    // still valid.
    clock.advance(waitMs);
    phone.send(first == "<right>" ? PcRelayCodec::encodeHello(*endpoint.pairingToken) : first);
    QTRY_VERIFY(phone.closed());
    QCOMPARE(phone.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(phone.errorCodes(), QStringList{code + "/-"});
    // Here the close reason repeats the error's message. The refusal of a second phone uses two
    // different texts.
    QCOMPARE(phone.socket->closeReason(), phone.of<PcRelayErrorEvent>().first().message);
    QVERIFY(connected.isEmpty());
}

void TestPcRelayServer::helloMustArriveWithinFiveSeconds()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    Phone phone(endpoint);
    // Real time for the relay to finish its side of the connection before the fake clock moves; it
    // does not count towards the limit.
    QTest::qWait(50);
    // One millisecond short of the limit, then the last one: 4'999 must leave the connection open
    // and 5'000 must end it.
    clock.advance(4'999);
    QTest::qWait(50);
    QVERIFY(!phone.closed());
    clock.advance(1);
    QTRY_VERIFY(phone.closed());
    QCOMPARE(phone.errorCodes(), QStringList{"authentication_timeout/-"});
    QCOMPARE(phone.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(phone.socket->closeReason(), QStringLiteral("Pairing authentication timed out"));
}

// Checks both halves of a refusal: the error goes out at once, but the close waits up to
// refusalReadMs for a hello. The paired phone must notice none of it.
void TestPcRelayServer::secondPhoneIsRefused()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    Phone first(endpoint);
    first.send(PcRelayCodec::encodeHello(*endpoint.pairingToken));
    QTRY_VERIFY(server.isClientAuthenticated());
    // This one says nothing: the refusal waits a while for its hello, then closes.
    Phone second(endpoint);
    QTRY_COMPARE(second.errorCodes(), QStringList{"client_already_connected/-"});
    // The server was made with default limits, so a default-made PcRelayServerLimits gives the
    // figure it uses.
    clock.advance(PcRelayServerLimits{}.refusalReadMs - 1);
    QTest::qWait(50);
    QVERIFY(!second.closed());
    clock.advance(1);
    QTRY_VERIFY(second.closed());
    // The same list again after the close: the end of the wait must not send a second error.
    QCOMPARE(second.errorCodes(), QStringList{"client_already_connected/-"});
    QCOMPARE(second.of<PcRelayErrorEvent>().first().message, QStringLiteral("Another mobile client is already connected"));
    QCOMPARE(second.socket->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(second.socket->closeReason(), QStringLiteral("Another client is already connected"));
    QVERIFY(!first.closed());
    QVERIFY(server.isClientAuthenticated());
}

// The refused phone says hello the moment it is connected, as the connector does. The relay
// reads it before it closes, so the close is an orderly one and the refusal reaches the phone
// ahead of it.
void TestPcRelayServer::refusedPhoneReadsWhyBeforeTheClose()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    Phone first(endpoint, endpoint.pairingToken);
    QTRY_VERIFY(server.isClientAuthenticated());
    // Built with the same codec so that the raw bytes can be compared with exactly this frame.
    const QByteArray refusal = PcRelayCodec::encodeError(QStringLiteral("client_already_connected"),
                                                         QStringLiteral("Another mobile client is already connected"));
    // The fake clock is not advanced, so if the connection ends at all, it is the hello that let
    // the relay close and not the end of refusalReadMs.
    const HelloAtOnce second(quint16(endpoint.port), *endpoint.pairingToken);
    // Frames start behind the head's blank line. A server's frames are unmasked: 0x81 is a
    // complete text message and the next byte its length. One byte holds a length only up to 125,
    // so the comparison works for a refusal no longer than that.
    const qsizetype frames = second.received.indexOf("\r\n\r\n") + 4;
    // The refusal, then the close with 1008, then an orderly end: no reset.
    QCOMPARE(second.received.mid(frames, 2 + refusal.size()), QByteArray("\x81", 1) + char(refusal.size()) + refusal);
    // 88 is a close frame and 25 its length, 37: two bytes for the code, 03f0 or 1008, and 35 for
    // the reason "Another client is already connected".
    QCOMPARE(second.received.mid(frames + 2 + refusal.size(), 4).toHex(), QByteArray("882503f0"));
    QCOMPARE(second.readError, 0);
    QCOMPARE(second.socketError, 0);
    QVERIFY(!first.closed());
    QVERIFY(server.isClientAuthenticated());
}

// A connection that sends no hello holds the one slot until its hello time is up: a phone
// that comes meanwhile is refused, one after it pairs. Both are logged with the address.
void TestPcRelayServer::silentConnectionHoldsTheSlotForFiveSeconds()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    RawPeer silent(quint16(endpoint.port), QHostAddress(QStringLiteral("127.0.0.2")));
    silent.upgrade();
    QVERIFY(silent.waitFor("HTTP/1.1 101"));
    // Has to be set up before the line is written. It is a check as well: Qt Test fails the test
    // if the expected line never comes.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "Refused a written-test relay connection from 127\\.0\\.0\\.1.*127\\.0\\.0\\.2.*no hello")));
    Phone early(endpoint, endpoint.pairingToken);
    QTRY_VERIFY(early.closed());
    QCOMPARE(early.errorCodes(), QStringList{"client_already_connected/-"});

    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "Written-test relay connection from 127\\.0\\.0\\.2 sent no hello within 5000 ms")));
    // The clock has not moved since the silent peer connected, so this is its full hello time.
    clock.advance(5'000);
    QVERIFY(silent.waitFor("authentication_timeout"));
    QTRY_COMPARE(silent.socket.state(), QAbstractSocket::UnconnectedState);
    Phone later(endpoint, endpoint.pairingToken);
    QTRY_VERIFY(server.isClientAuthenticated());
    QVERIFY(!later.closed());
}

// Connections that never finish their request head are capped per address and in all, so a
// peer on the network cannot use up the process's descriptors; a phone from another address
// is still served at once, however many addresses hold the rest.
void TestPcRelayServer::halfFinishedRequestsCannotUseUpDescriptors_data()
{
    QTest::addColumn<int>("addresses"); // 127.0.0.2 on
    QTest::addColumn<int>("each");
    QTest::addColumn<QByteArray>("sends");
    QTest::addColumn<int>("bound"); // under limits of 5 per address and 20 in all
    // 300 connections from one address meet the share of 5 and never get near the total of 20.
    QTest::newRow("one address, half a head") << 1 << 300 << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << 5;
    // 39 times 5 are 195, with no address above its share, so only the total of 20 can stop them.
    QTest::newRow("127.0.0.2 to .40, silent") << 39 << 5 << QByteArray() << 20;
}

// Fills the relay with unfinished connections, then shows that a phone still gets in and receives
// audio. The phone must come after open(), which would otherwise count its connection and never
// settle.
void TestPcRelayServer::halfFinishedRequestsCannotUseUpDescriptors()
{
    QFETCH(int, addresses);
    QFETCH(int, each);
    QFETCH(QByteArray, sends);
    QFETCH(int, bound);
    FakeClock clock;
    PcRelayServerLimits limits;
    limits.maxPendingPerPeer = 5;
    limits.maxPendingConnections = 20;
    PcRelayServer server(&clock, limits);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    const quint16 port = quint16(endpoint.port);
    Unfinished held{port, {}};
    held.open(loopbackAddresses(2, addresses), each, sends);
    QCOMPARE(acceptedDescriptors(port), bound);

    Phone phone(endpoint);
    QVERIFY2(phone.opened, "the phone was shut out");
    QTRY_VERIFY(server.isClientAuthenticated());
    QVERIFY(server.sendSystemAudio("abc"));
    QTRY_COMPARE(phone.of<PcRelayAudioEvent>().size(), 1);
    // Once the heads' time is up only the phone's connection is left.
    clock.advance(limits.requestHeadTimeoutMs);
    // The phone finished its head long ago, so the head limit no longer applies to it and its
    // connection is the one left.
    QTRY_COMPARE(acceptedDescriptors(port), 1);
    QVERIFY(!phone.closed());
}

// The table is full: a newcomer takes the place of the connection unfinished longest from the
// address holding the most, not of the oldest of all, which came from an address holding one.
void TestPcRelayServer::fullTableClosesTheOldestOfTheBusiestAddress()
{
    FakeClock clock;
    PcRelayServerLimits limits;
    limits.maxPendingPerPeer = 5;
    limits.maxPendingConnections = 20;
    PcRelayServer server(&clock, limits);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    const quint16 port = quint16(endpoint.port);
    Unfinished held{port, {}};
    held.open(loopbackAddresses(3, 15), 1);
    held.open({QHostAddress(QStringLiteral("127.0.0.2"))}, 5);
    QCOMPARE(acceptedDescriptors(port), 20);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "fill the table; closed the oldest, from 127\\.0\\.0\\.2 which holds 5")));
    Phone phone(endpoint, endpoint.pairingToken);
    QVERIFY2(phone.opened, "the phone was shut out");
    QTRY_COMPARE(phone.of<PcRelayReadyEvent>().size(), 1);
    QTRY_COMPARE(held.peers.at(15)->state(), QAbstractSocket::UnconnectedState);
    // All the others must still be connected, so the newcomer has cost exactly one connection.
    for (size_t i = 0; i < held.peers.size(); ++i) {
        if (i != 15)
            QCOMPARE(held.peers.at(i)->state(), QAbstractSocket::ConnectedState);
    }
}

// However fast a peer makes them, each kind of refusal writes one line per interval, with
// the count since the line before.
void TestPcRelayServer::refusalsAreLoggedOncePerInterval_data()
{
    QTest::addColumn<int>("addresses"); // 127.0.0.2 on
    QTest::addColumn<int>("each");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("events");
    // 300 attempts less the 5 that are kept make 295 refusals.
    QTest::newRow("past an address's share") << 1 << 300 << "Refused a relay connection from 127.0.0.2" << 295;
    // 195 connections for 20 places, so 175 times a newcomer closed an older one.
    QTest::newRow("table held from many addresses") << 39 << 5 << "fill the table; closed the oldest" << 175;
}

// The clock stands still during the first burst, so all of its events fall into one interval and
// leave one line. The next line may come only when the interval is over, and it has to account for
// every event kept quiet until then.
void TestPcRelayServer::refusalsAreLoggedOncePerInterval()
{
    QFETCH(int, addresses);
    QFETCH(int, each);
    QFETCH(QString, line);
    QFETCH(int, events);
    FakeClock clock;
    PcRelayServerLimits limits;
    limits.maxPendingPerPeer = 5;
    limits.maxPendingConnections = 20;
    limits.requestHeadTimeoutMs = 10'000'000; // the heads stay unfinished while time passes
    PcRelayServer server(&clock, limits);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    // Made before the first connection, so that it catches the line the first event writes.
    LoggedLines log(kServerLog);
    Unfinished held{quint16(endpoint.port), {}};
    held.open(loopbackAddresses(2, addresses), each);
    QCOMPARE(log.containing(line).size(), 1);
    // The first event is written at once and counts only itself; the rest of the burst is only
    // added up.
    QVERIFY2(log.containing(line).first().endsWith(QLatin1String("(1 since the last line, 1 in all)")),
             qPrintable(log.containing(line).first()));

    const QList<QHostAddress> again{QHostAddress(QStringLiteral("127.0.0.2"))};
    // One millisecond before the interval ends, a further event must still write nothing. The next
    // millisecond allows a line again.
    clock.advance(limits.logIntervalMs - 1);
    held.open(again, 1);
    QCOMPARE(log.containing(line).size(), 1);
    clock.advance(1);
    held.open(again, 1);
    QCOMPARE(log.containing(line).size(), 2);
    // For the first row, 295 events came in the burst and one was in the first line. The other
    // 294, the quiet one and this one make 296 since that line, and 297 in all.
    QVERIFY2(log.containing(line).last().endsWith(
                 QStringLiteral("(%1 since the last line, %2 in all)").arg(events + 1).arg(events + 2)),
             qPrintable(log.containing(line).last()));
}

// A peer that connects again and again, from a new address each interval, gets one line per
// interval for each thing its connections do: the first names its address at once, each later
// one the newest address with the count since the line before.
void TestPcRelayServer::connectionsAreLoggedOncePerInterval_data()
{
    QTest::addColumn<PcRelayWirePurpose>("purpose");
    QTest::addColumn<QString>("does"); // "connects", "stays silent", "pairs"
    QTest::addColumn<QString>("line");
    QTest::newRow("interview connection") << PcRelayWirePurpose::interview << "connects"
                                          << "Interview relay connection from";
    QTest::newRow("written-test connection") << PcRelayWirePurpose::writtenTest << "connects"
                                             << "holds the relay until its hello";
    QTest::newRow("no hello in time") << PcRelayWirePurpose::writtenTest << "stays silent" << "sent no hello within";
    QTest::newRow("pairing") << PcRelayWirePurpose::writtenTest << "pairs" << "Written-test relay paired with";
}

// Makes ten connections of one kind in each of three intervals, with a new address each time, and
// expects one line more per interval.
void TestPcRelayServer::connectionsAreLoggedOncePerInterval()
{
    QFETCH(PcRelayWirePurpose, purpose);
    QFETCH(QString, does);
    QFETCH(QString, line);
    FakeClock clock;
    PcRelayServerLimits limits;
    // Short, because in the silent row each connection uses up this much fake time: ten take 1'000
    // ms, which must stay below logIntervalMs for the step at the end of the loop to go forward.
    limits.helloTimeoutMs = 100;
    PcRelayServer server(&clock, limits);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, purpose));
    LoggedLines log(kServerLog);
    // Each connection ends before the next comes, so none is refused as a second phone.
    const auto connectOnce = [&](const QHostAddress &from) {
        // One full visit: upgrade, do what the row says, hang up. A row that only connects falls
        // through both branches below.
        RawPeer peer(quint16(endpoint.port), from);
        peer.upgrade();
        QVERIFY(peer.waitFor("HTTP/1.1 101"));
        if (does == QLatin1String("stays silent")) {
            clock.advance(limits.helloTimeoutMs);
            QVERIFY(peer.waitFor("authentication_timeout"));
        } else if (does == QLatin1String("pairs")) {
            peer.send(PcRelayCodec::encodeHello(*endpoint.pairingToken));
            QVERIFY(QTest::qWaitFor([&] { return !peer.of<PcRelayReadyEvent>().isEmpty(); },
                                    testsupport::kEventWaitMs));
        }
        // The peer's own end is not enough. The next visit must wait until the relay has let go of
        // its socket, or it would be refused as a second phone.
        peer.socket.abort();
        QVERIFY(QTest::qWaitFor([&] { return server.findChildren<QWebSocket *>().isEmpty(); },
                                testsupport::kEventWaitMs));
    };

    constexpr int kIntervals = 3;
    constexpr int kEach = 10;
    for (int interval = 0; interval < kIntervals; ++interval) {
        const qint64 start = clock.elapsedMs();
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(2 + interval));
        for (int i = 0; i < kEach; ++i) {
            connectOnce(from);
            // A failed QVERIFY inside the lambda returns from the lambda only, so the loop has to
            // look for itself and stop.
            if (QTest::currentTestFailed())
                return;
        }
        const QStringList lines = log.containing(line);
        QCOMPARE(lines.size(), interval + 1);
        // The first visit of an interval writes the line. In the second interval it counts the
        // nine quiet visits before it and itself, 10 since the last line and 11 in all; in the
        // third, 10 and 21.
        const QString counts = interval == 0 ? QStringLiteral("(1 since the last line, 1 in all)")
                                             : QStringLiteral("(%1 since the last line, %2 in all)")
                                                   .arg(kEach)
                                                   .arg(interval * kEach + 1);
        QVERIFY2(lines.last().contains(from.toString() + QLatin1Char(' ')) && lines.last().endsWith(counts),
                 qPrintable(lines.last()));
        // Takes off the fake time the visits used, so every interval starts exactly logIntervalMs
        // after the one before.
        clock.advance(limits.logIntervalMs - (clock.elapsedMs() - start));
    }
}

// Before pairing a bad message ends the connection; after it, each one is answered with an error
// and the phone stays. The errors come back in the order the messages were sent.
void TestPcRelayServer::invalidMessagesAfterPairingKeepTheConnection()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::writtenTest));
    Phone phone(endpoint);
    phone.send(PcRelayCodec::encodeHello(*endpoint.pairingToken));
    QTRY_VERIFY(server.isClientAuthenticated());
    phone.send("{oops");
    phone.send("[1]");
    // A binary frame counts as an invalid message too, whatever is in it.
    phone.socket->sendBinaryMessage("\x01\x02");
    phone.send(R"({"action":"dance"})");
    QTRY_COMPARE(phone.errorCodes(), (QStringList{"invalid_message/-", "invalid_message/-", "invalid_message/-",
                                                  "unsupported_action/-"}));
    QCOMPARE(phone.of<PcRelayErrorEvent>().at(0).message, QStringLiteral("Message must be valid JSON"));
    QCOMPARE(phone.of<PcRelayErrorEvent>().at(1).message, QStringLiteral("Message must be a JSON object"));
    QVERIFY(!phone.closed());
}

void TestPcRelayServer::refusesPlainRequestsAndWebPages_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("plain GET") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Differs from an accepted upgrade by its Origin header, which browsers send with a WebSocket
    // and which is what gets it refused.
    QTest::newRow("upgrade from a web page")
        << QByteArray("GET /any HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                      "Origin: http://example.test\r\n\r\n");
    // This head never reaches its blank line and the clock does not move, so the answer can only
    // come from the size cap.
    QTest::newRow("head past its cap") << "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a');
}

void TestPcRelayServer::refusesPlainRequestsAndWebPages()
{
    QFETCH(QByteArray, request);
    FakeClock clock;
    PcRelayServer server(&clock);
    QSignalSpy connected(&server, &PcRelayServer::clientConnectedChanged);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    RawPeer peer(quint16(endpoint.port));
    peer.socket.write(request);
    QVERIFY(peer.waitFor("HTTP/1.1 403"));
    QTRY_COMPARE(peer.socket.state(), QAbstractSocket::UnconnectedState);
    // A refused request is not reported as a connected phone, not even for a moment.
    QVERIFY(connected.isEmpty());

    // An upgrade on any path without an Origin is accepted.
    RawPeer phone(quint16(endpoint.port));
    phone.socket.write("GET /some/path HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QVERIFY(phone.waitFor("HTTP/1.1 101"));
    QTRY_COMPARE(connected.size(), 1);
}

// An interview takes no pairing: the address has no token, the phone counts as connected from its
// upgrade, and bad messages get no error back.
void TestPcRelayServer::interviewCarriesAudioAndCommands()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    QSignalSpy connected(&server, &PcRelayServer::clientConnectedChanged);
    QList<PcRelayCommand> commands;
    connect(&server, &PcRelayServer::command, this, [&](const PcRelayCommand &c) { commands << c; });
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    QCOMPARE(endpoint.version, 1);
    QVERIFY(!endpoint.pairingToken);
    QCOMPARE(endpoint.pairingAddress(), endpoint.address());
    QVERIFY(!server.sendSystemAudio("x"));

    Phone phone(endpoint);
    QTRY_VERIFY(server.isClientAuthenticated());
    // Different lengths and fill bytes, so that a mix-up of the two audio sources would show in
    // the comparison.
    const QByteArray system(640, '\x11');
    const QByteArray mic(320, '\x22');
    QVERIFY(server.sendSystemAudio(system));
    QVERIFY(server.sendMicrophoneAudio(mic));
    QTRY_COMPARE(phone.of<PcRelayAudioEvent>().size(), 2);
    QVERIFY(phone.of<PcRelayAudioEvent>().at(0) == (PcRelayAudioEvent{PcRelayAudioType::system, system}));
    QVERIFY(phone.of<PcRelayAudioEvent>().at(1) == (PcRelayAudioEvent{PcRelayAudioType::microphone, mic}));
    phone.send("{not json");
    // The broken message before this one leaves the connection usable, and the request id is
    // dropped: the command arrives without one.
    phone.send(R"({"action":"screenshot","request_id":"ignored"})");
    QTRY_COMPARE(commands, (QList<PcRelayCommand>{{QStringLiteral("screenshot"), std::nullopt}}));
    QVERIFY(phone.of<PcRelayErrorEvent>().isEmpty());

    // The same phone reconnecting replaces its old connection at once, with no false between.
    Phone again(endpoint);
    QTRY_VERIFY(phone.closed());
    // Two signals in all, both true. The phone comes back from the same address, so the relay does
    // not test whether the old connection is still alive.
    QCOMPARE(connected.size(), 2);
    QCOMPARE(connected.at(1).first().toBool(), true);
    QVERIFY(server.sendSystemAudio(system));
    QTRY_COMPARE(again.of<PcRelayAudioEvent>().size(), 1);
}

void TestPcRelayServer::interviewNewcomerWaitsForTheLivePhone()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    Phone phone(endpoint); // answers pings: Qt's socket pongs by itself
    QTRY_VERIFY(server.isClientAuthenticated());
    // Comes from another address than the phone, so the relay does not take it for the same phone
    // reconnecting.
    RawPeer intruder(quint16(endpoint.port), QHostAddress(QStringLiteral("127.0.0.2")));
    intruder.upgrade();
    QVERIFY(intruder.waitFor("client_already_connected"));
    QVERIFY(intruder.waitFor(QByteArray::fromHex("03f0"))); // close frame with 1008
    // The time after which a phone that does not answer loses its place, as the next test shows;
    // this phone answered and must keep it.
    clock.advance(2'000);
    QTest::qWait(50);
    QVERIFY(!phone.closed());
    QVERIFY(server.sendSystemAudio("abc"));
    QTRY_COMPARE(phone.of<PcRelayAudioEvent>().size(), 1);
}

void TestPcRelayServer::interviewNewcomerReplacesAQuietPhone()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    QSignalSpy connected(&server, &PcRelayServer::clientConnectedChanged);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    // A phone that went quiet: its socket never answers the ping.
    RawPeer quiet(quint16(endpoint.port), QHostAddress(QStringLiteral("127.0.0.2")));
    // The raw peer does not speak WebSocket by itself, so a ping gets no pong; the tiny read
    // buffer also holds back what it reads.
    quiet.socket.setReadBufferSize(1);
    quiet.upgrade();
    QTRY_COMPARE(connected.size(), 1);
    Phone newcomer(endpoint);
    // Time for the relay to take in the newcomer and ask the quiet phone for a sign of life,
    // before the fake clock starts on the 2'000 ms.
    QTest::qWait(100);
    clock.advance(1'999);
    QTest::qWait(50);
    // Until the limit is reached the quiet phone still holds the place, so this send succeeds but
    // goes to that phone and not to the newcomer.
    QVERIFY(server.sendSystemAudio("before"));
    QVERIFY(newcomer.of<PcRelayAudioEvent>().isEmpty());
    clock.advance(1);
    QTRY_COMPARE(connected.size(), 2);
    QVERIFY(server.sendSystemAudio("after"));
    QTRY_COMPARE(newcomer.of<PcRelayAudioEvent>().size(), 1);
    // The newcomer's first frame is "after": audio sent before the change is not handed on to it.
    QCOMPARE(newcomer.of<PcRelayAudioEvent>().first().pcm, QByteArray("after"));
}

void TestPcRelayServer::audioBacklogDropsFrames()
{
    FakeClock clock;
    PcRelayServerLimits limits;
    limits.maxUnsentAudioBytes = 64 * 1024;
    PcRelayServer server(&clock, limits);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    RawPeer stalled(quint16(endpoint.port));
    stalled.upgrade();
    QTRY_VERIFY(server.isClientAuthenticated());
    // With a one-byte buffer Qt soon stops taking data from the kernel. The kernel's buffers then
    // fill up, and what is sent stays waiting on the relay's side.
    stalled.socket.setReadBufferSize(1);
    stalled.socket.disconnect(); // reads nothing more
    LoggedLines log(kServerLog);
    const QByteArray chunk(32 * 1024, '\x33');
    int sent = 0;
    for (int i = 0; i < 2000; ++i) {
        sent += server.sendSystemAudio(chunk) ? 1 : 0;
        // Now and then the event loop gets a turn, so the relay's socket can pass on what the
        // kernel still takes.
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(server.droppedAudioFrames() > 0);
    // Each frame is either taken or counted as dropped, so the two figures must add up to the
    // number offered.
    QCOMPARE(sent + server.droppedAudioFrames(), 2000);
    // What waits unsent stays near the cap, not the 64 MiB offered.
    QVERIFY(sent < 1000);
    // The clock stood still: one line for all the drops.
    QCOMPARE(log.containing(QStringLiteral("Relay audio backlog full")).size(), 1);
}

// A phone that stops reading: every frame waiting for it stays under the bound, past which a
// send returns false. What was handed over reaches the phone whole once it reads again, and a
// screenshot larger than the bound still goes to a phone that keeps up.
void TestPcRelayServer::stalledPhoneBacklogStaysUnderTheBound()
{
    FakeClock clock;
    PcRelayServerLimits limits;
    limits.maxUnsentBytes = 1024 * 1024;
    PcRelayServer server(&clock, limits);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    RawPeer phone(quint16(endpoint.port));
    phone.upgrade();
    QVERIFY(phone.waitFor("HTTP/1.1 101"));
    QTRY_VERIFY(server.isClientAuthenticated());
    // The relay's own end of the connection. Only one phone is connected, so the server's one
    // direct QWebSocket child is the right one.
    const auto *relaySide = server.findChild<QWebSocket *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(relaySide);
    phone.stopReading();
    LoggedLines log(kServerLog);

    // 24 MiB offered: several times what the kernel's buffers take.
    const QString screenshot(96 * 1024, QLatin1Char('A'));
    int sent = 0;
    qint64 most = 0;
    for (int i = 0; i < 256; ++i) {
        sent += server.sendScreenshot(screenshot, std::nullopt, QStringLiteral("screenshot")) ? 1 : 0;
        // Read right after the send and before the event loop can empty the queue, so the highest
        // point is caught.
        most = std::max(most, relaySide->bytesToWrite());
        QCoreApplication::processEvents(); // the socket hands what it can to the kernel
    }
    qInfo("%d of 256 screenshots queued; at most %lld bytes waited", sent, most);
    QVERIFY2(most <= limits.maxUnsentBytes, qPrintable(QString::number(most)));
    QVERIFY(sent < 256);
    QCOMPARE(log.containing(QStringLiteral("reads too slowly")).size(), 1);

    phone.readAgain();
    // Exactly as many arrive as sends returned true: nothing accepted is lost, and nothing refused
    // arrives.
    QTRY_COMPARE(phone.of<PcRelayScreenshotEvent>().size(), sent);
    for (const PcRelayScreenshotEvent &e : phone.of<PcRelayScreenshotEvent>())
        QVERIFY(e.base64Png == screenshot);
    // The queue has to be empty first. A message above the bound is accepted because nothing waits
    // before it, and this one is three times the bound.
    QTRY_COMPARE(relaySide->bytesToWrite(), 0);
    const QString large(3 * 1024 * 1024, QLatin1Char('B'));
    QVERIFY(server.sendScreenshot(large, std::nullopt, QStringLiteral("screenshot")));
    QTRY_COMPARE(phone.of<PcRelayScreenshotEvent>().size(), sent + 1);
    QVERIFY(phone.of<PcRelayScreenshotEvent>().last().base64Png == large);
}

// Covers what start() does when a port is taken: it falls back to another port, and if that fails
// too, it reports the bind error of the second attempt.
void TestPcRelayServer::busyPortFallsBackAndStopStartsAfresh()
{
    QTcpServer occupant;
    const bool held = occupant.listen(kLoopback, 1212); // else someone else holds it: still busy
    Q_UNUSED(held);
    FakeClock clock;
    PcRelayServer server(&clock);
    QSignalSpy connected(&server, &PcRelayServer::clientConnectedChanged);
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    QVERIFY(endpoint.port != 1212 && endpoint.port > 0);
    QCOMPARE(endpoint.host, QStringLiteral("127.0.0.1"));
    awaitTask(server.stop());
    // stop() reports "not connected" even when nothing was connected, so listeners must put up
    // with a false that follows no true.
    QCOMPARE(connected.size(), 1); // false, although no phone had connected
    QCOMPARE(connected.first().first().toBool(), false);

    // Both ports refused: the bind failure names the address and port 0.
    QTcpServer other;
    QVERIFY(other.listen(kLoopback, 0));
    PcRelayServerLimits limits;
    // Makes the preferred port one that is known to be in use, so the second attempt with port 0
    // is the one reported.
    limits.preferredPort = other.serverPort();
    PcRelayServer blocked(&clock, limits);
    try {
        awaitTask(blocked.start(QHostAddress(QStringLiteral("192.0.2.1")), PcRelayWirePurpose::interview));
        QFAIL("bound an address this machine does not have");
    } catch (const PcRelayBindException &e) {
        QCOMPARE(e.port, 0);
        QVERIFY(e.toString().startsWith(QStringLiteral("PcRelayBindException(192.0.2.1:0): ")));
        QCOMPARE(e.systemCode, std::optional<int>(EADDRNOTAVAIL));
    }
    QVERIFY(!blocked.endpoint());
}

void TestPcRelayServer::noSocketToBeHadIsASocketError()
{
    FakeClock clock;
    PcRelayServer server(&clock);
    // Out of descriptors: the listening socket cannot be made, whatever the port.
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Kept to put the limit back; it holds for the whole process, and later tests need descriptors
    // too.
    const rlimit kept = limit;
    // The lowest free descriptor number becomes the limit: no new descriptor fits under it.
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    // open() returns the lowest free number and a new descriptor must be below the limit. If that
    // number is 12, descriptors 0 to 11 are taken and a limit of 12 leaves no room. Those already
    // open go on working.
    limit.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // Relies on start() trying to make its socket before it first suspends: the limit is low only
    // during this call.
    auto starting = server.start(QHostAddress::LocalHost, PcRelayWirePurpose::interview);
    // Put back before the task is awaited, so that waiting and reporting have descriptors again.
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &kept), 0);
    try {
        awaitTask(std::move(starting));
        QFAIL("listened without a socket");
    } catch (const PcRelaySocketException &e) {
        // EMFILE is the process's own limit. Having no socket at all is a different exception from
        // failing to bind one.
        QCOMPARE(e.systemCode, std::optional<int>(EMFILE));
    }
    QVERIFY(!server.endpoint());
}

void TestPcRelayServer::oversizedFramesNeverReachTheReader()
{
    FakeClock clock;
    PcRelayServerLimits limits;
    limits.maxIncomingMessageBytes = 1024;
    PcRelayServer server(&clock, limits);
    QList<PcRelayCommand> commands;
    connect(&server, &PcRelayServer::command, this, [&](const PcRelayCommand &c) { commands << c; });
    const PcRelayServerEndpoint endpoint = awaitTask(server.start(kLoopback, PcRelayWirePurpose::interview));
    Phone phone(endpoint);
    QTRY_VERIFY(server.isClientAuthenticated());
    // A well-formed screenshot command but for its size, over four times the cap. Had it reached
    // the reader, it would have come out as a command.
    phone.send(R"({"action":"screenshot","pad":")" + QByteArray(4096, 'a') + R"("})");
    QTRY_VERIFY(phone.closed());
    QCOMPARE(phone.socket->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QVERIFY(commands.isEmpty());
    // The phone may see the close before the relay has cleared its own state, so this one waits.
    QTRY_VERIFY(!server.isClientAuthenticated());
}

KESTROVA_TEST_MAIN(TestPcRelayServer)
#include "tst_pc_relay_server.moc"
