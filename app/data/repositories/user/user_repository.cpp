#include "user_repository.h"

#include "data/repositories/user/user_mappers.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/api/user/user_api.h"

QCoro::Task<Result<UserProfile>> UserRepositoryImpl::getUserProfile()
{
    const Result<UserProfileApiModel> result = co_await m_api->getProfile();
    // The identity service trims and ignores an empty id.
    if (result.isOk())
        m_identity->setAnalyticsDistinctId(result.value().analyticsDistinctId);
    co_return result.map(&user_mappers::toDomain);
}

QCoro::Task<Result<PromotionCode>> UserRepositoryImpl::redeemCode(QString code)
{
    co_return (co_await m_api->redeemCode(std::move(code))).map(&promotionCodeFromWire);
}
