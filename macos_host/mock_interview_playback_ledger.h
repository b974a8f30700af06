#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

// A failure of the mock-interview audio path: a lower_snake_case code and a message for
// the application (translated, Chinese by default).
class MockInterviewAudioFailure : public std::exception {
public:
    MockInterviewAudioFailure(QString code, QString message)
        : m_code(std::move(code)), m_message(std::move(message)), m_what(m_code.toUtf8())
    {
    }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

enum class MockInterviewPlaybackEventKind { started, completed, interrupted, stopped };

struct MockInterviewPlaybackEvent {
    MockInterviewPlaybackEventKind kind;
    QString responseID;
    qint64 playedMS = 0;
    bool operator==(const MockInterviewPlaybackEvent &) const = default;
};

struct MockInterviewPlaybackAppendResult {
    qint64 queuedBytes = 0;
    QList<MockInterviewPlaybackEvent> events;
    bool ignored = false;
};

// Books, per audio generation, which AI voice responses arrived and how far each was
// scheduled, rendered and confirmed as played; decides when one started, completed, was
// interrupted or stopped. Holds counts only, no audio. 24 kHz mono 16-bit: 2 bytes a frame.
// Main thread only.
class MockInterviewPlaybackLedger {
public:
    static constexpr qint64 maximumQueuedBytes = 5'760'000; // 120 s

    // 24 kHz frames to milliseconds, halves rounded up.
    static qint64 playedMS(qint64 frames);

    void begin(qint64 generation);
    MockInterviewPlaybackAppendResult append(std::optional<qint64> generation, const QString &responseID,
                                             qint64 byteCount, bool isFinal);
    QList<MockInterviewPlaybackEvent> markRendered(qint64 through, qint64 generation);
    QList<MockInterviewPlaybackEvent> confirmPlayedBack(const QString &responseID, qint64 frameCount,
                                                        qint64 generation);
    QList<MockInterviewPlaybackEvent> interrupt(std::optional<qint64> generation,
                                                const std::optional<QString> &responseID,
                                                qint64 renderedThrough, qint64 outputLatencyFrames);
    QList<MockInterviewPlaybackEvent> stop(qint64 generation, qint64 renderedThrough, qint64 outputLatencyFrames);

    qint64 generation() const { return m_generation; }
    qint64 scheduledFrameCursor() const { return m_scheduledFrameCursor; }
    qint64 renderedFrameCursor() const { return m_renderedFrameCursor; }
    qint64 queuedBytes() const { return m_queuedBytes; }
    std::optional<QString> appendResponseID() const { return m_appendResponseID; }

private:
    struct Response {
        QString id;
        qint64 startFrame = 0;
        qint64 receivedFrames = 0;
        qint64 confirmedPlayedFrames = 0;
        bool isFinal = false;
        bool didStart = false;
        std::optional<MockInterviewPlaybackEventKind> terminalKind;
        bool isActive() const { return !terminalKind; }
    };

    QList<MockInterviewPlaybackEvent> completeIfNeeded(Response &response);
    Response *find(const QString &id);
    qint64 playedFramesAtEnd(const Response &response, qint64 latency) const;

    qint64 m_generation = 0;
    std::vector<Response> m_responses;
    std::optional<QString> m_appendResponseID;
    qint64 m_scheduledFrameCursor = 0;
    qint64 m_renderedFrameCursor = 0;
    qint64 m_queuedBytes = 0;
};
