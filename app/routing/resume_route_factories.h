#pragma once

#include <QVariantMap>

#include <optional>

class QObject;
class ServiceContainer;
struct RoutePage;
struct RouteRequest;

// The resume detail: the record (extra "thread", else the query's "id"), the save queue it
// edits through (extra "resumeViewModel"; else one of its own), the resumes to switch
// between (extra "resumes"), the first tab ("tab=analysis") and topic ("topic").
std::optional<QVariantMap> resumeDetailArguments(const RouteRequest &request);
std::optional<QString> resumeDetailRedirect(const RouteRequest &request);
QObject *newResumeDetailViewModel(ServiceContainer &services, const RoutePage &page);

// The section editor pages, from the map their caller pushed; nullptr when it does not fit.
QObject *newResumeSectionEditor(ServiceContainer &services, const RoutePage &page);

// The view models of the materials tab and the resume import screen.
QObject *newMaterialsHubViewModel(ServiceContainer &services, const RoutePage &page);
QObject *newAsyncResumeImportViewModel(ServiceContainer &services, const RoutePage &page);
