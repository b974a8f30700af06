#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

// The onboarding state of the stand-in's accounts ("/api/onboarding/state", "dismiss",
// "value-seen"); signed like the account endpoints. As the service does for a new user, an
// account that has not dismissed the onboarding and has no resume is offered it. For a test
// that only reaches the stand-in over HTTP, an unsigned "/api/test/onboarding/show" offers it
// to the next sign-in until it is dismissed, and "/api/test/onboarding/hide" offers it to
// nobody until the next "show".
void registerOnboardingRoutes(LocalService &service);

struct OnboardingRoutesState {
    static constexpr int kRefused = 400901;

    QString flowVersion = QStringLiteral("resume_first_v1");
    bool eligible = true;
    // Set: offered (or not) to every account whatever it did; none: to an account that has
    // not dismissed it and has no resume. A dismissal clears it.
    std::optional<bool> showOnboarding;
    std::optional<qint64> dismissedAt; // the last dismissal
    QSet<QString> dismissedBy;         // user ids
    std::optional<qint64> valueSeenAt;

    // Switches that break the answers, for tests.
    int failingStateReads = 0;              // the next this many state reads answer HTTP 500
    bool failDismiss = false;               // every dismissal answers HTTP 500
    std::optional<QByteArray> rawStateData; // the state's data member as written, JSON text
};
OnboardingRoutesState &onboardingRoutesState(LocalService &service);
// Whether the account is offered the onboarding now.
bool onboardingOffered(LocalService &service, const QString &userId);
