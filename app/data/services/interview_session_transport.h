#pragma once

#include "data/services/interview_session_protocol.h"
#include "domain/models/interview/interview_copilot_session_settings.h"
#include "utils/ordered_json.h"

#include <QCoroTask>
#include <QObject>
#include <QWebSocket>

#include <functional>
#include <memory>

// One open live-interview WebSocket: every incoming message becomes exactly one typed event,
// in arrival order, and each kind of client frame has one send operation. A transport is
// never reused for a second socket. Sends never throw: a frame the socket did not take,
// including any send after the socket closed, is false.
class InterviewSessionTransport : public QObject {
    Q_OBJECT
public:
    using SettingsEncoder = std::function<QString(const InterviewCopilotInSessionSettings &)>;

    // Server frames are JSON texts of a few kilobytes (a streamed answer, a transcript); 1 MiB
    // leaves ample room. A larger message makes QWebSocket close the socket with 1009
    // ("too big"): eventsError says so, and the session ends like at any other socket end. So
    // does a service that stops reading while frames (or Qt's pongs) pile up; sends then fail.
    static constexpr qint64 kMaxIncomingMessageBytes = 1024 * 1024;

    InterviewSessionTransport(std::shared_ptr<QWebSocket> channel, SettingsEncoder encodeSettings,
                              QObject *parent = nullptr);
    ~InterviewSessionTransport() override;

    bool sendSettings(const InterviewCopilotInSessionSettings &settings);
    // An empty array is never sent.
    bool sendAudio(const QByteArray &bytes);
    // message: the "client_lifecycle" object, members in wire order.
    bool sendLifecycle(const OrderedJsonObject &message, bool declareCapabilities);
    bool sendDiagnostics(const OrderedJsonObject &payload);

    // Closes the socket normally and completes once it has finished closing.
    QCoro::Task<> close();

signals:
    void event(const InterviewSessionTransportEvent &event);
    // The socket reported an error; eventsEnded follows when it disconnects.
    void eventsError(const QString &message);
    // The socket ended; no event follows.
    void eventsEnded();

private:
    bool sendText(const QByteArray &utf8);
    void onDisconnected();

    std::shared_ptr<QWebSocket> m_channel;
    class WebSocketLimits *m_limits;
    SettingsEncoder m_encodeSettings;
    InterviewSessionFrameParser m_parser;
    bool m_ended = false;
};
