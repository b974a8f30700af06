#pragma once

#include "domain/models/user/user_profile.h"

#include <QObject>

#include <optional>

// The signed-in user's profile as last read, the one holder of the points balance every
// screen shows. Every profile the repository reads lands here, and so does a balance read on
// its own (the live session's); screens show profile() and follow changed() instead of
// keeping a copy from when they opened. Something that spends or adds points reads the
// profile again through the repository, and every screen follows.
class UserProfileStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<UserProfile> profile() const { return m_profile; }
    std::optional<qint64> points() const
    {
        return m_profile ? std::optional<qint64>(m_profile->point) : std::nullopt;
    }

    // A profile just read; changed() when it differs from the one held.
    void record(const UserProfile &profile);
    // A balance read without the rest of the profile; kept only once a profile is held.
    void recordPoints(qint64 points);
    // Signed out: nothing is known until the next read, and reads begun before are dropped.
    void clear();
    // Advances with every clear(): a read records only into the account it began in.
    quint64 account() const { return m_account; }
    void dispose() {}

signals:
    void changed();

private:
    std::optional<UserProfile> m_profile;
    quint64 m_account = 0;
};
