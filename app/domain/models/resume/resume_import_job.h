#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

// The resume import as the app sees it: a server job that reads an uploaded PDF or Word
// file, reached through its upload target, its job record and its event stream.

enum class ResumeImportJobStatus { queued, running, succeeded, failed };
enum class ResumeImportBillingMethod { quota, points };
enum class ResumeImportPaymentPolicy { quotaOnly, quotaThenPoints };
enum class ResumeImportPreviewKind { reset, delta };

// "<Type>.<value>", for logs and test messages.
QString resumeImportJobStatusText(ResumeImportJobStatus status);
QString resumeImportBillingMethodText(ResumeImportBillingMethod method);

// A job is over once it succeeded or failed.
inline bool isTerminal(ResumeImportJobStatus status)
{
    return status == ResumeImportJobStatus::succeeded || status == ResumeImportJobStatus::failed;
}

// The file to import, whole. The size the service is told is the byte count.
struct ResumeImportUploadFile {
    QString name;
    QString contentType;
    QByteArray bytes;
    bool operator==(const ResumeImportUploadFile &) const = default;
};

// Where the file goes: a presigned address with the method and headers it needs.
struct ResumeImportUploadTarget {
    QString uploadRef;
    QString uploadUrl;
    QString method = QStringLiteral("PUT");
    QMap<QString, QString> headers;
    qint64 expiresAt = 0; // milliseconds since the Unix epoch
    qint64 maxBytes = 0;

    QString toString() const;
    bool operator==(const ResumeImportUploadTarget &) const = default;
};

struct ResumeImportJobError {
    QString message;
    bool operator==(const ResumeImportJobError &) const = default;
};

struct ResumeImportJob {
    qint64 jobId = 0;
    QString requestId;
    ResumeImportJobStatus status = ResumeImportJobStatus::queued;
    std::optional<qint64> resumeId; // exactly when succeeded
    qint64 version = 0;
    qint64 pollAfterMs = 0;
    qint64 updatedAt = 0;
    std::optional<ResumeImportJobError> error; // exactly when failed
    std::optional<ResumeImportBillingMethod> billingMethod;
    std::optional<qint64> billedPoints;

    bool isTerminal() const { return ::isTerminal(status); }
    QString toString() const;
    bool operator==(const ResumeImportJob &) const = default;
};

struct ResumeImportJobList {
    QList<ResumeImportJob> jobs;
    bool operator==(const ResumeImportJobList &) const = default;
};

struct ResumeImportJobCreate {
    ResumeImportJob job;
    bool operator==(const ResumeImportJobCreate &) const = default;
};

// One piece of the resume the job is writing: a reset empties the preview of its
// generation, a delta appends text to it.
struct ResumeImportPreview {
    ResumeImportPreviewKind kind = ResumeImportPreviewKind::reset;
    qint64 generation = 0;
    qint64 sequence = 0;
    std::optional<QString> delta; // absent for a reset
    bool operator==(const ResumeImportPreview &) const = default;
};

struct ResumeImportJobStreamEvent {
    ResumeImportJob job;
    bool operator==(const ResumeImportJobStreamEvent &) const = default;
};

struct ResumeImportPreviewStreamEvent {
    QString eventId; // "<digits>-<digits>", the event stream's id of this event
    ResumeImportPreview preview;
    bool operator==(const ResumeImportPreviewStreamEvent &) const = default;
};

using ResumeImportStreamEvent = std::variant<ResumeImportJobStreamEvent, ResumeImportPreviewStreamEvent>;
