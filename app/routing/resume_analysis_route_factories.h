#pragma once

#include <QString>

#include <optional>

class QObject;
class ServiceContainer;
struct RoutePage;
struct RouteRequest;

// The analysis history of the resume detail's analysis, which the detail hands over in a
// ResumeAnalysisHistoryRouteExtra; without one the location goes to the resume list.
std::optional<QString> resumeAnalysisHistoryRedirect(const RouteRequest &request);
QObject *newResumeAnalysisHistoryModel(ServiceContainer &services, const RoutePage &page);
