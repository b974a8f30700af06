/*
 * Turns route arguments and container services into the three mock-interview page objects. The
 * live view model and the workbench owner are assembled from services on each call, while the
 * create page only wraps a workbench view model found in the arguments. Arguments arrive as
 * QVariants, so a missing one reads as 0, an empty string or false unless the code tests for it
 * first.
 */
#include "mock_interview_route_factories.h"

#include "clock.h"
#include "config/service_container.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/mock_interview/mock_interview_prep_pending_store.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/api/api_client.h"
#include "data/services/preferences/preferences_store.h"
#include "platform/app_lifecycle.h"
#include "platform/audio/mock_interview/mock_interview_audio_engine.h"
#include "platform/window/desktop_window_client.h"
#include "routing/route_extras.h"
#include "routing/route_table.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/platform/platform_actions.h"
#include "ui/mock_interview/view_models/mock_interview_live_view_model.h"
#include "ui/mock_interview/view_models/mock_interview_workbench_route_owner.h"

QObject *newMockInterviewLiveViewModel(ServiceContainer &services, const RoutePage &page)
{
    const QVariantMap &arguments = page.arguments;
    MockInterviewLiveViewModel::Arguments args;
    args.sessionId = arguments.value(QStringLiteral("sessionId")).toLongLong();
    args.socketPath = arguments.value(QStringLiteral("webSocketUrl")).toString();
    const QVariant title = arguments.value(QStringLiteral("jdTitle"));
    // A missing or null title leaves jdTitle at its default, whereas a title that is present but
    // empty is still copied.
    if (title.isValid() && !title.isNull())
        args.jdTitle = title.toString();
    args.onboardingTrial = arguments.value(QStringLiteral("onboardingTrial")).toBool();
    // The flag decides whether the extra is read at all; without it the callback keeps its
    // default.
    if (arguments.value(QStringLiteral("hasCallback")).toBool())
        args.callback = page.extra.value<MockInterviewLiveRouteExtra>().callback;

    // The answer choice is one value for the app, kept as long as the process.
    static SharedPreferencesMockInterviewAnswerChoiceStore answerChoices(PreferencesStore::shared().get());
    MockInterviewLiveViewModel::Services s;
    s.engine = services.read<MockInterviewAudioEngineFactory>()->create();
    // Each view model gets a transport of its own, over the API client from the container.
    s.transport = std::make_shared<IoMockInterviewSessionTransport>(services.read<BaseApiClient>());
    // The store is a function-local static, made on the first call. Every live view model
    // therefore gets the same address, and it stays valid after any one of them is gone.
    s.answerChoices = &answerChoices;
    s.analytics = services.read<AppAnalyticsService>();
    s.window = services.read<DesktopWindowClient>();
    s.lifecycle = services.read<AppLifecycle>();
    s.notifications = services.read<NotificationManager>();
    s.clock = Clock::system();
    s.openMicrophoneSettings = [] { return openMicrophoneSettings(); };
    return new MockInterviewLiveViewModel(std::move(args), std::move(s));
}

QObject *newMockInterviewWorkbenchRouteOwner(ServiceContainer &services, const RoutePage &page)
{
    MockInterviewWorkbenchViewModel::Services s;
    s.plans = services.read<MockInterviewRepository>();
    s.resumeAnalyses = services.read<ResumeAnalysisRepository>();
    s.jdAnalyses = services.read<JdAnalysisRepository>();
    s.pending = services.read<MockInterviewPrepPendingStore>();
    s.scopes = services.read<ResumeImportAccountScopeProvider>();
    s.clock = Clock::system();
    const QVariant jd = page.arguments.value(QStringLiteral("jdAttemptId"));
    // The test keeps "no attempt" apart from attempt 0, since toLongLong() on a missing value
    // would also give 0. An argument of 42 becomes 42, while an absent or null one becomes nullopt
    // and nothing is preselected.
    const std::optional<qint64> jdAttempt = jd.isValid() && !jd.isNull() ? std::optional<qint64>(jd.toLongLong())
                                                                         : std::nullopt;
    return new MockInterviewWorkbenchRouteOwner(new MockInterviewWorkbenchViewModel(std::move(s)), jdAttempt,
                                                services.tryRead<AppLifecycle>());
}

QObject *newMockInterviewCreatePage(ServiceContainer &, const RoutePage &page)
{
    // The argument is held as a plain QObject pointer, so it is cast back to its class; a missing
    // argument or an object of another class gives null.
    return new MockInterviewCreatePage(
        qobject_cast<MockInterviewWorkbenchViewModel *>(page.arguments.value(QStringLiteral("viewModel")).value<QObject *>()));
}
