#include "pc_relay_server.h"

#include "clock.h"

#include <cerrno>

#include <QHash>
#include <QLoggingCategory>
#include <algorithm>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

Q_LOGGING_CATEGORY(lcRelayServer, "kestrova.relay.server")

namespace {

// errno as the system's error number of a refused call; 0 is none.
std::optional<int> systemCode(int code)
{
    return code > 0 ? std::optional<int>(code) : std::nullopt;
}

const QString kAlreadyConnectedCode = QStringLiteral("client_already_connected");
const QString kAlreadyConnectedMessage = QStringLiteral("Another mobile client is already connected");
const QString kAlreadyConnectedReason = QStringLiteral("Another client is already connected");
constexpr qint64 kCloseGraceMs = 2'000;
// The most a WebSocket frame header takes; a long message goes out in several frames.
constexpr qint64 kFrameHeaderBytes = 14;
// Screenshots leave this much of a phone's bound to the small frames (acks, errors), so a
// request still gets its answer when a screenshot no longer fits.
constexpr qint64 kAnswerRoomBytes = 64 * 1024;

// Equal texts, in a time that depends only on their lengths.
bool constantTimeEquals(const QString &a, const QString &b)
{
    unsigned d = unsigned(a.size()) ^ unsigned(b.size());
    const qsizetype longer = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < longer; ++i) {
        const unsigned x = i < a.size() ? a.at(i).unicode() : 0u;
        const unsigned y = i < b.size() ? b.at(i).unicode() : 0u;
        d |= x ^ y;
    }
    return d == 0;
}

struct RequestHead {
    bool upgrade = false;
    bool hasOrigin = false;
};

RequestHead readHead(const QByteArray &head)
{
    RequestHead read;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "upgrade" && value.contains("websocket"))
            read.upgrade = true;
        // Native phone clients send no Origin; a browser always does.
        if (name == "origin" || name == "sec-websocket-origin")
            read.hasOrigin = true;
    }
    return read;
}

} // namespace

PcRelayServer::PcRelayServer(Clock *clock, PcRelayServerLimits limits, QObject *parent)
    : QObject(parent), m_clock(clock), m_limits(limits), m_helloTimer(clock->createTimer(this)),
      m_pingTimer(clock->createTimer(this))
{
    m_helloTimer->setSingleShot(true);
    m_pingTimer->setSingleShot(true);
    connect(m_helloTimer, &ClockTimer::timeout, this, [this] {
        if (!m_client || m_clientAuthenticated)
            return;
        if (const auto line = m_helloTimeoutLog.count())
            qCInfo(lcRelayServer).noquote()
                << "Written-test relay connection from" << m_client->peerAddress().toString() << "sent no hello within"
                << m_limits.helloTimeoutMs << "ms" << line->counts();
        reject(m_client, QStringLiteral("authentication_timeout"), QStringLiteral("Pairing authentication timed out"));
    });
    // The connected phone did not answer in time: the newcomer takes its place.
    connect(m_pingTimer, &ClockTimer::timeout, this, [this] {
        QWebSocket *newcomer = m_challenger;
        m_challenger = nullptr;
        if (newcomer && newcomer->state() == QAbstractSocket::ConnectedState)
            replaceInterviewClient(newcomer);
    });
}

PcRelayServer::~PcRelayServer() = default;

QCoro::Task<PcRelayServerEndpoint> PcRelayServer::start(QHostAddress address, PcRelayWirePurpose purpose)
{
    // A copy: co_return moves from what it is given.
    if (m_endpoint) {
        const PcRelayServerEndpoint running = *m_endpoint;
        co_return running;
    }
    auto *tcp = new QTcpServer(this);
    // Qt keeps only its own error kind; the system's number is read from errno right after
    // the refused call, before anything else can change it.
    const auto listen = [tcp, &address](quint16 port) -> std::optional<int> {
        errno = 0;
        if (tcp->listen(address, port))
            return std::nullopt;
        return errno;
    };
    if (const std::optional<int> first = listen(m_limits.preferredPort)) {
        // No socket to be had (out of descriptors): another port would fare no better.
        if (tcp->serverError() == QAbstractSocket::SocketResourceError) {
            const PcRelaySocketException error(tcp->errorString(), systemCode(*first));
            delete tcp;
            throw error;
        }
        qCInfo(lcRelayServer) << "Relay port" << m_limits.preferredPort << "unavailable:" << tcp->errorString();
        if (const std::optional<int> second = listen(0)) {
            const PcRelayBindException error(address, 0, tcp->serverError(), tcp->errorString(), systemCode(*second));
            delete tcp;
            throw error;
        }
    }
    m_tcp = tcp;
    connect(m_tcp, &QTcpServer::newConnection, this, &PcRelayServer::onTcpConnection);
    m_upgrader = new QWebSocketServer(QString(), QWebSocketServer::NonSecureMode, this);
    connect(m_upgrader, &QWebSocketServer::newConnection, this, [this] {
        while (m_upgrader && m_upgrader->hasPendingConnections())
            onWebSocket(m_upgrader->nextPendingConnection());
    });

    m_purpose = purpose;
    m_protocolVersion = purpose == PcRelayWirePurpose::writtenTest ? 2 : 1;
    if (purpose == PcRelayWirePurpose::writtenTest) {
        QByteArray random(32, Qt::Uninitialized);
        for (char &byte : random)
            byte = char(QRandomGenerator::system()->bounded(256));
        m_pairingToken = QString::fromLatin1(
            random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        m_pairingExpiresAtMs = m_clock->nowMs() + m_limits.pairingLifetimeMs;
    }
    m_endpoint = PcRelayServerEndpoint{address.toString(), int(m_tcp->serverPort()), m_protocolVersion, purpose,
                                       m_pairingToken, m_pairingExpiresAtMs};
    qCInfo(lcRelayServer) << "Relay listening on" << m_endpoint->address() << "version" << m_protocolVersion;
    const PcRelayServerEndpoint started = *m_endpoint;
    co_return started;
}

QCoro::Task<> PcRelayServer::stop()
{
    m_helloTimer->stop();
    m_pingTimer->stop();
    if (QWebSocket *newcomer = m_challenger)
        closeWithoutStatus(newcomer);
    m_challenger = nullptr;
    if (QWebSocket *client = m_client) {
        client->disconnect(this);
        closeWithoutStatus(client);
    }
    m_client = nullptr;
    m_clientAuthenticated = false;
    m_pendingRequestId.reset();
    m_accepted.clear();
    emit clientConnectedChanged(false);

    if (m_tcp) {
        m_tcp->close();
        m_tcp->deleteLater();
        m_tcp = nullptr;
    }
    if (m_upgrader) {
        m_upgrader->close();
        m_upgrader->deleteLater();
        m_upgrader = nullptr;
    }
    if (m_endpoint)
        qCInfo(lcRelayServer) << "Relay stopped";
    m_endpoint.reset();
    m_purpose = PcRelayWirePurpose::interview;
    m_protocolVersion = 1;
    m_pairingToken.reset();
    m_pairingExpiresAtMs.reset();
    co_return;
}

QCoro::Task<> PcRelayServer::dispose()
{
    if (m_disposed)
        co_return;
    co_await stop();
    m_disposed = true;
}

QList<PcRelayBindCandidate> PcRelayServer::listBindCandidates()
{
    QList<PcRelayBindCandidate> candidates;
    try {
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            if (!interface.isValid() || !(interface.flags() & QNetworkInterface::IsUp)
                || (interface.flags() & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
                const QHostAddress ip = entry.ip();
                if (ip.isNull() || ip.isLoopback() || ip.isLinkLocal())
                    continue;
                candidates.append(PcRelayBindCandidate{interface.name(), ip});
            }
        }
    } catch (...) {
        throw PcRelayNetworkEnumerationException();
    }
    return candidates;
}

QList<PcRelayBindCandidate> PcRelayServer::listBindCandidatesFor(const QHostAddress &address)
{
    try {
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            if (!interface.isValid() || !(interface.flags() & QNetworkInterface::IsUp))
                continue;
            // The whole 127.0.0.0/8 reaches the loopback interface, which lists 127.0.0.1 alone.
            if (address.isLoopback() && (interface.flags() & QNetworkInterface::IsLoopBack))
                return {PcRelayBindCandidate{interface.name(), address}};
            for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
                if (entry.ip().isEqual(address))
                    return {PcRelayBindCandidate{interface.name(), address}};
            }
        }
    } catch (...) {
        throw PcRelayNetworkEnumerationException();
    }
    return {};
}

bool PcRelayServer::isServing(const Accepted &accepted) const
{
    for (const QWebSocket *s : {m_client.data(), m_challenger.data()}) {
        if (s && s->peerPort() == accepted.peerPort && s->peerAddress() == accepted.peer)
            return true;
    }
    return false;
}

int PcRelayServer::pendingConnections(const std::optional<QHostAddress> &peer)
{
    m_accepted.removeIf([](const Accepted &a) { return !a.socket || a.socket->state() == QAbstractSocket::UnconnectedState; });
    return int(std::count_if(m_accepted.cbegin(), m_accepted.cend(), [&](const Accepted &a) {
        return (!peer || a.peer == *peer) && !isServing(a);
    }));
}

void PcRelayServer::dropOldestPending()
{
    QHash<QHostAddress, int> held;
    for (const Accepted &a : std::as_const(m_accepted)) {
        if (a.socket && !isServing(a))
            ++held[a.peer];
    }
    int most = 0;
    for (const int n : std::as_const(held))
        most = std::max(most, n);
    // The list is in the order of acceptance: the first match is the oldest.
    const auto oldest = std::find_if(m_accepted.cbegin(), m_accepted.cend(), [&](const Accepted &a) {
        return a.socket && !isServing(a) && held.value(a.peer) == most;
    });
    if (oldest == m_accepted.cend())
        return;
    const QPointer<QTcpSocket> victim = oldest->socket;
    if (const auto line = m_madeRoomLog.count())
        qCWarning(lcRelayServer).noquote()
            << "Unfinished relay connections fill the table; closed the oldest, from" << oldest->peer.toString()
            << "which holds" << most << line->counts();
    victim->abort();
}

void PcRelayServer::onTcpConnection()
{
    while (m_tcp && m_tcp->hasPendingConnections()) {
        QTcpSocket *socket = m_tcp->nextPendingConnection();
        const QHostAddress peer = socket->peerAddress();
        const int fromPeer = pendingConnections(peer);
        if (fromPeer >= m_limits.maxPendingPerPeer) {
            if (const auto line = m_peerShareLog.count())
                qCWarning(lcRelayServer).noquote() << "Refused a relay connection from" << peer.toString() << "with"
                                                   << fromPeer << "unfinished ones from there" << line->counts();
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Refusing the newest would let whoever holds the table keep every phone out.
        if (pendingConnections() >= m_limits.maxPendingConnections)
            dropOldestPending();
        m_accepted.append(Accepted{socket, peer, socket->peerPort()});
        // A peer that never finishes its request head is dropped.
        ClockTimer *deadline = m_clock->createTimer(socket);
        deadline->setObjectName(QStringLiteral("relayHeadDeadline"));
        deadline->setSingleShot(true);
        connect(deadline, &ClockTimer::timeout, socket, &QTcpSocket::abort);
        deadline->start(m_limits.requestHeadTimeoutMs);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequestHead(socket); });
        readRequestHead(socket);
    }
}

void PcRelayServer::readRequestHead(QTcpSocket *socket)
{
    // Peek, so the WebSocket server reads the same handshake afterwards.
    const QByteArray buffered = socket->peek(m_limits.maxRequestHeadBytes + 1);
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0 && buffered.size() <= m_limits.maxRequestHeadBytes)
        return;
    socket->disconnect(this);
    delete socket->findChild<ClockTimer *>(QStringLiteral("relayHeadDeadline"), Qt::FindDirectChildrenOnly);
    const RequestHead head = readHead(end < 0 ? QByteArray() : buffered.left(end));
    if (end < 0 || !head.upgrade || head.hasOrigin || !m_upgrader) {
        if (head.hasOrigin) {
            if (const auto line = m_webPageLog.count())
                qCWarning(lcRelayServer).noquote()
                    << "Refused a relay upgrade from a web page at" << socket->peerAddress().toString() << line->counts();
        }
        // Unread bytes at close would turn it into a reset that can swallow the answer.
        socket->readAll();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        m_clock->singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
        return;
    }
    socket->disconnect(socket);
    m_upgrader->handleConnection(socket);
}

void PcRelayServer::onWebSocket(QWebSocket *socket)
{
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(quint64(m_limits.maxIncomingMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(m_limits.maxIncomingMessageBytes));
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    if (m_protocolVersion == 1)
        acceptInterviewClient(socket);
    else
        acceptSecureClient(socket);
}

void PcRelayServer::acceptInterviewClient(QWebSocket *socket)
{
    // No pairing secret in version 1: every connection is on record, as a count past the
    // first of an interval.
    if (const auto line = m_interviewConnectionLog.count())
        qCInfo(lcRelayServer).noquote() << "Interview relay connection from" << socket->peerAddress().toString()
                                        << line->counts();
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState
        || m_client->peerAddress().isEqual(socket->peerAddress(), QHostAddress::TolerantConversion))
        replaceInterviewClient(socket);
    else
        challengeInterviewClient(socket);
}

void PcRelayServer::challengeInterviewClient(QWebSocket *newcomer)
{
    if (QWebSocket *previous = m_challenger)
        reject(previous, kAlreadyConnectedCode, kAlreadyConnectedMessage);
    m_challenger = newcomer;
    connect(newcomer, &QWebSocket::disconnected, this, [this, newcomer] {
        if (m_challenger == newcomer) {
            m_challenger = nullptr;
            m_pingTimer->stop();
        }
    });
    m_client->ping();
    m_pingTimer->start(m_limits.replacementPingMs);
}

void PcRelayServer::replaceInterviewClient(QWebSocket *socket)
{
    if (QWebSocket *previous = m_client) {
        previous->disconnect(this);
        closeWithoutStatus(previous);
    }
    m_pingTimer->stop();
    if (m_challenger == socket)
        m_challenger = nullptr;
    socket->disconnect(this);
    m_client = socket;
    m_clientAuthenticated = true;
    watchClient(socket);
    connect(socket, &QWebSocket::pong, this, [this, socket] {
        // The phone is alive: whoever asked to take its place is refused.
        if (socket != m_client || !m_pingTimer->isActive())
            return;
        m_pingTimer->stop();
        QWebSocket *newcomer = m_challenger;
        m_challenger = nullptr;
        if (newcomer) {
            if (const auto line = m_secondPhoneLog.count())
                qCInfo(lcRelayServer).noquote() << "Refused a second interview relay connection from"
                                                << newcomer->peerAddress().toString() << line->counts();
            reject(newcomer, kAlreadyConnectedCode, kAlreadyConnectedMessage);
        }
    });
    emit clientConnectedChanged(true);
}

void PcRelayServer::acceptSecureClient(QWebSocket *socket)
{
    if (m_client && m_client->state() == QAbstractSocket::ConnectedState) {
        refuseSecureClient(socket);
        return;
    }
    if (const auto line = m_writtenTestConnectionLog.count())
        qCInfo(lcRelayServer).noquote() << "Written-test relay connection from" << socket->peerAddress().toString()
                                        << "holds the relay until its hello" << line->counts();
    m_client = socket;
    m_clientAuthenticated = false;
    m_pendingRequestId.reset();
    m_helloTimer->stop();
    m_helloTimer->start(m_limits.helloTimeoutMs);
    watchClient(socket);
}

void PcRelayServer::refuseSecureClient(QWebSocket *socket)
{
    // One connection holds the relay, paired or until its hello time is up: say which, so a
    // user can tell why a phone does not pair.
    if (const auto line = m_secondPhoneLog.count())
        qCInfo(lcRelayServer).noquote() << "Refused a written-test relay connection from"
                                        << socket->peerAddress().toString() << "because the one from"
                                        << m_client->peerAddress().toString()
                                        << (m_clientAuthenticated ? "is paired" : "holds the relay and has sent no hello yet")
                                        << line->counts();
    sendTo(socket, PcRelayCodec::encodeError(kAlreadyConnectedCode, kAlreadyConnectedMessage));
    socket->flush();
    // The phone sends its hello as soon as it is connected. Closing before it is read would
    // answer it with a reset, which a phone may take in place of the refusal: read it first,
    // then close, so the refusal and the close frame go ahead of an orderly end.
    const auto close = [this, socket] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, kAlreadyConnectedReason);
        m_clock->singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
    };
    connect(socket, &QWebSocket::textMessageReceived, socket, close);
    connect(socket, &QWebSocket::binaryMessageReceived, socket, close);
    m_clock->singleShot(m_limits.refusalReadMs, socket, close);
}

void PcRelayServer::watchClient(QWebSocket *socket)
{
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &frame) { onFrame(socket, frame); });
    // Binary frames are never part of the protocol: read as a frame that is not an object.
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] { onFrame(socket, QStringLiteral("null")); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { clearClient(socket); });
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this, socket] { clearClient(socket); });
}

void PcRelayServer::clearClient(QWebSocket *socket)
{
    if (socket != m_client)
        return;
    m_client = nullptr;
    m_helloTimer->stop();
    m_pendingRequestId.reset();
    const bool wasAuthenticated = m_clientAuthenticated;
    m_clientAuthenticated = false;
    if (wasAuthenticated)
        emit clientConnectedChanged(false);
    // A newcomer that was waiting on the ping needs no answer now.
    if (m_protocolVersion == 1 && m_challenger) {
        QWebSocket *newcomer = m_challenger;
        m_challenger = nullptr;
        if (newcomer->state() == QAbstractSocket::ConnectedState)
            replaceInterviewClient(newcomer);
    }
}

void PcRelayServer::onFrame(QWebSocket *socket, const QString &frame)
{
    if (socket != m_client)
        return;
    const PcRelayClientFrame read = PcRelayCodec::readClientFrame(frame);
    const bool secure = m_protocolVersion == 2;
    if (read.invalidMessage) {
        if (!secure)
            return;
        if (!m_clientAuthenticated)
            reject(socket, QStringLiteral("invalid_message"), *read.invalidMessage);
        else
            sendTo(socket, PcRelayCodec::encodeError(QStringLiteral("invalid_message"), *read.invalidMessage));
        return;
    }
    if (secure && !m_clientAuthenticated) {
        onHello(socket, read);
        return;
    }
    if (!read.command) {
        if (secure)
            sendTo(socket, PcRelayCodec::encodeError(QStringLiteral("unsupported_action"),
                                                     QStringLiteral("Unsupported PC relay action")));
        return;
    }
    const QString action = wireAction(*read.command);
    if (!secure) {
        emit command(PcRelayCommand{action, std::nullopt});
        return;
    }
    if (!read.requestId || read.requestId->trimmed().isEmpty()) {
        sendTo(socket, PcRelayCodec::encodeError(QStringLiteral("invalid_request_id"),
                                                 QStringLiteral("A non-empty request_id is required")));
        return;
    }
    if (m_pendingRequestId) {
        sendTo(socket, PcRelayCodec::encodeError(QStringLiteral("busy"),
                                                 QStringLiteral("A screenshot request is already in progress"),
                                                 read.requestId));
        return;
    }
    // A phone whose backlog takes not even the ack gets nothing for this request: whatever
    // answered it would be dropped as well.
    if (!sendTo(socket, PcRelayCodec::encodeAck(action, *read.requestId)))
        return;
    m_pendingRequestId = read.requestId;
    emit command(PcRelayCommand{action, read.requestId});
}

void PcRelayServer::onHello(QWebSocket *socket, const PcRelayClientFrame &frame)
{
    if (!m_pairingExpiresAtMs || m_clock->nowMs() >= *m_pairingExpiresAtMs) {
        reject(socket, QStringLiteral("pairing_expired"), QStringLiteral("The pairing code has expired"));
        return;
    }
    if (!frame.helloToken || !m_pairingToken || !constantTimeEquals(*frame.helloToken, *m_pairingToken)) {
        reject(socket, QStringLiteral("authentication_failed"), QStringLiteral("Invalid pairing credentials"));
        return;
    }
    m_helloTimer->stop();
    m_clientAuthenticated = true;
    sendTo(socket, PcRelayCodec::encodeReady(2, PcRelayWirePurpose::writtenTest));
    // The token's holder may pair again with every connection while the pairing lasts.
    if (const auto line = m_pairedLog.count())
        qCInfo(lcRelayServer).noquote() << "Written-test relay paired with" << socket->peerAddress().toString()
                                        << line->counts();
    emit clientConnectedChanged(true);
}

void PcRelayServer::reject(QWebSocket *socket, const QString &code, const QString &message)
{
    if (socket == m_client)
        m_helloTimer->stop();
    sendTo(socket, PcRelayCodec::encodeError(code, message));
    const QString reason = code == kAlreadyConnectedCode ? kAlreadyConnectedReason : message;
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    m_clock->singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
}

bool PcRelayServer::fits(const QWebSocket *socket, qint64 messageBytes, qint64 keepFree) const
{
    const qint64 waiting = socket->bytesToWrite();
    const qint64 frames = messageBytes / qint64(std::max<quint64>(socket->outgoingFrameSize(), 1)) + 1;
    return waiting == 0 || waiting + messageBytes + frames * kFrameHeaderBytes + keepFree <= m_limits.maxUnsentBytes;
}

bool PcRelayServer::sendTo(QWebSocket *socket, const QByteArray &frame, qint64 keepFree)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // A phone that stops reading must not grow our memory: a frame that would take its
    // backlog past the bound is dropped, not kept for later.
    if (!fits(socket, frame.size(), keepFree)) {
        if (const auto line = m_backlogDropLog.count())
            qCWarning(lcRelayServer).noquote()
                << "Relay phone at" << socket->peerAddress().toString() << "reads too slowly:" << socket->bytesToWrite()
                << "bytes wait for it; dropped a frame of" << frame.size() << "bytes" << line->counts();
        return false;
    }
    socket->sendTextMessage(QString::fromUtf8(frame));
    return true;
}

void PcRelayServer::closeWithoutStatus(QWebSocket *socket)
{
    socket->close();
    m_clock->singleShot(kCloseGraceMs, socket, [socket] { socket->abort(); });
}

bool PcRelayServer::canSend() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState && m_clientAuthenticated;
}

bool PcRelayServer::isBacklogged() const
{
    return canSend() && !fits(m_client, m_lastScreenshotBytes, kAnswerRoomBytes);
}

bool PcRelayServer::sendAudio(PcRelayAudioType type, const QByteArray &pcm)
{
    if (!canSend())
        return false;
    // Sound gives way long before screenshots and answers would: drop the chunk, keep the count.
    if (m_client->bytesToWrite() > m_limits.maxUnsentAudioBytes) {
        if (const auto line = m_audioDropLog.count())
            qCInfo(lcRelayServer).noquote() << "Relay audio backlog full; dropped a frame" << line->counts();
        return false;
    }
    return sendTo(m_client, PcRelayCodec::encodeAudioMessage(type, pcm));
}

bool PcRelayServer::sendAck(const QString &action, const QString &requestId)
{
    if (!canSend() || (m_protocolVersion == 2 && m_pendingRequestId != requestId))
        return false;
    return sendTo(m_client, PcRelayCodec::encodeAck(action, requestId));
}

bool PcRelayServer::sendScreenshot(const QString &base64Png, const std::optional<QString> &requestId, const QString &type)
{
    if (!canSend())
        return false;
    if (m_protocolVersion == 1) {
        const QByteArray frame = PcRelayCodec::encodeScreenshotMessage(base64Png, requestId, type);
        m_lastScreenshotBytes = frame.size();
        return sendTo(m_client, frame, kAnswerRoomBytes);
    }
    if (!m_pendingRequestId || (requestId && *requestId != *m_pendingRequestId))
        return false;
    const QString pending = *m_pendingRequestId;
    const QByteArray frame = PcRelayCodec::encodeScreenshotMessage(base64Png, pending, type);
    m_lastScreenshotBytes = frame.size();
    // Not handed over: the request stays pending for the error that answers it.
    if (!sendTo(m_client, frame, kAnswerRoomBytes))
        return false;
    if (m_pendingRequestId == pending)
        m_pendingRequestId.reset();
    return true;
}

bool PcRelayServer::sendError(const QString &code, const QString &message, const std::optional<QString> &requestId)
{
    if (!canSend())
        return false;
    if (m_protocolVersion == 2 && (!requestId || requestId != m_pendingRequestId))
        return false;
    const bool sent = sendTo(m_client, PcRelayCodec::encodeError(code, message, requestId));
    // Answered even when the answer found the backlog full: a request left pending would
    // have every later one refused as busy.
    if (m_protocolVersion == 2)
        m_pendingRequestId.reset();
    return sent;
}
