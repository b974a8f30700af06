#pragma once

#include "data/services/api/api_client.h"

#include <optional>

class BinaryMessenger;
class ServiceContainer;

// What the app-wide services need from the engine that runs them.
struct ServiceEnvironment {
    BinaryMessenger *messenger = nullptr;
    // Where the service is; the build setting when absent (tests point it at the stand-in).
    std::optional<ApiOrigin> apiOrigin;
};

// Registers the app-wide services in their list order: a factory reads only services
// registered before it.
void providersRemote(ServiceContainer &container, const ServiceEnvironment &environment);
