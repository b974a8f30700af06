#pragma once

#include "data/repositories/user/user_repository.h"

#include <QCoroTimer>

#include <chrono>

// A profile whose points balance and paid flag tests change, and whose reads can fail.
// With a delay every read waits that long, as a real request does, so reads started
// together are in flight together.
class FakeUserRepository : public UserRepository {
public:
    explicit FakeUserRepository(std::chrono::milliseconds delay = {}) : m_delay(delay) {}

    qint64 points = 0;
    bool hasSuccessfulPayment = false;
    bool fail = false;
    int reads = 0;
    int pending = 0;
    UserProfileStore *profiles = nullptr; // where each read lands, as the real repository's do

    QCoro::Task<Result<UserProfile>> getUserProfile() override
    {
        ++reads;
        ++pending;
        if (m_delay.count() > 0)
            co_await QCoro::sleepFor(m_delay);
        --pending;
        if (fail)
            co_return Result<UserProfile>::error(NetworkException(QStringLiteral("offline")));
        UserProfile profile;
        profile.point = points;
        profile.hasSuccessfulPayment = hasSuccessfulPayment;
        if (profiles)
            profiles->record(profile);
        co_return Result<UserProfile>::ok(profile);
    }
    QCoro::Task<Result<PromotionCode>> redeemCode(QString) override
    {
        co_return Result<PromotionCode>::error(NetworkException(QStringLiteral("unused")));
    }

private:
    std::chrono::milliseconds m_delay;
};
