// The WebSocket half of BaseApiClient: token placement, same-origin rules and the open
// time limit.
#include "api_client.h"

#include "clock.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebSocket>

Q_DECLARE_LOGGING_CATEGORY(lcApiClient)

namespace {

// Remembers that an attempt to open has ended, and announces it at most once. The flag is for code
// that looks after the signal has already gone out.
class OpenLatch : public QObject {
    Q_OBJECT
public:
    bool isSettled = false;
    void settle()
    {
        if (isSettled)
            return;
        // Set before the signal, so a further settle() made while listeners run returns early.
        isSettled = true;
        emit settled();
    }
signals:
    void settled();
};

// "scheme:" at the start: an absolute address, whatever else is wrong with it.
bool hasScheme(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(text).hasMatch();
}

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("wss") ? 443 : 80;
}

QueryParams queryItems(const QUrl &url)
{
    QueryParams items;
    const QUrlQuery query(url);
    // Decoded, so keys are compared by meaning: %74oken is found as token.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        items.append({key, value});
    return items;
}

void setQuery(QUrl &url, const QueryParams &items)
{
    if (items.isEmpty()) {
        // A null query removes the question mark too, where an empty one would leave it.
        url.setQuery(QString());
        return;
    }
    url.setQuery(encodeQuery(items), QUrl::StrictMode);
}

void putQueryItem(QueryParams &items, const QString &key, const QString &value)
{
    // Replaces the value in place, so the order of the items is kept; the key match is
    // case-sensitive.
    for (auto &item : items) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    items.append({key, value});
}

// For logs: never the query, which may carry a token.
QString redacted(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

} // namespace

// Opens a socket from either a full address or a path on the API host. With requireAuth the token
// travels as a query item, unlike in connectRawSameOriginWebSocket, which sends it as a header.
QCoro::Task<Result<WebSocketChannel>> BaseApiClient::connectWebSocket(QString path, QueryParams query,
                                                                      bool requireAuth)
{
    QueryParams effective = query;
    if (requireAuth)
        putQueryItem(effective, QStringLiteral("token"), _token().value_or(QString()));

    // An address with a scheme is parsed once, strictly, and stands or falls as an address:
    // it never falls back to being a path on the API host.
    QUrl url;
    const QString trimmed = path.trimmed();
    if (hasScheme(trimmed)) {
        const QUrl given(trimmed, QUrl::StrictMode);
        if (!given.isValid() || given.host().isEmpty())
            co_return Result<WebSocketChannel>::error(
                RawWebSocketSecurityException(QStringLiteral("WebSocket URL is invalid.")));
        const QString givenScheme = given.scheme().toLower();
        if (!isSecureOrLoopback(given, WireTransport::webSocket))
            co_return Result<WebSocketChannel>::error(
                RawWebSocketSecurityException(QStringLiteral("WebSocket URL must use wss.")));
        // The sign-in token goes only to our own service; a service-given address on another
        // host brings its own credentials (requireAuth false). Plain ws only to loopback.
        const bool sameOrigin = givenScheme == m_origin.webSocketScheme()
            && given.host().compare(m_origin.host, Qt::CaseInsensitive) == 0
            && given.port(defaultPort(givenScheme)) == m_origin.port;
        if (requireAuth && !sameOrigin)
            co_return Result<WebSocketChannel>::error(
                RawWebSocketSecurityException(QStringLiteral("WebSocket URL must use the configured API origin.")));
        url = given;
        // The address keeps its own items unless the caller gives the same key: ?a=1&b=2 with a=3
        // becomes a=3&b=2.
        QueryParams merged = queryItems(given);
        for (const auto &[key, value] : effective)
            putQueryItem(merged, key, value);
        setQuery(url, merged);
    } else {
        url.setScheme(m_origin.webSocketScheme());
        url.setHost(m_origin.host);
        url.setPort(m_origin.port);
        // The path is set as decoded text, so a question mark in it stays part of the path; query
        // items must come through the query argument. A path without a leading slash makes the
        // address invalid and is refused below.
        url.setPath(path);
        setQuery(url, effective);
        if (!url.isValid())
            co_return Result<WebSocketChannel>::error(
                RawWebSocketSecurityException(QStringLiteral("WebSocket URL is invalid.")));
    }

    // The client may be destroyed while the headers are awaited. The guard is tested before any
    // member is used again.
    const QPointer<BaseApiClient> self(this);
    const HttpHeaders headers = co_await _baseHeaders();
    if (!self)
        co_return Result<WebSocketChannel>::error(ApiRequestCancelledException());
    co_return co_await _openWebSocket(url, headers);
}

// Returns an address on the API origin or throws. A relative /ws?x=1 gets the origin's scheme,
// host and port; a full address is returned as given if those three match.
QUrl BaseApiClient::_sameOriginWebSocketUri(const QString &rawUrl) const
{
    const QString trimmed = rawUrl.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid())
        throw RawWebSocketSecurityException(QStringLiteral("WebSocket URL is invalid."));
    if (url.hasFragment() || !url.userInfo().isEmpty())
        throw RawWebSocketSecurityException(QStringLiteral("WebSocket URL must not contain user info or a fragment."));
    for (const auto &[key, value] : queryItems(url)) {
        Q_UNUSED(value);
        // Refuses the name in any letter case, so Token is caught as well.
        if (key.toLower() == QLatin1String("token"))
            throw RawWebSocketSecurityException(QStringLiteral("WebSocket credentials must not be placed in the query."));
    }
    // An address like //h/ws names a host, so it must not count as relative; it falls to the
    // origin comparison below and fails there for want of a scheme.
    if (url.scheme().isEmpty() && url.authority().isEmpty() && !trimmed.startsWith(QLatin1String("//"))) {
        if (!url.path().startsWith(QLatin1Char('/')))
            throw RawWebSocketSecurityException(QStringLiteral("Relative WebSocket URL must start with /."));
        QUrl result;
        result.setScheme(m_origin.webSocketScheme());
        result.setHost(m_origin.host);
        result.setPort(m_origin.port);
        // Copied in encoded form, so an escape such as %2F is not turned into a real slash.
        result.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
        if (url.hasQuery())
            result.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
        return result;
    }
    const QString scheme = url.scheme().toLower();
    const int port = url.port(defaultPort(scheme));
    if (scheme == m_origin.webSocketScheme() && !url.host().isEmpty()
        && url.host().compare(m_origin.host, Qt::CaseInsensitive) == 0 && port == m_origin.port)
        return url;
    throw RawWebSocketSecurityException(QStringLiteral("WebSocket URL must use the configured API origin."));
}

QCoro::Task<Result<WebSocketChannel>> BaseApiClient::connectRawSameOriginWebSocket(QString rawUrl)
{
    QUrl url;
    try {
        url = _sameOriginWebSocketUri(rawUrl);
    } catch (const RawWebSocketSecurityException &e) {
        // The helper's exception becomes an error result, so callers of this method see a refused
        // address the same way as a failed connection.
        co_return Result<WebSocketChannel>::error(e);
    }
    // Copied before the wait below, so the request uses the token that was checked here even if
    // the client's token changes meanwhile.
    const std::optional<QString> token = _token();
    if (!token || token->trimmed().isEmpty())
        co_return Result<WebSocketChannel>::error(
            RawWebSocketSecurityException(QStringLiteral("Authenticated WebSocket requires a Bearer token.")));
    const QPointer<BaseApiClient> self(this);
    HttpHeaders headers = co_await _baseHeaders();
    if (!self)
        co_return Result<WebSocketChannel>::error(ApiRequestCancelledException());
    addHeaders(headers, {{QStringLiteral("authorization"), QStringLiteral("Bearer ") + *token}});
    co_return co_await _openWebSocket(url, headers);
}

// Waits for whichever comes first: connected, disconnected, an error or the time limit. The latch
// only says that the wait is over; the outcome is read afterwards from timedOut and the socket's
// state.
QCoro::Task<Result<WebSocketChannel>> BaseApiClient::_openWebSocket(QUrl url, HttpHeaders headers)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    // Deleted through the event loop, since the last reference may be dropped inside one of the
    // socket's own signals.
    WebSocketChannel socket(new QWebSocket(), [](QWebSocket *s) { s->deleteLater(); });
    // QWebSocket reports some failures inside open() itself, before anything could await its
    // signal: the latch remembers that it settled, and the wait below is skipped then.
    OpenLatch latch;
    bool timedOut = false;
    OpenLatch *l = &latch;
    QObject::connect(socket.get(), &QWebSocket::connected, l, &OpenLatch::settle);
    QObject::connect(socket.get(), &QWebSocket::disconnected, l, &OpenLatch::settle);
    QObject::connect(socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), l,
                     &OpenLatch::settle);
    ClockTimer *limit = m_clock->createTimer(l);
    limit->setSingleShot(true);
    QObject::connect(limit, &ClockTimer::timeout, l, [l, &timedOut]() {
        // Set before settling, because settling can resume the coroutine, which reads it.
        timedOut = true;
        l->settle();
    });
    // Started before open(), so the limit covers the whole attempt.
    limit->start(kWebSocketOpenLimitMs);
    socket->open(request);
    // A settled latch does not emit again, so awaiting it here would never end.
    if (!latch.isSettled)
        co_await qCoro(l, &OpenLatch::settled);
    limit->stop();
    // The socket outlives this latch on success, and on failure abort() below may signal again;
    // neither should reach it.
    QObject::disconnect(socket.get(), nullptr, l, nullptr);

    if (!timedOut && socket->state() == QAbstractSocket::ConnectedState)
        co_return Result<WebSocketChannel>::ok(socket);

    // Read before abort(), which could change the socket's error text.
    const QString reason = timedOut ? QString() : socket->errorString();
    socket->abort();
    qCInfo(lcApiClient).noquote() << "WebSocket did not open:" << redacted(url);
    if (timedOut)
        co_return Result<WebSocketChannel>::error(
            TimeoutException(QStringLiteral("WebSocket did not open within 15 seconds")));
    co_return Result<WebSocketChannel>::error(NetworkException(reason.isEmpty() ? QStringLiteral("WebSocket closed during the handshake") : reason));
}

#include "web_socket_connections.moc"
