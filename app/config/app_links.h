#pragma once

#include <QString>

// The outside addresses the app links to; settings of the build. An address the build
// leaves empty is served by the service itself, which is how the local stand-in answers them.
struct AppLinks {
    QString webSite;             // the product's web site, without a trailing "/"
    QString accountDeletionForm; // the account-deletion request form
    QString customerServiceChat; // opened in the external application
    QString supportEmail;
    QString iPhoneApp;  // the phone app's page on the App Store (China storefront)
    QString androidApp; // the Android installation package, served by the service

    QString termsUrl() const { return webSite + QStringLiteral("/agreement"); }
    QString privacyUrl() const { return webSite + QStringLiteral("/agreement_privacy"); }

    // The build's settings, with serviceOrigin ("scheme://host:port") for the empty ones.
    static AppLinks fromBuildSettings(const QString &serviceOrigin);
    bool operator==(const AppLinks &) const = default;
};
