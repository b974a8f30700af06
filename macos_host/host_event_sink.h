#pragma once

#include "event_channel.h"

#include <QObject>
#include <QPointer>

// Keeps `sink` (a member of `owner`) pointed at whoever listens on `channel`, and inactive
// again once they cancel; events sent meanwhile are dropped.
inline void keepListenerSink(EventChannel *channel, QObject *owner, EventSink *sink)
{
    QPointer<QObject> weak = owner;
    channel->setStreamHandler(
        [weak, sink](const QVariant &, EventSink listener) -> std::optional<ChannelError> {
            if (weak)
                *sink = listener;
            return std::nullopt;
        },
        [weak, sink](const QVariant &) -> std::optional<ChannelError> {
            if (weak)
                *sink = EventSink();
            return std::nullopt;
        });
}
