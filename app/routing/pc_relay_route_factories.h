#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// The relay screen's own view model and service for the route's purpose, without network
// preselection; none (the router's error) when this build has no relay.
QObject *newPcRelayViewModel(ServiceContainer &services, const RoutePage &page);
