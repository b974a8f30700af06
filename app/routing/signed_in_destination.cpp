/*
 * Asks the onboarding entry where a signed-in user lands and keeps a yes until the home route's
 * redirect takes it. Each decide() overwrites both flags once the answer is in.
 */
#include "signed_in_destination.h"

#include "config/service_container.h"
#include "data/repositories/onboarding/onboarding_entry.h"
#include "routing/route_table.h"

QCoro::Task<QString> SignedInDestination::decide()
{
    // Without an entry the answer stays closed: the user goes home and nothing is unsettled.
    OnboardingEntry::Answer answer = OnboardingEntry::Answer::closed;
    if (m_entry) {
        auto asking = m_entry->answer();
        answer = co_await std::move(asking);
    }
    m_onboardingDue = answer == OnboardingEntry::Answer::open;
    m_unsettled = answer == OnboardingEntry::Answer::unknown;
    co_return m_onboardingDue ? QString::fromLatin1(kOnboarding) : QStringLiteral("/");
}

std::optional<QString> SignedInDestination::takeHomeRedirect()
{
    if (!m_onboardingDue)
        return std::nullopt;
    m_onboardingDue = false;
    return QString::fromLatin1(kOnboarding);
}

std::optional<QString> SignedInDestination::homeRouteRedirect(const RouteRequest &request)
{
    // Without services or a destination, home simply stays.
    SignedInDestination *destination = request.services ? request.services->tryRead<SignedInDestination>() : nullptr;
    return destination ? destination->takeHomeRedirect() : std::nullopt;
}
