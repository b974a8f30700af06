#pragma once

class BinaryMessenger;
class ServiceContainer;

// What the app-wide services need from the engine that runs them.
struct ServiceEnvironment {
    BinaryMessenger *messenger = nullptr;
};

// Registers the app-wide services in their list order: a factory reads only services
// registered before it.
void providersRemote(ServiceContainer &container, const ServiceEnvironment &environment);
