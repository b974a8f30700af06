/*
 * Fills the app's outside links from build settings, using addresses under the service origin
 * where a setting with a fallback is empty.
 */
#include "app_links.h"

#include "build_settings/app_links.h"

namespace {

QString orDefault(const char *setting, const QString &fallback)
{
    const QString value = QString::fromUtf8(setting);
    return value.isEmpty() ? fallback : value;
}

} // namespace

AppLinks AppLinks::fromBuildSettings(const QString &serviceOrigin)
{
    AppLinks links;
    links.webSite = orDefault(KESTROVA_WEB_SITE, serviceOrigin);
    // Strips repeated slashes too, since termsUrl() and privacyUrl() append paths that begin with
    // one.
    while (links.webSite.endsWith(QLatin1Char('/')))
        links.webSite.chop(1);
    links.accountDeletionForm = orDefault(KESTROVA_ACCOUNT_DELETION_URL, serviceOrigin + QStringLiteral("/forms/account-deletion"));
    links.customerServiceChat = orDefault(KESTROVA_CUSTOMER_SERVICE_URL, serviceOrigin + QStringLiteral("/customer-service"));
    // This and iPhoneApp have no fallback: an empty setting stays empty.
    links.supportEmail = QString::fromUtf8(KESTROVA_SUPPORT_EMAIL);
    links.iPhoneApp = QString::fromUtf8(KESTROVA_IPHONE_APP_URL);
    links.androidApp = serviceOrigin + QStringLiteral("/api/app/update/download/android");
    return links;
}
