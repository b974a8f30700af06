#include "jd_analysis_repository.h"

#include "data/services/api/jd_analysis_api.h"

namespace {

template <typename D, typename W, typename Map>
Result<D> mapResult(const Result<W> &result, Map map)
{
    if (result.isError())
        return Result<D>::error(result.errorPtr());
    return Result<D>::ok(map(result.value()));
}

} // namespace

JdAnalysisConfig jdAnalysisConfigToDomain(const JdAnalysisConfigApiModel &wire)
{
    JdAnalysisConfig config{{}, wire.maxImages, wire.maxImageBytes, wire.freeQuotaUsed};
    config.tiers.reserve(wire.tiers.size());
    for (const auto &tier : wire.tiers)
        config.tiers.append({tier.id, tier.label, tier.points, tier.freeQuota});
    return config;
}

JdAnalysisAttemptList jdAnalysisAttemptListToDomain(const JdAnalysisAttemptListResponseApiModel &wire)
{
    JdAnalysisAttemptList list{{}, wire.totalPages};
    list.attempts.reserve(wire.attempts.size());
    for (const auto &item : wire.attempts)
        list.attempts.append({item.attemptId, item.status, item.title, item.createdAt, item.updatedAt, item.errorCode});
    return list;
}

JdAnalysisAttemptDetail jdAnalysisAttemptDetailToDomain(const JdAnalysisAttemptDetailApiModel &wire)
{
    JdAnalysisAttemptDetail detail;
    detail.attemptId = wire.attemptId;
    detail.status = wire.status;
    detail.tierId = wire.tierId;
    if (wire.report)
        detail.report = wire.report->toDomain();
    if (wire.reportV2)
        detail.reportV2 = wire.reportV2->toDomain();
    detail.rawJdText = wire.rawJdText;
    detail.errorCode = wire.errorCode;
    detail.errorMessage = wire.errorMessage;
    return detail;
}

QCoro::Task<Result<JdAnalysisConfig>> JdAnalysisRepositoryImpl::getConfig()
{
    co_return mapResult<JdAnalysisConfig>(co_await m_api->getConfig(), &jdAnalysisConfigToDomain);
}

QCoro::Task<Result<JdAnalysisAttemptList>> JdAnalysisRepositoryImpl::listAttempts(qint64 page)
{
    co_return mapResult<JdAnalysisAttemptList>(co_await m_api->listAttempts(page), &jdAnalysisAttemptListToDomain);
}

QCoro::Task<Result<JdAnalysisAttemptDetail>> JdAnalysisRepositoryImpl::getAttempt(qint64 attemptId)
{
    co_return mapResult<JdAnalysisAttemptDetail>(co_await m_api->getAttempt(attemptId),
                                                 &jdAnalysisAttemptDetailToDomain);
}

QCoro::Task<Result<JdAnalysisCreateResult>> JdAnalysisRepositoryImpl::createAnalysis(QString jdText, QString requestId,
                                                                                     std::optional<QString> tier,
                                                                                     QStringList imageKeys)
{
    co_return mapResult<JdAnalysisCreateResult>(
        co_await m_api->createAnalysis(std::move(jdText), std::move(requestId), std::move(tier), std::move(imageKeys)),
        [](const JdAnalysisCreateResponseApiModel &wire) { return JdAnalysisCreateResult{wire.attemptId, wire.status}; });
}

QCoro::Task<Result<QString>> JdAnalysisRepositoryImpl::uploadImage(JdAnalysisImageUploadInput input,
                                                                   std::shared_ptr<JdAnalysisUploadCancellation> cancellation)
{
    return m_api->uploadImage(std::move(input), std::move(cancellation));
}
