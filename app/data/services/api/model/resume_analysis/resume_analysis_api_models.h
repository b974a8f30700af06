#pragma once

#include "domain/models/resume_analysis/resume_analysis_models.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The resume analysis endpoints' data. Lenient wherever a value has an empty form; strict
// only for an attempt's identity (its id, its status and, in lists, its resume id). A value
// of the wrong kind where a number is read is refused the same way, so no half-read model
// leaves the reader. Failures throw FormatException, which the API client turns into an
// Error.

// Exact and case-sensitive; anything else throws
// "Unsupported resume analysis attempt status: <text>".
ResumeAnalysisAttemptStatus resumeAnalysisAttemptStatusFromWire(const QString &value);

struct ResumeAnalysisTierApiModel {
    QString id;
    QString label;
    qint64 points = 0;
    bool freeQuota = false;
    static ResumeAnalysisTierApiModel fromJson(const QJsonObject &json);
    bool operator==(const ResumeAnalysisTierApiModel &) const = default;
};

struct ResumeAnalysisConfigApiModel {
    QList<ResumeAnalysisTierApiModel> tiers;
    bool freeQuotaUsed = false;
    static ResumeAnalysisConfigApiModel fromJson(const QJsonObject &json);
    bool operator==(const ResumeAnalysisConfigApiModel &) const = default;
};

struct ResumeAnalysisAttemptListItemApiModel {
    qint64 attemptId = 0;
    ResumeAnalysisAttemptStatus status = ResumeAnalysisAttemptStatus::queued;
    QString title;
    qint64 resumeId = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<QString> errorCode;
    static ResumeAnalysisAttemptListItemApiModel fromJson(const QJsonObject &json);
    bool operator==(const ResumeAnalysisAttemptListItemApiModel &) const = default;
};

struct ResumeAnalysisAttemptListResponseApiModel {
    QList<ResumeAnalysisAttemptListItemApiModel> attempts;
    qint64 totalPages = 1;
    static ResumeAnalysisAttemptListResponseApiModel fromJson(const QJsonObject &json);
    bool operator==(const ResumeAnalysisAttemptListResponseApiModel &) const = default;
};

// The two report schemas. Each reader gives none for a value that is not an object or that
// fails to read in any way; the values they hold are the report as the domain keeps it.
struct ResumeAnalysisReportV5ApiModel {
    ResumeAnalysisReportV5 value;
    static std::optional<ResumeAnalysisReportV5ApiModel> fromJson(const QJsonValue &json);
    bool operator==(const ResumeAnalysisReportV5ApiModel &) const = default;
};

struct ResumeAnalysisReportApiModel {
    ResumeAnalysisReport value;
    static std::optional<ResumeAnalysisReportApiModel> fromJson(const QJsonValue &json);
    bool operator==(const ResumeAnalysisReportApiModel &) const = default;
};

// Schema 5 exactly when "report" is an object whose "schema_version" is a number equal to 5.
bool isResumeAnalysisReportV5(const QJsonValue &report);

struct ResumeAnalysisAttemptDetailApiModel {
    qint64 attemptId = 0;
    ResumeAnalysisAttemptStatus status = ResumeAnalysisAttemptStatus::queued;
    std::optional<QString> tierId;
    std::optional<qint64> resumeId;
    bool isStale = false;
    std::optional<ResumeAnalysisReportApiModel> report;
    std::optional<ResumeAnalysisReportV5ApiModel> reportV5;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    // A report that does not read leaves both reports absent; it never fails the attempt.
    static ResumeAnalysisAttemptDetailApiModel fromJson(const QJsonObject &json);
    bool operator==(const ResumeAnalysisAttemptDetailApiModel &) const = default;
};

struct ResumeAnalysisCreateResponseApiModel {
    qint64 attemptId = 0;
    ResumeAnalysisAttemptStatus status = ResumeAnalysisAttemptStatus::queued;
    static ResumeAnalysisCreateResponseApiModel fromJson(const QJsonObject &json);
    bool operator==(const ResumeAnalysisCreateResponseApiModel &) const = default;
};
