#include "app_router.h"

#include "data/repositories/auth/auth_repository.h"

AppRouter::AppRouter(AuthRepository *auth, QObject *parent) : QObject(parent), m_auth(auth) {}

AppRouter::~AppRouter() = default;

void AppRouter::go(const QString &location)
{
    if (m_location == location)
        return;
    m_location = location;
    emit locationChanged();
}

void AppRouter::dispose()
{
    if (m_auth)
        disconnect(m_auth, nullptr, this, nullptr);
}
