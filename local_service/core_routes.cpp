/*
 * Gives clients of the service replies that are valid, malformed, cut short, oversized or never
 * finished, chosen by a case name in the path. Well-formed HTTP goes through the LocalService
 * helpers, while the broken transfers are written by timers straight to the responder's socket.
 * One CoreRoutesHolder, a named child of the service, carries the state that tests read and the
 * listener behind silentPort. registerCoreRoutes must run before coreRoutesState, because
 * registration creates that holder. The WebSocket echo and the analytics collector record what
 * they receive in the same state.
 */
#include "core_routes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using Status = QHttpServerResponder::StatusCode;

// Ties the state and the silent listener to the service's lifetime. The route handlers capture a
// bare pointer to it, so it has to exist as long as they can be called.
class CoreRoutesHolder : public QObject {
public:
    using QObject::QObject;
    CoreRoutesState state;
    // Accepts connections and leaves them unanswered, so a client pointed here connects but waits
    // for a reply.
    QTcpServer silent;
    // Accepted sockets, kept for reference; the listener stays their QObject parent and owner.
    QList<QTcpSocket *> held;
};

// The class has no Q_OBJECT, so the object name is what identifies it among the service's direct
// children. The result is null before registration.
CoreRoutesHolder *holder(LocalService &service)
{
    return service.findChild<CoreRoutesHolder *>(QStringLiteral("coreRoutes"), Qt::FindDirectChildrenOnly);
}

// Raw HTTP on the responder's socket so the bytes on the wire are exactly the script's,
// written in pieces of `chunk` bytes, one piece every `intervalMs`.
void writeRawStream(const Responder &responder, const QByteArray &head, const QByteArray &body, int chunk,
                    bool close = true, int intervalMs = 1)
{
    QTcpSocket *socket = responder->socket();
    socket->write(head);
    // Zero or less means the whole body in one piece. An empty body leaves chunk at 0, which does
    // no harm because the first tick already finds nothing to send.
    if (chunk <= 0)
        chunk = int(body.size());
    // Shared because the lambda's own captures are const, and the position has to advance from
    // tick to tick.
    auto offset = std::make_shared<qsizetype>(0);
    // As a child of the socket the timer dies with it, so no tick can write to a destroyed socket.
    auto *timer = new QTimer(socket);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, socket, [responder, socket, timer, body, chunk, offset, close]() {
        // The end is noticed one tick after the last piece. With a 20-byte body and chunk 0, the
        // first tick writes 20 bytes, and the second sees 20 >= 20 and closes or leaves the
        // connection open as asked.
        if (*offset >= body.size()) {
            timer->stop();
            timer->deleteLater();
            socket->flush();
            if (close)
                socket->disconnectFromHost();
            return;
        }
        // mid() shortens the last piece by itself. The flush after it hands each piece to the
        // system at once, so that pieces are not gathered into one write.
        socket->write(body.mid(*offset, chunk));
        socket->flush();
        *offset += chunk;
    });
    timer->start();
}

// Records when the client closes a connection that would otherwise stay open.
void recordClientClose(CoreRoutesHolder *h, const Responder &responder, const QString &which)
{
    // The signal fires whichever side closes, so use this just for cases where the server leaves
    // the connection open. Taking h as context drops the connection when the holder is destroyed.
    QObject::connect(responder->socket(), &QTcpSocket::disconnected, h,
                     [h, which]() { h->state.envelopesClosedByClient.append(which); });
}

// 58 bytes long; the cut-short cases below derive their lengths from it.
const QByteArray kOkEnvelope = R"({"code":0,"data":{"name":"kestrova","count":3},"msg":"ok"})";

// The framing argument is one or more complete header lines, each ending in \r\n. It is what the
// broken cases vary: a content length that may be wrong, or chunked encoding.
QByteArray envelopeHead(const QByteArray &framing, int status = 200)
{
    const QByteArray reason = status == 200 ? "OK" : "Internal Server Error";
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: application/json\r\n" + framing
        + "Connection: close\r\n\r\n";
}

QByteArray contentLength(qsizetype length)
{
    return "Content-Length: " + QByteArray::number(length) + "\r\n";
}

// A valid envelope of exactly `size` bytes: its data is one long text.
QByteArray envelopeOfSize(qsizetype size)
{
    // Head and tail take 26 and 14 bytes, so size must be at least 40. For 16 MiB (16777216 bytes)
    // the filler is 16777176 characters.
    const QByteArray head = R"({"code":0,"data":{"blob":")";
    const QByteArray tail = R"("},"msg":"ok"})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Announces 256 MiB and keeps writing while the client reads, a MiB at a time: a client
// that holds all of it runs out of memory, one with a cap closes the connection.
void writeEndlessBody(const Responder &responder)
{
    QTcpSocket *socket = responder->socket();
    // The body opens as JSON but its text is never closed, so no prefix of it parses as a complete
    // envelope.
    socket->write(envelopeHead(contentLength(256 * 1024 * 1024)) + R"({"code":0,"data":")");
    auto *timer = new QTimer(socket);
    timer->setInterval(1);
    auto written = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [responder, socket, timer, written]() {
        // Stops at 255 MiB, short of the announced 256, so the response never completes. The
        // connection is left open here, which makes the client's close the event worth recording.
        if (socket->state() != QAbstractSocket::ConnectedState || *written >= 255 * 1024 * 1024) {
            timer->stop();
            return;
        }
        // Waits while over 1 MiB is still unsent. Without this a client that stops reading would
        // make the server's own buffer grow; with it the queue stays at about 2 MiB or less.
        if (socket->bytesToWrite() > 1024 * 1024)
            return;
        socket->write(QByteArray(1024 * 1024, 'x'));
        *written += 1024 * 1024;
    });
    timer->start();
}

// /api/test/envelope/{case}: one reply per way a service answer can look.
void answerEnvelope(CoreRoutesHolder *h, const Request &request, const Responder &responder)
{
    // Most replies are raw text on purpose, because building them with the envelope helper would
    // not allow a missing, mistyped or oddly written member.
    const QString which = request.captures.value(0);
    if (which == QLatin1String("ok-data")) {
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{{"name", "kestrova"}, {"count", 3}}));
    } else if (which == QLatin1String("ok-no-data")) {
        LocalService::sendRaw(responder, R"({"code":0,"msg":"ok"})", "application/json");
    } else if (which == QLatin1String("ok-null-data")) {
        LocalService::sendRaw(responder, R"({"code":0,"data":null,"msg":"ok"})", "application/json");
    } else if (which == QLatin1String("business")) {
        LocalService::sendRaw(responder, R"({"code":407002,"msg":"积分不足"})", "application/json");
    } else if (which == QLatin1String("server-error")) {
        // The body claims success while the HTTP status says 500, so a client that looks at the
        // code alone would take it for a good answer.
        LocalService::sendRaw(responder, R"({"code":0,"data":{"name":"x"},"msg":"ok"})", "application/json",
                              Status::InternalServerError);
    } else if (which == QLatin1String("created")) {
        // A success status other than 200, with an envelope that has no data.
        LocalService::sendRaw(responder, R"({"code":0,"msg":"ok"})", "application/json", Status::Created);
    } else if (which == QLatin1String("redirect-away")) {
        // Another origin (loopback, nothing listens): a client that followed would fail to connect.
        responder->write(QByteArray("moved"),
                         {{"Content-Type", "text/plain"},
                          {"Location", "http://127.0.0.2:9/api/test/envelope/ok-data"}},
                         Status::Found);
    } else if (which == QLatin1String("unauthorized")) {
        LocalService::sendRaw(responder, R"({"code":401001,"msg":"expired"})", "application/json",
                              Status::Unauthorized);
    } else if (which == QLatin1String("invalid-utf8")) {
        // The bytes FF and FE cannot occur in UTF-8. This is an ordinary literal since a raw
        // string would send the escapes as text.
        LocalService::sendRaw(responder, QByteArray("{\"code\":0,\"msg\":\"\xff\xfe\"}"), "application/json");
    } else if (which == QLatin1String("not-json")) {
        LocalService::sendRaw(responder, "<html>gateway</html>", "text/html");
    } else if (which == QLatin1String("not-object")) {
        // Valid JSON whose top level is an array, which sets it apart from the case above that
        // does not parse at all.
        LocalService::sendRaw(responder, "[0,1]", "application/json");
    } else if (which == QLatin1String("code-missing")) {
        LocalService::sendRaw(responder, R"({"data":{},"msg":"ok"})", "application/json");
    } else if (which == QLatin1String("code-text")) {
        // The zero is a string here, so a reader that converts loosely would take it for success.
        LocalService::sendRaw(responder, R"({"code":"0","msg":"ok"})", "application/json");
    } else if (which == QLatin1String("code-zero-point-zero")) {
        // Numerically equal to 0, just written differently. It pairs with the next case, where 0.5
        // would become 0, and so success, if it were cut to an integer.
        LocalService::sendRaw(responder, R"({"code":0.0,"data":{"value":"x"},"msg":"ok"})", "application/json");
    } else if (which == QLatin1String("code-fraction")) {
        LocalService::sendRaw(responder, R"({"code":0.5,"msg":"ok"})", "application/json");
    } else if (which == QLatin1String("data-wrong-type")) {
        // The envelope is sound and the code is 0; the data is text where a caller may expect an
        // object.
        LocalService::sendRaw(responder, R"({"code":0,"data":"text","msg":"ok"})", "application/json");
    } else if (which == QLatin1String("stall")) {
        // Never answers; the client's cancel or the test's end closes it.
    } else if (which == QLatin1String("held")) {
        // The stored copy lets a test write the answer after this handler has returned.
        h->state.heldEnvelopes.append(responder);
    } else if (which == QLatin1String("short-content-length")) {
        // Announces more than it sends, then closes: what arrived is valid JSON.
        writeRawStream(responder, envelopeHead(contentLength(kOkEnvelope.size() + 100)), kOkEnvelope, 0);
    } else if (which == QLatin1String("chunked-unfinished")) {
        // One chunk holding the whole envelope, then a close instead of the last chunk.
        const QByteArray chunk = QByteArray::number(kOkEnvelope.size(), 16) + "\r\n" + kOkEnvelope + "\r\n";
        // The chunk begins with the size in hex, 3a for 58 bytes. What is missing is the final
        // "0\r\n\r\n", so the transfer is incomplete although the JSON inside is whole.
        writeRawStream(responder, envelopeHead("Transfer-Encoding: chunked\r\n"), chunk, 0);
    } else if (which == QLatin1String("closed-mid-body")) {
        // Announces 58 bytes, sends {"code":0,"data":{"n and closes, so here the JSON is broken
        // too.
        writeRawStream(responder, envelopeHead(contentLength(kOkEnvelope.size())), kOkEnvelope.left(20), 0);
    } else if (which == QLatin1String("head-then-hold")) {
        // Part of the body, then silence on an open connection.
        recordClientClose(h, responder, which);
        // The same 20 bytes as above, but the false keeps the connection open, leaving the client
        // to decide when to give up.
        writeRawStream(responder, envelopeHead(contentLength(kOkEnvelope.size())), kOkEnvelope.left(20), 0, false);
    } else if (which == QLatin1String("trickle")) {
        // The whole envelope, two bytes every 40 ms: slow, never silent for long.
        writeRawStream(responder, envelopeHead(contentLength(kOkEnvelope.size())), kOkEnvelope, 2, true, 40);
    } else if (which == QLatin1String("at-cap")) {
        // Together with the next case this sits on either side of a 16 MiB limit: exactly at it,
        // then one byte beyond. Both bodies are valid JSON, so size is the sole difference.
        LocalService::sendRaw(responder, envelopeOfSize(16 * 1024 * 1024), "application/json");
    } else if (which == QLatin1String("over-cap")) {
        LocalService::sendRaw(responder, envelopeOfSize(16 * 1024 * 1024 + 1), "application/json");
    } else if (which == QLatin1String("huge")) {
        // Hooked up before the body starts, so that a client that closes early is still recorded.
        recordClientClose(h, responder, which);
        writeEndlessBody(responder);
    } else if (which == QLatin1String("error-over-cap")) {
        // An error body of 2 MiB that is not JSON, for clients that limit how much of an error
        // reply they keep.
        LocalService::sendRaw(responder, QByteArray(2 * 1024 * 1024, 'e'), "text/plain", Status::InternalServerError);
    } else if (which == QLatin1String("error-over-cap-cjk")) {
        // Three bytes a character: the error cap falls inside one.
        LocalService::sendRaw(responder, QString(400 * 1024, QChar(0x4E2D)).toUtf8(), "text/plain; charset=utf-8",
                              Status::InternalServerError);
    } else if (which == QLatin1String("set-cookie")) {
        // A good envelope with a cookie and caching allowed; a repeated request shows whether the
        // client holds on to either.
        responder->write(kOkEnvelope,
                         {{"Content-Type", "application/json"},
                          {"Set-Cookie", "session=abc; Path=/"},
                          {"Cache-Control", "max-age=3600"}},
                         Status::Ok);
    } else if (which == QLatin1String("peer")) {
        // The client's end of the connection: the same port twice means a reused connection.
        LocalService::sendJson(responder,
                               LocalService::envelope(QJsonObject{{"peer", int(responder->socket()->peerPort())}}));
    } else {
        LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 404, QStringLiteral("no such case")),
                               Status::NotFound);
    }
}

// Gives no length, so closing the connection is what ends the body. The type and status can be
// varied to produce replies that are not event streams.
QByteArray sseHead(const QByteArray &contentType = "text/event-stream", int status = 200)
{
    const QByteArray reason = status == 200 ? "OK" : status == 401 ? "Unauthorized" : "Error";
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: " + contentType
        + "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
}

// The scripted event stream: a BOM, comments, every line ending, ids, retry and a last
// event without its blank line.
const QByteArray kSseScript = "\xEF\xBB\xBF: keep-alive\r\n"
                              "retry: 3000\r\n"
                              "event: progress\n"
                              "data: x\n"
                              "id: 7\n"
                              "\n"
                              "data:a\r\n"
                              "data: b\r"
                              "\r"
                              "retry: soon\n"
                              "event: only-name\n"
                              "id: 9\n"
                              "\n"
                              "data: {\"n\":1}\n"
                              "\n"
                              "data: tail";

// /api/test/sse/{case} and /api/test/sse/{case}/{chunk}: GET and POST.
void answerSse(CoreRoutesHolder *h, const Request &request, const Responder &responder)
{
    const QString which = request.captures.value(0);
    // Connected before anything is written, so an early abort is not missed. The other cases are
    // left out because the server closes those itself, which would raise the same signal.
    if (which == QLatin1String("hold") || which == QLatin1String("stall") || which == QLatin1String("long-line")) {
        // These never end on their own: only the client's abort closes them.
        QObject::connect(responder->socket(), &QTcpSocket::disconnected, h,
                         [h, which]() { h->state.streamsClosedByClient.append(which); });
    }
    // The piece size comes from ?chunk= or from a second path segment.
    const int chunk = request.captures.size() > 1 ? request.captures.value(1).toInt()
                                                  : request.query.queryItemValue(QStringLiteral("chunk")).toInt();
    if (which == QLatin1String("script")) {
        // Read by the event-stream rules, the script gives three events: "x" as progress with id
        // 7, "a" and "b" joined by a line feed, and {"n":1} under id 9. "retry: soon" is ignored,
        // "only-name" has no data, and "tail" lacks its blank line. A piece size of 1 also splits
        // the BOM and the \r\n pairs.
        writeRawStream(responder, sseHead(), kSseScript, chunk);
    } else if (which == QLatin1String("json-lines")) {
        // The bad event stands between two good ones, so a test can see whether a client goes on
        // after it.
        writeRawStream(responder, sseHead(), "data: {\"n\":1}\n\ndata: not json\n\ndata: {\"n\":2}\n\n", chunk);
    } else if (which == QLatin1String("last-event-id")) {
        // Looks for the header itself, not its value, to tell an absent header from an empty one:
        // the reply is "none" for the first and "[]" for the second.
        const bool has = request.headers.end()
            != std::find_if(request.headers.begin(), request.headers.end(), [](const auto &h) {
                   return h.first.compare("Last-Event-ID", Qt::CaseInsensitive) == 0;
               });
        const QByteArray value = has ? "[" + request.header("Last-Event-ID") + "]" : QByteArray("none");
        writeRawStream(responder, sseHead(), "data: " + value + "\n\n", chunk);
    } else if (which == QLatin1String("unauthorized")) {
        writeRawStream(responder, sseHead("application/json", 401), R"({"code":401001,"msg":"expired"})", chunk);
    } else if (which == QLatin1String("server-error")) {
        // Both the status and the fractional code are wrong for success, and 5.5 is no usable
        // integer code either.
        writeRawStream(responder, sseHead("application/json", 500), R"({"code":5.5})", chunk);
    } else if (which == QLatin1String("wrong-type")) {
        // Status 200 with a JSON body: the content type is the sign that no event stream follows.
        writeRawStream(responder, sseHead("application/json"), R"({"code":0,"data":{}})", chunk);
    } else if (which == QLatin1String("long-line")) {
        // 2 MiB without a line end: more than any client should buffer. Kept open, so only
        // a client that gives up closes it.
        writeRawStream(responder, sseHead(), "data: " + QByteArray(2 * 1024 * 1024, 'x'), 64 * 1024, false);
    } else if (which == QLatin1String("invalid-utf8")) {
        // A good event comes first, so a test can tell whether it is delivered before the bad byte
        // is met.
        writeRawStream(responder, sseHead(), "data: ok\n\ndata: \xff\n\n", chunk);
    } else if (which == QLatin1String("hold")) {
        // One complete event, then an open and silent connection.
        writeRawStream(responder, sseHead(), "data: first\n\n", chunk, false);
    } else if (which == QLatin1String("redirect-away")) {
        // To another origin: the silent port, which would hold a client that followed.
        const QByteArray location = "http://127.0.0.1:" + QByteArray::number(h->state.silentPort) + "/api/test/sse/script";
        // Written by hand like the streams, so the redirect can also be delivered in pieces.
        writeRawStream(responder,
                       "HTTP/1.1 302 Found\r\nLocation: " + location
                           + "\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n",
                       "moved", chunk);
    } else if (which == QLatin1String("stall")) {
        // No head at all.
    } else {
        LocalService::sendJson(responder, LocalService::envelope(QJsonValue(), 404, QStringLiteral("no such case")),
                               Status::NotFound);
    }
}

} // namespace

CoreRoutesState &coreRoutesState(LocalService &service)
{
    // Does not check for null, so registerCoreRoutes has to come first.
    return holder(service)->state;
}

void registerCoreRoutes(LocalService &service)
{
    auto *h = new CoreRoutesHolder(&service);
    // Without this name holder() finds nothing.
    h->setObjectName(QStringLiteral("coreRoutes"));
    // Port 0 lets the system choose a free one. If listening fails, silentPort stays 0 and the
    // remaining routes are still registered.
    if (h->silent.listen(QHostAddress::LocalHost, 0)) {
        h->state.silentPort = h->silent.serverPort();
        // One signal may stand for several waiting connections, hence the loop until none is left.
        QObject::connect(&h->silent, &QTcpServer::newConnection, h, [h]() {
            while (QTcpSocket *socket = h->silent.nextPendingConnection())
                h->held.append(socket); // read nothing, answer nothing
        });
    }

    // The same handler serves all five methods, so a client can try each case with any of them.
    for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        service.addRoute(method, QStringLiteral("/api/test/envelope/{case}"),
                         [h](const Request &request, const Responder &responder) { answerEnvelope(h, request, responder); });
    for (const QByteArray method : {"GET", "POST"})
        service.addRoute(method, QStringLiteral("/api/test/sse/{case}"),
                         [h](const Request &request, const Responder &responder) { answerSse(h, request, responder); });
    // With this path captures holds two entries, which is how answerSse knows to take the piece
    // size from the path and not from the query.
    for (const QByteArray method : {"GET", "POST"})
        service.addRoute(method, QStringLiteral("/api/test/sse/{case}/{chunk}"),
                         [h](const Request &request, const Responder &responder) { answerSse(h, request, responder); });

    service.addWebSocketRoute(QStringLiteral("/api/test/ws/echo"), [h](QWebSocket *socket, const Request &handshake) {
        // Recorded on connection, so a handshake can be checked even if no message follows.
        h->state.webSocketHandshakes.append(handshake);
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [socket](const QString &message) { socket->sendTextMessage(message); });
        // Deferred deletion, because the socket is still emitting the signal that triggers it.
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    });

    service.addRoute("POST", QStringLiteral("/api/share"), [h](const Request &request, const Responder &responder) {
        // Stored before the mode is looked at, so refused and unanswered events show up in the
        // list too.
        h->state.analyticsEvents.append(request);
        switch (h->state.analyticsMode) {
        case CoreRoutesState::AnalyticsMode::Accept:
            LocalService::sendRaw(responder, "{}", "application/json");
            break;
        case CoreRoutesState::AnalyticsMode::Fail:
            LocalService::sendRaw(responder, "{}", "application/json", Status::BadRequest);
            break;
        // Writes nothing, which leaves the client waiting.
        case CoreRoutesState::AnalyticsMode::Stall:
            break;
        }
    });
}
