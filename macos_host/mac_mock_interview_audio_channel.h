#pragma once

#include "event_channel.h"
#include "mac_mock_interview_audio_engine.h"
#include "method_channel.h"

#include <QObject>

#include <optional>

// Who owns the mock-interview audio engine: the client that last started it, by its
// trimmed client lease id.
class MockInterviewAudioClientLease {
public:
    std::optional<QString> ownerID;

    // Clears the owner when it is the given id; false for a blank id, no owner or another owner.
    bool release(const QString &id);
    static std::optional<QString> validated(const QString &id);
};

// The one door between the application's mock-interview audio client and the engine:
// checks every request's arguments, lets one client own the engine through the lease,
// refuses playback requests of any generation but the last started one, and passes the
// engine's events unchanged to the event channel's listener.
class MacMockInterviewAudioChannel : public QObject {
    Q_OBJECT
public:
    static inline const QString kMethodChannelName = QStringLiteral("com.brevant.kestrova/mock_interview_audio");
    static inline const QString kEventChannelName = QStringLiteral("com.brevant.kestrova/mock_interview_audio_events");

    // The channel keeps the engine (and owns it when it is a QObject without parent).
    MacMockInterviewAudioChannel(MacMockInterviewAudioEngineProtocol *engine, MockInterviewAudioClientLease *clientLease,
                                 QObject *parent = nullptr);
    ~MacMockInterviewAudioChannel() override;

    void registerChannels(BinaryMessenger *messenger);
    void handle(const MethodCall &call, const MethodReply &reply);
    // Program termination: stops and disposes the engine without telling the application.
    void tearDown();

    std::optional<qint64> activeGeneration() const { return m_activeGeneration; }
    bool isTornDown() const { return m_isTornDown; }
    MockInterviewAudioClientLease *clientLease() const { return m_clientLease; }

private:
    void start(const QVariant &arguments, const MethodReply &reply);
    void enqueue(const QVariant &arguments, const MethodReply &reply);
    void interrupt(const QVariant &arguments, const MethodReply &reply);
    void stopOrDispose(const QVariant &arguments, const MethodReply &reply);

    MacMockInterviewAudioEngineProtocol *m_engine;
    MockInterviewAudioClientLease *m_clientLease;
    std::unique_ptr<MockInterviewAudioClientLease> m_ownedLease;
    EventSink m_eventSink; // inactive while nobody listens
    std::optional<qint64> m_activeGeneration;
    bool m_isTornDown = false;
};
