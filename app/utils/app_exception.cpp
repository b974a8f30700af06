/*
 * Builds the longer failure texts and lets what() pass them to code that knows only
 * std::exception.
 */
#include "app_exception.h"

const char *AppException::what() const noexcept
{
    // Kept in a member because the returned pointer must outlive this call; the next what()
    // replaces the bytes.
    m_what = toString().toUtf8();
    return m_what.constData();
}

QString ApiError::toString() const
{
    return QStringLiteral("API Error httpStatusCode: %1, businessCode: %2\nResponse: %3")
        .arg(httpStatusCode)
        .arg(businessCode)
        .arg(response);
}

QString PlatformException::toString() const
{
    return QStringLiteral("PlatformException(%1, %2, %3)").arg(code, message, details);
}
