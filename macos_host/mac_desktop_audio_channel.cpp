/*
 * Serves the desktop audio engine over two channels, one for method calls and one for events. The
 * constructor hooks the engine's event callback, and registerChannels then connects both channels
 * to the messenger. Calls arrive in handle, which replies at once or from the completion it hands
 * to the engine. Engine events pass through the stored sink, so events raised before a listener is
 * registered go nowhere.
 */
#include "mac_desktop_audio_channel.h"

#include "host_event_sink.h"

#include <QPointer>

namespace {
const QString kSystem = QStringLiteral("system");
const QString kMicrophone = QStringLiteral("microphone");
}

MacDesktopAudioChannel::MacDesktopAudioChannel(MacDesktopAudioCapturing *capture, QObject *parent)
    : QObject(parent), m_capture(capture)
{
    // An engine that is no QObject, or that already has a parent, stays with its present owner.
    if (auto *object = dynamic_cast<QObject *>(capture); object && !object->parent())
        object->setParent(this);
    // The engine may outlive this object when something else owns it; the QPointer then reads null
    // and the event is skipped.
    QPointer<MacDesktopAudioChannel> weak = this;
    m_capture->onEvent = [weak](const QVariantMap &event) {
        // Nobody listening: the event is dropped, not kept for later.
        if (weak && weak->m_eventSink.isActive())
            weak->m_eventSink.success(event);
    };
}

void MacDesktopAudioChannel::registerChannels(BinaryMessenger *messenger)
{
    auto *methods = new MethodChannel(kMethodChannelName, messenger, this);
    QPointer<MacDesktopAudioChannel> weak = this;
    methods->setMethodCallHandler([weak](const MethodCall &call, const MethodReply &reply) {
        if (!weak) {
            reply.notImplemented();
            return;
        }
        weak->handle(call, reply);
    });

    keepListenerSink(new EventChannel(kEventChannelName, messenger, this), this, &m_eventSink);
}

QSet<QString> MacDesktopAudioChannel::parseSources(const QVariant &arguments)
{
    const QSet<QString> both{kSystem, kMicrophone};
    if (arguments.typeId() != QMetaType::QVariantMap)
        return both;
    const QVariant sources = arguments.toMap().value(QStringLiteral("sources"));
    // A missing key yields an invalid variant and lands here too, so a call without sources
    // captures both.
    if (sources.typeId() != QMetaType::QVariantList)
        return both;
    QSet<QString> result;
    for (const QVariant &element : sources.toList()) {
        // One element of another type discards the names gathered so far: ["system", 5] gives
        // both, while ["system", "speaker"] gives system alone.
        if (element.typeId() != QMetaType::QString)
            return both;
        const QString name = element.toString();
        if (name == kSystem || name == kMicrophone)
            result.insert(name);
    }
    return result.isEmpty() ? both : result;
}

void MacDesktopAudioChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method == QLatin1String("checkPermissions")) {
        reply.success(m_capture->permissionStatus());
    } else if (call.method == QLatin1String("requestPermissions")) {
        m_capture->requestPermissions(parseSources(call.arguments),
                                      [reply](const QVariantMap &status) { reply.success(status); });
    } else if (call.method == QLatin1String("start")) {
        m_capture->start(parseSources(call.arguments), [reply](const std::optional<DesktopAudioError> &error) {
            if (error)
                reply.error(QStringLiteral("desktop_audio_start_failed"), error->localizedDescription);
            else
                reply.success();
        });
    } else if (call.method == QLatin1String("stop")) {
        m_capture->stop([reply]() { reply.success(); });
    } else {
        reply.notImplemented();
    }
}
