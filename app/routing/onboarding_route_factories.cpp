/*
 * Assembles the onboarding page around a new flow view model. The flow's services are gathered
 * first and moved into it; the page then receives that flow, a few services for itself and a
 * callback that reports the current interface language.
 */
#include "onboarding_route_factories.h"

#include "config/app_locale.h"
#include "config/app_settings_provider.h"
#include "config/service_container.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "platform/app_lifecycle.h"
#include "platform/audio/mock_interview/mock_interview_audio_engine.h"
#include "routing/route_table.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/onboarding/view_models/onboarding_page.h"
#include "ui/purchase/paywall_service.h"

QObject *newOnboardingPage(ServiceContainer &services, const RoutePage &)
{
    OnboardingFlowViewModel::Services needs;
    needs.scopes = services.read<ResumeImportAccountScopeProvider>();
    needs.analytics = services.read<AppAnalyticsService>();
    // This store and the lifecycle below are optional: tryRead gives null when the container has
    // none.
    needs.defaultJd = services.tryRead<InterviewDefaultJdStore>();
    needs.interviews = services.read<InterviewRepository>();
    needs.jdAnalysis = services.read<JdAnalysisRepository>();
    needs.mockInterviews = services.read<MockInterviewRepository>();
    needs.onboarding = services.read<OnboardingRepository>();
    needs.progress = services.read<OnboardingProgressStore>();
    needs.resumeAnalysis = services.read<ResumeAnalysisRepository>();
    needs.imports = services.read<ResumeImportCoordinator>();
    needs.lifecycle = services.tryRead<AppLifecycle>();
    // The callback below keeps this QPointer by value, so it sees null instead of a dangling
    // pointer if the provider is destroyed before the page.
    QPointer<AppSettingsProvider> settings = services.tryRead<AppSettingsProvider>();
    // Runs at each call, so a changed language shows without rebuilding the page. The stored
    // locale is first resolved to a supported one, and the name of that one is returned; without a
    // provider the answer is "zh".
    const auto language = [settings]() {
        return settings ? lookupAppLocalizations(resolveSupportedLocale(settings->appLocale())).localeName
                        : QStringLiteral("zh");
    };
    // The braced list is matched by position, so its order has to follow the members of the page's
    // services type; the null fills a slot that is not used here.
    return new OnboardingPage(new OnboardingFlowViewModel(std::move(needs)),
                              {services.read<PaywallService>(), services.read<NotificationManager>(),
                               services.read<MockInterviewAudioEngineFactory>(), services.tryRead<AppAnalyticsService>(),
                               nullptr, language});
}
