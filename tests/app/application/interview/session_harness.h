#pragma once

// A session coordinator on a fake clock, with a fake repository over the stand-in (the real
// transport on the stand-in's session socket), the desktop source over a scripted host, a
// scripted phone microphone and a recording analytics service.

#include "application/interview/interview_diagnostics_payload.h"
#include "application/interview/interview_session_coordinator.h"
#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/api/interview_api.h"
#include "data/services/preferences/preferences_store.h"
#include "event_wait.h"
#include "fake_clock.h"
#include "interview_routes.h"
#include "platform/audio/fake_desktop_audio_capture_client.h"
#include "platform/audio/mac_desktop_audio_source.h"
#include "stand_in_api_client.h"
#include "stand_in_interview_repository.h"
#include "temp_preferences.h"
#include "utils/detach.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using Frame = InterviewRoutesState::ReceivedFrame;
using Mode = InterviewCopilotSessionMode;
using Outcome = InterviewSessionStartOutcome;
using Status = InterviewTranscriptionStatus;
using Phase = MobileMicrophoneCaptureHealthPhase;
using Reason = MobileMicrophoneCaptureHealthReason;

// Answers true without suspending, so nothing that awaits track() is held up. A QCoro task starts
// at once, so the event is already in the list when track() returns.
class RecordingAnalytics : public AppAnalyticsService {
public:
    QList<QPair<QString, AnalyticsProperties>> events;
    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties) override
    {
        events.append({eventName, properties});
        co_return true;
    }
    // The "action" of each event of that name, in order.
    QStringList actions(const QString &eventName) const
    {
        // An event without an "action" adds nothing: three events of the name, one of them lacking
        // it, give two entries. Positions here need not match those in events.
        QStringList out;
        for (const auto &[name, properties] : events)
            if (name == eventName)
                for (const auto &[key, value] : properties)
                    if (key == QLatin1String("action"))
                        out << value.toString();
        return out;
    }
    // The index counts events of every name and must be within the list. The first match wins, and
    // a missing key gives an invalid QVariant.
    QVariant property(int index, const QString &key) const
    {
        for (const auto &[k, v] : events.at(index).second)
            if (k == key)
                return v;
        return {};
    }
};

// The phone microphone as a session sees it: phases and counters set by the test.
class ScriptedMicrophone : public MobileMicrophoneAudioSource {
    Q_OBJECT
public:
    // These fields are the script: the getters below hand them back as they stand. Setting phase
    // directly changes what healthPhase() answers but emits nothing; health() does both.
    bool recording = false;
    Phase phase = Phase::idle;
    bool failStart = false;
    // Packets sent so far. Neither start(), stop() nor resetDiagnostics() sets it back, so it runs
    // on across sessions.
    qint64 chunks = 0;
    // The lifecycle calls and resetDiagnostics() in order of arrival, so a test can check their
    // sequence. updateEnvironment() is recorded in environments instead.
    QStringList calls;
    QList<MobileMicrophoneCaptureEnvironmentState> environments;

    QCoro::Task<> start() override
    {
        // Noted before the possible failure, so a refused start shows up too. The exception leaves
        // recording and phase as they were, and reaches the caller when it awaits the task.
        calls << QStringLiteral("start");
        if (failStart)
            throw InterviewAudioSourceException(InterviewAudioSourceFailureCode::captureFailed, QStringLiteral("no mic"));
        recording = true;
        phase = Phase::healthy;
        co_return;
    }
    // The argument has no effect. Like start(), this changes the phase without a healthEvent, so a
    // test that needs the event calls health() itself.
    QCoro::Task<> stop(bool) override
    {
        calls << QStringLiteral("stop");
        recording = false;
        phase = Phase::idle;
        co_return;
    }
    QCoro::Task<> close() override
    {
        // Neither this nor dispose() touches recording or phase. If recording is still true
        // afterwards, stop() was not called since the last start.
        calls << QStringLiteral("close");
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        calls << QStringLiteral("dispose");
        co_return;
    }
    bool isRecording() const override { return recording; }
    Phase healthPhase() const override { return phase; }
    qint64 audioChunkCount() const override { return chunks; }
    // A fixed figure per chunk, whatever the size of the data given to sendPacket(): three packets
    // report 9600 bytes.
    qint64 audioChunkBytesTotal() const override { return chunks * 3200; }
    std::optional<QDateTime> lastAudioChunkAt() const override { return std::nullopt; }
    std::optional<QDateTime> lastPacketAt() const override { return std::nullopt; }
    // This and the next two follow recording together, so a half-open recorder cannot be scripted
    // through them.
    bool timerActive() const override { return recording; }
    bool subscriptionActive() const override { return recording; }
    bool recorderOpen() const override { return recording; }
    int rebuildAttemptCount() const override { return 0; }
    qint64 droppedAudioBytesTotal() const override { return 0; }
    void resetDiagnostics() override { calls << QStringLiteral("resetDiagnostics"); }
    void updateEnvironment(MobileMicrophoneCaptureEnvironmentState state) override { environments << state; }

    void health(Phase p, Reason reason)
    {
        // Set before the signal, so a slot that asks healthPhase() in answer to it sees the new
        // phase. The event's time comes from the real clock and does not follow FakeClock.
        phase = p;
        emit healthEvent({p, reason, QDateTime::currentDateTime(), nullptr});
    }
    void sendPacket(const QByteArray &wav)
    {
        // Counted before the signal, so a slot already sees this packet in the total. recording is
        // not consulted: a packet goes out after stop() as well, which lets a test send late
        // audio.
        ++chunks;
        emit packet({InterviewAudioPacketSource::microphone, InterviewAudioPacketFormat::wavPcm16, wav});
    }
};

// The interview repository over the stand-in, whose session open a test can hold back or
// replace with a failure.
class ScriptedRepository : public InterviewRepository {
public:
    // The repository is borrowed and must outlive this object. In SessionHarness it belongs to the
    // base class, which is built before the members and destroyed after them.
    explicit ScriptedRepository(InterviewRepository *real) : m_real(real) {}

    std::shared_ptr<Completion> hold; // session opens wait for it while it is set
    // While set, each session open answers with a copy of it and does not reach the real
    // repository. It stays in force until the test clears it.
    std::optional<Result<WebSocketChannel>> failure;
    int sessionOpens = 0;
    // Counted when a relay connection is asked for, while relayAttemptsAnswered follows when the
    // real call returns. With 2 and 1, one attempt is still under way.
    int relayAttempts = 0;
    int relayAttemptsAnswered = 0;

    QCoro::Task<Result<WebSocketChannel>> startInterviewCopilotSession(InterviewCopilotSessionSettings settings) override
    {
        // Counted before the gate, so a test can wait until an open has arrived and is being held.
        ++sessionOpens;
        // The local copy keeps the gate alive while this coroutine waits, even if the test clears
        // or replaces hold meanwhile.
        if (const auto gate = hold)
            co_await *gate;
        // Looked at after the gate, so a test can hold an open, decide on a failure and then let
        // it go on.
        if (failure)
            co_return *failure;
        co_return co_await m_real->startInterviewCopilotSession(settings);
    }
    QString encodeInterviewCopilotInSessionSettings(const InterviewCopilotInSessionSettings &settings) const override
    {
        return m_real->encodeInterviewCopilotInSessionSettings(settings);
    }
    QCoro::Task<Result<InterviewLanguageCatalogLoad>> getInterviewLanguages(QString locale,
                                                                            std::optional<QString> node) override
    {
        return m_real->getInterviewLanguages(locale, node);
    }
    QCoro::Task<Result<InterviewModelTierCatalog>> getInterviewModelTiers() override
    {
        return m_real->getInterviewModelTiers();
    }
    QCoro::Task<Result<QList<InterviewEdgeNode>>> listInterviewEdgeNodes() override
    {
        return m_real->listInterviewEdgeNodes();
    }
    QCoro::Task<Result<QList<InterviewHotword>>> listInterviewHotwords() override
    {
        return m_real->listInterviewHotwords();
    }
    QCoro::Task<Result<QList<InterviewHotword>>> replaceInterviewHotwords(QStringList terms) override
    {
        return m_real->replaceInterviewHotwords(terms);
    }
    QCoro::Task<Result<InterviewHotwordGeneration>> generateInterviewHotwords(bool apply, std::optional<qint64> jd,
                                                                              QString resumeId) override
    {
        return m_real->generateInterviewHotwords(apply, jd, resumeId);
    }
    QCoro::Task<Result<qint64>> getUserBalance() override { return m_real->getUserBalance(); }
    QCoro::Task<Result<WebSocketChannel>> connectToPc(QString host, int port,
                                                      std::shared_ptr<PcRelayConnectCancellation> cancellation,
                                                      qint64 limit) override
    {
        ++relayAttempts;
        // The result is stored first so that the answer can be counted before it is passed on. A
        // call that throws is not counted as answered.
        auto result = co_await m_real->connectToPc(host, port, cancellation, limit);
        ++relayAttemptsAnswered;
        co_return result;
    }
    QCoro::Task<Result<ListThreads>> listResumes(int page) override { return m_real->listResumes(page); }
    QCoro::Task<Result<Thread>> getResume(QString id) override { return m_real->getResume(id); }
    QCoro::Task<Result<QString>> createResume(QString title) override { return m_real->createResume(title); }
    QCoro::Task<Result<void>> updateResume(QString id, Resume resume) override { return m_real->updateResume(id, resume); }
    QCoro::Task<Result<void>> updateResumeTitle(QString id, QString title) override
    {
        return m_real->updateResumeTitle(id, title);
    }
    QCoro::Task<Result<void>> deleteResume(QString id) override { return m_real->deleteResume(id); }
    QCoro::Task<Result<GetQaPairsResponse>> getQaPairs(int page) override { return m_real->getQaPairs(page); }
    QCoro::Task<Result<qint64>> getNumberOfQaPairsLimit() override { return m_real->getNumberOfQaPairsLimit(); }
    QCoro::Task<Result<void>> storeQaPairs(QList<QaPair> pairs) override { return m_real->storeQaPairs(pairs); }
    QCoro::Task<Result<void>> updateQaPair(QaPair pair) override { return m_real->updateQaPair(pair); }
    QCoro::Task<Result<void>> deleteQaPair(QStringList ids) override { return m_real->deleteQaPair(ids); }
    QCoro::Task<Result<KnowledgeImportUploadTarget>> createKnowledgeImportUpload(KnowledgeImportFile file) override { return m_real->createKnowledgeImportUpload(file); }
    QCoro::Task<Result<void>> uploadKnowledgeImportFile(KnowledgeImportUploadTarget target, KnowledgeImportFile file, KnowledgeImportProgress onProgress, std::shared_ptr<KnowledgeImportUploadCancellation> cancellation) override { return m_real->uploadKnowledgeImportFile(target, file, onProgress, cancellation); }
    QCoro::Task<Result<KnowledgeImportBatch>> createKnowledgeImportBatch(QString requestId, QStringList refs) override { return m_real->createKnowledgeImportBatch(requestId, refs); }
    QCoro::Task<Result<QList<KnowledgeImportBatch>>> listKnowledgeImportBatches(int limit, QList<KnowledgeImportBatchStatus> statuses) override { return m_real->listKnowledgeImportBatches(limit, statuses); }
    QCoro::Task<Result<KnowledgeImportBatch>> getKnowledgeImportBatch(qint64 id) override { return m_real->getKnowledgeImportBatch(id); }
    QCoro::Task<Result<KnowledgeImportSaveAttempt>> createKnowledgeImportSaveAttempt(QString requestId, QList<KnowledgeImportCandidate> candidates) override { return m_real->createKnowledgeImportSaveAttempt(requestId, candidates); }
    QCoro::Task<Result<KnowledgeImportSaveAttempt>> getKnowledgeImportSaveAttempt(qint64 id) override { return m_real->getKnowledgeImportSaveAttempt(id); }
    StreamResponse<StreamMessage> getAnswerToWrittenTestQuestion(WrittenTestRequest r) override { return m_real->getAnswerToWrittenTestQuestion(std::move(r)); }

private:
    InterviewRepository *m_real;
};

// A source switched off reaches the coordinator as a null pointer. Its double still exists in the
// harness but is not connected to anything there.
struct HarnessOptions {
    bool desktop = true;
    bool microphone = true;
    bool pauseOnBackground = false;
};

struct SessionHarness : StandInInterviewRepository {
    // Members are built in the order written, and later ones take addresses of earlier ones. The
    // coordinator comes after the doubles it is given and is therefore destroyed before them; keep
    // that order when adding a double.
    ScriptedRepository scripted{&repository};
    // A reference to the service's own state, not a copy, so frames that arrive later show up in
    // it.
    InterviewRoutesState &service = interviewRoutesState(fixture.service());
    FakeClock clock;
    RecordingAnalytics analytics;
    FakeDesktopAudioCaptureClient capture;
    MacDesktopAudioSource desktop{&capture};
    ScriptedMicrophone microphone;
    std::unique_ptr<InterviewSessionCoordinator> coordinator;

    // What the coordinator told its view model.
    QStringList errors;
    QStringList statusMessages;
    QStringList rejectedLanguages;
    // One entry per signal, not the current state: switching on and off leaves true, false.
    QList<bool> recording;
    QList<bool> durations; // endedByUser of each recordInterviewDuration
    QList<InterviewCopilotMessage> messages;
    int sessionsStarted = 0;
    int stateChanges = 0;
    int insufficientBalance = 0;

    explicit SessionHarness(HarnessOptions options = {})
    {
        // The capture and the coordinator share one clock, so a single advance moves both.
        capture.stopClock = &clock;
        coordinator = std::make_unique<InterviewSessionCoordinator>(
            &analytics, &scripted, options.microphone ? &microphone : nullptr, options.desktop ? &desktop : nullptr,
            options.pauseOnBackground,
            [this](const InterviewSessionDiagnosticsSnapshot &snapshot) {
                // Stamped with fake time, so the payload's time changes when a test advances the
                // clock and not with the run.
                return interviewDiagnosticsPayload(snapshot, {}, clock.nowMs());
            },
            &clock);
        // The coordinator is both sender and context, so these connections end with it. They are
        // made before the constructor returns, and thus before a test can start a session.
        auto *c = coordinator.get();
        QObject::connect(c, &InterviewSessionCoordinator::errorOccurred, c, [this](const QString &t) { errors << t; });
        QObject::connect(c, &InterviewSessionCoordinator::statusMessage, c, [this](const QString &t) { statusMessages << t; });
        QObject::connect(c, &InterviewSessionCoordinator::languageRejected, c,
                         [this](const QString &r) { rejectedLanguages << r; });
        QObject::connect(c, &InterviewSessionCoordinator::recordingChanged, c, [this](bool on) { recording << on; });
        QObject::connect(c, &InterviewSessionCoordinator::recordInterviewDuration, c,
                         [this](bool byUser) { durations << byUser; });
        QObject::connect(c, &InterviewSessionCoordinator::messageReceived, c,
                         [this](const InterviewCopilotMessage &m) { messages << m; });
        QObject::connect(c, &InterviewSessionCoordinator::sessionStarted, c, [this](const QDateTime &) { ++sessionsStarted; });
        QObject::connect(c, &InterviewSessionCoordinator::stateChanged, c, [this] { ++stateChanges; });
        QObject::connect(c, &InterviewSessionCoordinator::insufficientBalance, c, [this] { ++insufficientBalance; });
    }

    ~SessionHarness()
    {
        // Opens a gate the test left closed. A session open still waiting there could otherwise
        // keep the disposal below from finishing.
        if (scripted.hold)
            scripted.hold->complete();
        // A delay set by the test should not hold up the stop that disposal may bring.
        capture.stopDelayMs = 0;
        // A test may have destroyed the coordinator itself. The clock still moves on, for whatever
        // else waits on it.
        if (!coordinator) {
            clock.advance(60'000);
            return;
        }
        // Begun before the clock is advanced, so that waits it enters at once are also released by
        // the 60 seconds. In the other order they would start after the jump and stay pending.
        auto disposing = coordinator->dispose();
        // Whatever still waits on the fake clock gives up now.
        clock.advance(60'000);
        // An exception leaving a destructor would end the whole test program, so one from the
        // disposal is dropped.
        try {
            testsupport::awaitTask(std::move(disposing), 5000);
        } catch (...) {
        }
    }

    static InterviewSessionStartRequestPtr request(Mode mode, std::optional<QString> answerInstruction = std::nullopt)
    {
        // Just the mode and the answer instruction vary; the tier, the knowledge base switch and
        // the error text are fixed, and other settings keep their defaults. A test that needs
        // something else builds its own request.
        InterviewSessionStartRequest r;
        r.settings = InterviewCopilotSessionSettings().copyWith(
            {.mode = mode,
             .modelTier = std::make_shared<const InterviewModelTier>(InterviewModelTier{QStringLiteral("speed")})});
        r.knowledgeBaseEnabled = false;
        r.answerInstruction = answerInstruction;
        r.networkErrorMessage = QStringLiteral("network error");
        // Shared and const, so the same request can be passed to several starts without one
        // changing it for the next.
        return std::make_shared<const InterviewSessionStartRequest>(r);
    }

    // Returns once the operation has ended. While scripted.hold is set, a session open waits for
    // the gate, so such a test calls startSessionOperation() itself and completes the gate before
    // it awaits the result.
    InterviewSessionStartOperationResult start(const InterviewSessionStartRequestPtr &r)
    {
        return testsupport::awaitTask(coordinator->startSessionOperation(r));
    }
    InterviewSessionStartOperationResult start(Mode mode = Mode::doubleStream) { return start(request(mode)); }
    void close() { testsupport::awaitTask(coordinator->close()); }

    QList<Frame> frames(Frame::Kind kind, int socket = -1) const
    {
        QList<Frame> out;
        // A negative socket means frames from any of them; 1 keeps just those whose socket is 1.
        // Arrival order is kept.
        for (const Frame &f : service.receivedFrames)
            if (f.kind == kind && (socket < 0 || f.socket == socket))
                out.append(f);
        return out;
    }
    // The session's text frames as JSON objects, in arrival order.
    QList<QJsonObject> textFrames(int socket = -1) const
    {
        QList<QJsonObject> out;
        // A text that is not a JSON object becomes an empty object instead of being left out, so
        // positions still match frames().
        for (const Frame &f : frames(Frame::Kind::Text, socket))
            out.append(QJsonDocument::fromJson(f.bytes).object());
        return out;
    }
    QList<QJsonObject> framesWith(const QString &member, int socket = -1) const
    {
        QList<QJsonObject> out;
        // Looks at the top level only: {"a":{"b":1}} is found by "a" and not by "b". A member
        // whose value is null counts as present.
        for (const QJsonObject &o : textFrames(socket))
            if (o.contains(member))
                out.append(o);
        return out;
    }
    bool waitForFrames(const QString &member, int count, int socket = -1) const
    {
        // The count is a total since the harness began, not a number of new frames: with two
        // already there, waiting for one more means asking for 3. A timeout gives false and does
        // not fail the test, so the caller must check the result.
        return QTest::qWaitFor([&] { return framesWith(member, socket).size() >= count; }, testsupport::kEventWaitMs);
    }
    bool waitForBinary(int count) const
    {
        // Both binary forms add up, so a test need not know which one the session uses: two framed
        // and one bare PCM satisfy 3.
        return QTest::qWaitFor([&] { return frames(Frame::Kind::Framed).size() + frames(Frame::Kind::BarePcm).size() >= count; }, testsupport::kEventWaitMs);
    }
    // The service has acknowledged the first lifecycle message and the coordinator has read it.
    bool waitUntilAcknowledged()
    {
        // The service's count shows that it has answered, not that the answer was read; the second
        // wait covers that through the timers left on the clock. It asks for exactly one, so a
        // further timer pending there makes it time out. The count runs on across sessions, so
        // after the first one the first wait passes at once.
        return QTest::qWaitFor([&] { return service.lifecycleFramesAcknowledged >= 1; }, testsupport::kEventWaitMs)
            && QTest::qWaitFor([&] { return clock.pendingTimers() == 1; }, testsupport::kEventWaitMs); // diagnostics only
    }
    bool waitUntilIdle() const
    {
        // Real time passes here but the fake clock stands still. If the way to idle depends on a
        // fake timer, the test must advance the clock first.
        return QTest::qWaitFor(
            [&] { return coordinator->lifecycleState() == InterviewSessionLifecycleState::idle; },
            testsupport::kEventWaitMs);
    }
};
