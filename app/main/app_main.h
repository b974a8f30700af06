#pragma once

#include "main/app_entry.h"

#include <QCoroTask>

class Engine;
class MainApp;
class ServiceContainer;

// Main window: migration, updater, then the container and the root view.
QCoro::Task<> appMain(Engine &engine);
// Builds the root view over a ready container; the post-frame steps are scheduled on the
// engine in their start-up order.
MainApp *runMainApp(Engine &engine, ServiceContainer *container);
// Floating panel: its content app only, no services.
void overlayMain(Engine &engine);
