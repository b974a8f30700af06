#pragma once

#include "utils/ordered_json.h"

#include <QJsonValue>
#include <QString>

// The update check's body, members in the order the service reads them.
struct AppUpdateCheckRequestApiModel {
    QString product;
    QString platform;
    QString channel;
    QString version;
    qint64 build = 0;
    QString appId;
    QString installerStore;
    QString locale;
    QString installIdHash;

    OrderedJsonObject toJson() const;
    bool operator==(const AppUpdateCheckRequestApiModel &) const = default;
};

// A release reference; anything but an object reads as the empty one.
struct AppUpdateVersionRefApiModel {
    QString version;
    qint64 build = 0;
    static AppUpdateVersionRefApiModel fromJson(const QJsonValue &json, const QString &context);
    bool operator==(const AppUpdateVersionRefApiModel &) const = default;
};

struct AppUpdateUrlsApiModel {
    QString primary;
    QString downloadUrl;
    QString storeUrl;
    static AppUpdateUrlsApiModel fromJson(const QJsonValue &json);
    bool operator==(const AppUpdateUrlsApiModel &) const = default;
};

struct AppUpdateArtifactApiModel {
    QString sha256;
    qint64 sizeBytes = 0;
    static AppUpdateArtifactApiModel fromJson(const QJsonValue &json);
    bool operator==(const AppUpdateArtifactApiModel &) const = default;
};

struct AppUpdateMessageApiModel {
    QString title;
    QString body;
    static AppUpdateMessageApiModel fromJson(const QJsonValue &json);
    bool operator==(const AppUpdateMessageApiModel &) const = default;
};

// The check's reply. Every member is optional; a member of the wrong JSON type, or data that
// is not an object, throws FormatException.
struct AppUpdateCheckResponseApiModel {
    AppUpdateVersionRefApiModel current;
    AppUpdateVersionRefApiModel minimum;
    AppUpdateVersionRefApiModel targetRelease;
    AppUpdateVersionRefApiModel stableRelease;
    QString action = QStringLiteral("unsupported");
    QString decisionReason;
    AppUpdateUrlsApiModel urls;
    AppUpdateArtifactApiModel artifact;
    QString releaseNotes;
    AppUpdateMessageApiModel message;
    qint64 cacheTtlSeconds = 0;

    static AppUpdateCheckResponseApiModel fromJson(const QJsonValue &json);
    bool operator==(const AppUpdateCheckResponseApiModel &) const = default;
};
