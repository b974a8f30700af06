#pragma once

#include <QString>

// The onboarding flow this build runs; the service names the flow it runs for an account.
inline constexpr const char *kOnboardingFlowVersion = "resume_first_v1";

// The service's onboarding state of the signed-in account, as this build uses it.
struct OnboardingState {
    QString flowVersion;
    bool showOnboarding = false;

    // The service runs the flow this build implements.
    bool isSupported() const { return flowVersion == QLatin1String(kOnboardingFlowVersion); }

    bool operator==(const OnboardingState &) const = default;
};
