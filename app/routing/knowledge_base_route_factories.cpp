/*
 * Builds the page objects behind the knowledge-base routes and decides where a navigation goes
 * when the typed extra it needs is absent. Each guarded route pairs a redirect, which compares the
 * extra's exact metatype, with a factory that repeats the check and returns null when it fails.
 * Where the extra carries a view model the page cannot do without, both also test its QPointer,
 * because the opener may be destroyed before the page is made. The knowledge-base and
 * write-my-answer pages get a KnowledgeBaseViewModel of their own from one shared builder, while
 * the item, review and purchase pages work on their opener's view model.
 */
#include "routing/knowledge_base_route_factories.h"

#include "config/app_settings_provider.h"
#include "config/service_container.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/knowledge_import_dismissals.h"
#include "data/repositories/order/order_repository.h"
#include "data/repositories/user/user_profile_store.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "platform/app_lifecycle.h"
#include "routing/route_extras.h"
#include "routing/route_table.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/purchase/paywall_service.h"
#include "ui/knowledge_base/view_models/knowledge_base_item_editor.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_purchase_page.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_flow.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"
#include "ui/knowledge_base/view_models/write_my_answer_view_model.h"
#include "routing/knowledge_base_route_extras.h"

KnowledgeBaseViewModel *newKnowledgeBaseViewModel(ServiceContainer &services)
{
    // The last two services come through tryRead and may be null when the container has none. The
    // object is returned without a parent set here, so whoever receives it has to take it over.
    return new KnowledgeBaseViewModel({.analytics = services.read<AppAnalyticsService>(),
                                       .interviews = services.read<InterviewRepository>(),
                                       .orders = services.read<OrderRepository>(),
                                       .users = services.read<UserRepository>(),
                                       .changes = services.tryRead<KnowledgeBaseChanges>(),
                                       .profiles = services.tryRead<UserProfileStore>()});
}

QObject *newKnowledgeBasePageModel(ServiceContainer &services, const RoutePage &)
{
    // The clock that newMaterialsHubViewModel fills in is left out here, so that field keeps the
    // struct's default.
    auto *imports = new KnowledgeImportViewModel({.interviews = services.read<InterviewRepository>(),
                                                  .preferences = services.read<SharedPreferencesService>(),
                                                  .lifecycle = services.tryRead<AppLifecycle>(),
                                                  .dismissals = services.read<KnowledgeImportDismissals>()});
    auto *page = new KnowledgeBasePageModel(newKnowledgeBaseViewModel(services), imports,
                                            services.tryRead<NotificationManager>());
    // Set before the page is handed out, so the import flow has its date locale before a view can
    // ask it for dates.
    page->importFlow()->setDateLocale(knowledgeImportDateLocale(services));
    return page;
}

QLocale knowledgeImportDateLocale(ServiceContainer &services)
{
    const auto *settings = services.tryRead<AppSettingsProvider>();
    // Only the language code counts, not the region: "zh" with any region gives Chinese as written
    // in China, "ja" gives US English. Without a settings provider the dates are in US English
    // too.
    if (settings && settings->appLocale().languageCode == QLatin1String("zh"))
        return QLocale(QLocale::Chinese, QLocale::China);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

std::optional<QString> knowledgeBaseItemRedirect(const RouteRequest &request)
{
    // The type is compared first because value() on another type would attempt a conversion or
    // give a default-built struct. The QPointer reads as false once the opener's view model is
    // destroyed, so a stale extra is redirected as well.
    if (request.extra.metaType() == QMetaType::fromType<KnowledgeBaseItemRouteExtra>()
        && request.extra.value<KnowledgeBaseItemRouteExtra>().viewModel)
        return std::nullopt;
    return QStringLiteral("/knowledge-base");
}

QObject *newKnowledgeBaseItemEditor(ServiceContainer &services, const RoutePage &page)
{
    if (page.extra.metaType() != QMetaType::fromType<KnowledgeBaseItemRouteExtra>())
        return nullptr;
    const auto extra = page.extra.value<KnowledgeBaseItemRouteExtra>();
    // Tested again after the redirect, as the pointer can clear in between; the editor saves
    // through this view model.
    if (!extra.viewModel)
        return nullptr;
    return new KnowledgeBaseItemEditor(extra.viewModel, extra.qaPair, extra.initialQuestion,
                                       KnowledgeBaseItemEditor::Form::page, services.tryRead<NotificationManager>());
}

std::optional<QString> writeMyAnswerRedirect(const RouteRequest &request)
{
    // Only the type is tested here, unlike in the other redirects: question and topic are plain
    // copies, and a cleared index does not turn the navigation away.
    if (request.extra.metaType() == QMetaType::fromType<WriteMyAnswerRouteExtra>())
        return std::nullopt;
    return QStringLiteral("/");
}

QObject *newWriteMyAnswerViewModel(ServiceContainer &services, const RoutePage &page)
{
    if (page.extra.metaType() != QMetaType::fromType<WriteMyAnswerRouteExtra>())
        return nullptr;
    const auto extra = page.extra.value<WriteMyAnswerRouteExtra>();
    // The extra brings no knowledge base, so this page gets one of its own and does not depend on
    // the opener's staying alive.
    return new WriteMyAnswerViewModel(extra.question, extra.topic, newKnowledgeBaseViewModel(services), extra.index,
                                      services.tryRead<NotificationManager>());
}

std::optional<QString> knowledgeImportReviewRedirect(const RouteRequest &request)
{
    if (request.extra.metaType() == QMetaType::fromType<KnowledgeImportReviewRouteExtra>()
        && request.extra.value<KnowledgeImportReviewRouteExtra>().viewModel)
        return std::nullopt;
    return QStringLiteral("/knowledge-base");
}

QObject *newKnowledgeImportReviewModel(ServiceContainer &services, const RoutePage &page)
{
    if (page.extra.metaType() != QMetaType::fromType<KnowledgeImportReviewRouteExtra>())
        return nullptr;
    const auto extra = page.extra.value<KnowledgeImportReviewRouteExtra>();
    if (!extra.viewModel)
        return nullptr;
    // Batch, capacity and drafts are copied out of the extra; the import view model is the one
    // object shared with the opener.
    return new KnowledgeImportReviewModel(extra.viewModel, extra.batch, extra.remainingCapacity, extra.drafts,
                                          services.tryRead<NotificationManager>());
}

std::optional<QString> knowledgeBasePurchaseRedirect(const RouteRequest &request)
{
    if (request.extra.metaType() == QMetaType::fromType<KnowledgeBasePurchaseRouteExtra>()
        && request.extra.value<KnowledgeBasePurchaseRouteExtra>().knowledgeBase)
        return std::nullopt;
    return QStringLiteral("/knowledge-base");
}

QObject *newKnowledgeBasePurchasePage(ServiceContainer &services, const RoutePage &page)
{
    if (page.extra.metaType() != QMetaType::fromType<KnowledgeBasePurchaseRouteExtra>())
        return nullptr;
    // The raw pointer is taken from a temporary struct. That is fine because a QPointer does not
    // own its object, so the end of the temporary destroys nothing.
    KnowledgeBaseViewModel *knowledgeBase = page.extra.value<KnowledgeBasePurchaseRouteExtra>().knowledgeBase;
    if (!knowledgeBase)
        return nullptr;
    return new KnowledgeBasePurchasePage(knowledgeBase, services.tryRead<PaywallService>(),
                                         services.tryRead<NotificationManager>());
}
