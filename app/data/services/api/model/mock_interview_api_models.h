#pragma once

#include "domain/models/mock_interview/mock_interview_plan.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The interview-plan and mock-session replies on the wire. Each fromJson reads the reply's
// data member and throws FormatException naming the first member it refuses; members that
// are only checked (coverage, artifacts, error texts) are not kept.

struct MockInterviewPrepTierApiModel {
    QString id;
    QString label;
    qint64 points = 0;
    bool freeQuota = false;
    bool operator==(const MockInterviewPrepTierApiModel &) const = default;
};

struct MockInterviewPrepConfigApiModel {
    QList<MockInterviewPrepTierApiModel> tiers;
    bool freeQuotaUsed = false;

    static MockInterviewPrepConfigApiModel fromJson(const QJsonValue &data);
    bool operator==(const MockInterviewPrepConfigApiModel &) const = default;
};

struct MockInterviewPrepEnsureResultApiModel {
    qint64 attemptId = 0;
    MockInterviewPrepStatus status = MockInterviewPrepStatus::queued;
    std::optional<bool> cacheHit;

    static MockInterviewPrepEnsureResultApiModel fromJson(const QJsonValue &data);
    bool operator==(const MockInterviewPrepEnsureResultApiModel &) const = default;
};

struct MockInterviewFitStatusApiModel {
    qint64 attemptId = 0;
    MockInterviewPrepStatus status = MockInterviewPrepStatus::queued;

    static MockInterviewFitStatusApiModel fromJson(const QJsonValue &data);
    bool operator==(const MockInterviewFitStatusApiModel &) const = default;
};

// One objective of a plan; objectives without a text id, a title or an opening question are
// skipped when read, never refused.
struct MockInterviewObjectiveApiModel {
    QString objectiveId;
    QString title; // as received
    QString openingQuestion;
    bool operator==(const MockInterviewObjectiveApiModel &) const = default;
};

struct MockInterviewProtocolStatusApiModel {
    qint64 attemptId = 0;
    qint64 sourceFitAttemptId = 0;
    MockInterviewPrepStatus status = MockInterviewPrepStatus::queued;
    QList<MockInterviewObjectiveApiModel> objectives; // "plan.objectives"; none when the plan is not a map

    static MockInterviewProtocolStatusApiModel fromJson(const QJsonValue &data);
    bool operator==(const MockInterviewProtocolStatusApiModel &) const = default;
};

struct MockInterviewPlanContinuationApiModel {
    qint64 sessionId = 0;
    QString sessionStatus;
    qint64 objectivesDone = 0;
    qint64 objectivesTotal = 0;
    bool continuable = false;
    bool operator==(const MockInterviewPlanContinuationApiModel &) const = default;
};

struct MockInterviewPlanSummaryApiModel {
    qint64 attemptId = 0;
    MockInterviewPrepStatus status = MockInterviewPrepStatus::queued;
    qint64 ctime = 0;
    std::optional<QString> resumeTitle;
    std::optional<QString> jdTitle;
    std::optional<MockInterviewPlanContinuationApiModel> continuation;
    bool operator==(const MockInterviewPlanSummaryApiModel &) const = default;
};

struct MockInterviewPlanPageApiModel {
    QList<MockInterviewPlanSummaryApiModel> attempts;
    qint64 totalPages = 0;

    static MockInterviewPlanPageApiModel fromJson(const QJsonValue &data);
    bool operator==(const MockInterviewPlanPageApiModel &) const = default;
};

struct MockInterviewPrepareResultApiModel {
    QString wsUrl; // a path beginning with "/", or a ws/wss address with a host
    qint64 sessionId = 0;
    bool reused = false;
    bool onboardingTrial = false; // only the literal true

    // label names the reply in errors: "prepare result" or "continue result".
    static MockInterviewPrepareResultApiModel fromJson(const QJsonValue &data, const QString &label);
    bool operator==(const MockInterviewPrepareResultApiModel &) const = default;
};

struct MockInterviewSessionDetailApiModel {
    qint64 sessionId = 0;
    QString status;
    std::optional<QString> endReason;
    std::optional<qint64> startedAtMs;  // positive integers only; anything else is none
    std::optional<qint64> finishedAtMs;
    qint64 chargedPoints = 0;

    static MockInterviewSessionDetailApiModel fromJson(const QJsonValue &data);
    bool operator==(const MockInterviewSessionDetailApiModel &) const = default;
};
