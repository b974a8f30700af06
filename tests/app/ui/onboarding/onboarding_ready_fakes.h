/*
 * Lets a test decide what the audio engine answers about support and permission, and see how its
 * clients were used. The factory creates engines that read from and write to one EngineScript, so
 * settings changed later also reach engines already made. A test that keeps the shared pointer can
 * still read the counts after the factory is gone.
 */
#pragma once

#include "application/mock_interview/fake_mock_interview_audio_engine.h"
#include "test_latch.h"

#include <QStringList>

#include <memory>

using Status = MockInterviewAudioPermissionStatus;

// What the host's engine answers in a test, and what was asked of the clients made from it.
struct EngineScript {
    MockInterviewAudioSupport support{true, MockInterviewAudioPlatform::macos, true};
    Status permission = Status::granted;
    // The answer of requestPermission() alone. It does not update permission, so a later
    // checkPermission() returns the old value unless the test changes it.
    Status afterRequest = Status::granted;
    bool failSupport = false;
    bool failDispose = false;
    std::shared_ptr<Latch> holdSupport;
    int made = 0;
    int disposed = 0;
    QStringList calls;
};

class ScriptedEngine : public FakeMockInterviewAudioEngine {
public:
    explicit ScriptedEngine(EngineScript *script) : m_script(script) {}
    QCoro::Task<MockInterviewAudioSupport> checkSupport() override
    {
        m_script->calls << QStringLiteral("support");
        if (m_script->holdSupport)
            co_await waitForLatch(m_script->holdSupport);
        // Checked after the wait, so a test can still choose the failure while the call is held.
        if (m_script->failSupport)
            throw MockInterviewAudioException(QStringLiteral("engine_unavailable"), QStringLiteral("no engine"));
        co_return m_script->support;
    }
    QCoro::Task<Status> checkPermission() override
    {
        m_script->calls << QStringLiteral("permission");
        co_return m_script->permission;
    }
    QCoro::Task<Status> requestPermission() override
    {
        m_script->calls << QStringLiteral("request");
        co_return m_script->afterRequest;
    }
    QCoro::Task<> dispose() override
    {
        // Counted before the throw, so a failed dispose is included.
        ++m_script->disposed;
        if (m_script->failDispose)
            throw MockInterviewAudioException(QStringLiteral("dispose_failed"), QStringLiteral("gone"));
        co_return;
    }

private:
    EngineScript *m_script;
};

// Makes the clients of one script, which a test keeps (the app's container owns the factory).
class ScriptedEngines : public MockInterviewAudioEngineFactory {
public:
    explicit ScriptedEngines(std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>())
        : MockInterviewAudioEngineFactory(nullptr), shared(std::move(script)), script(*shared)
    {
    }
    // Has to stay declared before script, whose reference is bound to *shared during construction.
    std::shared_ptr<EngineScript> shared;
    EngineScript &script;
    MockInterviewAudioEngine *create() const override
    {
        ++script.made;
        return new ScriptedEngine(shared.get());
    }
};
