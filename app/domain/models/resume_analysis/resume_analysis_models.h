/*
 * Holds the plain values of resume analysis: the status of an attempt with its wire names, the
 * tiers, the pages of attempts, and the detail of one attempt with its report in one of two
 * schemas. The structs nest by value and compare member by member, so two lists are equal only
 * when their elements match in the same order. The status table turns a status into its wire text,
 * and a separate test splits the active states from the final ones.
 */
#pragma once

#include "utils/wire_enum.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The state of one resume analysis attempt: queued and running are active, the rest final.
enum class ResumeAnalysisAttemptStatus { queued, running, succeeded, failed, abandoned };

// One row per status. A new status needs a row here, a decision in isResumeAnalysisAttemptActive()
// and a case in summarizeResumeAnalysis(), whose switch has no default.
inline constexpr WireEnumEntry<ResumeAnalysisAttemptStatus> kResumeAnalysisAttemptStatusEntries[] = {
    {ResumeAnalysisAttemptStatus::queued, "queued", "queued"},
    {ResumeAnalysisAttemptStatus::running, "running", "running"},
    {ResumeAnalysisAttemptStatus::succeeded, "succeeded", "succeeded"},
    {ResumeAnalysisAttemptStatus::failed, "failed", "failed"},
    {ResumeAnalysisAttemptStatus::abandoned, "abandoned", "abandoned"},
};
inline constexpr WireEnum<ResumeAnalysisAttemptStatus> kResumeAnalysisAttemptStatusTable{
    "ResumeAnalysisAttemptStatus", kResumeAnalysisAttemptStatusEntries};

// A status not named in this test counts as final, so a new active state has to be added to it.
inline bool isResumeAnalysisAttemptActive(ResumeAnalysisAttemptStatus status)
{
    return status == ResumeAnalysisAttemptStatus::queued || status == ResumeAnalysisAttemptStatus::running;
}
// "queued", "running", …: what analytics and the wire call it.
inline QString resumeAnalysisAttemptStatusName(ResumeAnalysisAttemptStatus status)
{
    return kResumeAnalysisAttemptStatusTable.wire(status);
}

struct ResumeAnalysisTier {
    QString id; // the backend tier id
    QString label;
    qint64 points = 0;
    bool freeQuota = false;
    bool operator==(const ResumeAnalysisTier &) const = default;
};

struct ResumeAnalysisConfig {
    QList<ResumeAnalysisTier> tiers; // service order
    bool freeQuotaUsed = false;
    bool operator==(const ResumeAnalysisConfig &) const = default;
};

struct ResumeAnalysisAttemptSummary {
    qint64 attemptId = 0;
    // A default-made summary counts as active, because queued does; set the status whenever an
    // attempt is filled in.
    ResumeAnalysisAttemptStatus status = ResumeAnalysisAttemptStatus::queued;
    QString title;
    qint64 resumeId = 0;
    // Decides which attempt is newer; attemptId is compared only when two times are equal.
    qint64 createdAt = 0; // milliseconds since the Unix epoch
    bool operator==(const ResumeAnalysisAttemptSummary &) const = default;
};

struct ResumeAnalysisAttemptList {
    QList<ResumeAnalysisAttemptSummary> attempts; // service order
    // Starts at 1, so a default-made list stands for a single empty page, not for no pages.
    qint64 totalPages = 1;
    bool operator==(const ResumeAnalysisAttemptList &) const = default;
};

// ---- report, schema 5 -------------------------------------------------------------------
struct ResumeAnalysisTopicQuestion {
    QString text;
    QString type;
    bool operator==(const ResumeAnalysisTopicQuestion &) const = default;
};

struct ResumeAnalysisEvidenceQuote {
    QString source;
    QString quote;
    bool operator==(const ResumeAnalysisEvidenceQuote &) const = default;
};

// Nothing in a topic is optional: a part without content is an empty string or an empty list, and
// equality cannot tell it from one that was never set.
struct ResumeAnalysisTopic {
    QString title;
    QString why;
    QList<ResumeAnalysisTopicQuestion> questions;
    QStringList answerPoints;
    QString avoid;
    QList<ResumeAnalysisEvidenceQuote> evidence;
    bool operator==(const ResumeAnalysisTopic &) const = default;
};

struct ResumeAnalysisReportV5 {
    QString impression;
    QList<ResumeAnalysisTopic> topics;
    QStringList knowledgeChecklist;
    bool operator==(const ResumeAnalysisReportV5 &) const = default;
};

// ---- report, legacy schema (texts kept as sent) ---------------------------------------------
struct ResumeAnalysisHero {
    // The members share one type, so after a reorder a positional initializer would still compile
    // but put texts in the wrong places.
    QString title, subtitle, strongestCard, bottomLine;
    bool operator==(const ResumeAnalysisHero &) const = default;
};

struct ResumeAnalysisRealityCheckItem {
    QString resumeQuote, sourceSection, whatItClaims, whatEvidenceCovers, theGap, likelyReaction, prepAnswer;
    bool operator==(const ResumeAnalysisRealityCheckItem &) const = default;
};

struct ResumeAnalysisProbeMapItem {
    QString title;
    // Text and not an enum, so a value unknown to this code can still be held unchanged.
    QString severity;
    QStringList uncertaintyTags;
    QString whyProbed;
    QStringList likelyQuestions;
    QString whatHolds;
    QString prep;
    QStringList evidence;
    bool operator==(const ResumeAnalysisProbeMapItem &) const = default;
};

struct ResumeAnalysisStrongCard {
    QString title;
    QStringList evidence;
    QString whyDefensible, stillUnproven, comesWith, howToPlay;
    bool operator==(const ResumeAnalysisStrongCard &) const = default;
};

struct ResumeAnalysisConsistencyFlag {
    QString gapType, title, detail, benignReading, alignAction;
    bool operator==(const ResumeAnalysisConsistencyFlag &) const = default;
};

struct ResumeAnalysisLimit {
    QString title, description;
    bool operator==(const ResumeAnalysisLimit &) const = default;
};

struct ResumeAnalysisNextStep {
    QString title, description, primaryAction, secondaryAction;
    bool operator==(const ResumeAnalysisNextStep &) const = default;
};

// The parts are held by value: hero and nextStep exist even in an empty report, with empty strings
// in them.
struct ResumeAnalysisReport {
    ResumeAnalysisHero hero;
    QList<ResumeAnalysisRealityCheckItem> realityCheck;
    QList<ResumeAnalysisProbeMapItem> probeMap;
    QList<ResumeAnalysisStrongCard> strongCards;
    QList<ResumeAnalysisConsistencyFlag> consistencyFlags;
    QList<ResumeAnalysisLimit> limits;
    ResumeAnalysisNextStep nextStep;
    bool operator==(const ResumeAnalysisReport &) const = default;
};

// At most one of the two reports is present.
struct ResumeAnalysisAttemptDetail {
    qint64 attemptId = 0;
    ResumeAnalysisAttemptStatus status = ResumeAnalysisAttemptStatus::queued;
    // nullopt and an empty string are different values here and compare unequal.
    std::optional<QString> tierId;
    std::optional<qint64> resumeId;
    bool isStale = false; // the resume changed after this attempt read it
    // Which of the two is set tells the schema of the report; both start absent, so check before
    // reading either.
    std::optional<ResumeAnalysisReport> report;
    std::optional<ResumeAnalysisReportV5> reportV5;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    bool operator==(const ResumeAnalysisAttemptDetail &) const = default;
};

struct ResumeAnalysisCreateResult {
    qint64 attemptId = 0;
    ResumeAnalysisAttemptStatus status = ResumeAnalysisAttemptStatus::queued;
    bool operator==(const ResumeAnalysisCreateResult &) const = default;
};
