#pragma once

#include "data/services/interview_audio_packet.h"
#include "utils/app_exception.h"
#include "utils/signal_subscription.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

enum class InterviewAudioSourceFailureCode { captureFailed, unsupportedPlatform };
QString toString(InterviewAudioSourceFailureCode code);

// A source that could not start or broke; message is shown to the user as it is.
class InterviewAudioSourceException : public AppException {
public:
    InterviewAudioSourceException(InterviewAudioSourceFailureCode code, QString message)
        : code(code), message(std::move(message))
    {
    }
    QString toString() const override;
    KESTROVA_EXCEPTION_SHARE(InterviewAudioSourceException)
    InterviewAudioSourceFailureCode code;
    QString message;
};

using AppExceptionPtr = std::shared_ptr<const AppException>;

// Where a live session's audio comes from. Packets, capture failures and the end of the
// stream are signals delivered within the call that produced them: a session that listens
// sends each packet before control returns to the event loop.
class InterviewAudioSource : public QObject {
    Q_OBJECT
public:
    using PacketHandler = std::function<void(const InterviewAudioPacket &packet)>;
    using ErrorHandler = std::function<void(const AppExceptionPtr &error)>;
    using DoneHandler = std::function<void()>;

    using QObject::QObject;

    // Completes when capture runs; fails with InterviewAudioSourceException (or the channel's
    // own failure, passed on).
    virtual QCoro::Task<> start() = 0;
    // With flush, a source that buffers audio first emits what it holds.
    virtual QCoro::Task<> stop(bool flush = true) = 0;

    // One listener on packets, capture failures and the end; cancelling the subscription
    // detaches it. Handlers run in context's thread, directly.
    virtual SignalSubscription listenPackets(QObject *context, PacketHandler onPacket, ErrorHandler onError = {},
                                             DoneHandler onDone = {});

signals:
    void packet(const InterviewAudioPacket &packet);
    void packetError(const AppExceptionPtr &error);
    void packetsDone();
};

// The source of a platform without capture: start always fails with its own message.
class UnsupportedInterviewAudioSource : public InterviewAudioSource {
    Q_OBJECT
public:
    // The source used when no desktop capture client exists.
    explicit UnsupportedInterviewAudioSource(QObject *parent = nullptr);
    UnsupportedInterviewAudioSource(QString message, InterviewAudioSourceFailureCode code, QObject *parent = nullptr);

    QString message() const { return m_message; }
    InterviewAudioSourceFailureCode code() const { return m_code; }

    QCoro::Task<> start() override;
    QCoro::Task<> stop(bool flush = true) override;
    // An empty stream: the listener hears its end on the next turn of the event loop.
    SignalSubscription listenPackets(QObject *context, PacketHandler onPacket, ErrorHandler onError = {},
                                     DoneHandler onDone = {}) override;

private:
    QString m_message;
    InterviewAudioSourceFailureCode m_code;
};
