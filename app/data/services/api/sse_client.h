#pragma once

#include "api_client.h"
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

// Reads one text/event-stream response as a stream of events. One connection per client;
// the request goes out when the stream gets its listener, and the client never reconnects.
class SseClient : public std::enable_shared_from_this<SseClient> {
public:
    // An error body is kept up to this size; the rest is read and dropped.
    static constexpr qsizetype kMaxErrorBodyBytes = 1024 * 1024;

    // The network manager is the process's shared one; it outlives the client.
    static std::shared_ptr<SseClient> create(QNetworkAccessManager *network, HttpHeaders headers, QString url,
                                             std::optional<ApiJsonBody> body = std::nullopt,
                                             QString method = QStringLiteral("GET"));
    ~SseClient();
    SseClient(const SseClient &) = delete;
    SseClient &operator=(const SseClient &) = delete;

    EventStream<SseEvent> connect();
    // Aborts the request and ends the stream; nothing is delivered afterwards.
    void _close();

private:
    SseClient(QNetworkAccessManager *network, HttpHeaders headers, QString url, std::optional<ApiJsonBody> body,
              QString method);

    enum class Phase { Head, Events, ErrorBody };

    void _startListening(const StreamController<SseEvent> &sink);
    void _onReadyRead();
    void _onFinished();
    void _take(const QByteArray &bytes);
    void _onDone();
    void _onError(const StreamError &failure);

    HttpHeaders m_headers;
    QString m_url;
    std::optional<ApiJsonBody> m_body;
    QString m_method;

    bool m_closed = true;
    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
    std::optional<StreamController<SseEvent>> m_sink;
    // Shared so a close from inside a dispatched event cannot free it mid-feed.
    std::shared_ptr<SseParser> m_parser;
    Phase m_phase = Phase::Head;
    QByteArray m_errorBody;
};
