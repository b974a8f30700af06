/*
 * Fills the container with the app-wide services by recording one factory per service type; no
 * service is built here. A first read runs the matching factory, which pulls its dependencies from
 * the same container, so objects appear from the bottom up: preference stores and device info, the
 * API client, the API wrappers over it, then repositories, coordinators, the paywall and the
 * updater. Registration order matters, because the container throws when a running factory reads a
 * not yet created service listed after it. The HTTP clients share the container's one network
 * manager. The relay and the desktop capture are registered only when the environment has a
 * messenger.
 */
#include "providers_remote.h"

#include "build_settings/app_version.h"
#include "config/app_settings_provider.h"
#include "config/service_container.h"
#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/knowledge_import_dismissals.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/mock_interview/mock_interview_prep_pending_store.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "data/repositories/onboarding/onboarding_entry.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "data/services/api/onboarding_api.h"
#include "data/repositories/resume_analysis/resume_analysis_pending_create_store.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "clock.h"
#include "application/rating/store_review_prompter.h"
#include "data/repositories/auth/auth_repository_impl.h"
#include "data/repositories/auth/country_code_repository.h"
#include "data/repositories/order/order_repository.h"
#include "data/repositories/app_update/app_update_repository.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/repositories/user/user_repository.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "data/services/analytics/analytics_context_provider.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/interview_api.h"
#include "data/services/api/order_api.h"
#include "data/services/api/app_update_api.h"
#include "data/services/api/version_api.h"
#include "data/repositories/version/version_repository.h"
#include "data/services/api/resume_import_job_api.h"
#include "data/services/api/jd_analysis_api.h"
#include "data/services/api/resume_analysis_api.h"
#include "data/services/api/session_credentials.h"
#include "data/services/api/auth/auth_api.h"
#include "data/services/api/user/user_api.h"
#include "data/services/captcha/html_loader.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "platform/app_lifecycle.h"
#include "routing/signed_in_destination.h"
#include "platform/audio/desktop_audio_capture_client.h"
#include "platform/audio/mock_interview/mock_interview_audio_engine.h"
#include "platform/window/desktop_window_client.h"
#include "application/pc_relay/desktop_pc_relay_service.h"
#include "application/pc_relay/relay_network_preference.h"
#include "ui/home/view_models/interview_home_handoff.h"
#include "ui/relay/view_models/home_relay_controller.h"
#include "ui/core/notifications/notification_manager.h"
#include "application/updates/app_update_status.h"
#include "application/updates/desktop_auto_updater.h"
#include "platform/update/appcast_software_updater.h"
#include "ui/core/update/app_update_prompt.h"
#include "ui/purchase/paywall_service.h"
#include "utils/pending_saves.h"
#include "application/resume/resume_save_queue.h"
#include "ui/purchase/view_models/purchase_view_model.h"

#include <QStandardPaths>

using Kind = ServiceContainer::Kind;

// The factories run long after this function has returned, so a lambda that needs part of env
// captures a copy of it, either the messenger pointer or the optional origin; a reference to env
// could dangle by then. Nothing here owns the messenger, so it has to outlive the services that
// hold it. Call this once per container, as add() throws on a type that is already registered.
void providersRemote(ServiceContainer &c, const ServiceEnvironment &env)
{
    // Services that have not landed yet keep their place in the list as comments.
    c.add<NotificationManager>(Kind::Plain, [](ServiceContainer &) {
        // The lookup key is the type given to add(), not the class made here:
        // read<NotificationManager>() finds this object, while read<FlashNotificationManager>()
        // would throw. The container also deletes through that registered type, so a base class
        // registered this way needs a virtual destructor.
        return new FlashNotificationManager(Clock::system());
    }); // 1
    // Wraps the same process-wide PreferencesStore that other factories below pass on directly, so
    // a service may come to the stored values through this wrapper or through the store itself.
    // The container owns the wrapper; the two stores are shared objects with a life of their own.
    c.add<SharedPreferencesService>(Kind::Plain, [](ServiceContainer &) {
        return new SharedPreferencesService(PreferencesStore::shared(), SecretStore::shared());
    }); // 2
    c.add<ResumeAnalysisPendingCreateStore>(Kind::Plain, [](ServiceContainer &c) {
        return new SharedPreferencesResumeAnalysisPendingCreateStore(c.read<SharedPreferencesService>());
    }); // 3
    c.add<ResumeImportPendingStore>(Kind::Plain, [](ServiceContainer &c) {
        return new SharedPreferencesResumeImportPendingStore(c.read<SharedPreferencesService>());
    }); // 4
    c.add<MockInterviewPrepPendingStore>(Kind::Plain, [](ServiceContainer &c) {
        return new SharedPreferencesMockInterviewPrepPendingStore(c.read<SharedPreferencesService>());
    }); // 5
    c.add<OnboardingProgressStore>(Kind::Plain, [](ServiceContainer &c) {
        return new SharedPreferencesOnboardingProgressStore(c.read<SharedPreferencesService>());
    }); // 6
    // Stays ahead of the analytics service, the API client, the AuthRepository and the account
    // scope provider, whose factories all read it. They get the same instance and so work from one
    // identity.
    c.add<AnalyticsIdentityService>(Kind::Plain, [](ServiceContainer &) {
        return new AnalyticsIdentityService(PreferencesStore::shared());
    }); // 7
    c.add<AppDeviceInfoProvider>(Kind::Plain, [](ServiceContainer &) {
        return new PlatformAppDeviceInfoProvider();
    }); // 8
    c.add<AppInfoProvider>(Kind::Plain, [](ServiceContainer &) {
        return new PlatformAppInfoProvider();
    }); // 9
    // Registered whether or not there is a messenger, unlike the relay below, so a null pointer
    // can reach this constructor.
    c.add<DesktopWindowClient>(Kind::Plain, [messenger = env.messenger](ServiceContainer &) {
        return new MethodChannelDesktopWindowClient(messenger);
    }); // 10
    // One audio engine client per live mock screen; not one of the list's services.
    c.add<MockInterviewAudioEngineFactory>(Kind::Plain, [messenger = env.messenger](ServiceContainer &) {
        return new MockInterviewAudioEngineFactory(messenger);
    });
    // The relay needs the host's channels: without them there is no home relay, and the relay
    // route shows the unavailable screen.
    if (env.messenger) {
        // Not one of the list's services.
        c.add<PcRelayViewModelFactory>(Kind::Plain, [messenger = env.messenger](ServiceContainer &c) {
            auto *capture = c.read<DesktopAudioCaptureClient>();
            // This inner lambda makes the relay service and its view model together, with a new
            // pair for each call. The container keeps only the factory object, not the view models
            // that come out of it.
            return new PcRelayViewModelFactory([messenger, capture](PcRelayPurpose purpose, bool preselect) {
                auto *service = DesktopPcRelayService::platformDefault(messenger, capture, Clock::system());
                // The setting is looked up on each call, so a changed bind address applies to the
                // next view model without a restart. When it is absent, the service keeps the
                // candidates platformDefault() gave it. The address is copied into the lambda
                // because the optional ends with this if statement.
                if (const std::optional<QHostAddress> only = relayBindAddressSetting(*PreferencesStore::shared()))
                    service->setBindCandidateSource(
                        [address = *only] { return PcRelayServer::listBindCandidatesFor(address); });
                return new PcRelayViewModel(service, capture, Clock::system(), purpose, preselect);
            });
        });
        // The factory is read when the home first shows the relay, not before.
        c.add<HomeRelayController>(Kind::Plain, [](ServiceContainer &c) {
            // The container pointer stays valid for the lambda, since the container deletes this
            // controller from its own destructor. Without a messenger this type is not registered
            // at all and read() throws, so code that must also run then asks with tryRead() or
            // isRegistered().
            return new HomeRelayController(true, [container = &c] {
                return container->read<PcRelayViewModelFactory>()->create(PcRelayPurpose::interview, true);
            });
        }); // 11
    }
    // The trailing numbers are not the positions the container compares. Positions count from 0
    // and include the unnumbered services: the ten numbered ones take 0 to 9 and the audio engine
    // factory 10. This one, marked 12, is at 13 when the two relay entries are registered and at
    // 11 when they are not.
    c.add<AnalyticsContextProvider>(Kind::Notifies, [](ServiceContainer &) {
        return new AnalyticsContextProvider();
    }); // 12
    c.add<AppAnalyticsService>(Kind::Plain, [origin = env.apiOrigin](ServiceContainer &c) {
        auto *identity = c.read<AnalyticsIdentityService>();
        auto *context = c.read<AnalyticsContextProvider>();
        auto *deviceInfo = c.read<AppDeviceInfoProvider>();
        auto *appInfo = c.read<AppInfoProvider>();
        // The endpoint from the settings stands unless the environment names an origin. In that
        // case the path is appended to the origin's text, and the other settings stay as they were
        // loaded.
        UmamiAnalyticsConfig config = UmamiAnalyticsConfig::fromSettings();
        // The collector lives with the service, wherever the environment puts it.
        if (origin)
            config.endpoint = QUrl(origin->text() + QStringLiteral("/api/share"));
        return new UmamiAppAnalyticsService(c.network(), identity, context, deviceInfo, appInfo, std::move(config));
    }); // 13
    // The token that signed calls carry: the client reads it, the AuthRepository writes it.
    c.add<SessionCredentials>(Kind::Plain, [](ServiceContainer &) { return new SessionCredentials(); });
    // The client cannot read the AuthRepository, which is listed later and itself reads the
    // client. The SessionCredentials registered just before break that circle: both sides hold the
    // same object, and the token passes through it.
    c.add<BaseApiClient>(Kind::Plain, [origin = env.apiOrigin](ServiceContainer &c) {
        auto *identity = c.read<AnalyticsIdentityService>();
        auto *context = c.read<AnalyticsContextProvider>();
        auto *deviceInfo = c.read<AppDeviceInfoProvider>();
        auto *appInfo = c.read<AppInfoProvider>();
        // Reads the current identity and screen at each call.
        auto analyticsHeaders = [identity, context]() -> QCoro::Task<HttpHeaders> {
            // The body reaches co_return without suspending, so the captured pointers are read
            // while the closure is still in use. A co_await placed before these reads would
            // require the closure to outlive the wait, because a coroutine lambda's captures live
            // in the closure and not in the coroutine frame.
            HttpHeaders headers{{QStringLiteral("X-Analytics-Anonymous-Id"), identity->getOrCreateAnonymousId()}};
            addHeaders(headers, context->requestHeaders());
            co_return headers;
        };
        // value_or() evaluates its argument in either case, so fromBuildSettings() runs even when
        // the environment supplies an origin; its result is then dropped. The origin chosen here
        // is also the one that the captcha page, the language catalogs and the version and update
        // fallbacks ask the client for.
        return new BaseApiClient(c.network(), origin.value_or(ApiOrigin::fromBuildSettings()),
                                 c.read<SessionCredentials>(), deviceInfo, appInfo, analyticsHeaders);
    }); // 14
    // This and the other API wrappers hold a plain pointer to the client. That pointer stays valid
    // through teardown: the read inside the factory finishes creating the client first, and the
    // container deletes in reverse order of creation.
    c.add<AuthApi>(Kind::Plain, [](ServiceContainer &c) { return new AuthApiImpl(c.read<BaseApiClient>()); }); // 15
    c.add<PhoneAuthClient>(Kind::Plain, [](ServiceContainer &) { return new NoopPhoneAuthClient(); }); // 16
    c.add<UserApi>(Kind::Plain, [](ServiceContainer &c) { return new UserApiImpl(c.read<BaseApiClient>()); }); // 17
    c.add<AccountApi>(Kind::Plain, [](ServiceContainer &c) {
        return new AccountApiImpl(c.read<BaseApiClient>());
    }); // 18
    c.add<AppUpdateApi>(Kind::Plain, [](ServiceContainer &c) {
        return new AppUpdateApiImpl(c.read<BaseApiClient>());
    }); // 19
    c.add<OrderApi>(Kind::Plain, [](ServiceContainer &c) { return new OrderApiImpl(c.read<BaseApiClient>()); }); // 20
    c.add<HtmlLoader>(Kind::Plain, [](ServiceContainer &c) {
        // A build whose service is the local stand-in shows the stand-in's captcha test page.
        const ApiOrigin &origin = c.read<BaseApiClient>()->origin();
        // Stays empty unless the client's origin is a loopback host. The test uses the client's
        // final origin, so an origin set by the environment counts just as one from the build
        // settings does.
        std::optional<QUrl> standIn;
        if (origin.isLoopbackHost())
            standIn = QUrl(origin.text() + QLatin1String(HtmlLoader::kStandInCaptchaPath));
        return new HtmlLoader(c.network(), standIn);
    }); // 21
    // The manager passed beside the client is the one the client itself was built on, so requests
    // sent through either draw on the same connections, with no cookies and no cache.
    c.add<InterviewApi>(Kind::Plain, [](ServiceContainer &c) {
        return new InterviewApiImpl(c.read<BaseApiClient>(), nullptr, c.network());
    }); // 22
    c.add<ResumeImportJobApi>(Kind::Plain, [](ServiceContainer &c) {
        return new ResumeImportJobApiImpl(c.read<BaseApiClient>(), c.network());
    }); // 23
    c.add<JdAnalysisApi>(Kind::Plain, [](ServiceContainer &c) {
        return new JdAnalysisApiImpl(c.read<BaseApiClient>(), c.network());
    }); // 24
    c.add<MockInterviewApi>(Kind::Plain, [](ServiceContainer &c) {
        return new MockInterviewApiImpl(c.read<BaseApiClient>());
    }); // 25
    c.add<OnboardingApi>(Kind::Plain, [](ServiceContainer &c) {
        return new OnboardingApiImpl(c.read<BaseApiClient>());
    }); // 26
    c.add<ResumeAnalysisApi>(Kind::Plain, [](ServiceContainer &c) {
        return new ResumeAnalysisApiImpl(c.read<BaseApiClient>());
    }); // 27
    c.add<VersionApi>(Kind::Plain, [](ServiceContainer &c) {
        // The version host is a build setting; without one the service's own host serves it.
        const QUrl configured(QStringLiteral(KESTROVA_VERSION_HOST));
        // Only the chosen branch is evaluated, so with a configured host this factory does not
        // touch the API client. It also means that an origin from the environment moves the
        // version calls only when the build setting is empty.
        const QUrl host = configured.isEmpty() ? QUrl(c.read<BaseApiClient>()->origin().text()) : configured;
        return new VersionApiImpl(c.network(), host);
    }); // 28
    // The new provider reports "zh" and a scale of 1.0. This factory does not call initialize(),
    // so the stored settings take effect only once the reader that starts the app has run it. As
    // the type has a dispose() and is registered as Notifies, the container calls that before
    // deleting it.
    c.add<AppSettingsProvider>(Kind::Notifies, [](ServiceContainer &) {
        return new AppSettingsProvider();
    }); // 29
    // Has to come after the client, the credentials and the analytics services, since the factory
    // reads them all. Services further down connect to its changed() signal to drop what belongs
    // to the previous account.
    c.add<AuthRepository>(Kind::Notifies, [](ServiceContainer &c) {
        // It keeps the credentials' token and listens to the client's unauthorized().
        return new AuthRepositoryImpl(c.read<AuthApi>(), c.read<SharedPreferencesService>(),
                                      c.read<SessionCredentials>(), c.read<BaseApiClient>(),
                                      c.read<AnalyticsIdentityService>(), c.read<AppAnalyticsService>());
    }); // 30
    c.add<CountryCodeRepository>(Kind::Plain, [](ServiceContainer &) { return new LocalCountryCodeRepository(); }); // 31
    // The connection is made when the store is first read, and that read creates the
    // AuthRepository too if nothing else has. Every changed() clears the store, whatever the
    // cause, so a new use of that signal would clear the profile as well. The store is created
    // after the AuthRepository and therefore goes before it.
    c.add<UserProfileStore>(Kind::Notifies, [](ServiceContainer &c) {
        auto *profiles = new UserProfileStore();
        // A sign-in or sign-out changes whose profile it is.
        QObject::connect(c.read<AuthRepository>(), &AuthRepository::changed, profiles, &UserProfileStore::clear);
        return profiles;
    }); // 32
    // Gets the same UserProfileStore that the sign-in connection above clears, so a profile kept
    // there by the repository does not need a second reset.
    c.add<UserRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new UserRepositoryImpl(c.read<UserApi>(), c.read<AnalyticsIdentityService>(), c.read<UserProfileStore>());
    }); // 33
    c.add<OrderRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new OrderRepositoryImpl(c.read<OrderApi>());
    }); // 34
    c.add<KnowledgeBaseChanges>(Kind::Notifies, [](ServiceContainer &) { return new KnowledgeBaseChanges(); }); // 35
    // The resumes' change owner, told by the repository's writes and the finished imports; not
    // one of the list's services.
    c.add<ResumeChanges>(Kind::Notifies, [](ServiceContainer &) { return new ResumeChanges(); });
    c.add<InterviewRepository>(Kind::Plain, [](ServiceContainer &c) {
        auto *api = c.read<InterviewApi>();
        // Not registered in the container: the interview repository takes it over through the move
        // below and is its only holder here.
        auto catalogs = std::make_unique<InterviewLanguageCatalogRepository>(
            api, c.read<BaseApiClient>()->origin().text(), PreferencesStore::shared());
        auto *repository = new InterviewRepositoryImpl(api, std::move(catalogs));
        // Both change owners are set before the pointer is returned, so no reader gets the
        // repository without them. The ResumeChanges object is also given to the import
        // coordinator further down, which lets listeners follow written and imported resumes
        // through one object.
        repository->setKnowledgeBaseChanges(c.read<KnowledgeBaseChanges>());
        repository->setResumeChanges(c.read<ResumeChanges>());
        return repository;
    }); // 36
    c.add<JdAnalysisRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new JdAnalysisRepositoryImpl(c.read<JdAnalysisApi>());
    }); // 37
    c.add<MockInterviewRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new MockInterviewRepositoryImpl(c.read<MockInterviewApi>());
    }); // 38
    c.add<ResumeAnalysisChanges>(Kind::Notifies, [](ServiceContainer &) { return new ResumeAnalysisChanges(); }); // 39
    c.add<ResumeAnalysisRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new ResumeAnalysisRepositoryImpl(c.read<ResumeAnalysisApi>(), c.read<ResumeAnalysisChanges>());
    }); // 40
    c.add<InterviewSharedPreferencesRepository>(Kind::Plain, [](ServiceContainer &) {
        return new InterviewSharedPreferencesRepository(PreferencesStore::shared());
    }); // 41
    c.add<VersionRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new VersionRepositoryImpl(c.read<VersionApi>(), c.read<SharedPreferencesService>());
    }); // 42
    c.add<AppUpdateRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new AppUpdateRepositoryImpl(c.read<AppUpdateApi>(), c.read<AppInfoProvider>(),
                                           c.read<AnalyticsIdentityService>(), Clock::system());
    }); // 43
    c.add<UserRatingRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new UserRatingRepository(c.read<UserApi>(), PreferencesStore::shared());
    }); // 44
    // The review service is made in place and not registered, so it cannot be swapped on its own;
    // a test that needs another one replaces the whole prompter.
    c.add<StoreReviewPrompter>(Kind::Plain, [](ServiceContainer &c) {
        return new StoreReviewPrompter(false, c.read<UserRatingRepository>(), c.read<AppAnalyticsService>(),
                                       std::make_shared<UnavailableStoreReviewService>(), Clock::system());
    }); // 45
    // The default job description store, the home preferences, the onboarding entry and the import
    // coordinator all read this provider. It must stay above them and below the UserRepository
    // that it reads.
    c.add<ResumeImportAccountScopeProvider>(Kind::Plain, [](ServiceContainer &c) {
        return new AnalyticsResumeImportAccountScopeProvider(c.read<AnalyticsIdentityService>(), c.read<UserRepository>());
    }); // 46
    c.add<InterviewDefaultJdStore>(Kind::Plain, [](ServiceContainer &c) {
        return new SharedPreferencesInterviewDefaultJdStore(c.read<SharedPreferencesService>(),
                                                            c.read<ResumeImportAccountScopeProvider>());
    }); // 47
    c.add<InterviewHomeHandoff>(Kind::Notifies, [](ServiceContainer &) { return new InterviewHomeHandoff(); }); // 48
    // Takes the PreferencesStore directly, where the default job description store goes through
    // SharedPreferencesService. Underneath, both use the one shared store.
    c.add<InterviewHomePrefsStore>(Kind::Plain, [](ServiceContainer &c) {
        return new SharedPreferencesInterviewHomePrefsStore(PreferencesStore::shared(),
                                                            c.read<ResumeImportAccountScopeProvider>());
    }); // 49
    // The onboarding calls as domain values, for the entry and the flow; not one of the list's
    // services.
    c.add<OnboardingRepository>(Kind::Plain, [](ServiceContainer &c) {
        return new OnboardingRepositoryImpl(c.read<OnboardingApi>());
    });
    // Reads the OnboardingRepository registered just above. That entry has no number but does hold
    // a list position, so moving it below this one would make the container throw.
    c.add<OnboardingEntry>(Kind::Plain, [](ServiceContainer &c) {
        return new OnboardingEntry(c.read<ResumeImportAccountScopeProvider>(), c.read<InterviewRepository>(),
                                   c.read<OnboardingRepository>(), c.read<OnboardingProgressStore>());
    }); // 50
    // Where sign-in and start-up land, over the entry; not one of the list's services.
    c.add<SignedInDestination>(Kind::Plain, [](ServiceContainer &c) {
        return new SignedInDestination(c.read<OnboardingEntry>());
    });
    c.add<ResumeImportCoordinator>(Kind::Notifies, [](ServiceContainer &c) {
        // The pointer is captured by the resume lookup below and used long after this factory has
        // returned. It stays valid because the InterviewRepository is created before the
        // coordinator and deleted after it.
        auto *interviews = c.read<InterviewRepository>();
        // The repository over the job API lives as long as the coordinator.
        auto *coordinator = new ResumeImportCoordinator(
            c.read<ResumeImportAccountScopeProvider>(),
            [interviews](QString id) { return interviews->getResume(std::move(id)); },
            c.read<ResumeImportPendingStore>(), nullptr);
        // The constructor received a null repository, so this step has to happen before the
        // coordinator is returned. Passing a unique_ptr hands over ownership: this repository is
        // not a service of the container and nothing else can read it.
        coordinator->adoptRepository(std::make_unique<ResumeImportRepositoryImpl>(c.read<ResumeImportJobApi>()));
        coordinator->setResumeChanges(c.read<ResumeChanges>());
        return coordinator;
    }); // 51
    // Whether the window is in front, for the screens and services that pause behind it; not
    // one of the list's services.
    c.add<AppLifecycle>(Kind::Plain, [](ServiceContainer &) { return AppLifecycle::followingApplication(); });
    // The knowledge imports dismissed on any screen, which every import view model hides; not
    // one of the list's services.
    c.add<KnowledgeImportDismissals>(Kind::Notifies, [](ServiceContainer &c) {
        return new KnowledgeImportDismissals(c.read<SharedPreferencesService>());
    });
    // The window's one paywall, shown by the host that registers with it; not one of the
    // list's services.
    c.add<PaywallService>(Kind::Plain, [](ServiceContainer &c) {
        // One view model per opening, over the container's services.
        auto factory = [&c](const QString &source) {
            // These reads happen when a paywall is opened, not when the PaywallService is created,
            // so the order and purchase services need not exist until then. Capturing c by
            // reference is enough, since it names the container itself, which outlives the service
            // holding this lambda.
            PurchaseViewModel::Services services{c.read<AppAnalyticsService>(), c.read<OrderRepository>(),
                                                 c.read<UserRepository>(), c.read<NotificationManager>(),
                                                 Clock::system(), c.read<AppLifecycle>()};
            // The map travels with this one opening: a source of "home" gives screen = paywall and
            // source = home. The services struct holds plain pointers to container services, which
            // the view model shares with other readers.
            return new PurchaseViewModel({{QStringLiteral("screen"), QStringLiteral("paywall")},
                                          {QStringLiteral("source"), source}},
                                         services);
        };
        return new PaywallService(factory, c.read<AnalyticsContextProvider>(), c.read<AppAnalyticsService>());
    });
    // The software-update framework, the process's one updater over it and the update
    // prompt of the main window; not among the list's services.
    c.add<DesktopUpdaterPlatform>(Kind::Plain, [](ServiceContainer &c) {
        const QUrl configured(QStringLiteral(KESTROVA_UPDATE_FEED_URL));
        AppcastSoftwareUpdater::Options options;
        // Follows the same rule as the version host: a configured feed wins even over an origin
        // set by the environment, and otherwise the feed is looked for at the root of the client's
        // origin.
        options.feedUrl = configured.isEmpty()
            ? QUrl(c.read<BaseApiClient>()->origin().text() + QStringLiteral("/appcast.xml"))
            : configured;
        options.currentVersion = QStringLiteral(KESTROVA_APP_VERSION);
        options.publicKey = AppcastSoftwareUpdater::builtInPublicKey();
        // Qt builds the cache location from the application's name, so that name must be set
        // before the first read of this service. For a cache directory C the downloads go to
        // C/updates.
        options.downloadDirectory =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
        return new AppcastSoftwareUpdater(c.network(), options, std::make_shared<DesktopPackageInstaller>());
    });
    c.add<DesktopAutoUpdater>(Kind::Plain, [](ServiceContainer &c) {
        return new DesktopAutoUpdater(c.read<DesktopUpdaterPlatform>());
    });
    c.add<AppUpdateStatus>(Kind::Plain, [](ServiceContainer &c) {
        return new AppUpdateStatus(c.read<AppUpdateRepository>());
    });
    // The first read of the prompt sets up the whole update chain: the updater with its platform
    // below it, and the status with the update repository, its API and the client.
    c.add<AppUpdatePrompt>(Kind::Plain, [](ServiceContainer &c) {
        return new AppUpdatePrompt(c.read<DesktopAutoUpdater>(), c.read<AppUpdateStatus>());
    });
    // Edits not yet on the service, sent before the application quits; not one of the list's
    // services.
    c.add<PendingSaves>(Kind::Plain, [](ServiceContainer &) { return new PendingSaves(); });
    // Every resume's edits on their way to the service, whichever screen made them, kept past
    // the screen and dropped with the account; not one of the list's services.
    c.add<ResumeSaveQueue>(Kind::Plain, [](ServiceContainer &c) {
        // Both dependencies are created by these reads before the queue is recorded, so at
        // teardown the queue goes first and can still reach them from its destructor.
        auto *saves = new ResumeSaveQueue(c.read<InterviewRepository>(), c.read<PendingSaves>());
        // As with the profile store, every changed() of the AuthRepository triggers the clear, not
        // just a sign-out. The queue is the receiver, so Qt drops the connection when the queue is
        // deleted.
        QObject::connect(c.read<AuthRepository>(), &AuthRepository::changed, saves, &ResumeSaveQueue::clear);
        return saves;
    });
    // The host's desktop capture, shared by every copilot view model the home screen makes;
    // not one of the list's services.
    if (env.messenger) {
        // One client serves the whole container and lives as long as it does, so users of a single
        // screen must not delete it. Without a messenger the type is unknown to the container and
        // read() throws, while tryRead() returns null.
        c.add<DesktopAudioCaptureClient>(Kind::Plain, [messenger = env.messenger](ServiceContainer &) {
            return new MethodChannelDesktopAudioCaptureClient(messenger);
        });
    }
}
