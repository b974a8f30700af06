#pragma once

#include <QVariantMap>

#include <optional>

class QObject;
class ServiceContainer;
struct RoutePage;
struct RouteRequest;

// "/jd-analysis": the compact mode from the query's "view" (else the extra's), the initial
// attempt ("attempt_id") and topic ("topic"), pick mode and which actions the page has.
std::optional<QVariantMap> jdAnalysisArguments(const RouteRequest &request);
// The interview's JD picker: the create page with pick actions, back pops.
std::optional<QVariantMap> jdPickerArguments(const RouteRequest &request);
// A new page model, with a new JdAnalysisViewModel, for every navigation to either route.
QObject *newJdAnalysisPage(ServiceContainer &services, const RoutePage &page);
