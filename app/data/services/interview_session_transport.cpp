/*
 * Carries one live interview over a shared QWebSocket: incoming text and binary frames pass
 * through one parser and leave as event signals, while outgoing frames leave through calls that
 * return a bool. A send needs a connected socket and the consent of the limits object. Errors and
 * the end of the socket are separate signals, and m_ended keeps errors from following the end and
 * the end from being announced twice.
 */
#include "interview_session_transport.h"

#include "data/services/api/web_socket_limits.h"

#include <QCoroSignal>
#include <QPointer>

#include <exception>

InterviewSessionTransport::InterviewSessionTransport(std::shared_ptr<QWebSocket> channel,
                                                     SettingsEncoder encodeSettings, QObject *parent)
    : QObject(parent), m_channel(std::move(channel)), m_encodeSettings(std::move(encodeSettings))
{
    Q_ASSERT(m_channel);
    m_limits = new WebSocketLimits(m_channel.get(), kMaxIncomingMessageBytes, this);
    connect(m_limits, &WebSocketLimits::failed, this, [this](const QString &reason) {
        if (!m_ended)
            emit eventsError(reason);
    });
    connect(m_channel.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { emit event(m_parser.parseText(text)); });
    connect(m_channel.get(), &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &bytes) { emit event(m_parser.parseBinary(bytes)); });
    connect(m_channel.get(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        if (!m_ended)
            emit eventsError(m_channel->errorString());
    });
    connect(m_channel.get(), &QWebSocket::disconnected, this, &InterviewSessionTransport::onDisconnected);
    // A socket that is already closed will not emit disconnected for us, so the end is queued;
    // this gives the creator time to connect to eventsEnded first.
    if (m_channel->state() == QAbstractSocket::UnconnectedState)
        QMetaObject::invokeMethod(this, &InterviewSessionTransport::onDisconnected, Qt::QueuedConnection);
}

InterviewSessionTransport::~InterviewSessionTransport()
{
    // The socket may outlive us in other hands; stop it talking to a dead object.
    if (m_channel)
        m_channel->disconnect(this);
}

void InterviewSessionTransport::onDisconnected()
{
    if (m_ended)
        return;
    // Set before the signal, so a slot that re-enters, or a second route here, finds the session
    // already ended.
    m_ended = true;
    emit eventsEnded();
}

bool InterviewSessionTransport::sendText(const QByteArray &utf8)
{
    if (m_channel->state() != QAbstractSocket::ConnectedState || !m_limits->canSend())
        return false;
    // sendTextMessage takes a QString; the byte count it reports is of the UTF-8 frame.
    return m_channel->sendTextMessage(QString::fromUtf8(utf8)) == utf8.size();
}

bool InterviewSessionTransport::sendSettings(const InterviewCopilotInSessionSettings &settings)
{
    QByteArray text;
    try {
        // The encoder is supplied by the creator and may throw, as an empty std::function does
        // when called; that counts as a frame not sent.
        text = m_encodeSettings(settings).toUtf8();
    } catch (...) {
        return false;
    }
    return sendText(text);
}

bool InterviewSessionTransport::sendAudio(const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_channel->state() != QAbstractSocket::ConnectedState || !m_limits->canSend())
        return false;
    return m_channel->sendBinaryMessage(bytes) == bytes.size();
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
    // The local copy keeps the socket alive across the wait even if the transport is destroyed
    // meanwhile; nothing after it touches a member.
    const std::shared_ptr<QWebSocket> channel = m_channel;
    if (channel->state() == QAbstractSocket::UnconnectedState)
        co_return;
    channel->close();
    // The socket may already be closed when close() returns; awaiting disconnected after it has
    // fired would never resume.
    if (channel->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(channel.get(), &QWebSocket::disconnected);
}
