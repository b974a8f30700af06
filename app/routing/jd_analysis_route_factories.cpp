/*
 * Opens the JD analysis page in two ways: as a page of its own, steered by the location and an
 * optional extra, and as a picker for the interview settings with fixed arguments. Both ways fill
 * a map with the same key names, and newJdAnalysisPage turns that map into options and a view
 * model. A key renamed on one side must be renamed on the other, since a missing one reads as
 * false or as no value.
 */
#include "routing/jd_analysis_route_factories.h"

#include "clock.h"
#include "config/service_container.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/user/user_repository.h"
#include "platform/app_lifecycle.h"
#include "routing/route_extras.h"
#include "routing/route_table.h"
#include "ui/jd_analysis/view_models/jd_analysis_page.h"
#include "ui/jd_analysis/view_models/jd_analysis_view_model.h"

namespace {

// Keeps "not given" apart from 0. A key missing from the map yields an invalid variant and so
// nullopt, while a stored 0 stays 0.
std::optional<qint64> optionalInt(const QVariant &value)
{
    return value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

} // namespace

std::optional<QVariantMap> jdAnalysisArguments(const RouteRequest &request)
{
    const QUrlQuery &query = request.query;
    const JdAnalysisRouteExtra routeExtra = jdAnalysisRouteExtraFromExtra(request.extra);
    // A "view" in the location wins over the extra, even one outside the known texts.
    const JdAnalysisCompactMode mode = query.hasQueryItem(QStringLiteral("view"))
        ? jdAnalysisCompactModeFromObject(query.queryItemValue(QStringLiteral("view"), QUrl::FullyDecoded))
        : routeExtra.compactMode;
    // One flag drives three entries below, so the attachment and cancel actions appear together
    // with picking.
    const bool picking = routeExtra.pickForCurrentInterviewSettings;
    // hasBack is false in one case only: the dashboard without showBackOnDashboard. In the other
    // modes it is true whatever that flag says.
    return QVariantMap{
        {QStringLiteral("attemptId"), optionalToVariant(queryInt(query, QStringLiteral("attempt_id")))},
        {QStringLiteral("topic"), optionalToVariant(queryInt(query, QStringLiteral("topic")))},
        {QStringLiteral("compactMode"), jdAnalysisCompactModeName(mode)},
        {QStringLiteral("pickForCurrentInterviewSettings"), picking},
        {QStringLiteral("hasCreate"), true},
        {QStringLiteral("hasOpenAttempt"), true},
        {QStringLiteral("hasBack"), !(mode == JdAnalysisCompactMode::dashboard && !routeExtra.showBackOnDashboard)},
        {QStringLiteral("backPopsOnly"), false},
        {QStringLiteral("hasAttachmentChosen"), picking},
        {QStringLiteral("hasCancel"), picking}};
}

// Ignores the request, because the row's redirect has already checked for the picker's extra. The
// attempt and topic keys are left out, so the view model starts without either.
std::optional<QVariantMap> jdPickerArguments(const RouteRequest &)
{
    // The text "create" must stay one that jdAnalysisCompactModeFromObject knows, as the factory
    // reads it back.
    return QVariantMap{{QStringLiteral("compactMode"), QStringLiteral("create")},
                       {QStringLiteral("pickForCurrentInterviewSettings"), true},
                       {QStringLiteral("hasCreate"), false},
                       {QStringLiteral("hasOpenAttempt"), false},
                       {QStringLiteral("hasBack"), true},
                       {QStringLiteral("backPopsOnly"), true},
                       {QStringLiteral("hasAttachmentChosen"), true},
                       {QStringLiteral("hasCancel"), true}};
}

// Serves both rows and learns which one it is only from the arguments.
QObject *newJdAnalysisPage(ServiceContainer &services, const RoutePage &page)
{
    const QVariantMap &a = page.arguments;
    JdAnalysisPageOptions options;
    // Reads back the text written by the arguments functions, so the mode makes a round trip
    // through its name.
    options.compactMode = jdAnalysisCompactModeFromObject(a.value(QStringLiteral("compactMode")));
    options.picking = a.value(QStringLiteral("pickForCurrentInterviewSettings")).toBool();
    options.canOpenCreate = a.value(QStringLiteral("hasCreate")).toBool();
    options.canOpenAttempt = a.value(QStringLiteral("hasOpenAttempt")).toBool();
    options.hasBack = a.value(QStringLiteral("hasBack")).toBool();
    options.backPopsOnly = a.value(QStringLiteral("backPopsOnly")).toBool();
    // The attempt and topic go to the view model, not into the options, which only describe how
    // the page behaves.
    auto *analysis = new JdAnalysisViewModel(services.read<JdAnalysisRepository>(), services.read<UserRepository>(),
                                             services.tryRead<UserProfileStore>(), Clock::system(),
                                             optionalInt(a.value(QStringLiteral("attemptId"))),
                                             optionalInt(a.value(QStringLiteral("topic"))));
    // The lifecycle is optional and may be null.
    return new JdAnalysisPage(analysis, options, services.tryRead<AppLifecycle>());
}
