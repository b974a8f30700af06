#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// "/onboarding": the screen's page object over a new flow view model, both over the
// container's services.
QObject *newOnboardingPage(ServiceContainer &services, const RoutePage &page);
