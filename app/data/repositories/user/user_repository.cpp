#include "user_repository.h"

#include "data/repositories/user/user_mappers.h"
#include "data/repositories/user/user_profile_store.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/api/user/user_api.h"

QCoro::Task<Result<UserProfile>> UserRepositoryImpl::getUserProfile()
{
    const QPointer<UserProfileStore> profiles = m_profiles;
    const quint64 account = profiles ? profiles->account() : 0;
    const Result<UserProfileApiModel> result = co_await m_api->getProfile();
    // The identity service trims and ignores an empty id.
    if (result.isOk())
        m_identity->setAnalyticsDistinctId(result.value().analyticsDistinctId);
    Result<UserProfile> profile = result.map(&user_mappers::toDomain);
    // A read that began before a sign-out tells nothing about who is signed in now.
    if (profile.isOk() && profiles && profiles->account() == account)
        profiles->record(profile.value());
    co_return profile;
}

QCoro::Task<Result<PromotionCode>> UserRepositoryImpl::redeemCode(QString code)
{
    co_return (co_await m_api->redeemCode(std::move(code))).map(&promotionCodeFromWire);
}
