#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class OnboardingEntry;
struct RouteRequest;

// Where a signed-in user lands after signing in and at start-up: the onboarding while it is
// due, else home. The one place that asks the onboarding entry; the home route's redirect
// takes the answer it keeps, once, so leaving the onboarding goes home.
class SignedInDestination {
public:
    static constexpr const char *kOnboarding = "/onboarding";

    explicit SignedInDestination(OnboardingEntry *entry) : m_entry(entry) {}

    // Asks the entry and keeps its answer; "/onboarding" or "/".
    QCoro::Task<QString> decide();
    // "/onboarding" when the kept answer says so; the answer is used up.
    std::optional<QString> takeHomeRedirect();
    // The last question went unanswered (a read it needed failed): nothing was decided, and
    // the home asks again at its next chance.
    bool unsettled() const { return m_unsettled; }

    // The home route's redirect: the container's destination, when there is one.
    static std::optional<QString> homeRouteRedirect(const RouteRequest &request);

private:
    OnboardingEntry *m_entry;
    bool m_onboardingDue = false;
    bool m_unsettled = false;
};
