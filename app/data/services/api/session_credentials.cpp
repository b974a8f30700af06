/*
 * Builds the authorization value from the current token at each call.
 */
#include "session_credentials.h"

std::optional<QString> SessionCredentials::authorization() const
{
    if (!m_token)
        return std::nullopt;
    return QStringLiteral("Bearer ") + *m_token;
}
