/*
 * Turns knowledge-import replies into domain values, and turns upload targets, files and
 * candidates back into the wire form for sending. Enum texts go through the status tables, and a
 * text without an entry throws FormatException instead of falling back to a default. Lists pass
 * through mapList with the `domain` callable, which picks the overload by element type. Time units
 * differ by type: upload targets carry seconds, batches milliseconds.
 */
#include "knowledge_import_mappers.h"

#include "utils/app_exception.h"
#include "utils/map_list.h"

namespace knowledge_import_mappers {

namespace {

// A time stamp in milliseconds; none unless above 0.
std::optional<QDateTime> moment(const std::optional<qint64> &ms)
{
    // Absent, zero and negative stamps all give no value, so a 0 never shows up as a date in 1970.
    if (!ms || *ms <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms);
}

} // namespace

KnowledgeImportUploadTarget toDomain(const KnowledgeImportUploadTargetApiModel &t)
{
    // Expiry is in seconds: 1700000000 read as milliseconds would land in January 1970.
    return {t.uploadId, t.uploadRef, t.uploadUrl, t.method, t.headers, QDateTime::fromSecsSinceEpoch(t.expiresAt),
            t.maxBytes};
}

KnowledgeImportCandidate toDomain(const KnowledgeImportCandidateApiModel &c)
{
    return {c.question, c.answer, c.evidence};
}

KnowledgeImportBatch toDomain(const KnowledgeImportBatchApiModel &b)
{
    // Checked before anything is copied, so no batch is ever built with a made-up status.
    const auto status = kKnowledgeImportBatchStatusTable.fromWire(b.status);
    if (!status)
        throw FormatException(QStringLiteral("Unsupported knowledge import status: ") + b.status);
    KnowledgeImportBatch out;
    out.id = b.id;
    out.status = *status;
    out.pairs = mapList(b.pairs, domain);
    out.documentQuality = b.documentQuality;
    out.warnings = b.warnings;
    out.extractedCount = b.extractedCount;
    // A reply without a source leaves `source` empty, which stays distinct from a source whose
    // file list is empty.
    if (b.source) {
        KnowledgeImportBatchSource source;
        for (const KnowledgeImportSourceFileApiModel &file : b.source->files)
            source.files.append({file.fileName});
        out.source = source;
    }
    out.errorMessage = b.errorMessage;
    out.createdAt = moment(b.createdAt);
    return out;
}

QList<KnowledgeImportBatch> toDomain(const KnowledgeImportBatchListResponseApiModel &list)
{
    return mapList(list.items, domain);
}

KnowledgeImportSaveAttempt toDomain(const KnowledgeImportSaveAttemptApiModel &a)
{
    const auto status = kKnowledgeImportSaveAttemptStatusTable.fromWire(a.status);
    if (!status)
        throw FormatException(QStringLiteral("Unsupported knowledge import save status: ") + a.status);
    return {a.id, *status, a.insertedCount, a.errorCode, a.errorMessage};
}

KnowledgeImportFileApiModel toApi(const KnowledgeImportFile &file)
{
    return {file.name, file.bytes, file.contentType};
}

KnowledgeImportUploadTargetApiModel toApi(const KnowledgeImportUploadTarget &t)
{
    // Back to the whole seconds the wire uses; the division drops milliseconds, so 1700000000999
    // becomes 1700000000.
    return {t.uploadId, t.uploadRef, t.uploadUrl, t.method, t.headers, t.expiresAt.toMSecsSinceEpoch() / 1000,
            t.maxBytes};
}

KnowledgeImportCandidateApiModel toApi(const KnowledgeImportCandidate &c)
{
    return {c.question, c.answer, c.evidence};
}

} // namespace knowledge_import_mappers
