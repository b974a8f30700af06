/*
 * Builds the written-test page's model around the session carried in the route's extra, and builds
 * none without a session.
 */
#include "written_test_route_factories.h"

#include "clock.h"
#include "config/service_container.h"
#include "routing/interview_route_extras.h"
#include "routing/route_table.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/written_test/view_models/written_test_screen_model.h"

WrittenTestCopilotViewModel *writtenTestSessionCopilot(const QVariant &extra)
{
    return extra.metaType() == QMetaType::fromType<WrittenTestSessionRouteExtra>()
        ? extra.value<WrittenTestSessionRouteExtra>().copilot.data()
        : nullptr;
}

QObject *newWrittenTestScreenModel(ServiceContainer &services, const RoutePage &page)
{
    auto *session = writtenTestSessionCopilot(page.extra);
    // Covers both an extra of another type and one whose copilot is null.
    if (!session)
        return nullptr;
    WrittenTestScreenModel::Services s;
    s.notifications = services.read<NotificationManager>();
    s.clock = Clock::system();
    s.keepAwake = true;
    // No parent is passed, because the page's stack entry takes ownership of what a factory
    // returns.
    return new WrittenTestScreenModel(session, std::move(s));
}
