#pragma once

#include "data/services/api/api_client.h"
#include "platform/audio/interview_audio_source.h"
#include "platform/relay/pc_relay_codec.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

// One WebSocket connection to a computer's relay, its frames as relay events. A frame that
// gives no event is skipped; one that fails to decode becomes an error and the next frame
// is read as usual. The events end when the socket does. Owns the socket.
class PcRelayClient : public QObject {
    Q_OBJECT
public:
    explicit PcRelayClient(WebSocketChannel channel, QObject *parent = nullptr);
    ~PcRelayClient() override;

    // Shared ownership that deletes later, so the last owner may let go from inside one of
    // the client's own signals.
    static std::shared_ptr<PcRelayClient> create(WebSocketChannel channel)
    {
        return std::shared_ptr<PcRelayClient>(new PcRelayClient(std::move(channel)),
                                              [](PcRelayClient *c) { c->deleteLater(); });
    }

    // Closes the sending side without a code or reason; completes once the socket has closed.
    // Virtual so a test can stand in a computer that never lets the close finish.
    virtual QCoro::Task<> close();
    bool isEnded() const { return m_ended; }

    // The pairing the connection was made for; none for a legacy interview connection.
    const std::optional<PcRelayPairingInfo> &pairingInfo() const { return m_pairingInfo; }
    void setPairingInfo(std::optional<PcRelayPairingInfo> info) { m_pairingInfo = std::move(info); }
    // One of the phone's text frames (hello, request). False when the connection cannot take it.
    bool sendFrame(const QByteArray &frame);

signals:
    void event(const PcRelayEvent &event);
    void eventError(const AppExceptionPtr &error);
    void eventsDone();

private:
    WebSocketChannel m_channel;
    bool m_ended = false;
    std::optional<PcRelayPairingInfo> m_pairingInfo;
};

// The relay's audio as interview packets: the computer's sound as system, its microphone as
// microphone, each as the WAV-format payload the relay carried, unchanged. The relay's
// errors and its end pass through. Capture runs on the computer, so start and stop have
// nothing to do here.
class PcRelayAudioSource : public InterviewAudioSource {
    Q_OBJECT
public:
    explicit PcRelayAudioSource(PcRelayClient *client, QObject *parent = nullptr);

    static std::shared_ptr<PcRelayAudioSource> create(PcRelayClient *client)
    {
        return std::shared_ptr<PcRelayAudioSource>(new PcRelayAudioSource(client),
                                                   [](PcRelayAudioSource *s) { s->deleteLater(); });
    }

    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop(bool = true) override { co_return; }

private:
    QPointer<PcRelayClient> m_client;
};
