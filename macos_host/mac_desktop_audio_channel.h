#pragma once

#include "event_channel.h"
#include "mac_desktop_audio_capture.h"
#include "method_channel.h"

#include <QObject>
#include <QSet>

// Serves the capture engine to the application: permissions, start and stop on the
// method channel, the engine's events, unchanged, on the event channel.
class MacDesktopAudioChannel : public QObject {
    Q_OBJECT
public:
    static inline const QString kMethodChannelName = QStringLiteral("com.brevant.kestrova/desktop_audio_capture");
    static inline const QString kEventChannelName = QStringLiteral("com.brevant.kestrova/desktop_audio_capture/events");

    // The channel keeps the engine (and owns it when it is a QObject without parent).
    explicit MacDesktopAudioChannel(MacDesktopAudioCapturing *capture, QObject *parent = nullptr);

    void registerChannels(BinaryMessenger *messenger);

    // Only "system" and "microphone" count; anything malformed or naming neither means both.
    static QSet<QString> parseSources(const QVariant &arguments);

private:
    void handle(const MethodCall &call, const MethodReply &reply);

    MacDesktopAudioCapturing *m_capture;
    EventSink m_eventSink; // inactive while nobody listens
};
