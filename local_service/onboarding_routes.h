#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The onboarding state of the stand-in's accounts ("/api/onboarding/state", "dismiss",
// "value-seen"), one state for every account; signed like the account endpoints. An unsigned
// "/api/test/onboarding/show" turns the onboarding on for a test that only reaches the stand-in
// over HTTP.
void registerOnboardingRoutes(LocalService &service);

struct OnboardingRoutesState {
    static constexpr int kRefused = 400901;

    QString flowVersion = QStringLiteral("resume_first_v1");
    bool eligible = true;
    // Off by default, so an account that signs in lands at home unless a test or the run
    // command asks for the onboarding.
    bool showOnboarding = false;
    std::optional<qint64> dismissedAt;
    std::optional<qint64> valueSeenAt;

    // Switches that break the answers, for tests.
    int failingStateReads = 0;              // the next this many state reads answer HTTP 500
    bool failDismiss = false;               // every dismissal answers HTTP 500
    std::optional<QByteArray> rawStateData; // the state's data member as written, JSON text
};
OnboardingRoutesState &onboardingRoutesState(LocalService &service);
