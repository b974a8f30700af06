#include "user_repository.h"

#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/api/user/user_api.h"

QCoro::Task<Result<UserProfile>> UserRepositoryImpl::getUserProfile()
{
    const Result<UserProfileApiModel> result = co_await m_api->getProfile();
    if (result.isError())
        co_return Result<UserProfile>::error(result.errorPtr());
    const UserProfileApiModel &model = result.value();
    // The identity service trims and ignores an empty id.
    m_identity->setAnalyticsDistinctId(model.analyticsDistinctId);
    co_return Result<UserProfile>::ok(model.toDomain());
}

QCoro::Task<Result<PromotionCode>> UserRepositoryImpl::redeemCode(QString code)
{
    const Result<QString> result = co_await m_api->redeemCode(std::move(code));
    if (result.isError())
        co_return Result<PromotionCode>::error(result.errorPtr());
    co_return Result<PromotionCode>::ok(promotionCodeFromWire(result.value()));
}
