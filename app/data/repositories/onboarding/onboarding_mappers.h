#pragma once

#include "data/services/api/model/onboarding_api_models.h"
#include "domain/models/onboarding/onboarding_state.h"

// Wire to domain; eligibility is the service's to weigh and goes no further.
namespace onboarding_mappers {

OnboardingState toDomain(const OnboardingStateApiModel &wire);

// The overload above as a callable, for Result::map.
inline constexpr auto domain = [](const auto &wire) { return toDomain(wire); };

} // namespace onboarding_mappers
