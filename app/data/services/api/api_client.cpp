#include "api_client.h"

#include "api_envelope.h"

#include "clock.h"
#include "data/services/analytics/app_info.h"
#include "sse_client.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrlQuery>

#include <cmath>

Q_LOGGING_CATEGORY(lcApiClient, "BaseApiClient")

namespace {

// Strict UTF-8: a malformed body is a wire-format failure, not replacement characters.
QString decodeStrictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Response body is not valid UTF-8"));
    return text;
}

} // namespace

QString encodeQuery(const QueryParams &query)
{
    QStringList parts;
    for (const auto &[key, value] : query)
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    return parts.join(QLatin1Char('&'));
}

void addHeaders(HttpHeaders &headers, const HttpHeaders &more)
{
    for (const auto &entry : more) {
        bool replaced = false;
        for (auto &existing : headers) {
            if (existing.first.compare(entry.first, Qt::CaseInsensitive) == 0) {
                existing.second = entry.second;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            headers.append(entry);
    }
}

ApiOrigin ApiOrigin::fromBuildSettings()
{
    return ApiOrigin{QStringLiteral(KESTROVA_API_SCHEME), QStringLiteral(KESTROVA_API_HOST), KESTROVA_API_PORT};
}

QString ApiOrigin::webSocketScheme() const
{
    return scheme == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws");
}

bool ApiOrigin::isLoopbackHost() const
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString ApiOrigin::text() const
{
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
}

ApiJsonBody::ApiJsonBody(const QJsonObject &object) : m_text(QJsonDocument(object).toJson(QJsonDocument::Compact)) {}

ApiJsonBody::ApiJsonBody(const QJsonArray &array) : m_text(QJsonDocument(array).toJson(QJsonDocument::Compact)) {}

ApiJsonBody ApiJsonBody::fromJsonText(QByteArray text)
{
    ApiJsonBody body;
    body.m_text = std::move(text);
    return body;
}

void ApiRequestCancellation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_attached)
        m_attached->abort();
}

void ApiRequestCancellation::_attach(QNetworkReply *reply)
{
    if (m_cancelled) {
        reply->abort();
        return;
    }
    m_attached = reply;
}

void ApiRequestCancellation::_detach(QNetworkReply *reply)
{
    if (m_attached == reply)
        m_attached = nullptr;
}

BaseApiClient::BaseApiClient(ApiOrigin origin, AppDeviceInfoProvider *deviceInfoProvider,
                             AppInfoProvider *appInfoProvider, AnalyticsHeadersProvider analyticsHeadersProvider,
                             Clock *clock, QObject *parent)
    : QObject(parent),
      m_origin(std::move(origin)),
      m_deviceInfoProvider(deviceInfoProvider),
      m_appInfoProvider(appInfoProvider),
      m_analyticsHeadersProvider(std::move(analyticsHeadersProvider)),
      m_clock(clock ? clock : Clock::system())
{
}

BaseApiClient::~BaseApiClient() = default;

QUrl BaseApiClient::_httpUrl(const QString &path, const std::optional<QueryParams> &query) const
{
    QUrl url;
    url.setScheme(m_origin.scheme);
    url.setHost(m_origin.host);
    url.setPort(m_origin.port);
    url.setPath(path);
    if (query)
        url.setQuery(encodeQuery(*query), QUrl::StrictMode);
    return url;
}

QCoro::Task<HttpHeaders> BaseApiClient::_appMetadataHeaders()
{
    HttpHeaders headers{
        {QStringLiteral("X-App-Biz"), QStringLiteral("interview")},
        {QStringLiteral("X-App-Bundle-Id"), QStringLiteral("com.brevant.kestrova")},
        {QStringLiteral("X-JD-Report-Schema"), QStringLiteral("2")},
    };
    if (m_appInfoProvider) {
        try {
            const AppInfoSnapshot info = co_await m_appInfoProvider->getAppInfo();
            headers.append({QStringLiteral("X-App-Version"), info.version});
            headers.append({QStringLiteral("X-App-Build-Number"), info.buildNumberText});
            if (info.platform != QLatin1String("unknown")) {
                headers.append({QStringLiteral("X-App-Platform"), info.platform});
                headers.append({QStringLiteral("X-App-OS-Name"), info.platform});
            }
        } catch (const AppException &) {
            // Without app information the request still goes out with the fixed headers.
        }
    }
    try {
        const AppDeviceInfo device = co_await bestEffortAppDeviceInfo(m_deviceInfoProvider, m_clock);
        const auto properties = device.toAnalyticsProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            addHeaders(headers, {{it.key(), it.value()}});
    } catch (const AppException &) {
    }
    co_return headers;
}

QCoro::Task<HttpHeaders> BaseApiClient::_analyticsHeaders()
{
    if (!m_analyticsHeadersProvider)
        co_return HttpHeaders{};
    try {
        co_return co_await m_analyticsHeadersProvider();
    } catch (const std::exception &) {
        co_return HttpHeaders{};
    }
}

QCoro::Task<HttpHeaders> BaseApiClient::_baseHeaders()
{
    HttpHeaders headers = co_await _appMetadataHeaders();
    addHeaders(headers, co_await _analyticsHeaders());
    co_return headers;
}

void BaseApiClient::_authHeader(HttpHeaders &headers) const
{
    if (!authHeaderProvider)
        return;
    const std::optional<QString> value = authHeaderProvider();
    if (value)
        addHeaders(headers, {{QStringLiteral("authorization"), *value}});
}

QCoro::Task<> BaseApiClient::_handle401Error()
{
    // Copies: a hook may replace the hooks while it runs.
    const UnauthorizedHook logout = onUnauthorizedLogout;
    const UnauthorizedHook navigate = onUnauthorizedNavigate;
    try {
        if (logout)
            co_await logout();
        if (navigate)
            co_await navigate();
    } catch (const std::exception &e) {
        qCWarning(lcApiClient) << "Sign-out after 401 failed:" << e.what();
    }
}

int BaseApiClient::_businessCodeFromResponse(const QString &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject())
        return 0;
    const QJsonValue code = document.object().value(QLatin1String("code"));
    if (!code.isDouble())
        return 0;
    const double number = code.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        return 0;
    return int(number);
}

QCoro::Task<Result<QJsonValue>> BaseApiClient::sendEnvelopeRequest(QString method, QString path,
                                                                   ApiRequestOptions options)
{
    const auto cancellation = options.cancellation;
    if (cancellation && cancellation->isCancelled())
        co_return Result<QJsonValue>::error(ApiRequestCancelledException());

    const QUrl url = _httpUrl(path, options.queryParams);
    HttpHeaders headers = co_await _baseHeaders();
    if (options.requireAuth)
        _authHeader(headers);
    // The headers are gathered before the connection exists; a cancel meanwhile stops here.
    if (cancellation && cancellation->isCancelled())
        co_return Result<QJsonValue>::error(ApiRequestCancelledException());

    QNetworkRequest request(url);
    // The authorization header must never follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    QByteArray body;
    if (options.jsonBody) {
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        body = options.jsonBody->text();
    }

    // A client of its own per call: nothing is shared or reused between calls.
    QNetworkAccessManager manager;
    manager.setAutoDeleteReplies(false);
    std::unique_ptr<QNetworkReply> reply(
        manager.sendCustomRequest(request, method.toUpper().toLatin1(), body));
    if (cancellation)
        cancellation->_attach(reply.get());

    co_await reply.get();

    if (cancellation)
        cancellation->_detach(reply.get());

    try {
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttribute.isValid()) {
            co_return Result<QJsonValue>::error(
                NetworkException(reply->errorString(), int(reply->error())));
        }
        const int status = statusAttribute.toInt();
        const QString text = decodeStrictUtf8(reply->readAll());
        if (status != 200) {
            if (status == 401 && options.requireAuth)
                co_await _handle401Error();
            co_return Result<QJsonValue>::error(ApiError(status, 0, text));
        }
        const ApiEnvelope envelope = readEnvelope(text.toUtf8());
        if (envelope.code != 0)
            co_return Result<QJsonValue>::error(ApiError(200, envelope.code, text));
        if (envelope.data.isUndefined() || envelope.data.isNull())
            co_return Result<QJsonValue>::okAbsent();
        co_return Result<QJsonValue>::ok(envelope.data);
    } catch (const AppException &e) {
        co_return Result<QJsonValue>::error(e.share());
    }
}

namespace {

// One event-stream call: whether it was cancelled, and its connection once made.
struct EventStreamCall {
    bool cancelled = false;
    std::shared_ptr<SseClient> client;
    StreamSubscription events;
};

QCoro::Task<> startEventStream(QPointer<BaseApiClient> api, std::shared_ptr<EventStreamCall> call, QUrl url,
                               std::optional<QString> lastEventId, std::optional<ApiJsonBody> body,
                               bool normalizeErrors, StreamController<SseEvent> sink)
{
    if (!api) {
        sink.close();
        co_return;
    }
    // Not inside a conditional expression: g++ 12 mishandles co_await there.
    HttpHeaders headers = co_await api->_baseHeaders();
    if (!api || call->cancelled || sink.isClosed()) {
        sink.close();
        co_return;
    }
    api->_authHeader(headers);
    if (lastEventId)
        addHeaders(headers, {{QStringLiteral("Last-Event-ID"), *lastEventId}});
    const bool post = body.has_value();
    call->client = SseClient::create(std::move(headers), url.toString(QUrl::FullyEncoded), std::move(body),
                                     post ? QStringLiteral("POST") : QStringLiteral("GET"));
    EventStream<SseEvent> events = call->client->connect();
    if (normalizeErrors)
        events = api->_normalizeRawSseErrors(std::move(events));
    call->events = events.listen([sink](const SseEvent &event) { sink.add(event); },
                                 [sink](const StreamError &error) { sink.addError(error); },
                                 [sink]() { sink.close(); });
}

QCoro::Task<> failRefusedStream(QPointer<BaseApiClient> api, SseResponseException refused,
                                StreamController<SseEvent> sink)
{
    if (refused.statusCode == 401 && api)
        co_await api->_handle401Error();
    sink.addError(ApiError(refused.statusCode, BaseApiClient::_businessCodeFromResponse(refused.body), refused.body)
                      .share());
    sink.close();
}

} // namespace

StreamResponse<SseEvent> BaseApiClient::sendRawSseRequest(std::optional<QString> lastEventId, QString path)
{
    return _openEventStream(std::move(path), std::move(lastEventId), std::nullopt, true);
}

StreamResponse<SseEvent> BaseApiClient::_openEventStream(QString path, std::optional<QString> lastEventId,
                                                         std::optional<ApiJsonBody> body, bool normalizeErrors)
{
    const QUrl url = _httpUrl(path);
    auto call = std::make_shared<EventStreamCall>();
    const QPointer<BaseApiClient> api(this);
    const StreamController<SseEvent> controller(
        [api, call, url, lastEventId, body, normalizeErrors](const StreamController<SseEvent> &sink) {
            startEventStream(api, call, url, lastEventId, body, normalizeErrors, sink);
        },
        // The listener left: no connection is made any more, and an open one is closed.
        [call]() {
            call->cancelled = true;
            call->events.cancel();
        });
    auto cancel = [call]() -> QCoro::Task<> {
        call->cancelled = true;
        if (call->client)
            call->client->_close();
        co_return;
    };
    return StreamResponse<SseEvent>{controller.stream(), std::move(cancel)};
}

EventStream<SseEvent> BaseApiClient::_normalizeRawSseErrors(EventStream<SseEvent> stream)
{
    const QPointer<BaseApiClient> api(this);
    auto subscription = std::make_shared<StreamSubscription>();
    const StreamController<SseEvent> controller(
        [api, stream, subscription](const StreamController<SseEvent> &sink) {
            // A refused answer ends with its ApiError, which may come after the hooks ran:
            // the source's own end must not close the stream before it.
            auto translating = std::make_shared<bool>(false);
            *subscription = stream.listen(
                [sink](const SseEvent &event) { sink.add(event); },
                [api, sink, translating](const StreamError &error) {
                    const auto *refused = dynamic_cast<const SseResponseException *>(error.get());
                    if (!refused) {
                        sink.addError(error);
                        sink.close();
                        return;
                    }
                    *translating = true;
                    failRefusedStream(api, *refused, sink);
                },
                [sink, translating]() {
                    if (!*translating)
                        sink.close();
                });
        },
        [subscription]() { subscription->cancel(); });
    return controller.stream();
}

QJsonValue BaseApiClient::_decodeEventData(const QString &data)
{
    // Wrapped in an array so any JSON value parses; exactly one value must come out.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + data.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw FormatException(QStringLiteral("Event data is not JSON"));
    return document.array().at(0);
}
