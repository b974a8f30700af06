#pragma once

#include "api_client.h"
#include "reply_limits.h"
#include "sse_parser.h"
#include "stream_response.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The answer was not an event stream: another status, or another content type.
class SseResponseException : public AppException {
public:
    SseResponseException(int statusCode, std::optional<QString> contentType, QString body)
        : statusCode(statusCode), contentType(std::move(contentType)), body(std::move(body))
    {
    }
    // The body stays out of the text form: it may carry what the service echoed back.
    QString toString() const override;
    KESTROVA_EXCEPTION_SHARE(SseResponseException)

    int statusCode;
    std::optional<QString> contentType;
    QString body;
};

// The bounds of one event stream.
struct SseLimits {
    Clock *clock = nullptr; // the system clock when none
    // From the request to the head (and to the end of a refused answer's body).
    int deadlineMs = ApiTimeLimits{}.deadlineMs;
    qsizetype maxEventDataChars = SseParser::kMaxDataChars;
};

// Reads one text/event-stream response as a stream of events. One connection per client;
// the request goes out when the stream gets its listener, and the client never reconnects.
class SseClient : public std::enable_shared_from_this<SseClient> {
public:
    // A refused answer fails as soon as its body ends or passes this size.
    static constexpr qsizetype kMaxErrorBodyBytes = 1024 * 1024;
    // What Qt may hold of the reply before we read it: a flood then fills the socket's
    // buffers and slows the sender instead of growing our memory, and the events read in one
    // turn of the event loop are what this many bytes hold.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    // The network manager is the process's shared one; it outlives the client.
    static std::shared_ptr<SseClient> create(QNetworkAccessManager *network, HttpHeaders headers, QString url,
                                             std::optional<ApiJsonBody> body = std::nullopt,
                                             QString method = QStringLiteral("GET"), SseLimits limits = {});
    ~SseClient();
    SseClient(const SseClient &) = delete;
    SseClient &operator=(const SseClient &) = delete;

    EventStream<SseEvent> connect();
    // Aborts the request and ends the stream; nothing is delivered afterwards.
    void _close();

private:
    SseClient(QNetworkAccessManager *network, HttpHeaders headers, QString url, std::optional<ApiJsonBody> body,
              QString method, SseLimits limits);

    enum class Phase { Head, Events, ErrorBody };

    void _startListening(const StreamController<SseEvent> &sink);
    void _onReadyRead();
    // Once the status is known: events, or a refused answer's body.
    void _onHead();
    void _onFinished();
    void _take(const QByteArray &bytes);
    void _failRefused();
    void _onDone();
    void _onError(const StreamError &failure);

    HttpHeaders m_headers;
    QString m_url;
    std::optional<ApiJsonBody> m_body;
    QString m_method;
    SseLimits m_limits;

    bool m_closed = true;
    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
    std::optional<StreamController<SseEvent>> m_sink;
    // Shared so a close from inside a dispatched event cannot free it mid-feed.
    std::shared_ptr<SseParser> m_parser;
    Phase m_phase = Phase::Head;
    QByteArray m_errorBody;
    qint64 m_bodyBytes = 0;
    std::shared_ptr<ReplyDeadline> m_deadline;
};
