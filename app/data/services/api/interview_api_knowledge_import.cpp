/*
 * Carries a knowledge import through its requests: a description of the file is posted to get an
 * upload target, the bytes then go to that target as a presigned upload, and a batch is created
 * from the upload references. Batches can be listed or read by id. Candidates go out separately as
 * a save attempt, which can also be read by id. JSON requests run through m_client and the file's
 * bytes through m_network. Nothing is kept between calls, so the caller carries the target,
 * references and ids from one step to the next.
 */
#include "interview_api.h"

#include "data/services/api/presigned_upload.h"
#include "domain/models/interview/knowledge_import.h"
#include "utils/ordered_json.h"

#include <QJsonArray>

#include <algorithm>

namespace {

const QString kUploadsPath = QStringLiteral("/api/interview/qa_pairs/import_uploads");
const QString kBatchesPath = QStringLiteral("/api/interview/qa_pairs/import_batches");
const QString kSaveAttemptsPath = QStringLiteral("/api/interview/qa_pairs/import_save_attempts");

// Shared by the target request and the upload, so both judge a file by the same rule and report
// the same text. An empty optional means the file passed. The size is taken from the bytes
// actually held, not from a declared number.
std::optional<QString> fileProblem(const KnowledgeImportFileApiModel &file)
{
    return knowledgeImportFileProblem(file.name, file.contentType, file.bytes.size());
}

} // namespace

QCoro::Task<Result<KnowledgeImportUploadTargetApiModel>>
InterviewApiImpl::createKnowledgeImportUpload(KnowledgeImportFileApiModel file)
{
    // Checked before anything is sent, so a file that breaks the rules costs no request.
    if (const auto problem = fileProblem(file))
        co_return Result<KnowledgeImportUploadTargetApiModel>::error(FormatException(*problem));
    ApiRequestOptions options = withBody(OrderedJsonObject{{QStringLiteral("name"), file.name},
                                                           {QStringLiteral("content_type"), file.contentType},
                                                           {QStringLiteral("size"), double(file.bytes.size())}});
    co_return co_await m_client->sendRequest<KnowledgeImportUploadTargetApiModel>(
        &KnowledgeImportUploadTargetApiModel::fromJson, QStringLiteral("POST"), kUploadsPath, std::move(options));
}

QCoro::Task<Result<void>>
InterviewApiImpl::uploadKnowledgeImportFile(KnowledgeImportUploadTargetApiModel target, KnowledgeImportFileApiModel file,
                                            KnowledgeImportProgress onProgress,
                                            std::shared_ptr<KnowledgeImportUploadCancellation> cancellation)
{
    using R = Result<void>;
    // Checked again because the file arrives here as a separate argument: nothing ties it to the
    // one the target was created for.
    if (const auto problem = fileProblem(file))
        co_return R::error(FormatException(*problem));
    const qint64 size = file.bytes.size();
    // The limit itself is still allowed: with maxBytes at 1000, a file of 1000 bytes goes on and
    // one of 1001 is refused before any byte is sent.
    if (size > target.maxBytes)
        co_return R::error(FormatException(
            QStringLiteral("Knowledge import file (%1 bytes) exceeds the signed upload limit (%2 bytes)")
                .arg(size)
                .arg(target.maxBytes)));
    // A null cancellation counts as not cancelled. The reference is to a parameter kept in the
    // coroutine's frame, so it stays valid across the co_await below.
    const auto cancelled = [&cancellation]() { return cancellation && cancellation->isCancelled(); };
    if (cancelled())
        co_return R::error(KnowledgeImportUploadCancelledException());
    if (!m_network)
        co_return R::error(KnowledgeImportUploadFailedException(QStringLiteral("knowledge import upload failed: no network")));

    // Turns byte counts into a fraction: 50 of 200 gives 0.25, and a count above the total is held
    // at 1.0.
    const auto report = [&onProgress](qint64 sent, qint64 total) {
        if (onProgress)
            onProgress(std::clamp(double(sent) / double(total), 0.0, 1.0));
    };
    PresignedUpload upload{target.uploadUrl, target.method, target.headers, file.contentType, file.bytes};
    auto sending = sendPresignedUpload(m_network, m_clock, m_uploadLimits, std::move(upload), report,
                                       cancellation ? cancellation->whenCancelled() : nullptr);
    const PresignedUploadOutcome sent = co_await sending;
    // However the transfer ended, a cancellation seen by then decides.
    if (cancelled())
        co_return R::error(KnowledgeImportUploadCancelledException());
    using Kind = PresignedUploadOutcome::Kind;
    // Reached only when no cancellation has been seen, so each outcome here can be reported as it
    // stands.
    switch (sent.kind) {
    case Kind::accepted:
        // Sent on acceptance whatever the transfer reported last, so a listener ends at exactly
        // 1.0. A cancelled upload has returned above and never gets it.
        if (onProgress)
            onProgress(1.0);
        co_return R::ok();
    // The status goes both into the text and into the exception: a 403 reads "knowledge import
    // upload failed: 403".
    case Kind::refused:
        co_return R::error(KnowledgeImportUploadFailedException(
            QStringLiteral("knowledge import upload failed: ") + QString::number(sent.httpStatus), sent.httpStatus));
    case Kind::invalidTarget:
        co_return R::error(
            KnowledgeImportUploadFailedException(QStringLiteral("knowledge import upload failed: not an https target")));
    case Kind::timedOut:
        co_return R::error(TimeoutException(QStringLiteral("knowledge import upload timed out"), sent.timeLimitMs));
    // A stop without a cancellation behind it is treated like a broken transfer and shares the
    // error below.
    case Kind::transportFailed:
    case Kind::stopped: break;
    }
    co_return R::error(KnowledgeImportUploadFailedException(QStringLiteral("knowledge import upload failed: transport")));
}

QCoro::Task<Result<KnowledgeImportBatchApiModel>> InterviewApiImpl::createKnowledgeImportBatch(QString requestId,
                                                                                               QStringList uploadRefs)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("request_id"), requestId);
    body.insert(QStringLiteral("upload_refs"), QJsonArray::fromStringList(uploadRefs));
    ApiRequestOptions options = withBody(body);
    co_return co_await m_client->sendRequest<KnowledgeImportBatchApiModel>(
        &KnowledgeImportBatchApiModel::fromJson, QStringLiteral("POST"), kBatchesPath, std::move(options));
}

QCoro::Task<Result<KnowledgeImportBatchListResponseApiModel>>
InterviewApiImpl::listKnowledgeImportBatches(int limit, QStringList statuses)
{
    ApiRequestOptions options;
    QueryParams query{{QStringLiteral("limit"), QString::number(limit)}};
    // Several statuses travel as one parameter, so "a" and "b" become the value "a,b". An empty
    // list leaves the parameter out instead of sending it blank.
    if (!statuses.isEmpty())
        query.append({QStringLiteral("status"), statuses.join(QLatin1Char(','))});
    options.queryParams = std::move(query);
    co_return co_await m_client->sendRequest<KnowledgeImportBatchListResponseApiModel>(
        &KnowledgeImportBatchListResponseApiModel::fromJson, QStringLiteral("GET"), kBatchesPath, std::move(options));
}

// The id is appended to the batches path: 7 reads /api/interview/qa_pairs/import_batches/7.
QCoro::Task<Result<KnowledgeImportBatchApiModel>> InterviewApiImpl::getKnowledgeImportBatch(qint64 batchId)
{
    co_return co_await m_client->sendRequest<KnowledgeImportBatchApiModel>(
        &KnowledgeImportBatchApiModel::fromJson, QStringLiteral("GET"),
        kBatchesPath + QLatin1Char('/') + QString::number(batchId));
}

QCoro::Task<Result<KnowledgeImportSaveAttemptApiModel>>
InterviewApiImpl::createKnowledgeImportSaveAttempt(QString requestId, QList<KnowledgeImportCandidateApiModel> candidates)
{
    // Question and answer only: the evidence stays on the client.
    QList<OrderedJsonObject> pairs;
    pairs.reserve(candidates.size());
    // Pairs keep the order of the candidates. An empty list is not refused here and goes out as an
    // empty array.
    for (const KnowledgeImportCandidateApiModel &candidate : candidates)
        pairs.append(OrderedJsonObject{{QStringLiteral("q"), candidate.question}, {QStringLiteral("a"), candidate.answer}});
    OrderedJsonObject body;
    // The caller's id is sent as given; none is generated here when it is empty.
    body.insert(QStringLiteral("request_id"), requestId);
    body.insert(QStringLiteral("pairs"), pairs);
    ApiRequestOptions options = withBody(body);
    co_return co_await m_client->sendRequest<KnowledgeImportSaveAttemptApiModel>(
        &KnowledgeImportSaveAttemptApiModel::fromJson, QStringLiteral("POST"), kSaveAttemptsPath, std::move(options));
}

QCoro::Task<Result<KnowledgeImportSaveAttemptApiModel>> InterviewApiImpl::getKnowledgeImportSaveAttempt(qint64 attemptId)
{
    co_return co_await m_client->sendRequest<KnowledgeImportSaveAttemptApiModel>(
        &KnowledgeImportSaveAttemptApiModel::fromJson, QStringLiteral("GET"),
        kSaveAttemptsPath + QLatin1Char('/') + QString::number(attemptId));
}
