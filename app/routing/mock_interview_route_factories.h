#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// "/mock-interview/live": the live mock interview's view model over the route's arguments
// (session id, socket path, title, trial flag) and the extra's end callback.
QObject *newMockInterviewLiveViewModel(ServiceContainer &services, const RoutePage &page);

// "/mock-interview": the workbench route owner with its own view model over the container's
// repositories, the pending store and the account scope; "jdAttemptId" is preselected.
QObject *newMockInterviewWorkbenchRouteOwner(ServiceContainer &services, const RoutePage &page);
// "/mock-interview/create": the page object over the opener's workbench (never owned).
QObject *newMockInterviewCreatePage(ServiceContainer &services, const RoutePage &page);
