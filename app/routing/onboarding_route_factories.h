#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// "/onboarding": the onboarding's flow view model over the container's services.
QObject *newOnboardingViewModel(ServiceContainer &services, const RoutePage &page);
