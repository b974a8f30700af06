#include "pc_relay_client.h"

#include <QCoroSignal>
#include <QWebSocket>

PcRelayClient::PcRelayClient(WebSocketChannel channel, QObject *parent) : QObject(parent), m_channel(std::move(channel))
{
    connect(m_channel.get(), &QWebSocket::textMessageReceived, this, [this](const QString &frame) {
        std::optional<PcRelayEvent> parsed;
        try {
            parsed = PcRelayCodec::parseEvent(frame);
        } catch (const AppException &e) {
            emit eventError(e.share());
            return;
        }
        if (parsed)
            emit event(*parsed);
    });
    const auto end = [this]() {
        if (m_ended)
            return;
        m_ended = true;
        emit eventsDone();
    };
    connect(m_channel.get(), &QWebSocket::disconnected, this, end);
    if (m_channel->state() == QAbstractSocket::UnconnectedState)
        QMetaObject::invokeMethod(this, end, Qt::QueuedConnection);
}

PcRelayClient::~PcRelayClient()
{
    if (m_channel)
        m_channel->disconnect(this);
}

bool PcRelayClient::sendFrame(const QByteArray &frame)
{
    if (m_ended || m_channel->state() != QAbstractSocket::ConnectedState)
        return false;
    return m_channel->sendTextMessage(QString::fromUtf8(frame)) == frame.size();
}

QCoro::Task<> PcRelayClient::close()
{
    const WebSocketChannel channel = m_channel;
    if (channel->state() == QAbstractSocket::UnconnectedState)
        co_return;
    channel->close();
    if (channel->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(channel.get(), &QWebSocket::disconnected);
}

PcRelayAudioSource::PcRelayAudioSource(PcRelayClient *client, QObject *parent)
    : InterviewAudioSource(parent), m_client(client)
{
    connect(client, &PcRelayClient::event, this, [this](const PcRelayEvent &event) {
        if (const auto *audio = std::get_if<PcRelayAudioEvent>(&event))
            emit packet(InterviewAudioPacket{audio->type == PcRelayAudioType::microphone
                                                 ? InterviewAudioPacketSource::microphone
                                                 : InterviewAudioPacketSource::system,
                                             InterviewAudioPacketFormat::wavPcm16, audio->pcm});
    });
    connect(client, &PcRelayClient::eventError, this, &InterviewAudioSource::packetError);
    connect(client, &PcRelayClient::eventsDone, this, &InterviewAudioSource::packetsDone);
}
