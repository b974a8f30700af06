#pragma once

#include "utils/app_exception.h"
#include "utils/completion.h"
#include "utils/wire_enum.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Knowledge import: PDF and Markdown files uploaded to presigned targets, one extraction
// batch over them, and the reviewed candidates saved through an idempotent save attempt.

enum class KnowledgeImportBatchStatus { queued, running, succeeded, failed };
enum class KnowledgeImportSaveAttemptStatus { queued, running, succeeded, failed };

inline constexpr WireEnumEntry<KnowledgeImportBatchStatus> kKnowledgeImportBatchStatusEntries[] = {
    {KnowledgeImportBatchStatus::queued, "queued", "queued"},
    {KnowledgeImportBatchStatus::running, "running", "running"},
    {KnowledgeImportBatchStatus::succeeded, "succeeded", "succeeded"},
    {KnowledgeImportBatchStatus::failed, "failed", "failed"},
};
inline constexpr WireEnum<KnowledgeImportBatchStatus> kKnowledgeImportBatchStatusTable{
    "KnowledgeImportBatchStatus", kKnowledgeImportBatchStatusEntries};

inline constexpr WireEnumEntry<KnowledgeImportSaveAttemptStatus> kKnowledgeImportSaveAttemptStatusEntries[] = {
    {KnowledgeImportSaveAttemptStatus::queued, "queued", "queued"},
    {KnowledgeImportSaveAttemptStatus::running, "running", "running"},
    {KnowledgeImportSaveAttemptStatus::succeeded, "succeeded", "succeeded"},
    {KnowledgeImportSaveAttemptStatus::failed, "failed", "failed"},
};
inline constexpr WireEnum<KnowledgeImportSaveAttemptStatus> kKnowledgeImportSaveAttemptStatusTable{
    "KnowledgeImportSaveAttemptStatus", kKnowledgeImportSaveAttemptStatusEntries};

inline bool isActive(KnowledgeImportBatchStatus status)
{
    return status == KnowledgeImportBatchStatus::queued || status == KnowledgeImportBatchStatus::running;
}

// A file chosen for import, whole.
struct KnowledgeImportFile {
    QString name;        // as picked, with its extension
    QByteArray bytes;
    QString contentType; // MIME type, possibly with parameters after ";"
};

struct KnowledgeImportUploadTarget {
    qint64 uploadId = 0;
    QString uploadRef; // handed to the batch creation
    QString uploadUrl;
    QString method = QStringLiteral("PUT");
    QMap<QString, QString> headers;
    QDateTime expiresAt;
    qint64 maxBytes = 0;
};

struct KnowledgeImportCandidate {
    QString question;
    QString answer;
    QString evidence; // the passage of the source behind it; never sent back
};

struct KnowledgeImportSourceFile {
    QString fileName;
};

struct KnowledgeImportBatchSource {
    QList<KnowledgeImportSourceFile> files;
};

struct KnowledgeImportBatch {
    qint64 id = 0;
    KnowledgeImportBatchStatus status = KnowledgeImportBatchStatus::queued;
    QList<KnowledgeImportCandidate> pairs;
    std::optional<QString> documentQuality;
    QStringList warnings;
    std::optional<qint64> extractedCount;
    std::optional<KnowledgeImportBatchSource> source;
    std::optional<QString> errorMessage;
    std::optional<QDateTime> createdAt;

    QString toString() const;
};

struct KnowledgeImportSaveAttempt {
    qint64 id = 0;
    KnowledgeImportSaveAttemptStatus status = KnowledgeImportSaveAttemptStatus::queued;
    qint64 insertedCount = 0;
    std::optional<QString> errorCode; // "capacity_exceeded" when the capacity was too small
    std::optional<QString> errorMessage;

    QString toString() const;
};

// The file checks, made before anything is sent.
bool isKnowledgeImportMarkdown(const QString &fileName);
// PDF by name needs exactly application/pdf, Markdown text/markdown (parameters ignored).
bool isSupportedKnowledgeImportFile(const QString &fileName, const QString &contentType);
// 512 KiB for Markdown, 8 MiB otherwise.
qint64 knowledgeImportMaxBytesFor(const QString &fileName);
// None when the file may be sent, else the reason as a FormatException message.
std::optional<QString> knowledgeImportFileProblem(const QString &name, const QString &contentType, qint64 size);

class KnowledgeImportUploadCancelledException : public AppException {
public:
    QString toString() const override { return QStringLiteral("Knowledge import upload cancelled"); }
    KESTROVA_EXCEPTION_SHARE(KnowledgeImportUploadCancelledException)
};

// The target refused the bytes ("knowledge import upload failed: 403"), or the transfer failed.
class KnowledgeImportUploadFailedException : public AppException {
public:
    explicit KnowledgeImportUploadFailedException(QString message, int httpStatus = 0)
        : message(std::move(message)), httpStatus(httpStatus)
    {
    }
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(KnowledgeImportUploadFailedException)
    QString message;
    int httpStatus;
};

// One import's cancellation, made new for every import. The upload reads isCancelled at its
// checks and closes its request when the signal comes while it waits.
class KnowledgeImportUploadCancellation {
public:
    bool isCancelled() const { return m_signal->isCompleted(); }
    void cancel() { m_signal->complete(); }
    std::shared_ptr<Completion> whenCancelled() const { return m_signal; }

private:
    std::shared_ptr<Completion> m_signal = Completion::create();
};
