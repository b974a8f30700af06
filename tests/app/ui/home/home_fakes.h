/*
 * Provides in-memory doubles for the home screen's copilot session, preference and JD stores,
 * profile reads, analytics and analysis results. A test fills public fields with the answers it
 * wants, runs the code under test, then reads the counters and lists the doubles kept. Calls that
 * can be held up wait on a Gate: they record that they were made, wait, and only then look up
 * their answer. So a test can close a gate, inspect the state in between, change the answer and
 * open the gate again. Gates start open unless told otherwise, so a test that ignores them is not
 * held up.
 */
#pragma once

#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "unused_jd_analysis_repository.h"
#include "ui/home/view_models/likely_questions_view_model.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "ui/home/view_models/home_copilot_session.h"
#include "utils/app_exception.h"

#include <QCoroSignal>
#include <QStringList>

#include <deque>
#include <map>

namespace homefakes {

// Holds coroutines until opened; an open gate lets them through at once.
class Gate : public QObject {
    Q_OBJECT
public:
    explicit Gate(bool open = true) : m_open(open) {}
    bool isOpen() const { return m_open; }
    void close() { m_open = false; }
    void open()
    {
        // Set before the signal, so a coroutine that resumes and calls pass() again finds the gate
        // open and does not wait for a second signal.
        m_open = true;
        emit opened();
    }
    QCoro::Task<> pass()
    {
        // The flag is checked once and not again after the signal, so closing the gate straight
        // after open() does not hold back a coroutine that was already waiting.
        if (!m_open)
            co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();

private:
    bool m_open;
};

// Setters for the resume, the JD attachment and the edge node write into current and emit
// changed(). Most other calls only count or record. Writing a public field directly emits nothing,
// so a test that does so must emit changed() itself if listeners are to notice.
class FakeSession : public HomeCopilotSession {
    Q_OBJECT
public:
    InterviewCopilotSessionSettings current;
    QList<Thread> loadedResumes;
    bool settled = false;
    QList<InterviewEdgeNode> nodes;
    bool nodesLoading = false;
    bool nodesFailed = false;
    std::optional<Thread> fetchAnswer;
    // Holds fetchResume only; the start flow has its own startGate, so either can be held up
    // without the other.
    Gate fetchGate{true};
    QStringList fetched;
    bool disposed = false;
    QList<InterviewCopilotSessionMode> modes;

    InterviewCopilotSessionSettings settings() const override { return current; }
    // Recorded only: settings() does not reflect the mode and changed() is not emitted.
    void setSessionMode(InterviewCopilotSessionMode mode) override { modes.append(mode); }
    void setInterviewResume(std::optional<Thread> resume) override
    {
        current.resume = std::move(resume);
        emit changed();
    }
    void setInterviewJdAttachment(std::optional<InterviewJdAttachment> attachment) override
    {
        current.jdAttachment = std::move(attachment);
        emit changed();
    }
    bool selectInterviewEdgeNode(std::optional<std::pair<QString, QString>> node) override
    {
        // The pair is the node's id, then its region. Passing nullopt clears both, so the two
        // fields are set or empty together.
        current.selectedEdgeNodeId = node ? std::optional<QString>(node->first) : std::nullopt;
        current.selectedEdgeRegion = node ? std::optional<QString>(node->second) : std::nullopt;
        emit changed();
        return true;
    }
    QList<Thread> resumes() const override { return loadedResumes; }
    bool resumesSettled() const override { return settled; }
    QList<InterviewEdgeNode> edgeNodes() const override { return nodes; }
    bool edgeNodesLoading() const override { return nodesLoading; }
    bool edgeNodesLoadFailed() const override { return nodesFailed; }
    QCoro::Task<std::optional<Thread>> fetchResume(QString id) override
    {
        // Noted before the wait, so a test sees the request while the gate is closed. fetchAnswer
        // is read after it, whatever id was asked for.
        fetched.append(id);
        co_await fetchGate.pass();
        co_return fetchAnswer;
    }
    // The start flow's side.
    bool languagesUsable = true;
    int loadRestarts = 0;
    bool startBusy = false;
    // Left empty, start() succeeds with the outcome started; set it to make start() fail or report
    // another outcome.
    std::optional<Result<InterviewSessionStartOutcome>> startAnswer;
    QList<InterviewCopilotSessionMode> starts;
    Gate startGate{true};
    bool languageRefused = false;
    int connectionCloses = 0;
    int languageReloads = 0;
    bool native = true;
    bool permissionsReady = true;
    int permissionChecks = 0;
    int soundCheckStops = 0;

    bool canStartWithInterviewLanguages() const override { return languagesUsable; }
    void restartLoad() override { ++loadRestarts; }
    // One flag serves every mode, so a start in one mode shows as running for the others too.
    bool startRunning(InterviewCopilotSessionMode) const override { return startBusy; }
    QCoro::Task<Result<InterviewSessionStartOutcome>> start(InterviewCopilotSessionMode mode) override
    {
        starts.append(mode);
        // Raised before the wait and dropped after it, so with startGate closed startRunning() is
        // true until the gate opens.
        startBusy = true;
        co_await startGate.pass();
        startBusy = false;
        co_return startAnswer.value_or(Result<InterviewSessionStartOutcome>::ok(InterviewSessionStartOutcome::started));
    }
    bool returnToLanguageSettings() const override { return languageRefused; }
    QCoro::Task<> closeConnection() override
    {
        ++connectionCloses;
        co_return;
    }
    void reloadInterviewLanguages() override { ++languageReloads; }
    bool capturesNatively() const override { return native; }
    QCoro::Task<> checkNativeAudioPermissions() override
    {
        ++permissionChecks;
        co_return;
    }
    bool nativeAudioPermissionsReady() const override { return permissionsReady; }
    QCoro::Task<> stopNativeAudioCheck() override
    {
        ++soundCheckStops;
        co_return;
    }
    // The phone's side.
    bool microphoneGranted = false;
    std::optional<QString> host;
    std::optional<int> port;
    std::optional<QUrl> storedUrl;
    std::optional<QString> saveFailure;
    QStringList savedUrls;
    int errorNoticeClears = 0;

    bool microphonePermissionGranted() const override { return microphoneGranted; }
    void setMicrophonePermissionGranted(bool granted) override { microphoneGranted = granted; }
    std::optional<QString> networkConnectionHost() const override { return host; }
    std::optional<int> networkConnectionPort() const override { return port; }
    void setNetworkConnection(QString newHost, int newPort) override
    {
        host = std::move(newHost);
        port = newPort;
    }
    // Answers with what the test put in storedUrl; saveNetworkConnectionUrl does not update it.
    QCoro::Task<std::optional<QUrl>> savedNetworkConnectionUrl() override { co_return storedUrl; }
    QCoro::Task<Result<void>> saveNetworkConnectionUrl() override
    {
        // A set saveFailure becomes the error's text, and nothing is added to savedUrls.
        if (saveFailure)
            co_return Result<void>::error(NetworkException(*saveFailure));
        // Host "desk" and port 8080 are kept as "desk:8080". With neither set the entry is ":-1",
        // which shows that the save came before setNetworkConnection.
        savedUrls << host.value_or(QString()) + QLatin1Char(':') + QString::number(port.value_or(-1));
        co_return Result<void>::ok();
    }
    void clearErrorNotice() override { ++errorNoticeClears; }

    // Null, so code that uses this session must not rely on a view model object behind it.
    QObject *viewModel() const override { return nullptr; }
    void dispose() override { disposed = true; }

    // Plays the end of the resume load. Both fields are set before changed(), so a listener sees
    // the list and the settled flag together.
    void settle(QList<Thread> resumes)
    {
        loadedResumes = std::move(resumes);
        settled = true;
        emit changed();
    }
};

// Edge and resume writes are recorded without changing what later reads return, and mode and
// surface writes are dropped. Only the sound-check marks can be read back after being written.
class FakePrefs : public InterviewHomePrefsStore {
public:
    // Not owned and may be null. Pointing this and FakeDefaultJd's log at one list shows the order
    // of reads across both stores.
    QStringList *log = nullptr;
    // Shared by the edge, mode, surface and resume reads, so closing it holds all four. The
    // sound-check read does not wait.
    Gate gate{true};
    std::optional<HomeInterviewMode> mode;
    std::optional<DesktopAnswerSurface> surface;
    std::optional<InterviewEdgeChoice> edge;
    std::optional<QString> resumeId;
    // An empty entry means that a cleared choice was written, which differs from no write at all.
    QList<std::optional<InterviewEdgeChoice>> edgeWrites;
    QList<std::optional<QString>> resumeWrites;

    void note(const char *what)
    {
        if (log)
            log->append(QString::fromLatin1(what));
    }
    QCoro::Task<std::optional<InterviewEdgeChoice>> readEdgeChoice() override
    {
        // Logged before the wait, so the log gives the order in which reads began even while the
        // gate is closed.
        note("edge");
        co_await gate.pass();
        co_return edge;
    }
    QCoro::Task<> writeEdgeChoice(std::optional<InterviewEdgeChoice> choice) override
    {
        edgeWrites.append(choice);
        co_return;
    }
    QCoro::Task<std::optional<HomeInterviewMode>> readMode() override
    {
        note("mode");
        co_await gate.pass();
        co_return mode;
    }
    QCoro::Task<> writeMode(HomeInterviewMode) override { co_return; }
    QCoro::Task<std::optional<DesktopAnswerSurface>> readAnswerSurface() override
    {
        note("surface");
        co_await gate.pass();
        co_return surface;
    }
    QCoro::Task<> writeAnswerSurface(DesktopAnswerSurface) override { co_return; }
    QList<HomeInterviewMode> soundChecked;
    QCoro::Task<bool> readSoundChecked(HomeInterviewMode mode) override { co_return soundChecked.contains(mode); }
    QCoro::Task<> writeSoundChecked(HomeInterviewMode mode) override
    {
        // Keeps each mode once, however often it is marked.
        if (!soundChecked.contains(mode))
            soundChecked.append(mode);
        co_return;
    }
    QCoro::Task<std::optional<QString>> readResumeId() override
    {
        note("resume");
        co_await gate.pass();
        co_return resumeId;
    }
    QCoro::Task<> writeResumeId(std::optional<QString> id) override
    {
        resumeWrites.append(id);
        co_return;
    }
};

class FakeDefaultJd : public InterviewDefaultJdStore {
public:
    QStringList *log = nullptr;
    std::optional<InterviewJdAttachment> stored;
    QList<std::optional<InterviewJdAttachment>> writes;
    QCoro::Task<std::optional<InterviewJdAttachment>> read() override
    {
        if (log)
            log->append(QStringLiteral("defaultJd"));
        co_return stored;
    }
    // Leaves stored alone, so a later read still returns what the test set.
    QCoro::Task<> write(std::optional<InterviewJdAttachment> attachment) override
    {
        writes.append(attachment);
        co_return;
    }
};

// Answers profile reads from a queue (a failure once it is empty); each read waits for its gate.
class FakeUsers : public UserRepository {
public:
    std::deque<std::optional<qint64>> balances; // none: the read fails
    QString phone = QStringLiteral("+8613812345678");
    QString email;
    int reads = 0;
    int inFlight = 0;
    // The peak of overlapping reads. Two reads made while the gate is closed give 2, and it stays
    // 2 after inFlight falls back to 0; reads made one after another give 1.
    int maxInFlight = 0;
    Gate gate{true};
    UserProfileStore *profiles = nullptr; // where each read lands, as the real repository's do

    QCoro::Task<Result<UserProfile>> getUserProfile() override
    {
        ++reads;
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        co_await gate.pass();
        --inFlight;
        std::optional<qint64> next;
        // Taken after the wait, so balances queued while a read is held still count. With 100 then
        // an empty entry queued, the first read gives 100 points, the second fails and so does a
        // third.
        if (!balances.empty()) {
            next = balances.front();
            balances.pop_front();
        }
        if (!next)
            co_return Result<UserProfile>::error(NetworkException(QStringLiteral("offline")));
        UserProfile profile;
        profile.phone = phone;
        profile.email = email;
        profile.point = *next;
        // Only successful reads are recorded, and before the caller gets its answer, so the store
        // is already up to date when the caller goes on.
        if (profiles)
            profiles->record(profile);
        co_return Result<UserProfile>::ok(profile);
    }
    QCoro::Task<Result<PromotionCode>> redeemCode(QString) override
    {
        co_return Result<PromotionCode>::error(NetworkException(QStringLiteral("unused")));
    }
};

class FakeAnalytics : public AppAnalyticsService {
public:
    QList<AnalyticsProperties> homeActions;
    QStringList actions() const
    {
        QStringList names;
        // Reads the value of the first property, so a home_action must be tracked with at least
        // one property and the action's name must come first.
        for (const auto &properties : homeActions)
            names.append(properties.first().second.toString());
        return names;
    }
    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties = {}) override
    {
        // Other events are accepted and forgotten.
        if (eventName == QLatin1String("home_action"))
            homeActions.append(properties);
        co_return true;
    }
};

// JD analysis and resume analysis for the likely questions.
// JD attempts by id; an attempt whose gate is closed answers once it opens.
class FakeJobs : public UnusedJdAnalysisRepository {
public:
    std::map<qint64, JdAnalysisAttemptDetail> attempts;
    // The gates are not owned: each must be non-null and outlive the calls waiting on it. An id
    // without an entry is answered without waiting.
    std::map<qint64, Gate *> gates;
    QList<qint64> calls;

    QCoro::Task<Result<JdAnalysisAttemptDetail>> getAttempt(qint64 attemptId) override
    {
        calls.append(attemptId);
        if (auto gate = gates.find(attemptId); gate != gates.end())
            co_await gate->second->pass();
        // Looked up after the wait, so a test can add or change the attempt while the call is
        // held. An id not found gives the offline error.
        const auto found = attempts.find(attemptId);
        if (found == attempts.end())
            co_return Result<JdAnalysisAttemptDetail>::error(NetworkException(QStringLiteral("offline")));
        co_return Result<JdAnalysisAttemptDetail>::ok(found->second);
    }
};

class FakeResumes : public ResumeAnalysisQuestionsSource {
public:
    using Topic = ResumeAnalysisQuestionsSource::Topic;
    QList<Attempt> attempts;
    std::map<qint64, std::optional<QList<Topic>>> topics;
    int listCalls = 0;
    QCoro::Task<Result<QList<Attempt>>> listAttempts(int, qint64) override
    {
        ++listCalls;
        co_return Result<QList<Attempt>>::ok(attempts);
    }
    QCoro::Task<Result<std::optional<QList<Topic>>>> attemptTopics(qint64 attemptId) override
    {
        // An id that was not set up succeeds with no topics instead of failing, because indexing
        // the map adds an empty entry.
        co_return Result<std::optional<QList<Topic>>>::ok(topics[attemptId]);
    }
};

// For a succeeded attempt, {2, 0} gives "Topic 0" with questions "Q0.0" and "Q0.1", and "Topic 1"
// with none. An empty list still gives a report, without topics. Under any other status the counts
// are ignored and reportV2 is left as it was constructed.
inline JdAnalysisAttemptDetail jdAttempt(qint64 id, JdAnalysisAttemptStatus status, QList<int> questionsPerTopic = {})
{
    JdAnalysisAttemptDetail detail;
    detail.attemptId = id;
    detail.status = status;
    if (status == JdAnalysisAttemptStatus::succeeded) {
        JdAnalysisReportV2 report;
        for (int t = 0; t < questionsPerTopic.size(); ++t) {
            JdAnalysisTopic topic;
            topic.title = QStringLiteral("Topic %1").arg(t);
            for (int q = 0; q < questionsPerTopic.at(t); ++q)
                topic.questions.append({QStringLiteral("Q%1.%2").arg(t).arg(q), QString()});
            report.topics.append(topic);
        }
        detail.reportV2 = report;
    }
    return detail;
}

} // namespace homefakes
