#pragma once

#include "utils/app_exception.h"
#include "utils/completion.h"

#include "binary_messenger.h"
#include "method_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

// Every failure of the mock-interview audio engine, with a stable lower_snake_case code.
class MockInterviewAudioException : public AppException {
public:
    MockInterviewAudioException(QString code, QString message, bool recoverable = false, QVariant details = {})
        : code(std::move(code)), message(std::move(message)), recoverable(recoverable), details(std::move(details))
    {
    }
    QString toString() const override
    {
        return QStringLiteral("MockInterviewAudioException(") + code + QStringLiteral("): ") + message;
    }
    KESTROVA_EXCEPTION_SHARE(MockInterviewAudioException)
    QString code;
    QString message;
    bool recoverable = false;
    QVariant details;
};

// A malformed reply or event of the host.
class MockInterviewAudioProtocolException : public MockInterviewAudioException {
public:
    static inline const QString kCode = QStringLiteral("invalid_native_payload");
    explicit MockInterviewAudioProtocolException(QString message, QVariant details = {})
        : MockInterviewAudioException(kCode, std::move(message), false, std::move(details))
    {
    }
    KESTROVA_EXCEPTION_SHARE(MockInterviewAudioProtocolException)
};

enum class MockInterviewAudioPlatform { ios, macos, android, windows };
enum class MockInterviewAudioPermissionStatus { granted, denied, undetermined };

struct MockInterviewAudioSupport {
    bool supported = false;
    MockInterviewAudioPlatform platform = MockInterviewAudioPlatform::macos;
    bool voiceProcessingAvailable = false;
    bool operator==(const MockInterviewAudioSupport &) const = default;
};

struct MockInterviewAudioFormat {
    int sampleRate = 0;
    int channels = 0;
    bool operator==(const MockInterviewAudioFormat &) const = default;
};

struct MockInterviewAudioSession {
    qint64 generation = 0;
    bool voiceProcessingEnabled = true;
    MockInterviewAudioFormat input;
    MockInterviewAudioFormat output;
    bool operator==(const MockInterviewAudioSession &) const = default;
};

struct MockInterviewAudioInputFrameEvent {
    QByteArray pcm;
    bool operator==(const MockInterviewAudioInputFrameEvent &) const = default;
};
struct MockInterviewAudioInputLevelEvent {
    double rms = 0;
    bool operator==(const MockInterviewAudioInputLevelEvent &) const = default;
};
struct MockInterviewAudioPlaybackStartedEvent {
    QString responseId;
    bool operator==(const MockInterviewAudioPlaybackStartedEvent &) const = default;
};
// Completed, interrupted and stopped: the three ways a response's playback ends.
struct MockInterviewAudioPlaybackEndedEvent {
    enum class Kind { completed, interrupted, stopped };
    Kind kind = Kind::completed;
    QString responseId;
    qint64 playedMs = 0;
    bool operator==(const MockInterviewAudioPlaybackEndedEvent &) const = default;
};
struct MockInterviewAudioRouteChangedEvent {
    QString reason;
    bool operator==(const MockInterviewAudioRouteChangedEvent &) const = default;
};
struct MockInterviewAudioStatusEvent {
    QString state;
    std::optional<QString> reason;
    bool operator==(const MockInterviewAudioStatusEvent &) const = default;
};
struct MockInterviewAudioErrorEvent {
    QString code;
    bool operator==(const MockInterviewAudioErrorEvent &) const = default;
};

using MockInterviewAudioEventKind =
    std::variant<MockInterviewAudioInputFrameEvent, MockInterviewAudioInputLevelEvent, MockInterviewAudioPlaybackStartedEvent,
                 MockInterviewAudioPlaybackEndedEvent, MockInterviewAudioRouteChangedEvent, MockInterviewAudioStatusEvent,
                 MockInterviewAudioErrorEvent>;

struct MockInterviewAudioEvent {
    qint64 generation = 0;
    MockInterviewAudioEventKind kind;
    bool operator==(const MockInterviewAudioEvent &) const = default;
};

// The client of the host's mock-interview audio engine. Every operation fails by throwing
// MockInterviewAudioException. Events of the running session's generation arrive as
// audioEvent once listenEvents() was called; a malformed host event arrives as eventFailed
// and later events still arrive.
class MockInterviewAudioEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<MockInterviewAudioSupport> checkSupport() = 0;
    virtual QCoro::Task<MockInterviewAudioPermissionStatus> checkPermission() = 0;
    virtual QCoro::Task<MockInterviewAudioPermissionStatus> requestPermission() = 0;
    virtual QCoro::Task<MockInterviewAudioSession> start() = 0;
    // Whether the host queued the PCM (24 kHz mono S16LE). An empty final chunk only ends
    // the response.
    virtual QCoro::Task<bool> enqueue(QString responseId, QByteArray pcm, bool isFinal) = 0;
    virtual QCoro::Task<> interrupt() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> dispose() = 0;
    virtual QCoro::Task<QMap<QString, qint64>> diagnostics() = 0;
    virtual void listenEvents() = 0;

signals:
    void audioEvent(const MockInterviewAudioEvent &event);
    void eventFailed(const QString &code, const QString &message);
};

class MethodChannelMockInterviewAudioEngine : public MockInterviewAudioEngine {
    Q_OBJECT
public:
    static inline const QString kMethodChannelName = QStringLiteral("com.brevant.kestrova/mock_interview_audio");
    static inline const QString kEventChannelName = QStringLiteral("com.brevant.kestrova/mock_interview_audio_events");

    explicit MethodChannelMockInterviewAudioEngine(BinaryMessenger *messenger, QObject *parent = nullptr);

    QCoro::Task<MockInterviewAudioSupport> checkSupport() override;
    QCoro::Task<MockInterviewAudioPermissionStatus> checkPermission() override;
    QCoro::Task<MockInterviewAudioPermissionStatus> requestPermission() override;
    QCoro::Task<MockInterviewAudioSession> start() override;
    QCoro::Task<bool> enqueue(QString responseId, QByteArray pcm, bool isFinal) override;
    QCoro::Task<> interrupt() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> dispose() override;
    QCoro::Task<QMap<QString, qint64>> diagnostics() override;
    void listenEvents() override;

    QString clientLeaseId() const { return m_leaseId; }
    std::optional<MockInterviewAudioSession> session() const { return m_session; }

    // A host event read strictly; throws MockInterviewAudioProtocolException.
    static MockInterviewAudioEvent parseEvent(const QVariant &raw);
    // A failure of a channel call as the one exception type.
    static MockInterviewAudioException normalize(const MethodResult &failure);

private:
    // One operation that several callers join: it completes once, with a failure or not.
    struct Flight {
        std::shared_ptr<Completion> done = Completion::create();
        std::exception_ptr failure;
        std::optional<MockInterviewAudioSession> session;
    };

    QCoro::Task<QVariantMap> invokeMap(QString method, QVariant arguments = {});
    QCoro::Task<> invokeVoid(QString method, QVariant arguments = {});
    QVariantMap leaseArguments() const;
    bool disposeBegun() const { return bool(m_disposeFlight); }
    QCoro::Task<> runStart(std::shared_ptr<Flight> flight);
    QCoro::Task<> runStop(std::shared_ptr<Flight> flight);
    QCoro::Task<> runDispose(std::shared_ptr<Flight> flight);
    QCoro::Task<MockInterviewAudioPermissionStatus> permission(QString method);
    void onNativeEvent(const QVariant &raw);

    MethodChannel m_channel;
    QPointer<BinaryMessenger> m_messenger;
    QString m_leaseId;
    std::optional<MockInterviewAudioSession> m_session;
    std::shared_ptr<Flight> m_startFlight;
    std::shared_ptr<Flight> m_stopFlight;
    std::shared_ptr<Flight> m_disposeFlight;
    bool m_disposed = false;
    bool m_listening = false;
};

Q_DECLARE_METATYPE(MockInterviewAudioEvent)

// Makes one engine client per live mock screen over the host's messenger (each client draws
// its own lease); a container service, so screens need no messenger of their own.
class MockInterviewAudioEngineFactory : public QObject {
    Q_OBJECT
public:
    explicit MockInterviewAudioEngineFactory(BinaryMessenger *messenger, QObject *parent = nullptr)
        : QObject(parent), m_messenger(messenger)
    {
    }
    // Virtual so a test of the whole app can hand the screen an engine of its own.
    virtual MockInterviewAudioEngine *create() const { return new MethodChannelMockInterviewAudioEngine(m_messenger); }

private:
    QPointer<BinaryMessenger> m_messenger;
};
