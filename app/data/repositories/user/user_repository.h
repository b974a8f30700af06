#pragma once

#include "data/repositories/user/user_profile_store.h"
#include "domain/models/user/user_profile.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QPointer>

class AnalyticsIdentityService;
class UserApi;

// The signed-in user's profile (read fresh every time; each read also lands in the
// UserProfileStore, when there is one) and promotion codes.
class UserRepository {
public:
    virtual ~UserRepository() = default;
    virtual QCoro::Task<Result<UserProfile>> getUserProfile() = 0;
    virtual QCoro::Task<Result<PromotionCode>> redeemCode(QString code) = 0;
};

class UserRepositoryImpl : public UserRepository {
public:
    UserRepositoryImpl(UserApi *api, AnalyticsIdentityService *identity, UserProfileStore *profiles = nullptr)
        : m_api(api), m_identity(identity), m_profiles(profiles)
    {
    }
    QCoro::Task<Result<UserProfile>> getUserProfile() override;
    QCoro::Task<Result<PromotionCode>> redeemCode(QString code) override;

private:
    UserApi *m_api;
    AnalyticsIdentityService *m_identity;
    QPointer<UserProfileStore> m_profiles;
};
