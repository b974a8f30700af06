#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

// The wire models of the resume import. Decoded by hand and strictly: a member that is
// missing, of the wrong kind or out of range throws FormatException with a message that
// names it, and fails the whole payload.

enum class ResumeImportJobStatusApiModel { queued, running, succeeded, failed };
enum class ResumeImportPreviewKindApiModel { reset, delta };

struct ResumeImportJobErrorApiModel {
    QString code;
    QString message;
    bool retryable = false;

    static ResumeImportJobErrorApiModel fromJson(const QJsonValue &json);
    bool operator==(const ResumeImportJobErrorApiModel &) const = default;
};

struct ResumeImportJobApiModel {
    qint64 jobId = 0;
    QString requestId;
    ResumeImportJobStatusApiModel status = ResumeImportJobStatusApiModel::queued;
    std::optional<qint64> resumeId;
    qint64 version = 0;
    qint64 pollAfterMs = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> finishedAt;
    std::optional<ResumeImportJobErrorApiModel> error;
    std::optional<QString> billingMethod; // "quota" or "points"
    std::optional<qint64> billedPoints;

    static ResumeImportJobApiModel fromJson(const QJsonValue &json);
    bool operator==(const ResumeImportJobApiModel &) const = default;
};

struct ResumeImportUploadTargetApiModel {
    QString uploadRef;
    QString uploadUrl;
    QString method = QStringLiteral("PUT");
    QMap<QString, QString> headers;
    qint64 expiresAt = 0; // milliseconds since the Unix epoch; the wire may say seconds
    qint64 maxBytes = 0;

    static ResumeImportUploadTargetApiModel fromJson(const QJsonValue &json);
    bool operator==(const ResumeImportUploadTargetApiModel &) const = default;
};

struct ResumeImportJobListApiModel {
    QList<ResumeImportJobApiModel> jobs;
    std::optional<QString> nextCursor;

    static ResumeImportJobListApiModel fromJson(const QJsonValue &json);
    bool operator==(const ResumeImportJobListApiModel &) const = default;
};

// The create answer carries "accepted": true beside the job's own members.
struct ResumeImportJobCreateApiModel {
    ResumeImportJobApiModel job;

    static ResumeImportJobCreateApiModel fromJson(const QJsonValue &json);
    bool operator==(const ResumeImportJobCreateApiModel &) const = default;
};

struct ResumeImportUploadFileApiModel {
    QString name;
    QString contentType;
    QByteArray bytes;
    bool operator==(const ResumeImportUploadFileApiModel &) const = default;
};

// The data of an event named "preview".
struct ResumeImportPreviewApiModel {
    ResumeImportPreviewKindApiModel kind = ResumeImportPreviewKindApiModel::reset;
    qint64 generation = 0;
    qint64 sequence = 0;
    std::optional<QString> delta;

    static ResumeImportPreviewApiModel fromJson(const QJsonValue &json);
    bool operator==(const ResumeImportPreviewApiModel &) const = default;
};

struct ResumeImportJobStreamEventApiModel {
    ResumeImportJobApiModel job;
    bool operator==(const ResumeImportJobStreamEventApiModel &) const = default;
};

struct ResumeImportPreviewStreamEventApiModel {
    QString eventId;
    ResumeImportPreviewApiModel preview;
    bool operator==(const ResumeImportPreviewStreamEventApiModel &) const = default;
};

using ResumeImportStreamEventApiModel =
    std::variant<ResumeImportJobStreamEventApiModel, ResumeImportPreviewStreamEventApiModel>;

// "<digits>-<digits>": the form of preview event ids and of a Last-Event-ID to resume from.
bool isResumeImportEventId(const QString &id);

// The wire text of each value, and the value of a wire text.
QString resumeImportJobStatusWire(ResumeImportJobStatusApiModel status);
std::optional<ResumeImportJobStatusApiModel> resumeImportJobStatusFromWire(const QString &wire);
