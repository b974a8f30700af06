#pragma once

#include <QAbstractHttpServer>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <QWebSocket>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcLocalService)

// A stand-in for the maker's service, for the tests and the run command. It speaks the
// service's wire formats on loopback; its state lives in memory. Features register their
// endpoints with addRoute().
class LocalService : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers; // in the order received
        QByteArray body;
        QStringList captures; // the {…} segments of the matched route

        QByteArray header(const QByteArray &name) const;
        QJsonObject jsonBody() const;
    };
    // Shared so a handler can answer later (stalls, event streams).
    using Responder = std::shared_ptr<QHttpServerResponder>;
    using Handler = std::function<void(const Request &request, const Responder &responder)>;

    explicit LocalService(QObject *parent = nullptr);
    ~LocalService() override;

    // Listens on loopback; port 0 takes a free port. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    // Pattern segments in braces match any one segment: "/api/resumes/{id}".
    void addRoute(const QByteArray &method, const QString &pattern, Handler handler);

    // WebSocket upgrades are dispatched by path; the handler owns the socket (parented to
    // the service). Request carries the handshake's path, query and headers. Unmatched
    // upgrades are closed.
    using WebSocketHandler = std::function<void(QWebSocket *socket, const Request &handshake)>;
    void addWebSocketRoute(const QString &pattern, WebSocketHandler handler);

    // Requests of this method whose path starts with pathPrefix are handled this many
    // milliseconds after they arrive (they are logged at once), while their connection lasts:
    // a slow service, so a test can land something while an answer is on its way. A client
    // gone meanwhile is as if its request was lost on the way. 0 removes the delay.
    void setHandlingDelay(const QByteArray &method, const QString &pathPrefix, int ms);

    // What arrived, for tests. Never logged.
    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The service envelope {code, data, msg}; data left out when undefined.
    static QJsonObject envelope(const QJsonValue &data = QJsonValue(QJsonValue::Undefined),
                                int code = 0, const QString &msg = QStringLiteral("ok"));
    static void sendJson(const Responder &responder, const QJsonObject &body,
                         QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok);
    static void sendRaw(const Responder &responder, const QByteArray &body, const QByteArray &contentType,
                        QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok);
    // A refusal the way the service words it: HTTP 200 and a business code, no data.
    static void sendBusinessError(const Responder &responder, int code, const QString &message);

signals:
    void requestReceived(const QString &method, const QString &path);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    static bool match(const Route &route, const QStringList &segments, QStringList &captures);
    void acceptWebSockets();

    struct WebSocketRoute {
        QStringList segments;
        WebSocketHandler handler;
    };
    QList<WebSocketRoute> m_webSocketRoutes;
    QList<Request> m_pendingHandshakes;

    struct Delay {
        QByteArray method;
        QString pathPrefix;
        int ms = 0;
    };
    QList<Delay> m_delays;

    quint16 m_port = 0;
    QList<Route> m_routes;
    QList<Request> m_requests;
};
