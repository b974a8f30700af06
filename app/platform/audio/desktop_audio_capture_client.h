#pragma once

#include "utils/app_exception.h"
#include "utils/signal_subscription.h"

#include "event_channel.h"
#include "method_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

enum class DesktopAudioCaptureSource { system, microphone };
QString wireName(DesktopAudioCaptureSource source);
QString toString(DesktopAudioCaptureSource source);

// A set of capture sources that keeps the order it was given in.
using DesktopAudioCaptureSources = QList<DesktopAudioCaptureSource>;
inline DesktopAudioCaptureSources defaultDesktopAudioCaptureSources()
{
    return {DesktopAudioCaptureSource::system, DesktopAudioCaptureSource::microphone};
}

struct DesktopAudioCapturePermissionStatus {
    bool screenCaptureGranted = false;
    bool microphoneGranted = false;
    bool microphoneDevicePresent = true;
    bool operator==(const DesktopAudioCapturePermissionStatus &) const = default;
};

struct DesktopAudioFrameEvent {
    DesktopAudioCaptureSource source = DesktopAudioCaptureSource::system;
    qint64 sequence = 0;
    QByteArray bytes; // 16-bit little-endian samples, 16 kHz, mono
    QDateTime timestamp;
};

struct DesktopAudioLevelEvent {
    DesktopAudioCaptureSource source = DesktopAudioCaptureSource::system;
    double rms = 0.0;
    double peak = 0.0;
    bool operator==(const DesktopAudioLevelEvent &) const = default;
};

struct DesktopAudioStatusEvent {
    std::optional<DesktopAudioCaptureSource> source;
    QString state;
    QString message;
    bool operator==(const DesktopAudioStatusEvent &) const = default;
};

struct DesktopAudioCaptureErrorEvent {
    QString code;
    QString message;
    std::optional<DesktopAudioCaptureSource> source;
    bool operator==(const DesktopAudioCaptureErrorEvent &) const = default;
};

using DesktopAudioCaptureEvent =
    std::variant<DesktopAudioFrameEvent, DesktopAudioLevelEvent, DesktopAudioStatusEvent, DesktopAudioCaptureErrorEvent>;

// A capture failure as the audio source reports it; the client itself never throws it.
class DesktopAudioCaptureException : public AppException {
public:
    DesktopAudioCaptureException(QString code, QString message,
                                 std::optional<DesktopAudioCaptureSource> source = std::nullopt)
        : code(std::move(code)), message(std::move(message)), source(source)
    {
    }
    QString toString() const override
    {
        return QStringLiteral("DesktopAudioCaptureException(") + code + QStringLiteral("): ") + message;
    }
    KESTROVA_EXCEPTION_SHARE(DesktopAudioCaptureException)
    QString code;
    QString message;
    std::optional<DesktopAudioCaptureSource> source;
};

// The host's capture events, shared by every listener. The host sends events only while
// somebody listens: the first listener starts the host's stream, the last one to cancel
// stops it. Listeners are called directly, in the order the host sent the events.
class DesktopAudioCaptureEvents : public QObject {
    Q_OBJECT
public:
    using EventHandler = std::function<void(const DesktopAudioCaptureEvent &event)>;
    using ErrorHandler = std::function<void(const PlatformException &error)>;

    // onFirstListener/onLastCancel start and stop the underlying stream.
    explicit DesktopAudioCaptureEvents(std::function<void()> onFirstListener = {},
                                       std::function<void()> onLastCancel = {}, QObject *parent = nullptr);

    SignalSubscription listen(QObject *context, EventHandler onEvent, ErrorHandler onError = {});
    int listenerCount() const { return m_listeners; }

signals:
    void event(const DesktopAudioCaptureEvent &event);
    // The event channel itself reported an error.
    void error(const PlatformException &error);

private:
    std::function<void()> m_onFirstListener;
    std::function<void()> m_onLastCancel;
    int m_listeners = 0;
};

// The library's typed view of the host's desktop audio channels. Host failures reach the
// caller unchanged as PlatformException (code "not_implemented" when the host has no such
// method); the client adds no handling of its own.
class DesktopAudioCaptureClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<DesktopAudioCapturePermissionStatus> checkPermissions() = 0;
    virtual QCoro::Task<DesktopAudioCapturePermissionStatus>
    requestPermissions(DesktopAudioCaptureSources sources = defaultDesktopAudioCaptureSources()) = 0;
    // Completes when the host has started capture.
    virtual QCoro::Task<> start(DesktopAudioCaptureSources sources = defaultDesktopAudioCaptureSources()) = 0;
    // Completes when the host has stopped capture.
    virtual QCoro::Task<> stop() = 0;
    // The same object on every call.
    virtual DesktopAudioCaptureEvents *events() = 0;
};

class MethodChannelDesktopAudioCaptureClient : public DesktopAudioCaptureClient {
    Q_OBJECT
public:
    static inline const QString kMethodChannelName = QStringLiteral("com.brevant.kestrova/desktop_audio_capture");
    static inline const QString kEventChannelName = QStringLiteral("com.brevant.kestrova/desktop_audio_capture/events");

    explicit MethodChannelDesktopAudioCaptureClient(BinaryMessenger *messenger, QObject *parent = nullptr);

    QCoro::Task<DesktopAudioCapturePermissionStatus> checkPermissions() override;
    QCoro::Task<DesktopAudioCapturePermissionStatus>
    requestPermissions(DesktopAudioCaptureSources sources = defaultDesktopAudioCaptureSources()) override;
    QCoro::Task<> start(DesktopAudioCaptureSources sources = defaultDesktopAudioCaptureSources()) override;
    QCoro::Task<> stop() override;
    DesktopAudioCaptureEvents *events() override;

    // A raw host event as a typed event; nothing for what cannot be typed.
    static std::optional<DesktopAudioCaptureEvent> parseEvent(const QVariant &raw);
    // Strict: only the boolean true grants; only the boolean false says the device is missing.
    static DesktopAudioCapturePermissionStatus parsePermissionStatus(const QVariant &reply);

private:
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {});
    void listenToHost();
    void cancelHostListening();

    MethodChannel m_methods;
    EventChannel m_eventChannel;
    DesktopAudioCaptureEvents *m_events = nullptr;
    QPointer<EventSubscription> m_hostSubscription;
};

Q_DECLARE_METATYPE(DesktopAudioCaptureEvent)
