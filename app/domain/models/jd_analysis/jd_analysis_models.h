/*
 * Plain value types carry JD analysis data: the tiers and image limits of a configuration, the id
 * and status of an attempt, its list and detail forms, and an image to upload. The status enum is
 * paired with its wire texts in the table below it, and the structs hold the enum rather than the
 * text. Equality is defaulted, so a member added to a struct joins the comparison by itself.
 */
#pragma once

#include "jd_analysis_report.h"
#include "jd_analysis_report_v2.h"
#include "utils/wire_enum.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The state of one JD analysis attempt. queued and running are active; the others are final.
enum class JdAnalysisAttemptStatus { queued, running, succeeded, failed, abandoned };

// The rows are written by hand, so a new enumerator needs a row of its own here.
inline constexpr WireEnumEntry<JdAnalysisAttemptStatus> kJdAnalysisAttemptStatusEntries[] = {
    {JdAnalysisAttemptStatus::queued, "queued", "queued"},
    {JdAnalysisAttemptStatus::running, "running", "running"},
    {JdAnalysisAttemptStatus::succeeded, "succeeded", "succeeded"},
    {JdAnalysisAttemptStatus::failed, "failed", "failed"},
    {JdAnalysisAttemptStatus::abandoned, "abandoned", "abandoned"},
};
inline constexpr WireEnum<JdAnalysisAttemptStatus> kJdAnalysisAttemptStatusTable{"JdAnalysisAttemptStatus",
                                                                                  kJdAnalysisAttemptStatusEntries};

bool isJdAnalysisAttemptStatusTerminal(JdAnalysisAttemptStatus status);

struct JdAnalysisTier {
    QString id;
    QString label;
    qint64 points = 0;
    bool freeQuota = false;
    bool operator==(const JdAnalysisTier &) const = default;
    QString toString() const;
};

struct JdAnalysisConfig {
    QList<JdAnalysisTier> tiers;
    qint64 maxImages = 0;
    qint64 maxImageBytes = 0;
    bool freeQuotaUsed = false;
    bool operator==(const JdAnalysisConfig &) const = default;
    QString toString() const;
};

struct JdAnalysisAttemptSummary {
    qint64 attemptId = 0;
    JdAnalysisAttemptStatus status = JdAnalysisAttemptStatus::queued;
    QString title;
    qint64 createdAt = 0; // milliseconds since the epoch; 0 when unknown
    qint64 updatedAt = 0;
    // An absent code and a present but empty one compare unequal, because std::nullopt never
    // equals a held value.
    std::optional<QString> errorCode;
    bool operator==(const JdAnalysisAttemptSummary &) const = default;
    QString toString() const;
};

struct JdAnalysisAttemptList {
    QList<JdAnalysisAttemptSummary> attempts;
    // Starts at 1, so a list built with no attempts still counts as a single empty page.
    qint64 totalPages = 1;
    bool operator==(const JdAnalysisAttemptList &) const = default;
    QString toString() const;
};

// At most one of report and reportV2 is present.
struct JdAnalysisAttemptDetail {
    qint64 attemptId = 0;
    JdAnalysisAttemptStatus status = JdAnalysisAttemptStatus::queued;
    std::optional<QString> tierId;
    // These are two independent optionals, so the type does not enforce the rule above; the code
    // that fills a detail has to keep it. A newly built detail has neither.
    std::optional<JdAnalysisReport> report;
    std::optional<JdAnalysisReportV2> reportV2;
    std::optional<QString> rawJdText;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    bool operator==(const JdAnalysisAttemptDetail &) const = default;
    QString toString() const;
};

struct JdAnalysisCreateResult {
    qint64 attemptId = 0;
    JdAnalysisAttemptStatus status = JdAnalysisAttemptStatus::queued;
    bool operator==(const JdAnalysisCreateResult &) const = default;
    QString toString() const;
};

// One encoded screenshot on its way to an upload target.
struct JdAnalysisImageUploadInput {
    // QByteArray shares its data, so copying this struct does not copy the image until one of the
    // copies is changed.
    QByteArray bytes;
    QString contentType;
    bool operator==(const JdAnalysisImageUploadInput &) const = default;
    QString toString() const;
};
