#pragma once

#include "domain/models/user/user_profile.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QObject>

class AnalyticsIdentityService;
class UserApi;

// The signed-in user's profile (read fresh every time) and promotion codes.
class UserRepository {
public:
    virtual ~UserRepository() = default;
    virtual QCoro::Task<Result<UserProfile>> getUserProfile() = 0;
    virtual QCoro::Task<Result<PromotionCode>> redeemCode(QString code) = 0;
};

class UserRepositoryImpl : public UserRepository {
public:
    UserRepositoryImpl(UserApi *api, AnalyticsIdentityService *identity) : m_api(api), m_identity(identity) {}
    QCoro::Task<Result<UserProfile>> getUserProfile() override;
    QCoro::Task<Result<PromotionCode>> redeemCode(QString code) override;

private:
    UserApi *m_api;
    AnalyticsIdentityService *m_identity;
};

// The points balance may have changed: listeners read the profile again.
class PointsChangedSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyListeners() { emit pointsChanged(); }
    void dispose() {}

signals:
    void pointsChanged();
};
