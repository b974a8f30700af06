#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// Interview plans prepared on the service and the live sessions made from them.

enum class MockInterviewPrepStatus { queued, running, succeeded, failed, abandoned };

// Every status but queued and running.
bool isTerminal(MockInterviewPrepStatus status);
QString wireName(MockInterviewPrepStatus status);
std::optional<MockInterviewPrepStatus> mockInterviewPrepStatusFromWire(const QString &wire);

struct MockInterviewPrepTier {
    QString id; // sent back in ensure
    QString label;
    qint64 points = 0;
    bool operator==(const MockInterviewPrepTier &) const = default;
};

struct MockInterviewPrepConfig {
    QList<MockInterviewPrepTier> tiers; // in reply order
    bool freeQuotaUsed = false;
    bool operator==(const MockInterviewPrepConfig &) const = default;
};

struct MockInterviewPrepEnsureResult {
    qint64 attemptId = 0; // the fit attempt
    MockInterviewPrepStatus status = MockInterviewPrepStatus::queued;
    bool operator==(const MockInterviewPrepEnsureResult &) const = default;
};

struct MockInterviewFitStatus {
    MockInterviewPrepStatus status = MockInterviewPrepStatus::queued;
    bool operator==(const MockInterviewFitStatus &) const = default;
};

struct MockInterviewPlanTopic {
    QString title; // trimmed, not empty
    bool operator==(const MockInterviewPlanTopic &) const = default;
};

struct MockInterviewProtocolStatus {
    qint64 attemptId = 0; // the plan
    MockInterviewPrepStatus status = MockInterviewPrepStatus::queued;
    QList<MockInterviewPlanTopic> topics;
    bool operator==(const MockInterviewProtocolStatus &) const = default;
};

struct MockInterviewPlanContinuation {
    qint64 sessionId = 0; // the plan's latest session
    QString sessionStatus;
    qint64 objectivesDone = 0;
    qint64 objectivesTotal = 0;
    bool continuable = false;

    // "created" or "running".
    bool isActive() const;
    bool operator==(const MockInterviewPlanContinuation &) const = default;
};

struct MockInterviewPlanSummary {
    qint64 attemptId = 0;
    MockInterviewPrepStatus status = MockInterviewPrepStatus::queued;
    qint64 ctime = 0; // only orders plans, newest first
    std::optional<QString> resumeTitle;
    std::optional<QString> jdTitle;
    std::optional<MockInterviewPlanContinuation> continuation;
    bool operator==(const MockInterviewPlanSummary &) const = default;
};

struct MockInterviewPlanPage {
    QList<MockInterviewPlanSummary> attempts; // in reply order
    qint64 totalPages = 0;
    bool operator==(const MockInterviewPlanPage &) const = default;
};

struct MockInterviewPrepareResult {
    qint64 sessionId = 0;
    // A path on the service host beginning with "/", or a ws/wss address; as received.
    QString wsUrl;
    bool reused = false;
    bool onboardingTrial = false;
    bool operator==(const MockInterviewPrepareResult &) const = default;
};

struct MockInterviewSessionDetail {
    QString status;
    std::optional<QString> endReason;
    std::optional<qint64> startedAtMs;
    std::optional<qint64> finishedAtMs;
    qint64 chargedPoints = 0;

    // "created" or "running".
    bool isActive() const;
    // finished − started when both are known and in order.
    std::optional<std::chrono::milliseconds> duration() const;
    bool operator==(const MockInterviewSessionDetail &) const = default;
};
