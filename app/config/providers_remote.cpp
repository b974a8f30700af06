#include "providers_remote.h"

#include "config/app_settings_provider.h"
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "clock.h"
#include "platform/window/desktop_window_client.h"
#include "ui/core/notifications/notification_manager.h"

using Kind = ServiceContainer::Kind;

void providersRemote(ServiceContainer &c, const ServiceEnvironment &env)
{
    // Services that have not landed yet keep their place in the list as comments.
    c.add<NotificationManager>(Kind::Plain, [](ServiceContainer &) {
        return new FlashNotificationManager(Clock::system());
    }); // 1
    //  2 SharedPreferencesService
    //  3 ResumeAnalysisPendingCreateStore
    //  4 ResumeImportPendingStore
    //  5 MockInterviewPrepPendingStore
    //  6 OnboardingProgressStore
    //  7 AnalyticsIdentityService
    //  8 AppDeviceInfoProvider
    //  9 AppInfoProvider
    c.add<DesktopWindowClient>(Kind::Plain, [messenger = env.messenger](ServiceContainer &) {
        return new MethodChannelDesktopWindowClient(messenger);
    }); // 10
    // 11 HomeRelayController
    // 12 AnalyticsContextProvider
    // 13 AppAnalyticsService
    // 14 BaseApiClient
    // 15-28 AuthApi, PhoneAuthClient, UserApi, AccountApi, AppUpdateApi, OrderApi, HtmlLoader,
    //       InterviewApi, ResumeImportJobApi, JdAnalysisApi, MockInterviewApi, OnboardingApi,
    //       ResumeAnalysisApi, VersionApi
    c.add<AppSettingsProvider>(Kind::Notifies, [](ServiceContainer &) {
        return new AppSettingsProvider();
    }); // 29
    c.add<AuthRepository>(Kind::Notifies, [](ServiceContainer &) {
        return new SignedOutAuthRepository();
    }); // 30
    // 31-48 CountryCodeRepository, UserRepository, OrderRepository, InterviewRepository,
    //       JdAnalysisRepository, MockInterviewRepository, ResumeAnalysisRepository,
    //       InterviewSharedPreferencesRepository, VersionRepository, AppUpdateRepository,
    //       UserRatingRepository, StoreReviewPrompter, ResumeImportAccountScopeProvider,
    //       InterviewDefaultJdStore, PointsChangedSignal, InterviewHomeHandoff,
    //       InterviewHomePrefsStore, OnboardingEntry
    c.add<ResumeImportCoordinator>(Kind::Notifies, [](ServiceContainer &) {
        return new ResumeImportCoordinator();
    }); // 49
}
