/*
 * Builds the view models of the account routes by collecting services from the container and
 * arguments from the route's page. The small helpers at the top give the login, code and security
 * pages the same kind of captcha prompt, and the login and settings pages the same links. No
 * parent is passed to the view models, because RouteEntry::adoptViewModel takes ownership only of
 * an object that has none.
 */
#include "account_route_factories.h"

#include "application/updates/app_update_status.h"
#include "clock.h"
#include "config/app_links.h"
#include "config/app_locale.h"
#include "config/app_settings_provider.h"
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/auth/country_code_repository.h"
#include "data/repositories/app_update/app_update_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/api/api_client.h"
#include "data/services/api/user/user_api.h"
#include "data/services/captcha/html_loader.h"
#include "routing/route_extras.h"
#include "routing/route_table.h"
#include "ui/auth/view_models/captcha_view_model.h"
#include "ui/auth/view_models/login_code_view_model.h"
#include "ui/auth/view_models/login_view_model.h"
#include "ui/auth/view_models/sms_login_view_model.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/update/app_update_prompt.h"
#include "ui/core/update/app_update_prompt.h"
#include "ui/purchase/paywall_service.h"
#include "ui/settings/view_models/account_security_view_model.h"
#include "ui/settings/view_models/font_size_view_model.h"
#include "ui/settings/view_models/setting_view_model.h"
#include "routing/account_route_extras.h"

#include <QPointer>

namespace {

// "zh" or "en": the language the interface shows, read when it is needed.
std::function<QString()> interfaceLanguage(ServiceContainer &services)
{
    // The returned function can outlive the provider, so it holds a guarded pointer and answers
    // "zh" once the provider is gone.
    QPointer<AppSettingsProvider> settings = services.read<AppSettingsProvider>();
    return [settings]() {
        if (!settings)
            return QStringLiteral("zh");
        return lookupAppLocalizations(resolveSupportedLocale(settings->appLocale())).localeName;
    };
}

CaptchaPrompt *newCaptchaPrompt(ServiceContainer &services)
{
    return new CaptchaPrompt(services.read<HtmlLoader>(), interfaceLanguage(services));
}

AppLinks appLinks(ServiceContainer &services)
{
    // The links are built from the API client's origin, so they follow the server the program
    // talks to.
    return AppLinks::fromBuildSettings(services.read<BaseApiClient>()->origin().text());
}

} // namespace

QObject *newLoginViewModel(ServiceContainer &services, const RoutePage &page)
{
    const AppLinks links = appLinks(services);
    LoginViewModel::Services needs;
    needs.countries = services.read<CountryCodeRepository>();
    needs.notifications = services.read<NotificationManager>();
    needs.clock = Clock::system();
    needs.languageCode = interfaceLanguage(services);
    needs.termsUrl = links.termsUrl();
    needs.privacyUrl = links.privacyUrl();
    // The login page gets a code sender of its own; a code page opened from it receives a sender
    // in its extra and makes none.
    auto *sms = new SmsLoginViewModel(services.read<AuthRepository>(), services.read<PhoneAuthClient>());
    // Without the argument the agreement counts as accepted, the same default as in
    // LoginRouteExtra.
    return new LoginViewModel(sms, newCaptchaPrompt(services), std::move(needs),
                              page.arguments.value(QStringLiteral("agreementAccepted"), true).toBool());
}

QObject *newLoginCodeViewModel(ServiceContainer &services, const RoutePage &page)
{
    // The exact type is tested first, since value() on any other type would quietly give a default
    // extra: phone channel, empty address, no sender.
    if (page.extra.metaType() != QMetaType::fromType<LoginCodeRouteExtra>())
        return nullptr;
    const auto extra = page.extra.value<LoginCodeRouteExtra>();
    // The guarded pointer is null once the sender has been destroyed. RouteEntry::adoptViewModel
    // accepts a null result, so this refusal means an entry without a view model, not a failed
    // navigation.
    if (!extra.sms)
        return nullptr;
    // The channel decides which of the two address parameters is filled. An e-mail extra passes an
    // empty phone number first and the address second; a phone extra does the reverse.
    const bool phone = extra.channel == LoginCodeRouteExtra::Channel::phone;
    return new LoginCodeViewModel(extra.sms, phone ? extra.address : QString(), phone ? QString() : extra.address,
                                  extra.passwordResetAfterSms, newCaptchaPrompt(services),
                                  services.read<NotificationManager>(), Clock::system());
}

QObject *newSettingViewModel(ServiceContainer &services, const RoutePage &)
{
    SettingViewModel::Services needs;
    needs.accountApi = services.read<AccountApi>();
    needs.appUpdates = services.read<AppUpdateRepository>();
    needs.updateStatus = services.read<AppUpdateStatus>();
    needs.auth = services.read<AuthRepository>();
    needs.users = services.read<UserRepository>();
    needs.profiles = services.read<UserProfileStore>();
    needs.settings = services.read<AppSettingsProvider>();
    needs.notifications = services.read<NotificationManager>();
    needs.paywall = services.read<PaywallService>();
    // Read with tryRead, unlike the services above, so the view model has to cope with a missing
    // update prompt.
    needs.updatePrompt = services.tryRead<AppUpdatePrompt>();
    needs.links = appLinks(services);
    return new SettingViewModel(std::move(needs));
}

QObject *newAccountSecurityViewModel(ServiceContainer &services, const RoutePage &)
{
    return new AccountSecurityViewModel(services.read<UserRepository>(), services.read<AuthRepository>(),
                                        newCaptchaPrompt(services), services.read<NotificationManager>(),
                                        Clock::system());
}

QObject *newFontSizeViewModel(ServiceContainer &services, const RoutePage &)
{
    return new FontSizeViewModel(services.read<AppSettingsProvider>());
}
