/*
 * Leaves the pending material with the handoff service and then sends the router to the home
 * route; the QML overload adapts its arguments to the other one.
 */
#include "ui/interview/copilot_entry_actions.h"

#include "config/service_container.h"
#include "routing/app_router.h"
#include "ui/home/view_models/interview_home_handoff.h"

void CopilotEntryActions::startInterview(AppRouter &router, std::optional<InterviewJdAttachment> pendingJdAttachment,
                                         std::optional<QString> pendingResumeId)
{
    // The material is handed over before go(), so it is in place when navigation begins. Without a
    // container or a handoff, the navigation still happens.
    if (ServiceContainer *services = router.services()) {
        if (auto *handoff = services->tryRead<InterviewHomeHandoff>())
            handoff->hand(std::move(pendingJdAttachment), std::move(pendingResumeId));
    }
    router.go(QStringLiteral("/"));
}

void CopilotEntryActions::startInterview(AppRouter *router, const QString &pendingResumeId)
{
    if (!router)
        return;
    startInterview(*router, std::nullopt,
                   pendingResumeId.isEmpty() ? std::nullopt : std::optional<QString>(pendingResumeId));
}
