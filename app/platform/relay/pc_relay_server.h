#pragma once

#include "platform/relay/pc_relay_codec.h"
#include "platform/relay/pc_relay_log_pace.h"
#include "utils/app_exception.h"

#include <QAbstractSocket>
#include <QCoroTask>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <optional>

class Clock;
class ClockTimer;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// A running relay. The token and the pairing texts never reach a log.
struct PcRelayServerEndpoint {
    QString host;
    int port = 0;
    int version = 1;
    PcRelayWirePurpose purpose = PcRelayWirePurpose::interview;
    std::optional<QString> pairingToken;
    std::optional<qint64> pairingExpiresAtMs;

    QString address() const { return host + QLatin1Char(':') + QString::number(port); }
    PcRelayPairingInfo pairingInfo() const { return {host, port, version, purpose, pairingToken}; }
    QString pairingAddress() const { return pairingInfo().pairingAddress(); }
    bool operator==(const PcRelayServerEndpoint &) const = default;
};

// An accepted request of the phone; no request id in version 1.
struct PcRelayCommand {
    QString action;
    std::optional<QString> requestId;
    bool operator==(const PcRelayCommand &) const = default;
};

struct PcRelayBindCandidate {
    QString interfaceName;
    QHostAddress address;
    bool matches(const PcRelayBindCandidate &other) const
    {
        return interfaceName == other.interfaceName && address.toString() == other.address.toString();
    }
};

// Neither the preferred port nor a free one could be bound on the address. systemCode is the
// operating system's error number of the refused bind, when it gave one.
class PcRelayBindException : public AppException {
public:
    PcRelayBindException(QHostAddress address, int port, QAbstractSocket::SocketError error, QString errorText,
                         std::optional<int> systemCode = std::nullopt)
        : address(std::move(address)), port(port), error(error), errorText(std::move(errorText)),
          systemCode(systemCode)
    {
    }
    QString toString() const override
    {
        return QStringLiteral("PcRelayBindException(%1:%2): %3").arg(address.toString()).arg(port).arg(errorText);
    }
    KESTROVA_EXCEPTION_SHARE(PcRelayBindException)

    QHostAddress address;
    int port;
    QAbstractSocket::SocketError error;
    QString errorText;
    std::optional<int> systemCode;
};

// The listening socket could not be made at all (no address was tried: the system has no
// socket to give, such as when the process is out of file descriptors).
class PcRelaySocketException : public AppException {
public:
    PcRelaySocketException(QString errorText, std::optional<int> systemCode)
        : errorText(std::move(errorText)), systemCode(systemCode)
    {
    }
    QString toString() const override { return QStringLiteral("PcRelaySocketException: %1").arg(errorText); }
    KESTROVA_EXCEPTION_SHARE(PcRelaySocketException)

    QString errorText;
    std::optional<int> systemCode;
};

class PcRelayNetworkEnumerationException : public AppException {
public:
    QString toString() const override { return QStringLiteral("PcRelayNetworkEnumerationException"); }
    KESTROVA_EXCEPTION_SHARE(PcRelayNetworkEnumerationException)
};

// Bounds of the relay, one place each; tests shorten the waits.
struct PcRelayServerLimits {
    quint16 preferredPort = 1212;
    qint64 helloTimeoutMs = 5'000;
    qint64 pairingLifetimeMs = 300'000;
    // Version 1: how long the connected phone has to answer a ping before a newcomer from
    // another address may take its place.
    qint64 replacementPingMs = 2'000;
    // The largest frame a phone sends legitimately is a hello of about 120 bytes.
    qint64 maxIncomingMessageBytes = 16 * 1024;
    // The HTTP head of an upgrade request, and how long it may take to arrive.
    qint64 maxRequestHeadBytes = 8 * 1024;
    qint64 requestHeadTimeoutMs = 5'000;
    // Connections not yet serving a phone (reading their head, upgrading, being refused), in
    // all and from one address, so a peer on the network cannot take the process's
    // descriptors; a phone needs one or two. A newcomer from an address at its share is closed
    // at once; one that finds all taken closes the one unfinished longest from the address
    // holding most, so a host with many addresses cannot keep a phone out.
    int maxPendingConnections = 32;
    int maxPendingPerPeer = 8;
    // How long a refused written-test phone has to send its hello, which is read before the
    // close: a close over unread bytes is a reset, which may take the refusal with it.
    qint64 refusalReadMs = 1'000;
    // Audio frames are dropped rather than queued once this much waits unsent.
    qint64 maxUnsentAudioBytes = 256 * 1024;
    // What may wait unsent for one phone, every kind of frame together. A frame that would
    // pass it is not queued (its send returns false), and a screenshot leaves some of it to
    // the small answers; a frame that finds nothing waiting always goes, so a screenshot
    // larger than this still reaches a phone that reads.
    qint64 maxUnsentBytes = 16 * 1024 * 1024;
    // At most one log line per kind of refusal or drop this often, with the counts.
    qint64 logIntervalMs = PcRelayLogPace::kIntervalMs;
};

// The computer's end of the relay: one phone on one local address. Version 1 (interview)
// trusts the phone at once; version 2 (written test) pairs it by a one-time token. Requests
// are published on command(); the send operations never throw, and return false for a frame
// they cannot hand to the connection now: no phone, or its backlog would pass
// maxUnsentBytes. Nothing is held back to send later.
// Upgrade requests from a web page (an Origin header) and plain HTTP requests get 403.
class PcRelayServer : public QObject {
    Q_OBJECT
public:
    explicit PcRelayServer(Clock *clock, PcRelayServerLimits limits = {}, QObject *parent = nullptr);
    ~PcRelayServer() override;

    // The running endpoint unchanged when there is one. Throws PcRelayBindException.
    QCoro::Task<PcRelayServerEndpoint> start(QHostAddress address, PcRelayWirePurpose purpose);
    QCoro::Task<> stop();
    QCoro::Task<> dispose();

    // The computer's non-loopback, non-link-local addresses. Throws
    // PcRelayNetworkEnumerationException.
    static QList<PcRelayBindCandidate> listBindCandidates();
    // The one address the relay is told to serve: as the interface that has it (the loopback
    // interface for any 127.x.y.z), or nothing when this computer has no such address. Throws
    // PcRelayNetworkEnumerationException.
    static QList<PcRelayBindCandidate> listBindCandidatesFor(const QHostAddress &address);

    std::optional<PcRelayServerEndpoint> endpoint() const { return m_endpoint; }
    bool isClientAuthenticated() const { return m_clientAuthenticated; }
    qint64 droppedAudioFrames() const { return m_audioDropLog.total(); }
    // What waits for the phone leaves no room for another screenshot the size of the last
    // one: a capture made for it now could not be sent.
    bool isBacklogged() const;

    bool sendSystemAudio(const QByteArray &pcm) { return sendAudio(PcRelayAudioType::system, pcm); }
    bool sendMicrophoneAudio(const QByteArray &pcm) { return sendAudio(PcRelayAudioType::microphone, pcm); }
    bool sendAck(const QString &action, const QString &requestId);
    bool sendScreenshot(const QString &base64Png, const std::optional<QString> &requestId, const QString &type);
    bool sendError(const QString &code, const QString &message, const std::optional<QString> &requestId);

signals:
    void command(const PcRelayCommand &command);
    void clientConnectedChanged(bool connected);

private:
    void onTcpConnection();
    // Connections accepted and not serving a phone: all of them, or those from one address.
    int pendingConnections(const std::optional<QHostAddress> &peer = std::nullopt);
    void readRequestHead(QTcpSocket *socket);
    void onWebSocket(QWebSocket *socket);
    void acceptInterviewClient(QWebSocket *socket);
    void challengeInterviewClient(QWebSocket *newcomer);
    void replaceInterviewClient(QWebSocket *socket);
    void acceptSecureClient(QWebSocket *socket);
    void refuseSecureClient(QWebSocket *socket);
    void watchClient(QWebSocket *socket);
    void clearClient(QWebSocket *socket);
    void onFrame(QWebSocket *socket, const QString &frame);
    void onHello(QWebSocket *socket, const PcRelayClientFrame &frame);
    void reject(QWebSocket *socket, const QString &code, const QString &message);
    // Whether a message of this size may join what waits for the socket with keepFree bytes
    // of the bound still left.
    bool fits(const QWebSocket *socket, qint64 messageBytes, qint64 keepFree = 0) const;
    bool sendTo(QWebSocket *socket, const QByteArray &frame, qint64 keepFree = 0);
    bool canSend() const;
    bool sendAudio(PcRelayAudioType type, const QByteArray &pcm);
    void closeWithoutStatus(QWebSocket *socket);

    Clock *m_clock;
    PcRelayServerLimits m_limits;
    QTcpServer *m_tcp = nullptr;
    QWebSocketServer *m_upgrader = nullptr;
    ClockTimer *m_helloTimer;
    ClockTimer *m_pingTimer;
    std::optional<PcRelayServerEndpoint> m_endpoint;
    QPointer<QWebSocket> m_client;
    QPointer<QWebSocket> m_challenger;
    bool m_clientAuthenticated = false;
    PcRelayWirePurpose m_purpose = PcRelayWirePurpose::interview;
    int m_protocolVersion = 1;
    std::optional<QString> m_pairingToken;
    std::optional<qint64> m_pairingExpiresAtMs;
    std::optional<QString> m_pendingRequestId;
    // Every connection accepted and still open, with its peer, for the caps.
    struct Accepted {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        quint16 peerPort = 0;
    };
    bool isServing(const Accepted &accepted) const;
    // Closes the unfinished connection open longest from the address holding the most.
    void dropOldestPending();
    QList<Accepted> m_accepted;
    qint64 m_lastScreenshotBytes = 0;
    // One line per kind per interval, for everything a peer can repeat with each connection
    // or frame: a peer sets the count, not the pace. A line names the address of the event
    // that made it due, the newest.
    PcRelayLogPace m_peerShareLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_madeRoomLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_webPageLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_interviewConnectionLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_writtenTestConnectionLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_secondPhoneLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_helloTimeoutLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_pairedLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_audioDropLog{m_clock, m_limits.logIntervalMs};
    PcRelayLogPace m_backlogDropLog{m_clock, m_limits.logIntervalMs};
    bool m_disposed = false;
};
