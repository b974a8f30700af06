#pragma once

#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "ui/home/view_models/home_copilot_session.h"
#include "utils/app_exception.h"

#include <QCoroSignal>
#include <QStringList>

#include <deque>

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
        m_open = true;
        emit opened();
    }
    QCoro::Task<> pass()
    {
        if (!m_open)
            co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();

private:
    bool m_open;
};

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
    Gate fetchGate{true};
    QStringList fetched;
    bool disposed = false;
    QList<InterviewCopilotSessionMode> modes;

    InterviewCopilotSessionSettings settings() const override { return current; }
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
        fetched.append(id);
        co_await fetchGate.pass();
        co_return fetchAnswer;
    }
    QObject *viewModel() const override { return nullptr; }
    void dispose() override { disposed = true; }

    void settle(QList<Thread> resumes)
    {
        loadedResumes = std::move(resumes);
        settled = true;
        emit changed();
    }
};

class FakePrefs : public InterviewHomePrefsStore {
public:
    QStringList *log = nullptr;
    Gate gate{true};
    std::optional<HomeInterviewMode> mode;
    std::optional<DesktopAnswerSurface> surface;
    std::optional<InterviewEdgeChoice> edge;
    std::optional<QString> resumeId;
    QList<std::optional<InterviewEdgeChoice>> edgeWrites;
    QList<std::optional<QString>> resumeWrites;

    void note(const char *what)
    {
        if (log)
            log->append(QString::fromLatin1(what));
    }
    QCoro::Task<std::optional<InterviewEdgeChoice>> readEdgeChoice() override
    {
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
    QCoro::Task<bool> readSoundChecked(HomeInterviewMode) override { co_return false; }
    QCoro::Task<> writeSoundChecked(HomeInterviewMode) override { co_return; }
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
    int reads = 0;
    int inFlight = 0;
    int maxInFlight = 0;
    Gate gate{true};

    QCoro::Task<Result<UserProfile>> getUserProfile() override
    {
        ++reads;
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        co_await gate.pass();
        --inFlight;
        std::optional<qint64> next;
        if (!balances.empty()) {
            next = balances.front();
            balances.pop_front();
        }
        if (!next)
            co_return Result<UserProfile>::error(NetworkException(QStringLiteral("offline")));
        UserProfile profile;
        profile.phone = QStringLiteral("+8613812345678");
        profile.point = *next;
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
        for (const auto &properties : homeActions)
            names.append(properties.first().second.toString());
        return names;
    }
    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties = {}) override
    {
        if (eventName == QLatin1String("home_action"))
            homeActions.append(properties);
        co_return true;
    }
};

} // namespace homefakes
