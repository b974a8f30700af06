/*
 * Attaches a listener to an audio source's packets, failures and end under one subscription, and
 * provides the source for platforms that cannot capture. That source fails every start() with its
 * stored code and message, while its listeners get an end and no packets, whether or not start()
 * was called.
 */
#include "interview_audio_source.h"

#include <QCoreApplication>

QString toString(InterviewAudioSourceFailureCode code)
{
    return code == InterviewAudioSourceFailureCode::captureFailed
        ? QStringLiteral("InterviewAudioSourceFailureCode.captureFailed")
        : QStringLiteral("InterviewAudioSourceFailureCode.unsupportedPlatform");
}

QString InterviewAudioSourceException::toString() const
{
    return QStringLiteral("InterviewAudioSourceException(") + ::toString(code) + QStringLiteral("): ") + message;
}

SignalSubscription InterviewAudioSource::listenPackets(QObject *context, PacketHandler onPacket, ErrorHandler onError,
                                                       DoneHandler onDone)
{
    QList<QMetaObject::Connection> connections;
    connections.append(connect(this, &InterviewAudioSource::packet, context, std::move(onPacket), Qt::DirectConnection));
    // An absent handler gets no connection, since calling an empty std::function would throw
    // during the emit.
    if (onError)
        connections.append(
            connect(this, &InterviewAudioSource::packetError, context, std::move(onError), Qt::DirectConnection));
    if (onDone)
        connections.append(connect(this, &InterviewAudioSource::packetsDone, context, std::move(onDone), Qt::DirectConnection));
    return SignalSubscription(connections);
}

UnsupportedInterviewAudioSource::UnsupportedInterviewAudioSource(QObject *parent)
    : UnsupportedInterviewAudioSource(
          QCoreApplication::translate("InterviewAudioSource", "Local audio capture is not available on this platform yet."),
          InterviewAudioSourceFailureCode::unsupportedPlatform, parent)
{
}

UnsupportedInterviewAudioSource::UnsupportedInterviewAudioSource(QString message, InterviewAudioSourceFailureCode code,
                                                                 QObject *parent)
    : InterviewAudioSource(parent), m_message(std::move(message)), m_code(code)
{
}

QCoro::Task<> UnsupportedInterviewAudioSource::start()
{
    throw InterviewAudioSourceException(m_code, m_message);
    // Never reached, but the keyword makes this function a coroutine: the exception is kept in the
    // task and surfaces when it is awaited, not at the call.
    co_return;
}

QCoro::Task<> UnsupportedInterviewAudioSource::stop(bool)
{
    co_return;
}

SignalSubscription UnsupportedInterviewAudioSource::listenPackets(QObject *context, PacketHandler, ErrorHandler,
                                                                  DoneHandler onDone)
{
    // There is no connection to cut here, so cancelling clears this shared flag instead. If that
    // happens before the queued call runs, the listener hears nothing.
    auto active = std::make_shared<bool>(true);
    if (onDone) {
        QMetaObject::invokeMethod(
            context,
            [active, onDone = std::move(onDone)]() {
                if (*active)
                    onDone();
            },
            Qt::QueuedConnection);
    }
    return SignalSubscription({}, [active]() { *active = false; });
}
