#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWebSocket>
#include <QString>
#include <QStringList>

// The live interview endpoints: the session socket (main path and edge node), edge prepare,
// languages, model tiers, edge nodes, hotwords.
void registerInterviewRoutes(LocalService &service);

// What the interview routes saw and how they behave, for tests.
struct InterviewRoutesState {
    // One message the session socket received, in arrival order.
    struct ReceivedFrame {
        enum class Kind { Text, Framed, BarePcm };
        Kind kind = Kind::Text;
        QByteArray bytes;      // the whole message
        int source = 0;        // framed only: the header's source byte
        int format = 0;        // framed only: the header's format byte
        quint32 sequence = 0;  // framed only
        QString path;          // the socket's path: main or edge
        int socket = 0;        // which session socket, counted from 0 in handshake order
    };
    QList<LocalService::Request> sessionHandshakes; // main and edge, in order
    QList<ReceivedFrame> receivedFrames;            // every socket's, in arrival order
    // Sent, in order, in answer to the first text frame a session socket receives.
    QList<QByteArray> script;
    int openSessionSockets = 0;
    // Answer every "client_lifecycle" frame with an active "session_lifecycle" (or stay silent).
    bool acknowledgeLifecycle = true;
    int lifecycleFramesAcknowledged = 0;

    // The service's side of the open session sockets: push a frame, or close them.
    void sendToSessions(const QByteArray &frame);
    void closeSessions();
    QList<QPointer<QWebSocket>> sessionSockets; // in handshake order; closed ones turn null

    enum class EdgePrepareMode { Ready, MissingCredentials, RemoteAddressInClear, LanguageRejected, Refused };
    EdgePrepareMode edgePrepareMode = EdgePrepareMode::Ready;
    QString edgeRejectionReason = QStringLiteral("unsupported_translation_pair");
    QString edgeSessionToken = QStringLiteral("edge-session-token-7");

    enum class LanguagesMode { Normal, ContractViolation, WrongNode, NotFound, ServerError, BusinessError, Forbidden, Hold };
    LanguagesMode languagesMode = LanguagesMode::Normal;
    int languagesServed = 0; // the revision of the next catalog is "r" + (languagesServed + 1)
    // Answers held back in Hold mode; releaseLanguages(i) sends the i-th.
    struct Held {
        LocalService::Responder responder;
        QByteArray body;
    };
    QList<Held> heldLanguages;
    void releaseLanguages(int index);
    // Nodes ("main" for the main server) that offer only these speech languages, untranslated.
    QHash<QString, QStringList> nodeSourceCodes;

    bool brokenModelTiers = false;
    // The edge-node list as tests change it, by node id: left out, not ready, moved, or with
    // another ping address.
    QStringList hiddenEdgeNodes;
    QStringList unreadyEdgeNodes;
    QHash<QString, QString> edgeNodeRegions;
    QHash<QString, QString> edgePingUrls;
    QStringList hotwords{QStringLiteral("Kubernetes"), QStringLiteral("gRPC")};

    // The ping endpoints: "/ping" (node "main") and "/edge/ping/{node_id}". A ping waits
    // delayMs before its head; an endless one then writes body chunks until the client goes.
    struct Ping {
        int delayMs = 0;
        int status = 200;
        bool endlessBody = false;
    };
    QHash<QString, Ping> pings; // by node id; absent: answer at once with 200
    QStringList pingQueries;    // the raw query of every ping, in arrival order
    int openPingBodies = 0;     // endless bodies whose connection is still open
};
InterviewRoutesState &interviewRoutesState(LocalService &service);

// The frames the session socket answers with unless a test sets its own script.
QList<QByteArray> defaultInterviewSessionScript();

// Frames of the service, for scripts and pushes.
namespace interview_frames {
// "edge_session_ready" for session 42, offering the lifecycle protocol or not.
QByteArray ready(bool lifecycle, qint64 sessionId = 42);
// "session_lifecycle" version 1 for session 42.
QByteArray lifecycle(const QString &state, const QString &reason, qint64 ackSeq, qint64 stateVersion,
                     qint64 recoveryGeneration = 0, qint64 sessionId = 42);
// An envelope with a business code and message; data {"reason": reason} when one is given.
QByteArray envelope(int code, const QString &msg, const QString &reason = QString());
// {"type": "error", "error": reason, "message": message}.
QByteArray error(const QString &reason, const QString &message);
// An envelope carrying one message (code 0).
QByteArray message(const QString &id, const QString &question, const QString &answer);
// An edge transcript fragment on a channel.
QByteArray transcript(const QString &channel, const QString &text, bool final);
} // namespace interview_frames
