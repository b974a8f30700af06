#pragma once

#include "utils/wire_enum.h"

#include <QString>

// What this installation should do about updates. Any unknown wire text is unsupported.
enum class AppUpdateAction { none, optionalUpdate, forceUpdate, unsupported, configError };

inline constexpr WireEnumEntry<AppUpdateAction> kAppUpdateActionEntries[] = {
    {AppUpdateAction::none, "none", "none"},
    {AppUpdateAction::optionalUpdate, "optional_update", "optionalUpdate"},
    {AppUpdateAction::forceUpdate, "force_update", "forceUpdate"},
    {AppUpdateAction::configError, "config_error", "configError"},
};
inline constexpr WireEnum<AppUpdateAction> kAppUpdateActionTable{"AppUpdateAction", kAppUpdateActionEntries};

// A release as the app sees it.
struct AppVersionRef {
    QString version;
    qint64 build = 0;
    bool operator==(const AppVersionRef &) const = default;
    QString toString() const;
};

// The outcome of an update check.
struct AppUpdateDecision {
    static constexpr qint64 kDefaultTtlSeconds = 3600;

    AppUpdateAction action = AppUpdateAction::none;
    AppVersionRef current;
    AppVersionRef target;
    QString primaryUrl;
    QString downloadUrl;
    QString artifactSha256;
    qint64 artifactSize = 0;
    QString messageTitle;
    QString messageBody;
    qint64 ttlSeconds = kDefaultTtlSeconds;

    // A platform the service does not serve: nothing to offer, asked again within the hour.
    static AppUpdateDecision unsupportedPlatform(const AppVersionRef &running);
    // A store updates this build: nothing to offer.
    static AppUpdateDecision managedByStore(const AppVersionRef &running);

    // An optional or forced update with an address to go to.
    bool offersUpdate() const
    {
        return (action == AppUpdateAction::optionalUpdate || action == AppUpdateAction::forceUpdate)
            && !primaryUrl.isEmpty();
    }
    bool operator==(const AppUpdateDecision &) const = default;
    QString toString() const;
};
