/*
 * Translates between typed capture calls and events and the loose values that cross two platform
 * channels. Outgoing calls pass through invoke(), which turns a host error or an unhandled method
 * into an exception; permission replies then go through parsePermissionStatus(). Incoming events
 * are typed by parseEvent() and re-emitted on one shared DesktopAudioCaptureEvents object, whose
 * listener count decides when the host stream opens and closes. That object must exist before
 * listenToHost() runs, because its handlers emit on m_events without a check; events() ensures
 * this by creating it together with the callbacks.
 */
#include "desktop_audio_capture_client.h"

#include <QLocale>
#include <QtMath>

#include <cmath>
#include <QVariantMap>

namespace {

const QString kSystem = QStringLiteral("system");
const QString kMicrophone = QStringLiteral("microphone");

// Bool and the floating types are not in the list, so parseInt() reads them through their text.
// Converting them directly would round 2.7 to 3.
bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// A value as text, the way the host's values read when printed: a missing value is empty,
// a double always shows its fraction ("3.0"), so it never reads as an integer.
QString textForm(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Seventeen significant digits let a double survive the round trip. The 'g' format drops
        // trailing zeros, so 3.0 prints as "3" and gains ".0" below, while 1e+20 already has its
        // exponent and stays as it is, as do infinity and NaN.
        QString text = QString::number(d, 'g', 17);
        if (std::isfinite(d) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// Text is accepted as well as integers, so " 42 " gives 42. A double does not pass: 3.0 becomes
// "3.0", which is not an integer text, and the result is 0, the same as for a missing value.
qint64 parseInt(const QVariant &value)
{
    if (isInteger(value))
        return value.toLongLong();
    bool ok = false;
    const qint64 parsed = textForm(value).trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

double parseDouble(const QVariant &value)
{
    if (isNumber(value))
        return value.toDouble();
    bool ok = false;
    // The C locale fixes the point as the decimal mark, whatever the user's own locale uses.
    const double parsed = QLocale::c().toDouble(textForm(value).trimmed(), &ok);
    return ok ? parsed : 0.0;
}

// Unreadable input arrives here as 0, so missing, malformed, zero and negative times all become
// the current time.
QDateTime parseTimestamp(const QVariant &value)
{
    const qint64 ms = parseInt(value);
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms) : QDateTime::currentDateTime();
}

// The match is exact, including case. The result stays optional because parseEvent() drops a frame
// or level without a source but keeps a status or error.
std::optional<DesktopAudioCaptureSource> parseSource(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString name = value.toString();
    if (name == kSystem)
        return DesktopAudioCaptureSource::system;
    if (name == kMicrophone)
        return DesktopAudioCaptureSource::microphone;
    return std::nullopt;
}

// The order and any duplicates are sent as given, and an empty set is sent as an empty list.
QVariantMap sourcesArguments(const DesktopAudioCaptureSources &sources)
{
    QVariantList names;
    for (const auto source : sources)
        names.append(wireName(source));
    return {{QStringLiteral("sources"), names}};
}

} // namespace

// Uses the same constants as parseSource(), so a name sent out reads back as the same source. A
// further enum value would go out as the microphone unless it gets its own case here.
QString wireName(DesktopAudioCaptureSource source)
{
    return source == DesktopAudioCaptureSource::system ? kSystem : kMicrophone;
}

QString toString(DesktopAudioCaptureSource source)
{
    return QStringLiteral("DesktopAudioCaptureSource.") + wireName(source);
}

DesktopAudioCaptureEvents::DesktopAudioCaptureEvents(std::function<void()> onFirstListener,
                                                     std::function<void()> onLastCancel, QObject *parent)
    : QObject(parent), m_onFirstListener(std::move(onFirstListener)), m_onLastCancel(std::move(onLastCancel))
{
}

SignalSubscription DesktopAudioCaptureEvents::listen(QObject *context, EventHandler onEvent, ErrorHandler onError)
{
    QList<QMetaObject::Connection> connections;
    connections.append(connect(this, &DesktopAudioCaptureEvents::event, context, std::move(onEvent), Qt::DirectConnection));
    if (onError)
        connections.append(connect(this, &DesktopAudioCaptureEvents::error, context, std::move(onError), Qt::DirectConnection));
    // Connected first, counted second: an event emitted while the callback opens the stream
    // already reaches this listener. Only the step from 0 to 1 opens it; a second listener raises
    // the count to 2 and leaves the stream alone.
    if (++m_listeners == 1 && m_onFirstListener)
        m_onFirstListener();
    // The subscription may outlive this object, and cancelling it then does nothing. The decrement
    // comes before the callback test, so the count stays right even when no callback was given.
    const QPointer<DesktopAudioCaptureEvents> self(this);
    return SignalSubscription(connections, [self]() {
        if (self && --self->m_listeners == 0 && self->m_onLastCancel)
            self->m_onLastCancel();
    });
}

MethodChannelDesktopAudioCaptureClient::MethodChannelDesktopAudioCaptureClient(BinaryMessenger *messenger,
                                                                               QObject *parent)
    : DesktopAudioCaptureClient(parent),
      m_methods(kMethodChannelName, messenger),
      m_eventChannel(kEventChannelName, messenger)
{
}

// The parameters are taken by value because the coroutine suspends: its frame must hold its own
// copies once the caller's temporaries are gone.
QCoro::Task<QVariant> MethodChannelDesktopAudioCaptureClient::invoke(QString method, QVariant arguments)
{
    const MethodResult result = co_await m_methods.call(method, arguments);
    if (result.isError())
        throw PlatformException(result.error().code, result.error().message, result.error().details.toString());
    // Without this branch an unhandled method would fall through to value() and complete as if the
    // host had answered.
    if (result.isNotImplemented())
        throw PlatformException(QStringLiteral("not_implemented"),
                                QStringLiteral("No handler for ") + method + QStringLiteral(" on ") + kMethodChannelName);
    co_return result.value();
}

QCoro::Task<DesktopAudioCapturePermissionStatus> MethodChannelDesktopAudioCaptureClient::checkPermissions()
{
    co_return parsePermissionStatus(co_await invoke(QStringLiteral("checkPermissions")));
}

QCoro::Task<DesktopAudioCapturePermissionStatus>
MethodChannelDesktopAudioCaptureClient::requestPermissions(DesktopAudioCaptureSources sources)
{
    co_return parsePermissionStatus(co_await invoke(QStringLiteral("requestPermissions"), sourcesArguments(sources)));
}

QCoro::Task<> MethodChannelDesktopAudioCaptureClient::start(DesktopAudioCaptureSources sources)
{
    // The reply's value is ignored; completing without an exception is the whole result.
    co_await invoke(QStringLiteral("start"), sourcesArguments(sources));
}

QCoro::Task<> MethodChannelDesktopAudioCaptureClient::stop()
{
    co_await invoke(QStringLiteral("stop"));
}

// Creating the object does not contact the host. The two callbacks run later, from listen() and
// from the last cancellation.
DesktopAudioCaptureEvents *MethodChannelDesktopAudioCaptureClient::events()
{
    if (!m_events)
        m_events = new DesktopAudioCaptureEvents([this]() { listenToHost(); }, [this]() { cancelHostListening(); }, this);
    return m_events;
}

void MethodChannelDesktopAudioCaptureClient::listenToHost()
{
    // Any earlier stream is dropped first, so two host subscriptions never feed the same listeners
    // and deliver an event twice.
    cancelHostListening();
    m_hostSubscription = m_eventChannel.receiveBroadcastStream({}, this);
    connect(m_hostSubscription, &EventSubscription::event, this, [this](const QVariant &raw) {
        if (const auto typed = parseEvent(raw))
            emit m_events->event(*typed);
    });
    connect(m_hostSubscription, &EventSubscription::error, this, [this](const ChannelError &error) {
        emit m_events->error(PlatformException(error.code, error.message, error.details.toString()));
    });
    // A refused listen reaches listeners through the same signal as an error in a running stream.
    // Neither handler closes the subscription or changes the listener count.
    connect(m_hostSubscription, &EventSubscription::listenFailed, this, [this](const ChannelError &error) {
        emit m_events->error(PlatformException(error.code, error.message, error.details.toString()));
    });
}

void MethodChannelDesktopAudioCaptureClient::cancelHostListening()
{
    // Cancelled at once (the host stops sending); deleted later, since a listener may be
    // cancelling from inside one of its events.
    if (m_hostSubscription) {
        m_hostSubscription->cancel();
        // Deletion waits for the event loop, so the old object's signals are cut off now. Clearing
        // the pointer below makes a repeated call harmless and lets listenToHost() store a new
        // subscription meanwhile.
        m_hostSubscription->disconnect(this);
        m_hostSubscription->deleteLater();
        m_hostSubscription = nullptr;
    }
}

std::optional<DesktopAudioCaptureEvent> MethodChannelDesktopAudioCaptureClient::parseEvent(const QVariant &raw)
{
    if (raw.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = raw.toMap();
    const QVariant type = map.value(QStringLiteral("type"));
    if (type.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString kind = type.toString();
    const auto source = parseSource(map.value(QStringLiteral("source")));
    if (kind == QLatin1String("audio_frame")) {
        // A frame needs a known source and real bytes. Its other fields have fallbacks: a missing
        // sequence reads as 0 and a missing time as now.
        const QVariant bytes = map.value(QStringLiteral("bytes"));
        if (!source || bytes.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return DesktopAudioFrameEvent{*source, parseInt(map.value(QStringLiteral("sequence"))), bytes.toByteArray(),
                                      parseTimestamp(map.value(QStringLiteral("timestamp_ms")))};
    }
    if (kind == QLatin1String("level")) {
        if (!source)
            return std::nullopt;
        // The values are passed on unclamped, and a missing one reads as 0.0.
        return DesktopAudioLevelEvent{*source, parseDouble(map.value(QStringLiteral("rms"))),
                                      parseDouble(map.value(QStringLiteral("peak")))};
    }
    if (kind == QLatin1String("status"))
        return DesktopAudioStatusEvent{source, textForm(map.value(QStringLiteral("state"))),
                                       textForm(map.value(QStringLiteral("message")))};
    if (kind == QLatin1String("error")) {
        // The default texts replace only an absent or null value; an empty string from the host is
        // kept.
        const QVariant code = map.value(QStringLiteral("code"));
        const QVariant message = map.value(QStringLiteral("message"));
        return DesktopAudioCaptureErrorEvent{
            code.isValid() && !code.isNull() ? textForm(code) : QStringLiteral("desktop_audio_capture_failed"),
            message.isValid() && !message.isNull() ? textForm(message) : QStringLiteral("Desktop audio failed"),
            source};
    }
    return std::nullopt;
}

DesktopAudioCapturePermissionStatus MethodChannelDesktopAudioCaptureClient::parsePermissionStatus(const QVariant &reply)
{
    // A missing or null reply passes as an empty map, which yields no grants and a present
    // microphone.
    if (reply.isValid() && !reply.isNull() && reply.typeId() != QMetaType::QVariantMap)
        throw FormatException(QStringLiteral("Desktop audio permission reply is not a map"));
    const QVariantMap map = reply.toMap();
    const auto isTrue = [&map](const QString &key) {
        const QVariant v = map.value(key);
        return v.typeId() == QMetaType::Bool && v.toBool();
    };
    const QVariant present = map.value(QStringLiteral("microphone_device_present"));
    // The braces fill the struct by position, so this order must follow its fields. The device
    // flag is inverted: an absent or non-boolean value counts as present, and only an explicit
    // false leads to the "no microphone" failure.
    return {isTrue(QStringLiteral("screen_capture_granted")), isTrue(QStringLiteral("microphone_granted")),
            !(present.typeId() == QMetaType::Bool && !present.toBool())};
}
