/*
 * Sends the app's HTTP calls, either as single requests answered by an envelope or as streams of
 * server-sent events. Both build their URL from the origin, gather headers through awaits and then
 * add the authorization header. A single request collects its body under size and memory limits,
 * works out what ended the reply and answers with a Result. A stream passes events from an
 * SseClient into a StreamController and can turn a refused answer into an ApiError. The client may
 * be destroyed during a wait, so code after an await relies on copies and a QPointer.
 */
#include "api_client.h"

#include "build_settings/service_origin.h"
#include "api_envelope.h"
#include "utils/detach.h"
#include "utils/json_number.h"

#include "clock.h"
#include "data/services/analytics/app_info.h"
#include "reply_limits.h"
#include "session_credentials.h"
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

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcApiClient, "kestrova.api")

namespace {

// Strict UTF-8: a malformed body is a wire-format failure, not replacement characters. A body
// that was cut off may end inside a character; that part is left out.
QString decodeStrictUtf8(const QByteArray &bytes, bool complete = true)
{
    // Stateless makes an unfinished character at the end an error, while Default holds it back
    // without one. The first two bytes of a three-byte euro sign throw when complete is true and
    // give an empty text when it is false.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           complete ? QStringConverter::Flag::Stateless : QStringConverter::Flag::Default);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Response body is not valid UTF-8"));
    return text;
}

// An envelope reply read as it arrives: a success body up to kMaxBodyBytes, an error body up
// to kMaxErrorBodyBytes, and together with every other reply in flight no more than the
// network manager's ReplyMemoryBudget. Past a cap the reply is aborted, so nothing more is held.
struct CappedBody {
    QByteArray bytes;
    qint64 total = 0;        // every body byte that arrived, kept or not
    bool tooLarge = false;   // a success body past its cap, or past what the budget had left
    bool overBudget = false; // which of the two
    bool cut = false;        // an error body past its cap: what was kept stands for it
    ReplyMemoryBudget::Share share;

    bool stopped() const { return tooLarge || cut; }

    // Shared with the reply's readyRead: the abort below may finish the call, and with it the
    // coroutine that owns the reply, before this returns.
    static void take(const std::shared_ptr<CappedBody> &body, QNetworkReply *reply)
    {
        // The request calls take() once more after its wait, and a stopped body must not start to
        // fill again.
        if (body->stopped())
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status the cap cannot be chosen yet, so the bytes stay in the reply for a
        // later call.
        if (!status.isValid())
            return;
        const bool success = status.toInt() == 200;
        // Success is exactly 200, as in sendEnvelopeRequest(), so a 204 gets the error cap. The
        // read below may go one byte past the cap: a body of exactly cap bytes passes, and the
        // extra byte shows that one is longer.
        const qsizetype cap = success ? BaseApiClient::kMaxBodyBytes : BaseApiClient::kMaxErrorBodyBytes;
        // No more than is there: read(n) makes room for n bytes whatever arrived.
        const QByteArray piece = reply->read(std::min<qint64>(cap + 1 - body->bytes.size(), reply->bytesAvailable()));
        body->total += piece.size();
        // The share is what the array may hold: it grows by doubling up to the cap, as far as
        // the budget goes.
        const qsizetype needed = body->bytes.size() + piece.size();
        if (needed > body->share.bytes()) {
            // With a share of 1000, 900 bytes held and 300 arriving, 1200 are needed and 2000
            // wanted, so 1000 more are asked for if the cap allows. Should the budget add just
            // 100, the share is 1100, 200 of the 300 bytes are kept and granted is false.
            const qint64 wanted = std::min<qint64>(cap + 1, std::max<qint64>(needed, 2 * body->share.bytes()));
            body->share.takeUpTo(wanted - body->share.bytes());
            body->bytes.reserve(body->share.bytes());
        }
        const qsizetype kept = std::min<qsizetype>(piece.size(), body->share.bytes() - body->bytes.size());
        body->bytes.append(piece.constData(), kept);
        const bool granted = kept == piece.size();
        if (granted && body->bytes.size() <= cap)
            return;
        // Part of a success body is of no use, so its bytes and its share are given back at once
        // for other replies. An error body keeps its beginning, which still goes into the
        // ApiError.
        if (success) {
            body->tooLarge = true;
            body->overBudget = !granted;
            body->bytes.clear();
            body->share.release();
        } else {
            body->cut = true;
            body->bytes.truncate(cap);
        }
        // Comes last because the waiting call may resume inside it, and that call reads the flags
        // set above.
        reply->abort();
    }
};

// The parts of the request headers that do not depend on the client: they are gathered after
// awaits, when the client may be gone, so they take what they need by value.
QCoro::Task<HttpHeaders> appMetadataHeaders(AppInfoProvider *appInfoProvider, AppDeviceInfoProvider *deviceInfoProvider,
                                            Clock *clock)
{
    HttpHeaders headers{
        {QStringLiteral("X-App-Biz"), QStringLiteral("interview")},
        {QStringLiteral("X-App-Bundle-Id"), QStringLiteral("com.brevant.kestrova")},
        {QStringLiteral("X-JD-Report-Schema"), QStringLiteral("2")},
    };
    if (appInfoProvider) {
        try {
            const AppInfoSnapshot info = co_await appInfoProvider->getAppInfo();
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
        const AppDeviceInfo device = co_await bestEffortAppDeviceInfo(deviceInfoProvider, clock);
        const auto properties = device.toAnalyticsProperties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            addHeaders(headers, {{it.key(), it.value()}});
    } catch (const AppException &) {
    }
    co_return headers;
}

// The provider is taken by value: a lambda that is itself a coroutine reads its captures from the
// function object, which has to live until the await ends. A failure costs the analytics headers,
// not the request.
QCoro::Task<HttpHeaders> analyticsHeaders(BaseApiClient::AnalyticsHeadersProvider provider)
{
    if (!provider)
        co_return HttpHeaders{};
    try {
        co_return co_await provider();
    } catch (const std::exception &) {
        co_return HttpHeaders{};
    }
}

// The analytics headers are added second, so on an equal name they replace the app's own.
QCoro::Task<HttpHeaders> baseHeaders(AppInfoProvider *appInfoProvider, AppDeviceInfoProvider *deviceInfoProvider,
                                     Clock *clock, BaseApiClient::AnalyticsHeadersProvider analyticsProvider)
{
    HttpHeaders headers = co_await appMetadataHeaders(appInfoProvider, deviceInfoProvider, clock);
    addHeaders(headers, co_await analyticsHeaders(std::move(analyticsProvider)));
    co_return headers;
}

} // namespace

// Names and values are encoded one by one before they are joined, so an "&" inside a value becomes
// "%26" and cannot start a new parameter. Order and repeated names are kept.
QString encodeQuery(const QueryParams &query)
{
    QStringList parts;
    for (const auto &[key, value] : query)
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    return parts.join(QLatin1Char('&'));
}

QString encodePathSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

// Names are compared without regard to case. If "authorization" is there and "Authorization" comes
// in, the value is replaced while the first spelling and position stay.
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

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The scheme has to belong to the transport, so a wss URL fails for http although it is encrypted.
// Plain http or ws passes for a loopback host alone.
bool isSecureOrLoopback(const QUrl &url, WireTransport transport)
{
    const bool web = transport == WireTransport::http;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(web ? "https" : "wss"))
        return true;
    return scheme == QLatin1String(web ? "http" : "ws") && isLoopbackHost(url.host());
}

bool ApiOrigin::isLoopbackHost() const
{
    // Without the leading colons the name would find this member, which takes no argument.
    return ::isLoopbackHost(host);
}

QString ApiOrigin::text() const
{
    // The port is written even when it is the default of the scheme.
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
}

ApiJsonBody::ApiJsonBody(const QJsonObject &object) : m_text(QJsonDocument(object).toJson(QJsonDocument::Compact)) {}

ApiJsonBody::ApiJsonBody(const QJsonArray &array) : m_text(QJsonDocument(array).toJson(QJsonDocument::Compact)) {}

// The text is taken as it is, without parsing, so the caller has to see to it that it is valid
// JSON.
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
    // Set before abort(), which may resume the waiting call at once. That call asks isCancelled()
    // to tell a cancel from a time-out.
    m_cancelled = true;
    if (m_attached)
        m_attached->abort();
}

void ApiRequestCancellation::_attach(QNetworkReply *reply)
{
    // A cancel that came before there was a connection is remembered and takes effect here.
    if (m_cancelled) {
        reply->abort();
        return;
    }
    m_attached = reply;
}

void ApiRequestCancellation::_detach(QNetworkReply *reply)
{
    // The comparison keeps a call that ends from clearing a reply that another call has attached
    // since.
    if (m_attached == reply)
        m_attached = nullptr;
}

BaseApiClient::BaseApiClient(QNetworkAccessManager *network, ApiOrigin origin, SessionCredentials *credentials,
                             AppDeviceInfoProvider *deviceInfoProvider, AppInfoProvider *appInfoProvider,
                             AnalyticsHeadersProvider analyticsHeadersProvider, Clock *clock,
                             ApiTimeLimits limits, QObject *parent)
    : QObject(parent),
      m_network(network),
      m_origin(std::move(origin)),
      m_credentials(credentials),
      m_deviceInfoProvider(deviceInfoProvider),
      m_appInfoProvider(appInfoProvider),
      m_analyticsHeadersProvider(std::move(analyticsHeadersProvider)),
      m_clock(clock ? clock : Clock::system()),
      m_limits(limits)
{
    // The network manager is the one pointer that must be given; the assertion checks it in debug
    // builds. Null credentials or information providers leave their headers out, and a null clock
    // becomes the system clock.
    Q_ASSERT(m_network);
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

QCoro::Task<HttpHeaders> BaseApiClient::_baseHeaders()
{
    // This is no coroutine: it hands copies of the members to a free function and returns that
    // task. The task can therefore go on after the client is gone.
    return baseHeaders(m_appInfoProvider, m_deviceInfoProvider, m_clock, m_analyticsHeadersProvider);
}

std::optional<QString> BaseApiClient::_token() const
{
    return m_credentials ? m_credentials->token() : std::nullopt;
}

void BaseApiClient::_authHeader(HttpHeaders &headers) const
{
    // With no credentials, or none that give a value, the header is left out and the call goes out
    // unsigned, even where requireAuth is set.
    const std::optional<QString> value = m_credentials ? m_credentials->authorization() : std::nullopt;
    if (value)
        addHeaders(headers, {{QStringLiteral("authorization"), *value}});
}

void BaseApiClient::_handle401Error()
{
    qCInfo(lcApiClient) << "A signed call was refused with 401";
    emit unauthorized();
}

// Reads the service's own error code from a refused body, with 0 for none. {"code": 4001} gives
// 4001, while the text "4001", the number 4001.5 or a body that is not an object gives 0.
int BaseApiClient::_businessCodeFromResponse(const QString &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject())
        return 0;
    const QJsonValue code = document.object().value(QLatin1String("code"));
    if (!code.isDouble())
        return 0;
    const double number = code.toDouble();
    // The range is checked before the cast, because converting a double that does not fit an int
    // is undefined.
    if (!std::isfinite(number) || std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        return 0;
    return int(number);
}

// Gathers headers, sends, waits, and then judges the reply in a fixed order: size limits,
// transport failure, early close, HTTP status, envelope code. The order matters, since a reply
// that was aborted for its size also carries a cancel error and would otherwise be reported as a
// network failure.
QCoro::Task<Result<QJsonValue>> BaseApiClient::sendEnvelopeRequest(QString method, QString path,
                                                                   ApiRequestOptions options)
{
    const auto cancellation = options.cancellation;
    if (cancellation && cancellation->isCancelled())
        co_return Result<QJsonValue>::error(ApiRequestCancelledException());

    // The client may be destroyed while this call waits: nothing of it is used after an
    // await unless it is still there, and the rest is copied here.
    const QPointer<BaseApiClient> self(this);
    QNetworkAccessManager *const network = m_network;
    Clock *const clock = m_clock;
    const ApiTimeLimits limits = m_limits;
    const QUrl url = _httpUrl(path, options.queryParams);
    HttpHeaders headers = co_await _baseHeaders();
    if (!self)
        co_return Result<QJsonValue>::error(ApiRequestCancelledException());
    // Read after the await, so a token renewed while the headers were gathered is the one sent. It
    // also replaces an authorization header that came with them.
    if (options.requireAuth)
        _authHeader(headers);
    // The headers are gathered before the connection exists; a cancel meanwhile stops here.
    if (cancellation && cancellation->isCancelled())
        co_return Result<QJsonValue>::error(ApiRequestCancelledException());

    QNetworkRequest request(url);
    // The authorization header must never follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // A stalled service must not hold the call (and whatever waits on it) forever.
    request.setTransferTimeout(limits.inactivityMs);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    QByteArray body;
    if (options.jsonBody) {
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        body = options.jsonBody->text();
    }

    // Deleted later, because the coroutine resumes inside the reply's own finished signal and must
    // not destroy the sender there.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network->sendCustomRequest(request, method.toUpper().toLatin1(), body),
        [](QNetworkReply *r) { r->deleteLater(); });
    if (cancellation)
        cancellation->_attach(reply.get());
    const auto received = std::make_shared<CappedBody>();
    const ReplyMemoryBudget *budget = ReplyMemoryBudget::of(network);
    received->share = budget->share();
    const qint64 budgetBytes = budget->bytes();
    QNetworkReply *const raw = reply.get();
    capReadBuffer(raw, kReadBufferBytes);
    // Two limits watch the call: the transfer timeout ends one on which no data moves, and the
    // deadline ends one that trickles on for too long. The object is kept because passed() later
    // tells which of them struck.
    const auto deadline = ReplyDeadline::arm(raw, clock, limits.deadlineMs);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [received, raw]() { CappedBody::take(received, raw); });

    co_await raw;

    if (cancellation)
        cancellation->_detach(raw);
    // From here on take() is called by hand, so a late readyRead cannot change the body while it
    // is judged.
    QObject::disconnect(raw, &QNetworkReply::readyRead, raw, nullptr);

    try {
        const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Collects bytes still waiting in the reply at its end. For a body that was stopped it
        // does nothing.
        CappedBody::take(received, raw);
        // Asked before tooLarge, which is set along with it; the other way round the message would
        // name the wrong limit.
        if (received->overBudget)
            throw FormatException(QStringLiteral("Response bodies in flight are larger than %1 bytes")
                                      .arg(budgetBytes));
        if (received->tooLarge)
            throw FormatException(QStringLiteral("Response body is larger than %1 bytes").arg(kMaxBodyBytes));
        // A reply cut short (closed mid-body, a missing last chunk, a cancel, no byte within the
        // limit) fails as what cut it, even when the part that arrived would parse.
        if (!statusAttribute.isValid() || (!received->cut && isTransportFailure(raw->error()))) {
            // The caller's cancel, the deadline and the transfer timeout show up as the same Qt
            // error. isCancelled() rules out the first and passed() picks out the second, so what
            // is left is a connection that fell silent.
            const bool stopped = raw->error() == QNetworkReply::OperationCanceledError
                && !(cancellation && cancellation->isCancelled());
            if (stopped && deadline->passed())
                co_return Result<QJsonValue>::error(NetworkException(
                    QStringLiteral("The service did not answer within %1 ms").arg(limits.deadlineMs),
                    int(raw->error())));
            if (stopped)
                co_return Result<QJsonValue>::error(NetworkException(
                    QStringLiteral("No data from the service for %1 ms").arg(limits.inactivityMs), int(raw->error())));
            co_return Result<QJsonValue>::error(NetworkException(raw->errorString(), int(raw->error())));
        }
        // Qt may finish a reply whose peer closed early without an error.
        if (!received->cut && replyBodyCutShort(raw, received->total))
            co_return Result<QJsonValue>::error(
                NetworkException(QStringLiteral("The connection closed before the end of the answer"),
                                 int(QNetworkReply::RemoteHostClosedError)));
        const int status = statusAttribute.toInt();
        const QString text = decodeStrictUtf8(received->bytes, !received->cut);
        // An error body that was cut gets here as well: the abort was take()'s own, and the status
        // that had arrived still decides. A 500 with an overlong body becomes an ApiError with 500
        // and the beginning of the text.
        if (status != 200) {
            // A 401 on a call made without requireAuth is returned as a plain ApiError and does
            // not raise unauthorized().
            if (status == 401 && options.requireAuth) {
                if (!self)
                    co_return Result<QJsonValue>::error(ApiRequestCancelledException());
                // Receivers of unauthorized() may run before this returns, so nothing of the
                // client is used after it.
                _handle401Error();
            }
            co_return Result<QJsonValue>::error(ApiError(status, 0, text));
        }
        const ApiEnvelope envelope = readEnvelope(text.toUtf8());
        // The service can refuse a call inside a 200 answer: an envelope code of 4001 becomes an
        // ApiError with status 200 and code 4001.
        if (envelope.code != 0)
            co_return Result<QJsonValue>::error(ApiError(200, envelope.code, text));
        // An envelope without data gives JSON null, so callers do not have to deal with an
        // undefined value.
        co_return Result<QJsonValue>::ok(envelope.data.isUndefined() ? QJsonValue() : envelope.data);
    } catch (const AppException &e) {
        // The size and UTF-8 failures thrown above leave as an error Result, like the failures
        // returned directly.
        co_return Result<QJsonValue>::error(e.share());
    }
}

// Whether the call was cancelled, and its connection once made.
struct BaseApiClient::EventStreamCall {
    qsizetype maxEventDataChars = 0;
    // Read by start() after its wait for the headers, when there is no connection yet that could
    // be closed.
    bool cancelled = false;
    // Null until start() has its headers, so a cancel has to check it.
    std::shared_ptr<SseClient> client;
    StreamSubscription events;

    // Static, with its arguments by value, because the task can outlast both the client and the
    // function that started it.
    static QCoro::Task<> start(QPointer<BaseApiClient> api, std::shared_ptr<EventStreamCall> call, QUrl url,
                               std::optional<QString> lastEventId, std::optional<ApiJsonBody> body,
                               bool normalizeErrors, StreamController<SseEvent> sink);
    static void failRefused(QPointer<BaseApiClient> api, const SseResponseException &refused,
                            StreamController<SseEvent> sink);
};

QCoro::Task<> BaseApiClient::EventStreamCall::start(QPointer<BaseApiClient> api, std::shared_ptr<EventStreamCall> call,
                                                    QUrl url, std::optional<QString> lastEventId,
                                                    std::optional<ApiJsonBody> body, bool normalizeErrors,
                                                    StreamController<SseEvent> sink)
{
    if (!api) {
        sink.close();
        co_return;
    }
    // Not inside a conditional expression: g++ 12 mishandles co_await there.
    HttpHeaders headers = co_await api->_baseHeaders();
    // Once connect() has been called a stream has to be closed, so the client, the cancel flag and
    // the sink are checked again before that point.
    if (!api || call->cancelled || sink.isClosed()) {
        sink.close();
        co_return;
    }
    // Streams have no requireAuth switch: they are signed whenever the credentials give a value.
    api->_authHeader(headers);
    if (lastEventId)
        addHeaders(headers, {{QStringLiteral("Last-Event-ID"), *lastEventId}});
    // A body makes the request a POST, and without one it is a GET. This is noted first because
    // the body is moved away in the call below.
    const bool post = body.has_value();
    const SseLimits limits{api->m_clock, api->m_limits.deadlineMs, call->maxEventDataChars};
    call->client = SseClient::create(api->m_network, std::move(headers), url.toString(QUrl::FullyEncoded),
                                     std::move(body), post ? QStringLiteral("POST") : QStringLiteral("GET"), limits);
    EventStream<SseEvent> events = call->client->connect();
    if (normalizeErrors)
        events = api->_normalizeRawSseErrors(std::move(events));
    // The subscription is kept in the shared call so that the listener's leaving can cancel it.
    // The callbacks hold their own copies of the sink.
    call->events = events.listen([sink](const SseEvent &event) { sink.add(event); },
                                 [sink](const StreamError &error) { sink.addError(error); },
                                 [sink]() { sink.close(); });
}

// The 401 signal needs the client and is left out when that is gone. The listener gets its
// ApiError either way, and the error has to go in before the close.
void BaseApiClient::EventStreamCall::failRefused(QPointer<BaseApiClient> api, const SseResponseException &refused,
                                                 StreamController<SseEvent> sink)
{
    if (refused.statusCode == 401 && api)
        api->_handle401Error();
    sink.addError(ApiError(refused.statusCode, BaseApiClient::_businessCodeFromResponse(refused.body), refused.body)
                      .share());
    sink.close();
}

StreamResponse<SseEvent> BaseApiClient::sendRawSseRequest(std::optional<QString> lastEventId, QString path,
                                                           qsizetype maxEventDataChars)
{
    return _openEventStream(std::move(path), std::move(lastEventId), std::nullopt, true, maxEventDataChars);
}

StreamResponse<SseEvent> BaseApiClient::_openEventStream(QString path, std::optional<QString> lastEventId,
                                                         std::optional<ApiJsonBody> body, bool normalizeErrors,
                                                         qsizetype maxEventDataChars)
{
    const QUrl url = _httpUrl(path);
    auto call = std::make_shared<EventStreamCall>();
    call->maxEventDataChars = maxEventDataChars;
    // A QPointer, since the hook below may run after the client is gone; start() checks it first.
    const QPointer<BaseApiClient> api(this);
    const StreamController<SseEvent> controller(
        [api, call, url, lastEventId, body, normalizeErrors](const StreamController<SseEvent> &sink) {
            detach(EventStreamCall::start(api, call, url, lastEventId, body, normalizeErrors, sink), nullptr,
                   "event stream start");
        },
        // The listener left: no connection is made any more, and an open one is closed.
        [call]() {
            call->cancelled = true;
            call->events.cancel();
        });
    // Covers both sides of the wait for headers: the flag stops a start() that has not connected
    // yet, and _close() ends a connection already made.
    auto cancel = [call]() -> QCoro::Task<> {
        call->cancelled = true;
        if (call->client)
            call->client->_close();
        co_return;
    };
    return StreamResponse<SseEvent>{controller.stream(), std::move(cancel)};
}

// Puts a second stream between the source and the listener. Events pass unchanged, and a refused
// answer is replaced by an ApiError that carries the status, the business code and the body.
EventStream<SseEvent> BaseApiClient::_normalizeRawSseErrors(EventStream<SseEvent> stream)
{
    const QPointer<BaseApiClient> api(this);
    // Filled when the first hook below listens to the source, and shared so that the second hook
    // can cancel that same subscription.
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
                    // Other errors, such as a lost connection, go on unchanged and end the stream
                    // at once.
                    if (!refused) {
                        sink.addError(error);
                        sink.close();
                        return;
                    }
                    *translating = true;
                    EventStreamCall::failRefused(api, *refused, sink);
                },
                [sink, translating]() {
                    if (!*translating)
                        sink.close();
                });
        },
        [subscription]() { subscription->cancel(); });
    return controller.stream();
}

QJsonValue BaseApiClient::_decodeEventData(const QByteArray &data)
{
    // Wrapped in an array so any JSON value parses; exactly one value must come out.
    QJsonParseError error;
    // The data 5 becomes [5] and gives 5. Empty data becomes [] with no value and "1,2" becomes
    // [1,2] with two, so both throw.
    const QJsonDocument document = QJsonDocument::fromJson('[' + data + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw FormatException(QStringLiteral("Event data is not JSON"));
    return document.array().at(0);
}
