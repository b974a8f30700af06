#pragma once

#include "jd_analysis_report_api_model.h"
#include "jd_analysis_report_v2_api_model.h"

#include "domain/models/jd_analysis/jd_analysis_models.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The JD analysis endpoints' data. Reading is strict: a required member missing or null, a
// member of another JSON type, a list element that is not an object, a header value that is
// not a text or a status outside its table throws FormatException, which the API client
// turns into an Error. Numbers are any JSON number, truncated toward zero.

// Exact, case-sensitive; anything else throws FormatException naming the offending text.
JdAnalysisAttemptStatus jdAnalysisAttemptStatusFromWire(const QString &value);
QString jdAnalysisAttemptStatusToWire(JdAnalysisAttemptStatus status);

struct JdAnalysisTierApiModel {
    QString id;
    QString label;
    qint64 points = 0;
    bool freeQuota = false;
    static JdAnalysisTierApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisTierApiModel &) const = default;
};

struct JdAnalysisConfigApiModel {
    QList<JdAnalysisTierApiModel> tiers;
    qint64 maxImages = 0;
    qint64 maxImageBytes = 0;
    bool freeQuotaUsed = false;
    static JdAnalysisConfigApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisConfigApiModel &) const = default;
};

struct JdAnalysisAttemptListItemApiModel {
    qint64 attemptId = 0;
    JdAnalysisAttemptStatus status = JdAnalysisAttemptStatus::queued;
    QString title;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<QString> errorCode;
    static JdAnalysisAttemptListItemApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisAttemptListItemApiModel &) const = default;
};

struct JdAnalysisAttemptListResponseApiModel {
    QList<JdAnalysisAttemptListItemApiModel> attempts;
    qint64 totalPages = 1;
    static JdAnalysisAttemptListResponseApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisAttemptListResponseApiModel &) const = default;
};

// Both report fields come from the one member "report"; at most one is present, and a report
// that does not read leaves its field absent without failing the attempt.
struct JdAnalysisAttemptDetailApiModel {
    qint64 attemptId = 0;
    JdAnalysisAttemptStatus status = JdAnalysisAttemptStatus::queued;
    std::optional<QString> tierId;
    std::optional<JdAnalysisReportApiModel> report;
    // Left out of the text form: only whether it is there.
    std::optional<JdAnalysisReportV2ApiModel> reportV2;
    std::optional<QString> rawJdText;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    static JdAnalysisAttemptDetailApiModel fromJson(const QJsonObject &json);
    // Writes whichever report is present, so that reading it back gives the same detail.
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisAttemptDetailApiModel &) const = default;
};

struct JdAnalysisCreateResponseApiModel {
    qint64 attemptId = 0;
    JdAnalysisAttemptStatus status = JdAnalysisAttemptStatus::queued;
    static JdAnalysisCreateResponseApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisCreateResponseApiModel &) const = default;
};

struct JdAnalysisImageUploadTargetApiModel {
    QString key;
    QString url;
    QString method = QStringLiteral("PUT");
    QMap<QString, QString> headers;
    qint64 expiresAt = 0;
    static JdAnalysisImageUploadTargetApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The address is left out: a presigned URL carries its signature.
    QString toString() const;
    bool operator==(const JdAnalysisImageUploadTargetApiModel &) const = default;
};
