/*
 * Copies the flow version and the show flag into the domain state.
 */
#include "onboarding_mappers.h"

namespace onboarding_mappers {

OnboardingState toDomain(const OnboardingStateApiModel &wire)
{
    return {wire.flowVersion, wire.showOnboarding};
}

} // namespace onboarding_mappers
