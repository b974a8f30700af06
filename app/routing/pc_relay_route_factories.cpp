/*
 * Creates the relay screen's view model through the container's factory, or returns null when
 * there is no factory or the extra yields no purpose.
 */
#include "pc_relay_route_factories.h"

#include "config/service_container.h"
#include "routing/route_extras.h"
#include "routing/route_table.h"
#include "ui/relay/view_models/pc_relay_view_model.h"

QObject *newPcRelayViewModel(ServiceContainer &services, const RoutePage &page)
{
    auto *factory = services.tryRead<PcRelayViewModelFactory>();
    const auto purpose = guardedPcRelayPurposeFromRouteExtra(page.extra, true, true);
    if (!factory || !purpose)
        return nullptr;
    return factory->create(*purpose, false);
}
