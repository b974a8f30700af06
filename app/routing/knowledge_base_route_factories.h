#pragma once

#include <QLocale>
#include <QString>
#include <QVariantMap>

#include <optional>

class QObject;
class ServiceContainer;
struct RoutePage;
struct RouteRequest;

// The knowledge-base page: one page model owning a knowledge base made for this visit.
QObject *newKnowledgeBasePageModel(ServiceContainer &services, const RoutePage &page);

// The item page, from the opener's KnowledgeBaseItemRouteExtra; without one it goes to the
// knowledge-base page.
std::optional<QString> knowledgeBaseItemRedirect(const RouteRequest &request);
QObject *newKnowledgeBaseItemEditor(ServiceContainer &services, const RoutePage &page);

// Write my answer as a page, from the home's WriteMyAnswerRouteExtra; without one it goes home.
std::optional<QString> writeMyAnswerRedirect(const RouteRequest &request);
QObject *newWriteMyAnswerViewModel(ServiceContainer &services, const RoutePage &page);

// The review of an import batch as a page (narrow windows), from the opener's
// KnowledgeImportReviewRouteExtra; the page makes its own review and pops with its result.
std::optional<QString> knowledgeImportReviewRedirect(const RouteRequest &request);
QObject *newKnowledgeImportReviewModel(ServiceContainer &services, const RoutePage &page);

// The locale of the recent imports' dates: the stored interface language's.
QLocale knowledgeImportDateLocale(ServiceContainer &services);

// The capacity purchase page over the opener's knowledge base (its
// KnowledgeBasePurchaseRouteExtra), which it reads and never owns; without one it goes to the
// knowledge-base page.
std::optional<QString> knowledgeBasePurchaseRedirect(const RouteRequest &request);
QObject *newKnowledgeBasePurchasePage(ServiceContainer &services, const RoutePage &page);

// A knowledge base over the container's services, its first refresh started.
class KnowledgeBaseViewModel;
KnowledgeBaseViewModel *newKnowledgeBaseViewModel(ServiceContainer &services);
