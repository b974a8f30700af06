#pragma once

class QObject;
class QVariant;
class ServiceContainer;
class WrittenTestCopilotViewModel;
struct RoutePage;

// Whether this build has the phone's written-test screens. The desktop has not: its
// written-test routes show the unavailable screen.
inline constexpr bool kPhoneWrittenTestEnabled = false;

// The session a WrittenTestSessionRouteExtra hands over; none for any other extra.
WrittenTestCopilotViewModel *writtenTestSessionCopilot(const QVariant &extra);

// The written-test screen's page over the session handed over as the route's extra (the
// opener keeps it); none when the extra is not a session.
QObject *newWrittenTestScreenModel(ServiceContainer &services, const RoutePage &page);
