#include "interview_session_transport.h"

#include <QCoroSignal>
#include <QPointer>

#include <exception>

InterviewSessionTransport::InterviewSessionTransport(std::shared_ptr<QWebSocket> channel,
                                                     SettingsEncoder encodeSettings, QObject *parent)
    : QObject(parent), _channel(std::move(channel)), _encodeSettings(std::move(encodeSettings))
{
    Q_ASSERT(_channel);
    _channel->setMaxAllowedIncomingMessageSize(quint64(kMaxIncomingMessageBytes));
    _channel->setMaxAllowedIncomingFrameSize(quint64(kMaxIncomingMessageBytes));
    connect(_channel.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { emit event(_parser.parseText(text)); });
    connect(_channel.get(), &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &bytes) { emit event(_parser.parseBinary(bytes)); });
    connect(_channel.get(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        if (!_ended)
            emit eventsError(_channel->errorString());
    });
    connect(_channel.get(), &QWebSocket::disconnected, this, &InterviewSessionTransport::onDisconnected);
    if (_channel->state() == QAbstractSocket::UnconnectedState)
        QMetaObject::invokeMethod(this, &InterviewSessionTransport::onDisconnected, Qt::QueuedConnection);
}

InterviewSessionTransport::~InterviewSessionTransport()
{
    // The socket may outlive us in other hands; stop it talking to a dead object.
    if (_channel)
        _channel->disconnect(this);
}

void InterviewSessionTransport::onDisconnected()
{
    if (_ended)
        return;
    _ended = true;
    emit eventsEnded();
}

bool InterviewSessionTransport::sendText(const QByteArray &utf8)
{
    if (_channel->state() != QAbstractSocket::ConnectedState)
        return false;
    // sendTextMessage takes a QString; the byte count it reports is of the UTF-8 frame.
    return _channel->sendTextMessage(QString::fromUtf8(utf8)) == utf8.size();
}

bool InterviewSessionTransport::sendSettings(const InterviewCopilotInSessionSettings &settings)
{
    QByteArray text;
    try {
        text = _encodeSettings(settings).toUtf8();
    } catch (...) {
        return false;
    }
    return sendText(text);
}

bool InterviewSessionTransport::sendAudio(const QByteArray &bytes)
{
    if (bytes.isEmpty() || _channel->state() != QAbstractSocket::ConnectedState)
        return false;
    return _channel->sendBinaryMessage(bytes) == bytes.size();
}

bool InterviewSessionTransport::sendLifecycle(const OrderedJsonObject &message, bool declareCapabilities)
{
    return sendText(interviewLifecycleFrame(message, declareCapabilities));
}

bool InterviewSessionTransport::sendDiagnostics(const OrderedJsonObject &payload)
{
    return sendText(interviewDiagnosticsFrame(payload));
}

QCoro::Task<> InterviewSessionTransport::close()
{
    const std::shared_ptr<QWebSocket> channel = _channel;
    if (channel->state() == QAbstractSocket::UnconnectedState)
        co_return;
    channel->close();
    if (channel->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(channel.get(), &QWebSocket::disconnected);
}
