#pragma once

#include <QJsonValue>
#include <QString>

// The onboarding state on the wire: "flow_version" a text, "eligible" and "show_onboarding"
// booleans, all required. "dismissed_at", "value_seen_at" and "mock_started_at" are the
// service's own business and are not read.
struct OnboardingStateApiModel {
    QString flowVersion;
    bool eligible = false;
    bool showOnboarding = false;

    // Throws FormatException naming the member that breaks the format.
    static OnboardingStateApiModel fromJson(const QJsonValue &json);
    bool operator==(const OnboardingStateApiModel &) const = default;
};
