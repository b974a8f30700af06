/*
 * Guards and builds the resume analysis history page. The redirect and the factory both go through
 * historyExtra, so they accept exactly the same extras.
 */
#include "routing/resume_analysis_route_factories.h"

#include "routing/route_table.h"
#include "ui/resume_analysis/view_models/resume_analysis_history_model.h"
#include "routing/resume_route_extras.h"

namespace {

std::optional<ResumeAnalysisHistoryRouteExtra> historyExtra(const QVariant &extra)
{
    if (extra.metaType() != QMetaType::fromType<ResumeAnalysisHistoryRouteExtra>())
        return std::nullopt;
    const auto value = extra.value<ResumeAnalysisHistoryRouteExtra>();
    // The QPointer clears when the analysis is destroyed, so an extra that outlived its resume
    // detail counts as none.
    return value.analysis ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<QString> resumeAnalysisHistoryRedirect(const RouteRequest &request)
{
    return historyExtra(request.extra) ? std::nullopt : std::optional<QString>(QStringLiteral("/resumes"));
}

QObject *newResumeAnalysisHistoryModel(ServiceContainer &, const RoutePage &page)
{
    const auto extra = historyExtra(page.extra);
    return extra ? new ResumeAnalysisHistoryModel(extra->analysis) : nullptr;
}
