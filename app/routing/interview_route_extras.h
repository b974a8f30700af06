#pragma once

#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/written_test/view_models/written_test_copilot_view_model.h"

#include <QMetaType>
#include <QPointer>

// Typed objects the live interview and the written test hand to a route when they navigate
// (see route_extras.h).

// What the home hands to the live interview's screen: the copilot that runs the session,
// which stays the home's.
struct InterviewSessionRouteExtra {
    QPointer<CopilotViewModel> copilot;
    bool operator==(const InterviewSessionRouteExtra &) const = default;
};

// What the written test's setup hands to its session screen: the copilot that runs it.
struct WrittenTestSessionRouteExtra {
    QPointer<WrittenTestCopilotViewModel> copilot;
    bool operator==(const WrittenTestSessionRouteExtra &) const = default;
};

Q_DECLARE_METATYPE(InterviewSessionRouteExtra)
Q_DECLARE_METATYPE(WrittenTestSessionRouteExtra)
