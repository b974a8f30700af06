#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// The home page: its copilot, likely questions and start flow over the container's services,
// with the application's relay, updater and paywall where the container has them.
QObject *newInterviewHomeScreenModel(ServiceContainer &services, const RoutePage &page);

// The navigation shell's frame: the sidebar's user footer and the shell's actions.
QObject *newHomeShellViewModel(ServiceContainer &services);
