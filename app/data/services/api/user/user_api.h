/*
 * Declares two abstract APIs, one for the user's profile, codes and feedback and one for the
 * account itself, each with an implementation that forwards to a client passed in at construction.
 * Callers can hold the abstract type and be given another implementation.
 */
#pragma once

#include "data/services/api/model/user_profile_api_model.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

class BaseApiClient;

// Profile, redeem codes and feedback; every call carries the token.
class UserApi {
public:
    virtual ~UserApi() = default;
    virtual QCoro::Task<Result<UserProfileApiModel>> getProfile() = 0;
    virtual QCoro::Task<Result<QString>> redeemCode(QString code) = 0;
    virtual QCoro::Task<VoidResult> sendFeedback(QString content) = 0;
};

class UserApiImpl : public UserApi {
public:
    explicit UserApiImpl(BaseApiClient *client) : m_client(client) {}
    QCoro::Task<Result<UserProfileApiModel>> getProfile() override;
    QCoro::Task<Result<QString>> redeemCode(QString code) override;
    QCoro::Task<VoidResult> sendFeedback(QString content) override;

private:
    // Borrowed, not owned: nothing here deletes it, so the client must outlive this object.
    BaseApiClient *m_client;
};

class AccountApi {
public:
    virtual ~AccountApi() = default;
    virtual QCoro::Task<VoidResult> deleteAccount() = 0;
};

class AccountApiImpl : public AccountApi {
public:
    explicit AccountApiImpl(BaseApiClient *client) : m_client(client) {}
    QCoro::Task<VoidResult> deleteAccount() override;

private:
    BaseApiClient *m_client;
};
