/*
 * Builds the landing page's view model with terms and privacy URLs that AppLinks derives from the
 * API client's origin, so both follow that origin.
 */
#include "landing_route_factories.h"

#include "config/app_links.h"
#include "config/service_container.h"
#include "data/services/api/api_client.h"
#include "routing/route_table.h"
#include "ui/landing/view_models/landing_view_model.h"

QObject *newLandingViewModel(ServiceContainer &services, const RoutePage &)
{
    const AppLinks links = AppLinks::fromBuildSettings(services.read<BaseApiClient>()->origin().text());
    return new LandingViewModel(links.termsUrl(), links.privacyUrl());
}
