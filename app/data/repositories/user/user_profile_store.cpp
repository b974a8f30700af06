/*
 * Updates the held profile first, then emits changed(), and only on a real difference.
 */
#include "data/repositories/user/user_profile_store.h"

void UserProfileStore::record(const UserProfile &profile)
{
    if (m_profile == profile)
        return;
    m_profile = profile;
    emit changed();
}

void UserProfileStore::recordPoints(qint64 points)
{
    if (!m_profile || m_profile->point == points)
        return;
    m_profile->point = points;
    emit changed();
}

void UserProfileStore::clear()
{
    // Advances even with no profile held, so a first read still in flight is dropped too.
    ++m_account;
    if (!m_profile)
        return;
    m_profile.reset();
    emit changed();
}
