/*
 * Routes loopback HTTP requests and WebSocket upgrades to the handlers that feature modules
 * register by method and path pattern. The constructor fills the route tables; handleRequest()
 * then copies each request, finds the first route that fits and hands its handler a shared
 * responder, at once or after a configured delay. An upgrade takes two passes: handleRequest()
 * queues the handshake in m_pendingHandshakes, and acceptWebSockets() later pairs the finished
 * socket with it by path. Plain requests and unmatched upgrades are kept in m_requests for tests.
 */
#include "local_service.h"

#include "account_routes.h"
#include "captcha_routes.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QTimer>

Q_LOGGING_CATEGORY(lcLocalService, "kestrova.local_service")

#include "core_routes.h"
#include "interview_routes.h"
#include "resume_routes.h"
#include "jd_analysis_routes.h"
#include "resume_analysis_routes.h"
#include "mock_interview_routes.h"
#include "order_routes.h"
#include "written_test_routes.h"
#include "onboarding_routes.h"
#include "knowledge_base_routes.h"
#include "knowledge_import_routes.h"
#include "app_update_routes.h"

namespace {

// The enum key is mixed case ("Get"), so it is upper-cased to compare equal to the methods
// addRoute() stores. A value without a key gives an empty name.
QByteArray methodName(QHttpServerRequest::Method method)
{
    const QMetaEnum meta = QMetaEnum::fromType<QHttpServerRequest::Method>();
    return QByteArray(meta.valueToKey(int(method))).toUpper();
}

} // namespace

// Header names compare without regard to case, and the first match in arrival order wins. A
// missing header and an empty one look the same to the caller.
QByteArray LocalService::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Malformed JSON, an empty body or a top-level array all come out as an empty object, so handlers
// meet absent members and not a parse failure.
QJsonObject LocalService::Request::jsonBody() const
{
    return QJsonDocument::fromJson(body).object();
}

LocalService::LocalService(QObject *parent) : QAbstractHttpServer(parent)
{
    addRoute("GET", QStringLiteral("/health"), [](const Request &, const Responder &responder) {
        sendJson(responder, envelope(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}}));
    });
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &LocalService::acceptWebSockets);
    // Order matters where patterns overlap: handleRequest() takes the first match, so a literal
    // path has to be registered before a braced one of the same method and length.
    registerCoreRoutes(*this);
    registerInterviewRoutes(*this);
    registerAccountRoutes(*this);
    registerResumeRoutes(*this);
    registerJdAnalysisRoutes(*this);
    registerResumeAnalysisRoutes(*this);
    registerCaptchaRoutes(*this);
    registerMockInterviewRoutes(*this);
    registerOrderRoutes(*this);
    registerOnboardingRoutes(*this);
    registerKnowledgeBaseRoutes(*this);
    registerKnowledgeImportRoutes(*this);
    registerAppUpdateRoutes(*this);
    registerWrittenTestRoutes(*this);
}

void LocalService::addWebSocketRoute(const QString &pattern, WebSocketHandler handler)
{
    m_webSocketRoutes.append({pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

void LocalService::acceptWebSockets()
{
    // One signal may stand for several finished handshakes, so the queue is drained.
    while (auto next = nextPendingWebSocketConnection()) {
        QWebSocket *socket = next.release();
        socket->setParent(this);
        const QString path = socket->request().url().path();
        // The path is the only link between a socket and its handshake. Several waiting on one
        // path are taken oldest first.
        const auto pending = std::find_if(m_pendingHandshakes.begin(), m_pendingHandshakes.end(),
                                          [&path](const Request &r) { return r.path == path; });
        bool handled = false;
        if (pending != m_pendingHandshakes.end()) {
            // Copied before the erase, which invalidates the iterator.
            const Request req = *pending;
            m_pendingHandshakes.erase(pending);
            const QStringList segments = req.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            for (const WebSocketRoute &route : std::as_const(m_webSocketRoutes)) {
                QStringList captures;
                // match() looks at the segments alone, so the method and empty handler are filler.
                // The captures found here are dropped: req already carries those set in
                // handleRequest().
                if (!match(Route{"GET", route.segments, {}}, segments, captures))
                    continue;
                route.handler(socket, req);
                handled = true;
                break;
            }
        }
        if (!handled) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no such socket"));
            // The socket is parented to the service by now, so without this it would stay until
            // the service is destroyed.
            socket->deleteLater();
        }
    }
}

LocalService::~LocalService() = default;

quint16 LocalService::start(quint16 port)
{
    m_port = listen(QHostAddress::LocalHost, port);
    if (m_port)
        qCInfo(lcLocalService) << "listening on" << baseUrl();
    return m_port;
}

QString LocalService::baseUrl() const
{
    // Meaningful only after start() succeeds; until then the port in it is 0.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void LocalService::addRoute(const QByteArray &method, const QString &pattern, Handler handler)
{
    // Empty parts are skipped here and for request paths, so "/health" and "/health/" reach the
    // same route.
    m_routes.append({method.toUpper(), pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

void LocalService::setHandlingDelay(const QByteArray &method, const QString &pathPrefix, int ms)
{
    // The old entry goes first, so one method and prefix pair has at most one delay. The new entry
    // joins the end, and with overlapping prefixes the earlier entry wins.
    m_delays.removeIf([&](const Delay &d) { return d.method == method.toUpper() && d.pathPrefix == pathPrefix; });
    if (ms > 0)
        m_delays.append({method.toUpper(), pathPrefix, ms});
}

// Compares segment by segment, case-sensitively: "/api/resumes/{id}" against "/api/resumes/7"
// captures ["7"]. captures is written only on a full match, so a failed try leaves it as it was.
bool LocalService::match(const Route &route, const QStringList &segments, QStringList &captures)
{
    if (route.segments.size() != segments.size())
        return false;
    QStringList found;
    for (int i = 0; i < segments.size(); ++i) {
        const QString &expected = route.segments.at(i);
        if (expected.startsWith(QLatin1Char('{')) && expected.endsWith(QLatin1Char('}')))
            found.append(segments.at(i));
        else if (expected != segments.at(i))
            return false;
    }
    captures = found;
    return true;
}

bool LocalService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // An own copy, because m_requests and a delayed handler need the data after this call has
    // returned.
    Request req;
    req.method = methodName(request.method());
    req.path = request.url().path();
    req.query = request.query();
    req.headers = request.headers();
    req.body = request.body();
    // Method and path only: queries may carry tokens, bodies carry codes and passwords.
    qCInfo(lcLocalService).noquote() << req.method << req.path;
    emit requestReceived(QString::fromLatin1(req.method), req.path);

    const QStringList segments = req.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A WebSocket upgrade: answering true lets the server complete the handshake; the
    // handler gets the socket in acceptWebSockets() with this request's headers.
    if (req.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        for (const WebSocketRoute &route : std::as_const(m_webSocketRoutes)) {
            QStringList captures;
            if (!match(Route{"GET", route.segments, {}}, segments, captures))
                continue;
            req.captures = captures;
            // Queued before returning true, since acceptWebSockets() looks for it once the
            // handshake completes. Such an upgrade is not added to m_requests.
            m_pendingHandshakes.append(req);
            return true;
        }
        m_requests.append(req);
        return false;
    }
    for (const Route &route : std::as_const(m_routes)) {
        QStringList captures;
        if (route.method != req.method || !match(route, segments, captures))
            continue;
        // Set before the append so that requests() shows the captures too.
        req.captures = captures;
        m_requests.append(req);
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        const auto delay = std::find_if(m_delays.cbegin(), m_delays.cend(), [&req](const Delay &d) {
            return d.method == req.method && req.path.startsWith(d.pathPrefix);
        });
        if (delay == m_delays.cend()) {
            route.handler(req, responder);
            return true;
        }
        // The socket as context: a connection gone meanwhile takes the request with it.
        QTimer::singleShot(delay->ms, socket, [socket, handler = route.handler, req, responder]() {
            // A socket object can outlive its connection for a while, so the context alone does
            // not rule out a write to a closed one.
            if (socket->state() == QAbstractSocket::ConnectedState)
                handler(req, responder);
        });
        // Claims the request although its answer is still to come; false would have the server
        // call missingHandler() as well.
        return true;
    }
    m_requests.append(req);
    return false;
}

void LocalService::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto responder = makeResponder(request, socket);
    // A default QJsonValue is null, not undefined, so this reply carries "data":null next to its
    // code, while sendBusinessError() leaves the member out.
    responder.write(QJsonDocument(envelope(QJsonValue(), 404, QStringLiteral("not found"))),
                    QHttpServerResponder::StatusCode::NotFound);
}

QJsonObject LocalService::envelope(const QJsonValue &data, int code, const QString &msg)
{
    QJsonObject body{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
    if (!data.isUndefined())
        body.insert(QStringLiteral("data"), data);
    return body;
}

void LocalService::sendJson(const Responder &responder, const QJsonObject &body,
                            QHttpServerResponder::StatusCode status)
{
    responder->write(QJsonDocument(body), status);
}

void LocalService::sendBusinessError(const Responder &responder, int code, const QString &message)
{
    sendJson(responder, envelope(QJsonValue(QJsonValue::Undefined), code, message));
}

void LocalService::sendRaw(const Responder &responder, const QByteArray &body, const QByteArray &contentType,
                           QHttpServerResponder::StatusCode status)
{
    responder->write(body, contentType, status);
}
