/*
 * Plays the interview service for tests: node pings, session WebSockets, edge preparation,
 * language catalogs, model tiers, node lists and hotwords. One InterviewRoutesState, created on
 * first use and owned by the service, steers the replies and collects what arrived. Session
 * sockets record each text frame and each accepted binary frame, send the script after the first
 * text message and acknowledge lifecycle messages. Language answers can be held and released later
 * by index. Work that may run late, such as delayed pings and socket signals, checks a guarded
 * pointer to the state first.
 */
#include "interview_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

#include <memory>
#include <optional>
#include <utility>

namespace {

// Wraps the plain state in a QObject so that the service can own it and QPointer can tell when it
// is gone.
class StateHolder : public QObject {
public:
    using QObject::QObject;
    InterviewRoutesState state;
};

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Builds one language entry. Sources carry their translation targets and a recommendation, written
// even when empty; entries in the target list (isSource false) have neither member.
QJsonObject option(const QString &code, const QString &label, const QStringList &targets = {},
                   const QString &recommended = QString(), bool isSource = true)
{
    QJsonObject o{{QStringLiteral("code"), code}, {QStringLiteral("label"), label}};
    if (isSource) {
        o.insert(QStringLiteral("translation_targets"), QJsonArray::fromStringList(targets));
        o.insert(QStringLiteral("recommended_translation_target"), recommended);
    }
    return o;
}

// Builds a catalog for one node. A locale other than exactly "zh-CN" gets English labels and en-US
// as the default source.
QJsonObject languages(const QString &locale, const QString &nodeId, const QString &revision, bool violateContract,
                      const std::optional<QStringList> &onlySources = std::nullopt)
{
    const bool zh = locale == QLatin1String("zh-CN");
    // The two sources differ on purpose: zh-CN recommends its target, while en-US offers one and
    // leaves the recommendation empty.
    QJsonArray sources{option(QStringLiteral("zh-CN"), zh ? QStringLiteral("中文") : QStringLiteral("Chinese"),
                              {QStringLiteral("en-US")}, QStringLiteral("en-US")),
                       option(QStringLiteral("en-US"), QStringLiteral("English (US)"), {QStringLiteral("zh-CN")})};
    QString defaultSource = zh ? QStringLiteral("zh-CN") : QStringLiteral("en-US");
    if (onlySources) {
        // A node with fewer languages and no translation.
        sources = {};
        // The code doubles as the label, and the targets stay empty.
        for (const QString &code : *onlySources)
            sources.append(option(code, code));
        // The first listed code becomes the default; an empty list gives an empty default along
        // with no sources.
        defaultSource = onlySources->value(0);
    }
    QJsonArray targets{option(QStringLiteral("en-US"), QStringLiteral("English (US)"), {}, {}, false),
                       option(QStringLiteral("zh-CN"), zh ? QStringLiteral("中文") : QStringLiteral("Chinese"), {}, {}, false)};
    if (violateContract)
        targets = QJsonArray{}; // the sources now name targets that do not exist
    return {{QStringLiteral("node_id"), nodeId},
            {QStringLiteral("revision"), revision},
            {QStringLiteral("default_source"), defaultSource},
            {QStringLiteral("sources"), sources},
            {QStringLiteral("targets"), targets}};
}

// Sorts a binary message into bare audio or a framed packet. A packet that starts like a frame but
// has a bad header is answered with an error and is not recorded.
void recordBinary(InterviewRoutesState &state, QWebSocket *socket, const QString &path, int index, const QByteArray &bytes)
{
    InterviewRoutesState::ReceivedFrame frame;
    frame.bytes = bytes;
    frame.path = path;
    frame.socket = index;
    // The four-byte mark alone decides which path is taken, so any message without it, even an
    // empty one, is stored as BarePcm.
    if (!bytes.startsWith("IAF1")) {
        frame.kind = InterviewRoutesState::ReceivedFrame::Kind::BarePcm;
        state.receivedFrames.append(frame);
        return;
    }
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // The size test comes first because the later ones read up to byte 15. Bytes 12 to 15 hold the
    // payload length, big-endian, and must match exactly: a 656-byte message has to say 640 there.
    const bool valid = bytes.size() >= 16 && p[4] == 1 && p[5] == 16 && (p[6] == 1 || p[6] == 2)
        && (p[7] == 1 || p[7] == 2) && qFromBigEndian<quint32>(p + 12) == quint32(bytes.size() - 16);
    if (!valid) {
        socket->sendTextMessage(QStringLiteral("{\"type\":\"error\",\"error\":\"invalid_audio_frame\"}"));
        return;
    }
    frame.kind = InterviewRoutesState::ReceivedFrame::Kind::Framed;
    frame.source = p[6];
    frame.format = p[7];
    // The sequence number is stored without checking its order, so gaps and repeats stay visible
    // to the test.
    frame.sequence = qFromBigEndian<quint32>(p + 8);
    state.receivedFrames.append(frame);
}

// Serves both session paths; the recorded path and index tell the sockets apart afterwards.
void serveSessionSocket(StateHolder *holder, QWebSocket *socket, const LocalService::Request &handshake)
{
    // Sockets may outlive the state while the service is torn down; the guard drops late signals.
    const QPointer<StateHolder> alive(holder);
    InterviewRoutesState &state = holder->state;
    state.sessionHandshakes.append(handshake);
    ++state.openSessionSockets;
    // Taken before the append, so it is the socket's position in sessionSockets: 0 for the first,
    // 1 for the second. Closed sockets are not removed by the handlers here, so an index keeps its
    // meaning.
    const int index = int(state.sessionSockets.size());
    state.sessionSockets.append(socket);
    const QString path = handshake.path;
    // These two are shared pointers so that each connection has its own script flag and version
    // counter, which outlive this function.
    auto scriptSent = std::make_shared<bool>(false);
    auto stateVersion = std::make_shared<int>(0);
    // "state" refers to the holder's member, not to a local, so it may be used after this function
    // returns, but just while "alive" is set.
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [alive, &state, socket, path, index, scriptSent, stateVersion](const QString &text) {
        if (!alive)
            return;
        // Recorded before any reply goes out, so a test that sees the reply can already find the
        // frame.
        InterviewRoutesState::ReceivedFrame frame;
        frame.bytes = text.toUtf8();
        frame.path = path;
        frame.socket = index;
        state.receivedFrames.append(frame);
        // The script waits for the client's first text message instead of starting on connection.
        // Binary audio does not trigger it, and it is sent once per socket.
        if (!*scriptSent) {
            *scriptSent = true;
            for (const QByteArray &out : std::as_const(state.script))
                socket->sendTextMessage(QString::fromUtf8(out));
        }
        // Acknowledge lifecycle messages as the service does.
        const QJsonObject lifecycle =
            QJsonDocument::fromJson(frame.bytes).object().value(QStringLiteral("client_lifecycle")).toObject();
        // Text that is not JSON, or has no client_lifecycle object, gives an empty object here and
        // gets no acknowledgement.
        if (!lifecycle.isEmpty() && state.acknowledgeLifecycle) {
            ++state.lifecycleFramesAcknowledged;
            // "paused" is answered as "client_paused", any other state as "active". A first
            // message with state "paused" and seq 5 gets ack_seq 5 and state_version 1; the next
            // acknowledgement on that socket has version 2.
            const QJsonObject ack{{QStringLiteral("type"), QStringLiteral("session_lifecycle")},
                                  {QStringLiteral("version"), 1},
                                  {QStringLiteral("state"), lifecycle.value(QStringLiteral("state")) == QLatin1String("paused")
                                       ? QStringLiteral("client_paused") : QStringLiteral("active")},
                                  {QStringLiteral("reason"), lifecycle.value(QStringLiteral("reason"))},
                                  {QStringLiteral("session_id"), 42},
                                  {QStringLiteral("ack_seq"), lifecycle.value(QStringLiteral("seq"))},
                                  {QStringLiteral("state_version"), ++*stateVersion},
                                  {QStringLiteral("recovery_generation"), 0}};
            socket->sendTextMessage(QString::fromUtf8(compact(ack)));
        }
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                     [alive, &state, socket, path, index](const QByteArray &bytes) {
                         if (alive)
                             recordBinary(state, socket, path, index, bytes);
                     });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [alive, &state, socket] {
        // The count is touched just while the state exists, but the socket is disposed of either
        // way.
        if (alive)
            --state.openSessionSockets;
        socket->deleteLater();
    });
}

} // namespace

// The script for a new state: ready, a partial transcript, the final form of the same sentence,
// then an answer envelope. Its session id 42 matches the one edge_prepare hands out.
QList<QByteArray> defaultInterviewSessionScript()
{
    return {
        R"({"type":"edge_session_ready","session_id":42,"capabilities":{"session_lifecycle":1}})",
        R"({"type":"asr_transcript","channel":"system","text":"请介绍一下你自己","session_id":42})",
        R"({"type":"asr_transcript","channel":"system","text":"请介绍一下你自己。","session_id":42,"final":true})",
        R"({"code":0,"msg":"ok","data":{"id":"m-1","question":"请介绍一下你自己","answer":"我有五年后端开发经验。"}})",
    };
}

// Sends to each session socket still connected. The list keeps entries for sockets that have been
// deleted, which their QPointer shows as null.
void InterviewRoutesState::sendToSessions(const QByteArray &frame)
{
    for (const QPointer<QWebSocket> &socket : std::as_const(sessionSockets))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->sendTextMessage(QString::fromUtf8(frame));
}

void InterviewRoutesState::closeSessions()
{
    // Closing does not change the list being walked: the disconnected handler lowers the count and
    // leaves deletion to the event loop.
    for (const QPointer<QWebSocket> &socket : std::as_const(sessionSockets))
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
}

namespace interview_frames {

QByteArray ready(bool lifecycle, qint64 sessionId)
{
    QJsonObject frame{{QStringLiteral("type"), QStringLiteral("edge_session_ready")},
                      {QStringLiteral("session_id"), sessionId}};
    // Without lifecycle support the member is left out altogether, not sent as 0.
    if (lifecycle)
        frame.insert(QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("session_lifecycle"), 1}});
    return compact(frame);
}

// Unlike the automatic acknowledgement, the caller chooses every varying number here, so a test
// can send stale or out-of-order versions.
QByteArray lifecycle(const QString &state, const QString &reason, qint64 ackSeq, qint64 stateVersion,
                     qint64 recoveryGeneration, qint64 sessionId)
{
    return compact({{QStringLiteral("type"), QStringLiteral("session_lifecycle")},
                    {QStringLiteral("version"), 1},
                    {QStringLiteral("state"), state},
                    {QStringLiteral("reason"), reason},
                    {QStringLiteral("session_id"), sessionId},
                    {QStringLiteral("ack_seq"), ackSeq},
                    {QStringLiteral("state_version"), stateVersion},
                    {QStringLiteral("recovery_generation"), recoveryGeneration}});
}

QByteArray envelope(int code, const QString &msg, const QString &reason)
{
    QJsonObject frame{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
    // An empty reason leaves out "data" entirely, giving just code and msg.
    if (!reason.isEmpty())
        frame.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("reason"), reason}});
    return compact(frame);
}

QByteArray error(const QString &reason, const QString &message)
{
    return compact({{QStringLiteral("type"), QStringLiteral("error")},
                    {QStringLiteral("error"), reason},
                    {QStringLiteral("message"), message}});
}

QByteArray message(const QString &id, const QString &question, const QString &answer)
{
    return compact({{QStringLiteral("code"), 0},
                    {QStringLiteral("msg"), QStringLiteral("ok")},
                    {QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), id},
                                                         {QStringLiteral("question"), question},
                                                         {QStringLiteral("answer"), answer}}}});
}

QByteArray transcript(const QString &channel, const QString &text, bool final)
{
    QJsonObject frame{{QStringLiteral("type"), QStringLiteral("asr_transcript")},
                      {QStringLiteral("channel"), channel},
                      {QStringLiteral("text"), text},
                      {QStringLiteral("session_id"), 42}};
    // Partial transcripts carry no "final" member, in line with the default script, where it
    // appears on the finished sentence alone.
    if (final)
        frame.insert(QStringLiteral("final"), true);
    return compact(frame);
}

} // namespace interview_frames

// Sends the answer stored at that position, counted from 0 in order of arrival. Entries stay in
// the list, so answers can be released in any order without shifting the indexes. The index must
// exist, and each one should be released once.
void InterviewRoutesState::releaseLanguages(int index)
{
    const Held held = heldLanguages.at(index);
    LocalService::sendRaw(held.responder, held.body, "application/json");
}

namespace {

// Creates the state when it is first asked for, so a test may configure it before or after the
// routes are registered.
StateHolder *stateHolder(LocalService &service)
{
    // StateHolder has no meta-object of its own: find it by name.
    auto *holder = static_cast<StateHolder *>(
        service.findChild<QObject *>(QStringLiteral("interviewRoutesState"), Qt::FindDirectChildrenOnly));
    if (!holder) {
        holder = new StateHolder(&service);
        holder->setObjectName(QStringLiteral("interviewRoutesState"));
        // Filled in on creation alone, so a script that a test has set survives a later
        // registration.
        holder->state.script = defaultInterviewSessionScript();
    }
    return holder;
}

} // namespace

InterviewRoutesState &interviewRoutesState(LocalService &service)
{
    return stateHolder(service)->state;
}

void registerInterviewRoutes(LocalService &service)
{
    StateHolder *holder = stateHolder(service);
    // The handlers below capture this reference. It points into the holder, which the service
    // owns, not into this function's frame.
    InterviewRoutesState &state = holder->state;
    using Request = LocalService::Request;
    using Responder = LocalService::Responder;
    using Status = QHttpServerResponder::StatusCode;

    // Shared by both ping routes. The query is recorded and the node's settings are copied on
    // arrival, so changing the settings during a delay does not affect a ping already under way.
    const auto servePing = [holder](const QString &node, const Request &request, const Responder &responder) {
        holder->state.pingQueries.append(request.query.toString(QUrl::FullyEncoded));
        // A node without an entry gets a default-constructed Ping.
        const InterviewRoutesState::Ping ping = holder->state.pings.value(node);
        const QPointer<StateHolder> alive(holder);
        // Guarded because the client may have gone by the time a delayed answer runs.
        QPointer<QTcpSocket> socket = responder->socket();
        auto answer = [alive, ping, socket, responder] {
            if (!socket || !alive)
                return;
            if (!ping.endlessBody) {
                LocalService::sendRaw(responder, "pong", "text/plain", QHttpServerResponder::StatusCode(ping.status));
                return;
            }
            // No length is given, so the body lasts until the connection ends. The head is written
            // by hand for that reason.
            socket->write("HTTP/1.1 " + QByteArray::number(ping.status)
                          + " Ping\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            // Raised when the body starts, so a test can watch for a client that leaves such a
            // response open.
            ++alive->state.openPingBodies;
            // Counted down once, when the client has gone (the socket stops being connected or
            // is destroyed with its server).
            auto counted = std::make_shared<bool>(true);
            // Both the timer and the destroyed signal may call this. The exchange returns true
            // just the first time, so the count goes down by one, never two.
            const auto gone = [alive, counted] {
                if (std::exchange(*counted, false) && alive)
                    --alive->state.openPingBodies;
            };
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, responder, gone] {
                // Stopping here ends the writes; the timer itself goes when its parent socket is
                // deleted.
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    gone();
                    return;
                }
                socket->write(QByteArray(4096, 'x'));
            });
            // Covers a socket destroyed before another tick could notice. The timer can serve as
            // context because QObject emits destroyed before it deletes its children.
            QObject::connect(socket, &QObject::destroyed, timer, gone);
            // 4096 bytes every 5 ms is nominally about 800 KiB a second.
            timer->start(5);
        };
        // With the socket as context the delayed call is dropped if the socket is destroyed. A
        // delay of zero or less answers at once.
        if (ping.delayMs > 0)
            QTimer::singleShot(ping.delayMs, socket, answer);
        else
            answer();
    };
    // Plain /ping uses the settings stored under "main", the same name the language route falls
    // back to when no node is given.
    service.addRoute("GET", QStringLiteral("/ping"), [servePing](const Request &request, const Responder &responder) {
        servePing(QStringLiteral("main"), request, responder);
    });
    service.addRoute("GET", QStringLiteral("/edge/ping/{node_id}"), [servePing](const Request &request, const Responder &responder) {
        servePing(request.captures.value(0), request, responder);
    });

    service.addWebSocketRoute(QStringLiteral("/api/interview/session/v2"),
                              [holder](QWebSocket *socket, const Request &handshake) {
                                  serveSessionSocket(holder, socket, handshake);
                              });
    service.addWebSocketRoute(QStringLiteral("/edge/session"), [holder](QWebSocket *socket, const Request &handshake) {
        serveSessionSocket(holder, socket, handshake);
    });

    service.addRoute("POST", QStringLiteral("/api/interview/session/edge_prepare"),
                     [&state, &service](const Request &request, const Responder &responder) {
        using Mode = InterviewRoutesState::EdgePrepareMode;
        // A refusal inside the envelope: code 400107 with a reason in the data, and no HTTP error
        // status passed.
        if (state.edgePrepareMode == Mode::LanguageRejected) {
            LocalService::sendJson(responder, LocalService::envelope(
                QJsonObject{{QStringLiteral("reason"), state.edgeRejectionReason}}, 400107,
                QStringLiteral("language route unavailable")));
            return;
        }
        // A failure at HTTP level, in contrast to the refusal above.
        if (state.edgePrepareMode == Mode::Refused) {
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 500, QStringLiteral("down")),
                                   Status::InternalServerError);
            return;
        }
        // The port is read when the request comes in, so the address points back at this service's
        // own /edge/session route.
        QString url = QStringLiteral("ws://127.0.0.1:%1/edge/session").arg(service.port());
        QString token = state.edgeSessionToken;
        // Two spaces, not an empty text, so a client that merely checks for emptiness would accept
        // it.
        if (state.edgePrepareMode == Mode::MissingCredentials)
            token = QStringLiteral("  ");
        if (state.edgePrepareMode == Mode::RemoteAddressInClear)
            url = QStringLiteral("ws://edge.example.com/edge/session");
        // Node and region are echoed from the query, and are empty when the request left them out.
        // The ids are fixed; 42 is also the session id in the lifecycle acknowledgements.
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{
            {QStringLiteral("session_id"), 42},
            {QStringLiteral("context_id"), 7},
            {QStringLiteral("edge_session_token"), token},
            {QStringLiteral("edge_token_expires_at_ms"), 1'900'000'000'000.0},
            {QStringLiteral("edge_ws_url"), url},
            {QStringLiteral("edge_node_id"), request.query.queryItemValue(QStringLiteral("edge_node_id"), QUrl::FullyDecoded)},
            {QStringLiteral("edge_region"), request.query.queryItemValue(QStringLiteral("edge_region"), QUrl::FullyDecoded)}}));
    });

    service.addRoute("GET", QStringLiteral("/api/interview/languages"), [&state](const Request &request, const Responder &responder) {
        using Mode = InterviewRoutesState::LanguagesMode;
        const QString locale = request.query.queryItemValue(QStringLiteral("locale"), QUrl::FullyDecoded);
        QString node = request.query.queryItemValue(QStringLiteral("edge_node_id"), QUrl::FullyDecoded);
        if (node.isEmpty())
            node = QStringLiteral("main");
        // Done before the per-node lookup further down, so "edge-sh-1" is both reported and looked
        // up as "edge-sh-1-elsewhere".
        if (state.languagesMode == Mode::WrongNode)
            node += QStringLiteral("-elsewhere");
        // These cases return before the counter below moves, so languagesServed counts catalogs
        // built, not requests. The remaining modes fall through and shape the catalog instead.
        switch (state.languagesMode) {
        case Mode::NotFound:
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 404, QStringLiteral("not found")), Status::NotFound);
            return;
        case Mode::ServerError:
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 500, QStringLiteral("boom")), Status::InternalServerError);
            return;
        case Mode::Forbidden:
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 403, QStringLiteral("forbidden")), Status::Forbidden);
            return;
        case Mode::BusinessError:
            LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 400001, QStringLiteral("bad locale")));
            return;
        default:
            break;
        }
        // The first catalog is "r1" and each later one has a new revision, held ones included.
        const QString revision = QStringLiteral("r%1").arg(++state.languagesServed);
        // Tests for the key, not for a non-empty list: a node entered with no codes gets a catalog
        // without sources, while an unknown node gets the full one.
        const auto only = state.nodeSourceCodes.contains(node) ? std::optional<QStringList>(state.nodeSourceCodes.value(node))
                                                               : std::nullopt;
        QJsonObject catalog = languages(locale, node, revision, state.languagesMode == Mode::ContractViolation, only);
        if (state.languagesMode == Mode::Hold) {
            // Held answers are told apart by a source named after their revision.
            QJsonArray sources = catalog.value(QStringLiteral("sources")).toArray();
            // The third catalog, for example, gains a source "x-r3" labelled "r3". The array is a
            // copy, so it has to be put back into the catalog.
            sources.append(option(QStringLiteral("x-") + revision, revision));
            catalog.insert(QStringLiteral("sources"), sources);
        }
        const QByteArray body = compact(LocalService::envelope(catalog));
        if (state.languagesMode == Mode::Hold) {
            // The body is fixed now, so changes a test makes before calling releaseLanguages do
            // not alter it.
            state.heldLanguages.append({responder, body});
            return;
        }
        LocalService::sendRaw(responder, body, "application/json");
    });

    service.addRoute("GET", QStringLiteral("/api/interview/model_tiers"), [&state](const Request &, const Responder &responder) {
        // "quality" is listed first but has order 2, so showing the tiers properly needs a sort.
        // "beta" is disabled and has neither label nor order.
        QJsonArray tiers{
            QJsonObject{{QStringLiteral("id"), QStringLiteral("quality")}, {QStringLiteral("label"), QStringLiteral("Quality")},
                        {QStringLiteral("order"), 2}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("speed")}, {QStringLiteral("label"), QStringLiteral("Speed")},
                        {QStringLiteral("order"), 1}, {QStringLiteral("is_default"), true}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("beta")}, {QStringLiteral("enabled"), false}},
        };
        // An id that is a number instead of text, added after the good entries.
        if (state.brokenModelTiers)
            tiers.append(QJsonObject{{QStringLiteral("id"), 17}});
        LocalService::sendJson(responder, LocalService::envelope(
            QJsonObject{{QStringLiteral("default_tier"), QStringLiteral("speed")}, {QStringLiteral("tiers"), tiers}}));
    });

    service.addRoute("GET", QStringLiteral("/api/interview/session/edge_nodes"), [&service, &state](const Request &, const Responder &responder) {
        // The first node is complete. The second is sparse: "healthy" is the text "true" rather
        // than a boolean, there are no addresses, and it reports an error.
        QJsonArray nodes{
            QJsonObject{{QStringLiteral("id"), QStringLiteral("edge-sh-1")}, {QStringLiteral("region"), QStringLiteral("cn-shanghai")},
                        {QStringLiteral("public_ws_url"), QStringLiteral("ws://127.0.0.1:%1/edge/session").arg(service.port())},
                        {QStringLiteral("ping_url"), QStringLiteral("http://127.0.0.1:%1/health").arg(service.port())},
                        {QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("healthy"), true},
                        {QStringLiteral("alive"), true}, {QStringLiteral("ready"), true}, {QStringLiteral("readiness_checked"), true}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("edge-hk-1")}, {QStringLiteral("region"), QStringLiteral("hk")},
                        {QStringLiteral("healthy"), QStringLiteral("true")}, {QStringLiteral("error"), QStringLiteral("draining")}},
        };
        QJsonArray served;
        // The overrides are keyed by node id and applied to a copy for this reply, so clearing
        // them in the state brings the defaults back.
        for (const QJsonValue &v : nodes) {
            QJsonObject node = v.toObject();
            const QString id = node.value(QStringLiteral("id")).toString();
            if (state.hiddenEdgeNodes.contains(id))
                continue;
            // Changes "ready" alone; "healthy" and "alive" keep their values, so the node looks up
            // but not ready.
            if (state.unreadyEdgeNodes.contains(id))
                node.insert(QStringLiteral("ready"), false);
            if (state.edgeNodeRegions.contains(id))
                node.insert(QStringLiteral("region"), state.edgeNodeRegions.value(id));
            // Can also give a ping address to a node that has none by default, such as
            // "edge-hk-1".
            if (state.edgePingUrls.contains(id))
                node.insert(QStringLiteral("ping_url"), state.edgePingUrls.value(id));
            served.append(node);
        }
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{{QStringLiteral("nodes"), served}}));
    });

    // Builds the reply for both reading and replacing, so a PUT answers with just what a following
    // GET would show.
    const auto hotwordList = [&state] {
        QJsonArray items;
        // Ids are positions counted from 1, made anew for each reply. A word's id therefore
        // changes when the list before it does.
        for (int i = 0; i < state.hotwords.size(); ++i)
            items.append(QJsonObject{{QStringLiteral("id"), i + 1}, {QStringLiteral("text"), state.hotwords.at(i)}});
        return LocalService::envelope(QJsonObject{{QStringLiteral("term_count"), int(state.hotwords.size())},
                                                  {QStringLiteral("items"), items}});
    };
    service.addRoute("GET", QStringLiteral("/api/interview/hotwords"), [hotwordList](const Request &, const Responder &responder) {
        LocalService::sendJson(responder, hotwordList());
    });
    service.addRoute("PUT", QStringLiteral("/api/interview/hotwords"), [&state, hotwordList](const Request &request, const Responder &responder) {
        // The PUT replaces the whole list, so a body without "items" empties it. An item whose
        // text is missing is kept as an empty word.
        state.hotwords.clear();
        for (const QJsonValue &item : request.jsonBody().value(QStringLiteral("items")).toArray())
            state.hotwords.append(item.toObject().value(QStringLiteral("text")).toString());
        LocalService::sendJson(responder, hotwordList());
    });
    // The reply is fixed and the stored list is left alone, so a later GET does not contain these
    // two words.
    service.addRoute("POST", QStringLiteral("/api/interview/hotwords/generate"), [](const Request &, const Responder &responder) {
        const QJsonArray items{QJsonObject{{QStringLiteral("id"), 11}, {QStringLiteral("text"), QStringLiteral("Redis")}},
                               QJsonObject{{QStringLiteral("id"), 12}, {QStringLiteral("text"), QStringLiteral("消息队列")}}};
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{
            {QStringLiteral("term_count"), 4}, {QStringLiteral("added_count"), 2}, {QStringLiteral("skipped_count"), 0},
            {QStringLiteral("items"), items}}));
    });

}
