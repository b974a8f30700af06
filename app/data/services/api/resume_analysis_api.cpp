/*
 * Turns each resume analysis call into one request on the client it was given: a path, a query or
 * JSON body where needed, and a decoder for the answer's data. The decoders pass the data through
 * payload() first, so a model's fromJson is given an object. The methods are not coroutines
 * themselves; they return the client's task as it is, and this class holds nothing between calls
 * but the client pointer.
 */
#include "resume_analysis_api.h"

#include "data/services/api/api_client.h"
#include "utils/json_read.h"
#include "utils/ordered_json.h"
#include "utils/unicode_text.h"

namespace {

// The payload must be an object; anything else (missing, null) fails the read.
QJsonObject payload(const QJsonValue &data)
{
    return json_read::Reader::of(data, QStringLiteral("data")).object();
}

} // namespace

QByteArray resumeAnalysisCreateBody(qint64 resumeId, const QString &requestId, const std::optional<QString> &tier)
{
    OrderedJsonObject body{{QStringLiteral("resume_id"), resumeId}, {QStringLiteral("request_id"), requestId}};
    // The trimmed text serves only for the blank test: a tier of two spaces is left out like an
    // absent one, while " pro " is sent with its spaces.
    if (tier && !unicode_text::trimmed(*tier).isEmpty())
        body.insert(QStringLiteral("tier"), *tier);
    return body.toJson();
}

ResumeAnalysisApiImpl::ResumeAnalysisApiImpl(BaseApiClient *client) : m_client(client)
{
    // The client is borrowed and must outlive this object's calls; a null one is caught in builds
    // with assertions only.
    Q_ASSERT(m_client);
}

QCoro::Task<Result<ResumeAnalysisConfigApiModel>> ResumeAnalysisApiImpl::getConfig()
{
    return m_client->sendRequest<ResumeAnalysisConfigApiModel>(
        [](const QJsonValue &data) { return ResumeAnalysisConfigApiModel::fromJson(payload(data)); },
        QStringLiteral("GET"), QStringLiteral("/api/resume-analysis/config"));
}

QCoro::Task<Result<ResumeAnalysisAttemptListResponseApiModel>>
ResumeAnalysisApiImpl::listAttempts(qint64 page, std::optional<qint64> resumeId)
{
    ApiRequestOptions options;
    // The page goes out as given, with no range check here: page 2 alone sends page=2, with resume
    // 7 also resume_id=7.
    QueryParams query{{QStringLiteral("page"), QString::number(page)}};
    if (resumeId)
        query.append({QStringLiteral("resume_id"), QString::number(*resumeId)});
    options.queryParams = std::move(query);
    return m_client->sendRequest<ResumeAnalysisAttemptListResponseApiModel>(
        [](const QJsonValue &data) { return ResumeAnalysisAttemptListResponseApiModel::fromJson(payload(data)); },
        QStringLiteral("GET"), QStringLiteral("/api/resume-analysis/attempts"), std::move(options));
}

QCoro::Task<Result<ResumeAnalysisAttemptDetailApiModel>> ResumeAnalysisApiImpl::getAttempt(qint64 attemptId)
{
    return m_client->sendRequest<ResumeAnalysisAttemptDetailApiModel>(
        [](const QJsonValue &data) { return ResumeAnalysisAttemptDetailApiModel::fromJson(payload(data)); },
        QStringLiteral("GET"), QStringLiteral("/api/resume-analysis/attempts/") + QString::number(attemptId));
}

QCoro::Task<Result<ResumeAnalysisCreateResponseApiModel>>
ResumeAnalysisApiImpl::createAnalysis(qint64 resumeId, QString requestId, std::optional<QString> tier)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(resumeAnalysisCreateBody(resumeId, requestId, tier));
    return m_client->sendRequest<ResumeAnalysisCreateResponseApiModel>(
        [](const QJsonValue &data) { return ResumeAnalysisCreateResponseApiModel::fromJson(payload(data)); },
        QStringLiteral("POST"), QStringLiteral("/api/resume-analysis/analyze"), std::move(options));
}
