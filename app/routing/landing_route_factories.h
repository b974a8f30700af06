#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// The landing page's view model, with the terms and privacy addresses of the build.
QObject *newLandingViewModel(ServiceContainer &services, const RoutePage &page);
