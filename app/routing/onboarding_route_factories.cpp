#include "onboarding_route_factories.h"

#include "config/service_container.h"
#include "routing/route_table.h"
#include "ui/core/widgets/placeholder_view_model.h"

QObject *newOnboardingViewModel(ServiceContainer &, const RoutePage &page)
{
    return new PlaceholderViewModel(page.path);
}
