#pragma once

class QObject;
class ServiceContainer;
struct RoutePage;

// "/mock-interview/live": the live mock interview's view model over the route's arguments
// (session id, socket path, title, trial flag) and the extra's end callback.
QObject *newMockInterviewLiveViewModel(ServiceContainer &services, const RoutePage &page);
