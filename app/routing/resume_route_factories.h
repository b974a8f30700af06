#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// The view models of the materials tab and the resume import screen.
QObject *newMaterialsHubViewModel(ServiceContainer &services, const RoutePage &page);
QObject *newAsyncResumeImportViewModel(ServiceContainer &services, const RoutePage &page);
