/*
 * Assembles the view models behind the home page and the navigation shell from the container's
 * services. For the home page one copilot is created and wired first, then handed to both the
 * interview controller and the screen model, so both act on the same session. Likely questions,
 * the knowledge base index and the home state are built beside it and joined in the screen model.
 * Services fetched with tryRead may be absent and come back null, and the code here checks such a
 * pointer before using it. The shell gets a footer that asks for the current import jobs through a
 * callback.
 */
#include "routing/home_route_factories.h"

#include "application/updates/app_update_status.h"
#include "application/updates/desktop_auto_updater.h"
#include "config/app_links.h"
#include "config/app_settings_provider.h"
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "data/repositories/resume/resume_changes.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/repositories/resume_analysis/resume_analysis_changes.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/repositories/user/user_profile_store.h"
#include "data/repositories/user/user_repository.h"
#include "data/repositories/version/version_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/api/api_client.h"
#include "data/services/interview_edge_latency_probe.h"
#include "platform/app_lifecycle.h"
#include "platform/audio/desktop_audio_capture_client.h"
#include "routing/knowledge_base_route_factories.h"
#include "routing/route_table.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/update/app_update_prompt.h"
#include "ui/home/view_models/home_copilot_session.h"
#include "ui/home/view_models/home_shell_view_model.h"
#include "ui/home/view_models/interview_home_handoff.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/home/view_models/sidebar_user_footer_view_model.h"
#include "ui/relay/view_models/home_relay_controller.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"
#include "ui/purchase/paywall_service.h"

#include <QNetworkAccessManager>

// Builds from the inside out: the copilot and its sources of change, then the objects that use it,
// and last the screen model that takes them all. Keep that order, since each step passes on
// pointers made before it.
QObject *newInterviewHomeScreenModel(ServiceContainer &services, const RoutePage &)
{
    auto *analytics = services.read<AppAnalyticsService>();
    auto *interviews = services.read<InterviewRepository>();
    // Read once and given to both the copilot and the home view model, so they work with the same
    // ratings.
    auto *ratings = services.read<UserRatingRepository>();
    auto *users = services.read<UserRepository>();
    // The audio capture client is optional here, so the copilot may be built with a null one.
    auto *copilot = new CopilotViewModel(analytics, services.read<InterviewSharedPreferencesRepository>(), interviews,
                                         services.tryRead<DesktopAudioCaptureClient>(), nullptr,
                                         services.read<AppSettingsProvider>());
    copilot->setUserRatingRepository(ratings);
    // The same lifecycle object is followed by the copilot and passed to the screen model below.
    auto *lifecycle = services.read<AppLifecycle>();
    copilot->followAppLifecycle(lifecycle);
    // This call and the next may pass null, when the container has no profile store or no resume
    // changes.
    copilot->followUserProfiles(services.tryRead<UserProfileStore>());
    copilot->followResumeChanges(services.tryRead<ResumeChanges>());
    // Region latencies are measured over the process's one network access manager, the
    // main server's at the service the app talks to.
    copilot->setEdgeLatencyProbeFactory([network = QPointer<QNetworkAccessManager>(services.network())] {
        // The factory can run long after this function returns. The captured QPointer turns null
        // if the network manager is deleted, where a plain pointer would dangle. Each call makes a
        // new probe over the same manager.
        return std::make_shared<HttpInterviewEdgeLatencyProbe>(network.data());
    });
    // Without an API client there is no origin to measure, and the ping address is simply not set.
    if (auto *api = services.tryRead<BaseApiClient>())
        copilot->setMainServerPingUrl(CopilotViewModel::mainServerPingUrl(api->origin()));
    // The copilot is missing from this set because the controller receives it separately, behind a
    // session object. The stores fetched with tryRead can be null.
    HomeInterviewController::Services controllerServices{
        .analytics = analytics,
        .users = users,
        .homePrefs = services.tryRead<InterviewHomePrefsStore>(),
        .defaultJd = services.tryRead<InterviewDefaultJdStore>(),
        .profiles = services.tryRead<UserProfileStore>(),
        .handoff = services.tryRead<InterviewHomeHandoff>(),
    };
    // The controller reaches the copilot through CopilotViewModelSession. The same copilot goes
    // into the screen model, so what the controller starts is what the screen shows.
    auto *controller = new HomeInterviewController(controllerServices, new CopilotViewModelSession(copilot), true);
    // Draws on two sources, JD analyses and resume analyses. The second is moved in as a
    // unique_ptr, so the questions view model owns it.
    auto *questions = new LikelyQuestionsViewModel(
        services.read<JdAnalysisRepository>(),
        std::make_unique<RepositoryResumeAnalysisQuestionsSource>(services.read<ResumeAnalysisRepository>()));
    questions->followResumeAnalysisChanges(services.tryRead<ResumeAnalysisChanges>());
    // Built on the same interview repository as the copilot, then told to follow knowledge base
    // changes where the container has them.
    auto *questionIndex = new KnowledgeBaseQuestionIndex(interviews);
    questionIndex->followChanges(services.tryRead<KnowledgeBaseChanges>());
    auto *home = new InterviewHomeViewModel(services.read<AppUpdateStatus>(), interviews, ratings, users,
                                            services.tryRead<VersionRepository>(),
                                            services.tryRead<AppSettingsProvider>());
    // Fetched anew because the earlier pointer exists only inside its if. Without a client the
    // links are built with an empty origin.
    auto *apiClient = services.tryRead<BaseApiClient>();
    const AppLinks links = AppLinks::fromBuildSettings(apiClient ? apiClient->origin().text() : QString());
    // newKnowledgeBase is a function, so a knowledge base view model is created only when it is
    // called. It captures the container's address, which means the container must outlive the
    // screen model.
    return new InterviewHomeScreenModel({.home = home,
                                         .controller = controller,
                                         .copilot = copilot,
                                         .questions = questions,
                                         .notifications = services.tryRead<NotificationManager>(),
                                         .jdAnalyses = services.tryRead<JdAnalysisRepository>(),
                                         .lifecycle = lifecycle,
                                         .paywall = services.tryRead<PaywallService>(),
                                         .updater = services.tryRead<DesktopAutoUpdater>(),
                                         .updateStatus = services.tryRead<AppUpdateStatus>(),
                                         .updatePrompt = services.tryRead<AppUpdatePrompt>(),
                                         .homeRelay = services.tryRead<HomeRelayController>(),
                                         .questionIndex = questionIndex,
                                         .newKnowledgeBase = [container = &services] {
                                             return newKnowledgeBaseViewModel(*container);
                                         },
                                         .links = links});
}

QObject *newHomeShellViewModel(ServiceContainer &services)
{
    // Held as a QPointer because the callback below keeps it and may be called after the
    // coordinator is gone.
    QPointer<ResumeImportCoordinator> imports = services.read<ResumeImportCoordinator>();
    auto importJobs = [imports] {
        // Filled afresh on each call, with one entry per session in the order of sessions(), so
        // the footer sees the present state and not the one at start-up.
        QList<std::optional<ResumeImportJob>> jobs;
        // With the coordinator deleted the list stays empty instead of touching a dead object.
        if (imports) {
            for (const ResumeImportSession &session : imports->sessions())
                jobs.append(session.job);
        }
        return jobs;
    };
    // Receives both the coordinator and the callback that reads the jobs from it.
    auto *footer = new SidebarUserFooterViewModel(services.read<UserRepository>(), services.read<AuthRepository>(),
                                                  services.read<UserProfileStore>(), imports, importJobs,
                                                  services.read<PaywallService>());
    // Unlike the home page, the shell uses the API client without a null check, so it must be
    // registered before the shell is built.
    const QString webSite = AppLinks::fromBuildSettings(services.read<BaseApiClient>()->origin().text()).webSite;
    return new HomeShellViewModel(footer, services.read<NotificationManager>(), webSite,
                                  services.tryRead<HomeRelayController>());
}
