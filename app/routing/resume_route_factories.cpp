/*
 * Builds the page objects for the resume detail, the section editors, the materials hub and the
 * asynchronous import. A detail navigation is checked by the redirect, its query is turned into
 * arguments, and the factory then combines those with an optional typed extra, whose record wins
 * over the query. Section editors depend on a live callback from the opener and take it over. The
 * hub gets a knowledge base and an import view model of its own, using the same helpers as the
 * knowledge-base page.
 */
#include "routing/resume_route_factories.h"

#include "clock.h"
#include "config/app_links.h"
#include "config/service_container.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/knowledge_import_dismissals.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_pending_create_store.h"
#include "data/repositories/resume/resume_changes.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/repositories/user/user_profile_store.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/api/api_client.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "platform/app_lifecycle.h"
#include "routing/knowledge_base_route_factories.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"
#include "routing/route_extras.h"
#include "routing/route_table.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/purchase/paywall_service.h"
#include "ui/resume/view_models/async_resume_import_view_model.h"
#include "ui/resume/view_models/materials_hub_view_model.h"
#include "ui/resume/view_models/resume_detail_view_model.h"
#include "ui/resume/view_models/resume_view_model.h"
#include "routing/resume_route_extras.h"

std::optional<QString> resumeDetailRedirect(const RouteRequest &request)
{
    // The type alone is enough here: the extra carries the record itself, and the factory accepts
    // a cleared view model pointer.
    const bool hasThread = request.extra.metaType() == QMetaType::fromType<ResumeDetailRouteExtra>();
    if (hasThread || !request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).isEmpty())
        return std::nullopt;
    return QStringLiteral("/resumes");
}

// Always returns a map, with empty strings for a missing id or tab. The id is decoded exactly as
// in resumeDetailRedirect, so the value tested there is the value used here.
std::optional<QVariantMap> resumeDetailArguments(const RouteRequest &request)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("id"), request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded));
    arguments.insert(QStringLiteral("tab"), request.query.queryItemValue(QStringLiteral("tab")));
    bool ok = false;
    const int topic = request.query.queryItemValue(QStringLiteral("topic")).toInt(&ok);
    // The key is left out unless the text is a number, and the factory looks for the key, so topic
    // 0 stays distinct from no topic: "topic=2" stores 2, while "topic=abc" stores nothing.
    if (ok)
        arguments.insert(QStringLiteral("topic"), topic);
    return arguments;
}

QObject *newResumeDetailViewModel(ServiceContainer &services, const RoutePage &page)
{
    const QVariantMap &a = page.arguments;
    ResumeDetailViewModel::Options options;
    // Stays null when the page is opened by id alone, or when the opener's view model is already
    // gone.
    ResumeViewModel *resumeViewModel = nullptr;
    if (page.extra.metaType() == QMetaType::fromType<ResumeDetailRouteExtra>()) {
        const auto extra = page.extra.value<ResumeDetailRouteExtra>();
        options.thread = extra.thread;
        options.resumes = extra.resumes;
        resumeViewModel = extra.resumeViewModel;
    }
    // Has to follow the block above, because a record from the extra takes precedence: with a
    // record of id 7 and "id=9" in the query, the detail opens 7.
    options.resumeId = options.thread ? options.thread->id : a.value(QStringLiteral("id")).toString();
    // Other tab values, the empty one included, leave the default tab in place.
    if (a.value(QStringLiteral("tab")).toString() == QLatin1String("analysis"))
        options.initialTab = ResumeDetailViewModel::Analysis;
    if (a.contains(QStringLiteral("topic")))
        options.initialTopicIndex = a.value(QStringLiteral("topic")).toInt();
    options.lifecycle = services.read<AppLifecycle>();
    options.saves = services.read<ResumeSaveQueue>();
    options.paywall = services.read<PaywallService>();
    // Captures the container by reference and reads the services only when called, so the
    // container must outlive the detail view model that holds this factory.
    options.analysisFactory = [&services](const QString &resumeId, ResumeViewModel *resumes) {
        auto *analysis = new ResumeAnalysisViewModel(services.read<AppAnalyticsService>(),
                                                     services.read<ResumeAnalysisPendingCreateStore>(),
                                                     services.read<ResumeAnalysisRepository>(), resumes, resumeId,
                                                     services.read<UserRepository>(), Clock::system());
        analysis->followUserProfiles(services.tryRead<UserProfileStore>());
        return analysis;
    };
    auto *viewModel =
        new ResumeDetailViewModel(resumeViewModel, std::move(options), services.read<InterviewRepository>());
    viewModel->setNotifications(services.read<NotificationManager>());
    return viewModel;
}

// An editor without a live callback would have nowhere to send its result, so the right type alone
// is not enough.
bool fitsResumeSectionEditor(const QVariant &extra)
{
    return extra.metaType() == QMetaType::fromType<ResumeSectionEditorRouteExtra>()
        && extra.value<ResumeSectionEditorRouteExtra>().onSave;
}

ResumeSectionEditorViewModel *resumeSectionEditorFromExtra(const QString &path, const QVariant &extra)
{
    using Kind = ResumeSectionEditorViewModel::Kind;
    const auto kind = ResumeSectionEditorViewModel::kindForPath(path);
    // An unknown path ends here too, which is what makes the dereferences of kind below valid.
    if (!kind || !fitsResumeSectionEditor(extra))
        return nullptr;
    const auto open = extra.value<ResumeSectionEditorRouteExtra>();
    ResumeEditCallback *callback = open.onSave;
    // Deleting is offered only for a custom section that already exists. A new custom section, or
    // a section of another kind, gets false even if the opener set canDelete.
    const bool canDelete = *kind == Kind::CustomSection && !open.isNew && open.canDelete;
    auto *viewModel = new ResumeSectionEditorViewModel(*kind, open.value, open.sectionTitle, callback, open.isNew,
                                                       canDelete, false);
    // The page owns the callback from now on; it outlives nothing it points at.
    callback->setParent(viewModel);
    // The callback is now a child of the editor and is destroyed with it. After that the QPointer
    // in the same extra is null, fitsResumeSectionEditor fails and the extra cannot open a second
    // editor.
    return viewModel;
}

QObject *newResumeSectionEditor(ServiceContainer &, const RoutePage &page)
{
    return resumeSectionEditorFromExtra(page.path, page.extra);
}

// Fills the hub's services, adds the two knowledge view models made for this hub alone, and sets
// the date locale once the hub exists.
QObject *newMaterialsHubViewModel(ServiceContainer &services, const RoutePage &)
{
    MaterialsHubViewModel::Services needs;
    needs.imports = services.read<ResumeImportCoordinator>();
    needs.users = services.read<UserRepository>();
    needs.notifications = services.read<NotificationManager>();
    needs.interviews = services.read<InterviewRepository>();
    needs.analysis = services.read<ResumeAnalysisRepository>();
    // Both change objects are optional and may be null, unlike the repositories around them.
    needs.analysisChanges = services.tryRead<ResumeAnalysisChanges>();
    needs.resumeChanges = services.tryRead<ResumeChanges>();
    needs.clock = Clock::system();
    needs.paywall = services.read<PaywallService>();
    needs.resumeSaves = services.read<ResumeSaveQueue>();
    needs.jdAnalyses = services.read<JdAnalysisRepository>();
    needs.lifecycle = services.read<AppLifecycle>();
    // The site address is derived from the API origin, as for the landing page's links. The path
    // is appended as it stands, so a site address ending in a slash would give a double one.
    needs.questionBankUrl = AppLinks::fromBuildSettings(services.read<BaseApiClient>()->origin().text()).webSite
        + QStringLiteral("/interview-questions?app_shell=1");
    needs.knowledgeBase = newKnowledgeBaseViewModel(services);
    // Designated initializers must keep the order in which the struct declares its fields, so a
    // new service has to go in at its declared place.
    needs.knowledgeImport = new KnowledgeImportViewModel({.interviews = services.read<InterviewRepository>(),
                                                          .preferences = services.read<SharedPreferencesService>(),
                                                          .clock = Clock::system(),
                                                          .lifecycle = services.read<AppLifecycle>(),
                                                          .dismissals = services.read<KnowledgeImportDismissals>()});
    auto *hub = new MaterialsHubViewModel(std::move(needs));
    // The import flow is reached through the hub's own card, so the locale can only be set after
    // the hub is constructed.
    hub->knowledgeCard()->importFlow()->setDateLocale(knowledgeImportDateLocale(services));
    return hub;
}

QObject *newAsyncResumeImportViewModel(ServiceContainer &services, const RoutePage &page)
{
    // The request id is the one thing taken from the route; a missing argument arrives as an empty
    // string.
    return new AsyncResumeImportViewModel(services.read<ResumeImportCoordinator>(),
                                          page.arguments.value(QStringLiteral("requestId")).toString(),
                                          Clock::system());
}
