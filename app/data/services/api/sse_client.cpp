/*
 * Runs one event stream request at a time and turns its body into events. connect() hands out a
 * stream whose listener starts the request; the reply's signals then move the phase from Head to
 * Events, whose bytes go to the parser, or to ErrorBody, whose bytes are kept for the failure. The
 * normal end, a failure and a cancel all meet in _close(), which drops the reply and ends the
 * stream. After that connect() can begin anew.
 */
#include "sse_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QString SseResponseException::toString() const
{
    return QStringLiteral("SseResponseException(statusCode: %1, contentType: %2)")
        .arg(QString::number(statusCode), contentType.value_or(QStringLiteral("missing")));
}

std::shared_ptr<SseClient> SseClient::create(QNetworkAccessManager *network, HttpHeaders headers, QString url,
                                             std::optional<ApiJsonBody> body, QString method, SseLimits limits)
{
    // The client must be owned by a shared_ptr: connect() and the reply's handlers use
    // weak_from_this(), and without an owner those pointers would be empty and no request would
    // start.
    return std::shared_ptr<SseClient>(new SseClient(network, std::move(headers), std::move(url), std::move(body),
                                                    std::move(method), limits));
}

SseClient::SseClient(QNetworkAccessManager *network, HttpHeaders headers, QString url,
                     std::optional<ApiJsonBody> body, QString method, SseLimits limits)
    : m_headers(std::move(headers)),
      m_url(std::move(url)),
      m_body(std::move(body)),
      m_method(std::move(method)),
      m_limits(limits),
      m_network(network)
{
    if (!m_limits.clock)
        m_limits.clock = Clock::system();
}

SseClient::~SseClient()
{
    _close();
}

EventStream<SseEvent> SseClient::connect()
{
    // While a stream is open, a second call gets that same stream and not a second request.
    if (m_sink && !m_closed)
        return m_sink->stream();
    m_closed = false;
    // The controller is stored in m_sink, so a strong pointer in its callbacks would form a cycle
    // that keeps the client alive.
    const std::weak_ptr<SseClient> weak = weak_from_this();
    m_sink.emplace(
        [weak](const StreamController<SseEvent> &sink) {
            if (const auto self = weak.lock())
                self->_startListening(sink);
        },
        [weak]() {
            if (const auto self = weak.lock())
                self->_close();
        });
    return m_sink->stream();
}

void SseClient::_startListening(const StreamController<SseEvent> &sink)
{
    if (m_closed || sink.isClosed())
        return;

    HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("text/event-stream")},
                        {QStringLiteral("Cache-Control"), QStringLiteral("no-cache")}};
    addHeaders(headers, m_headers);
    const QByteArray method = m_method.toUpper().toLatin1();
    QByteArray payload;
    // The method was upper-cased above, so "post" counts too. With any other method the body is
    // not sent.
    if (m_body && method == "POST") {
        addHeaders(headers, {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}});
        payload = m_body->text();
    }
    QNetworkRequest request{QUrl(m_url)};
    // The token travels in these headers: never follow a redirect to another origin with it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto &[name, value] : headers) {
        // A null value would drop the header; an empty Last-Event-ID is still sent.
        QByteArray bytes = value.toUtf8();
        if (bytes.isNull())
            bytes = QByteArray("");
        request.setRawHeader(name.toUtf8(), bytes);
    }

    m_phase = Phase::Head;
    m_errorBody.clear();
    m_bodyBytes = 0;
    // A plain this is enough here: feed() and finish() are reached from reply handlers that hold a
    // strong pointer for the whole call.
    m_parser = std::make_shared<SseParser>(
        [this](const SseEvent &event) {
            if (m_closed || !m_sink)
                return;
            // A listener may close the client from inside add(), which empties m_sink; the copy
            // keeps the controller until add() returns. Later events of the same chunk are then
            // dropped by the test above.
            const StreamController<SseEvent> current = *m_sink;
            current.add(event);
        },
        m_limits.maxEventDataChars);

    // No transfer timeout: a stream may stay quiet for as long as the service likes once it
    // has begun; only a close or a cancel ends it. Its head has a deadline.
    if (method == "GET")
        m_reply = m_network->get(request);
    else
        m_reply = m_network->sendCustomRequest(request, method, payload);
    capReadBuffer(m_reply, kReadBufferBytes);
    m_deadline = ReplyDeadline::arm(m_reply, m_limits.clock, m_limits.deadlineMs);
    const std::weak_ptr<SseClient> weak = weak_from_this();
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [weak]() {
        if (const auto self = weak.lock())
            self->_onHead();
    });
    QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [weak]() {
        if (const auto self = weak.lock())
            self->_onReadyRead();
    });
    QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [weak]() {
        if (const auto self = weak.lock())
            self->_onFinished();
    });
}

void SseClient::_onReadyRead()
{
    if (m_closed || !m_reply)
        return;
    _take(m_reply->readAll());
}

void SseClient::_onHead()
{
    if (m_closed || !m_reply || m_phase != Phase::Head)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    // Parameters after the type do no harm: "Text/Event-Stream; charset=utf-8" matches. A 204, or
    // a 200 with application/json, counts as a refusal.
    const bool eventStream = status.toInt() == 200
        && m_reply->rawHeader("Content-Type").toLower().contains("text/event-stream");
    m_phase = eventStream ? Phase::Events : Phase::ErrorBody;
    // A refused answer stays under the deadline until its body has ended.
    if (eventStream && m_deadline)
        m_deadline->disarm();
}

void SseClient::_take(const QByteArray &bytes)
{
    // Settles the phase first, so the bytes go to the right place even when they are handled
    // before the head's own signal.
    _onHead();
    if (m_phase == Phase::Head)
        return;
    m_bodyBytes += bytes.size();
    if (m_phase == Phase::ErrorBody) {
        // Only the room left under the cap is filled: with 10 bytes free, a chunk of 50 adds 10.
        // m_bodyBytes counts all 50, so a body exactly at the cap waits for its end and one byte
        // more fails at once.
        m_errorBody.append(bytes.left(kMaxErrorBodyBytes - m_errorBody.size()));
        // A refusal with a body past the cap fails with what was kept; the rest is not waited for.
        if (m_bodyBytes > kMaxErrorBodyBytes)
            _failRefused();
        return;
    }
    // A listener that closes the client during feed() resets m_parser; this copy keeps the parser
    // alive until feed() returns.
    const auto parser = m_parser;
    try {
        parser->feed(bytes);
    } catch (const AppException &e) {
        _onError(e.share());
    }
}

void SseClient::_onFinished()
{
    if (m_closed || !m_reply)
        return;
    const QByteArray rest = m_reply->readAll();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // An abort by the deadline looks like any other cancelled reply in Qt's error, so the flag
        // decides which message is given.
        if (m_deadline && m_deadline->passed())
            _onError(NetworkException(
                         QStringLiteral("The event stream did not begin within %1 ms").arg(m_limits.deadlineMs),
                         int(m_reply->error()))
                         .share());
        else
            _onError(NetworkException(m_reply->errorString(), int(m_reply->error())).share());
        return;
    }
    _take(rest);
    // _take() can close the client, through a parser error, an oversized refusal or a listener,
    // and m_reply is then null.
    if (m_closed)
        return;
    // Comes before the error test because Qt reports a status such as 404 as an error too, and the
    // status with its body says more. A deadline that passes during the refusal's body also ends
    // here, with what had arrived.
    if (m_phase == Phase::ErrorBody) {
        _failRefused();
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        _onError(NetworkException(m_reply->errorString(), int(m_reply->error())).share());
        return;
    }
    // With 500 bytes announced and 480 counted, the stream fails instead of ending as if it were
    // complete.
    if (replyBodyCutShort(m_reply, m_bodyBytes)) {
        _onError(NetworkException(QStringLiteral("The connection closed before the end of the event stream"),
                                  int(QNetworkReply::RemoteHostClosedError))
                     .share());
        return;
    }
    const auto parser = m_parser;
    try {
        parser->finish();
    } catch (const AppException &e) {
        _onError(e.share());
        return;
    }
    _onDone();
}

void SseClient::_failRefused()
{
    // Reads the reply and the kept body, so it must run before _close() clears both.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const std::optional<QString> contentType = m_reply->hasRawHeader("Content-Type")
        ? std::optional(QString::fromUtf8(m_reply->rawHeader("Content-Type")))
        : std::nullopt;
    _onError(SseResponseException(status, contentType, QString::fromUtf8(m_errorBody)).share());
}

void SseClient::_onDone()
{
    if (!m_closed)
        _close();
}

void SseClient::_onError(const StreamError &failure)
{
    if (m_closed)
        return;
    if (m_sink) {
        // The copy keeps the controller alive if a listener closes the client while it receives
        // the error.
        const StreamController<SseEvent> sink = *m_sink;
        sink.addError(failure);
    }
    _close();
}

void SseClient::_close()
{
    if (m_closed)
        return;
    // Set before anything else, so that a call coming back in from abort() or from the sink's
    // close returns at once.
    m_closed = true;
    if (m_reply) {
        // Deleted later: this may run inside one of the reply's own signals. Only our own
        // handlers are cut off (they would see the client closed anyway): the manager's are
        // what carries the abort to the connection, which must close, as the manager stays.
        QObject::disconnect(m_reply, nullptr, m_reply, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_parser.reset();
    m_deadline.reset();
    m_errorBody.clear();
    m_phase = Phase::Head;
    // The sink is closed last, when the other state is reset, because a listener may call
    // connect() from there. Emptying m_sink first keeps the new controller from being mistaken for
    // the old one.
    if (const auto sink = std::exchange(m_sink, std::nullopt))
        sink->close();
}
