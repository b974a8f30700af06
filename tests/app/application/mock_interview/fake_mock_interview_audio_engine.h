/*
 * Plays the audio engine in memory for coordinator tests. Control calls are noted by name in one
 * ordered list and accepted audio goes into another, while push() sends events under the current
 * generation, the number that start() also hands out. No coroutine here waits for anything, so a
 * test decides alone when events happen.
 */
#pragma once

#include "platform/audio/mock_interview/mock_interview_audio_engine.h"

#include <QList>

#include <functional>
#include <optional>

// An audio engine that records what the coordinator asks of it and sends the events a
// test pushes. Enqueues are accepted unless enqueueAnswer says otherwise.
class FakeMockInterviewAudioEngine : public MockInterviewAudioEngine {
    Q_OBJECT
public:
    struct Enqueued {
        QString responseId;
        QByteArray pcm;
        bool isFinal = false;
    };

    QList<Enqueued> enqueued;
    QStringList calls;
    // When unset, every item is accepted. Returning false refuses the item, and neither a refusal
    // nor a throw leaves it in the enqueued list.
    std::function<bool(const Enqueued &)> enqueueAnswer; // throws to refuse with an error
    std::optional<MockInterviewAudioException> startFailure;
    qint64 generation = 7;

    // Changing generation after start() gives later events a number different from the one the
    // session was told.
    void push(MockInterviewAudioEventKind kind) { emit audioEvent({generation, std::move(kind)}); }

    QCoro::Task<MockInterviewAudioSupport> checkSupport() override { co_return MockInterviewAudioSupport{true, MockInterviewAudioPlatform::macos, true}; }
    QCoro::Task<MockInterviewAudioPermissionStatus> checkPermission() override { co_return MockInterviewAudioPermissionStatus::granted; }
    QCoro::Task<MockInterviewAudioPermissionStatus> requestPermission() override { co_return MockInterviewAudioPermissionStatus::granted; }
    QCoro::Task<MockInterviewAudioSession> start() override
    {
        calls.append(QStringLiteral("start"));
        // The call is noted before the throw, so a failed start still appears in calls.
        if (startFailure)
            throw *startFailure;
        co_return MockInterviewAudioSession{generation, true, {16000, 1}, {24000, 1}};
    }
    QCoro::Task<bool> enqueue(QString responseId, QByteArray pcm, bool isFinal) override
    {
        const Enqueued item{responseId, pcm, isFinal};
        if (enqueueAnswer && !enqueueAnswer(item))
            co_return false;
        enqueued.append(item);
        co_return true;
    }
    QCoro::Task<> interrupt() override
    {
        calls.append(QStringLiteral("interrupt"));
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls.append(QStringLiteral("stop"));
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        calls.append(QStringLiteral("dispose"));
        co_return;
    }
    QCoro::Task<QMap<QString, qint64>> diagnostics() override { co_return QMap<QString, qint64>{}; }
    void listenEvents() override { calls.append(QStringLiteral("listenEvents")); }
};
