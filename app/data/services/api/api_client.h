#pragma once

#include "sse_parser.h"
#include "stream_response.h"
#include "utils/app_exception.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppDeviceInfoProvider;
class AppInfoProvider;
class Clock;
class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;
class SessionCredentials;

// Ordered name/value lists: headers and query keys keep the order they are given in.
using HttpHeaders = QList<QPair<QString, QString>>;
using QueryParams = QList<QPair<QString, QString>>;

// key=value pairs joined with "&", each part percent-encoded; an empty value keeps its "=".
QString encodeQuery(const QueryParams &query);

// One path segment with every character outside the unreserved set percent-encoded, so an
// id holding "/", "?" or "%" stays one segment: "/api/resumes/" + encodePathSegment(id).
QString encodePathSegment(const QString &segment);

// Adds each entry; one whose name is already present (in any letter case) replaces that
// entry's value in place.
void addHeaders(HttpHeaders &headers, const HttpHeaders &more);

// "localhost" in any letter case, or a loopback address.
bool isLoopbackHost(const QString &host);

// Uploads, tokens and interview audio leave the machine only encrypted: https (wss) goes
// anywhere, plain http (ws) only to a loopback host, where the local stand-in lives.
enum class WireTransport { http, webSocket };
bool isSecureOrLoopback(const QUrl &url, WireTransport transport);

// Where the service lives: one build setting. http/ws is accepted only for a loopback host.
struct ApiOrigin {
    QString scheme;
    QString host;
    int port = 443;

    static ApiOrigin fromBuildSettings();
    QString webSocketScheme() const;
    bool isLoopbackHost() const;
    // scheme://host:port
    QString text() const;
};

// The JSON text of a request body. Built from a Qt JSON value, or from text an ordered
// writer produced where member order matters on the wire.
class ApiJsonBody {
public:
    ApiJsonBody(const QJsonObject &object);
    ApiJsonBody(const QJsonArray &array);
    static ApiJsonBody fromJsonText(QByteArray text);
    const QByteArray &text() const { return m_text; }

private:
    ApiJsonBody() = default;
    QByteArray m_text;
};

// A token that aborts the request it is attached to. Cancelled once, never reset.
class ApiRequestCancellation {
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel();

private:
    friend class BaseApiClient;
    void _attach(QNetworkReply *reply);
    void _detach(QNetworkReply *reply);

    bool m_cancelled = false;
    QPointer<QNetworkReply> m_attached;
};

struct ApiRequestOptions {
    std::shared_ptr<ApiRequestCancellation> cancellation;
    std::optional<ApiJsonBody> jsonBody;
    std::optional<QueryParams> queryParams;
    bool requireAuth = true;
};

// How long a call may wait on the service. The one place these limits are set; tests shorten
// them.
struct ApiTimeLimits {
    // An envelope call that receives no byte for this long fails.
    int inactivityMs = 30'000;
    // Counted from the request: an envelope call must be complete, and an event stream must
    // have its head (and a refused stream its whole error body), within this time. A service
    // dripping a byte at a time or sending endless headers cannot hold a call longer.
    int deadlineMs = 60'000;
};

// A socket address that breaks the same-origin rules, or a missing token.
class RawWebSocketSecurityException : public AppException {
public:
    explicit RawWebSocketSecurityException(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("RawWebSocketSecurityException: ") + message; }
    KESTROVA_EXCEPTION_SHARE(RawWebSocketSecurityException)
    QString message;
};

// An open WebSocket that belongs to the caller from the moment it is handed over.
using WebSocketChannel = std::shared_ptr<QWebSocket>;

// The only component that talks HTTP to the service: JSON requests in the {code, data, msg}
// envelope, event streams and WebSockets, with the app, analytics and sign-in headers.
// Requests go through the process's one network manager, so connections are reused; signed
// calls carry the token of the given credentials as it is at the time of the call.
class BaseApiClient : public QObject {
    Q_OBJECT
public:
    using AnalyticsHeadersProvider = std::function<QCoro::Task<HttpHeaders>()>;

    static constexpr qint64 kWebSocketOpenLimitMs = 15'000;
    // Past these sizes a reply is not read on: a success body fails, an error body is cut. So
    // does one that would take the bodies of all replies in flight past the network manager's
    // ReplyMemoryBudget.
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxErrorBodyBytes = 1024 * 1024;
    // What Qt may hold of an envelope reply before it is read.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    BaseApiClient(QNetworkAccessManager *network, ApiOrigin origin, SessionCredentials *credentials,
                  AppDeviceInfoProvider *deviceInfoProvider, AppInfoProvider *appInfoProvider,
                  AnalyticsHeadersProvider analyticsHeadersProvider, Clock *clock = nullptr,
                  ApiTimeLimits limits = {}, QObject *parent = nullptr);
    ~BaseApiClient() override;

    const ApiOrigin &origin() const { return m_origin; }

    // Sends one request and unwraps the envelope into Ok(fromJson(data)) or Error. A reply
    // without data (missing or null) is a FormatException unless T is a std::optional, which
    // takes it as none; fromJson then is not called. fromJson may throw; anything it throws
    // becomes an Error here.
    template <typename T, typename FromJson>
        requires(!std::is_void_v<T>)
    QCoro::Task<Result<T>> sendRequest(FromJson fromJson, QString method, QString path,
                                       ApiRequestOptions options = {})
    {
        const Result<QJsonValue> data = co_await sendEnvelopeRequest(std::move(method), std::move(path),
                                                                     std::move(options));
        if (data.isError())
            co_return Result<T>::error(data.errorPtr());
        try {
            if (data.value().isNull()) {
                if constexpr (result_detail::IsOptional<T>::value)
                    co_return Result<T>::ok(std::nullopt);
                else
                    throw FormatException(QStringLiteral("the reply carries no data"));
            }
            co_return Result<T>::ok(T(fromJson(data.value())));
        } catch (const AppException &e) {
            co_return Result<T>::error(e.share());
        } catch (const std::exception &e) {
            co_return Result<T>::error(FormatException(QString::fromUtf8(e.what())));
        }
    }

    // The same request for a caller that ignores the data: any success envelope is Ok.
    template <typename T>
        requires std::is_void_v<T>
    QCoro::Task<Result<void>> sendRequest(QString method, QString path, ApiRequestOptions options = {})
    {
        const Result<QJsonValue> data = co_await sendEnvelopeRequest(std::move(method), std::move(path),
                                                                     std::move(options));
        if (data.isError())
            co_return Result<void>::error(data.errorPtr());
        co_return Result<void>::ok();
    }

    // The envelope's data member, undecoded; null when it is missing.
    QCoro::Task<Result<QJsonValue>> sendEnvelopeRequest(QString method, QString path, ApiRequestOptions options = {});

    // WebSockets. connectWebSocket carries the token in the query; the raw form only
    // opens addresses on the configured origin and sends the token as a header.
    QCoro::Task<Result<WebSocketChannel>> connectWebSocket(QString path, QueryParams query = {},
                                                           bool requireAuth = true);
    QCoro::Task<Result<WebSocketChannel>> connectRawSameOriginWebSocket(QString url);

    // The largest data of one event a stream takes unless its endpoint sets its own cap: a
    // streamed answer's events are a few kilobytes.
    static constexpr qsizetype kMaxEventDataChars = 1024 * 1024;

    // Event streams, never reconnected and without an inactivity limit once their head is in
    // (which must come within the deadline). While open, each holds
    // one of the shared manager's connections (over HTTP/1.1 it keeps six per host). The raw
    // form (GET) hands events over as they are and turns a refused answer into ApiError, after
    // unauthorized() on a 401. The typed form POSTs jsonBody and decodes each event's data as
    // JSON through fromJson; a bad event is an error on the stream, which goes on. For both, a
    // cancel before the connection exists stops it from being made. An event whose data passes
    // maxEventDataChars fails the stream.
    StreamResponse<SseEvent> sendRawSseRequest(std::optional<QString> lastEventId, QString path,
                                               qsizetype maxEventDataChars = kMaxEventDataChars);
    template <typename T, typename FromJson>
    StreamResponse<T> sendStreamRequest(QString path, ApiJsonBody jsonBody, FromJson fromJson)
    {
        return _openEventStream(std::move(path), std::nullopt, std::move(jsonBody), false, kMaxEventDataChars)
            .template map<T>([fromJson](const SseEvent &event) { return fromJson(_decodeEventData(event.data)); });
    }

signals:
    // A signed call was answered with HTTP 401; emitted before that call returns its ApiError.
    void unauthorized();

private:
    QCoro::Task<HttpHeaders> _baseHeaders();
    void _authHeader(HttpHeaders &headers) const;
    // The service refused a signed call's token: emits unauthorized().
    void _handle401Error();
    static int _businessCodeFromResponse(const QString &body);
    QUrl _httpUrl(const QString &path, const std::optional<QueryParams> &query = std::nullopt) const;

    // Throws RawWebSocketSecurityException.
    QUrl _sameOriginWebSocketUri(const QString &url) const;
    QCoro::Task<Result<WebSocketChannel>> _openWebSocket(QUrl url, HttpHeaders headers);

    // One event-stream call: its state, and the steps that run after the listener arrives.
    struct EventStreamCall;
    StreamResponse<SseEvent> _openEventStream(QString path, std::optional<QString> lastEventId,
                                              std::optional<ApiJsonBody> body, bool normalizeErrors,
                                              qsizetype maxEventDataChars);
    EventStream<SseEvent> _normalizeRawSseErrors(EventStream<SseEvent> stream);
    // Any JSON value; throws FormatException.
    static QJsonValue _decodeEventData(const QByteArray &data);

    QNetworkAccessManager *m_network;
    // The current token, read afresh for every signed call.
    std::optional<QString> _token() const;

    ApiOrigin m_origin;
    QPointer<SessionCredentials> m_credentials;
    AppDeviceInfoProvider *m_deviceInfoProvider;
    AppInfoProvider *m_appInfoProvider;
    AnalyticsHeadersProvider m_analyticsHeadersProvider;
    Clock *m_clock;
    ApiTimeLimits m_limits;
};
