/*
 * Holds one version notice as nested plain values: banner texts for web and app in two languages,
 * and version texts for four platforms, all reached through the single interview member. Equality
 * is defaulted at each level, so two responses are equal exactly when all their leaf texts are.
 */
#pragma once

#include <QJsonObject>
#include <QString>

// The version-notice document. Every member is required and every leaf is a text; anything
// else throws FormatException naming the member.
struct LanguageContentApiModel {
    QString en;
    QString zh;
    bool operator==(const LanguageContentApiModel &) const = default;
};

struct BannerApiModel {
    LanguageContentApiModel web;
    LanguageContentApiModel app;
    bool operator==(const BannerApiModel &) const = default;
};

struct NotificationApiModel {
    BannerApiModel banner;
    bool operator==(const NotificationApiModel &) const = default;
};

struct VersionDetailApiModel {
    QString min;
    QString latest;
    QString url;
    bool operator==(const VersionDetailApiModel &) const = default;
};

struct VersionsApiModel {
    VersionDetailApiModel windows;
    VersionDetailApiModel mac;
    VersionDetailApiModel android;
    VersionDetailApiModel ios;
    bool operator==(const VersionsApiModel &) const = default;
};

struct ActivityProductInfoApiModel {
    NotificationApiModel notification;
    VersionsApiModel versions;
    bool operator==(const ActivityProductInfoApiModel &) const = default;
};

struct VersionActivityInfoResponseApiModel {
    ActivityProductInfoApiModel interview;

    static VersionActivityInfoResponseApiModel fromJson(const QJsonValue &json);
    QJsonObject toJson() const;
    bool operator==(const VersionActivityInfoResponseApiModel &) const = default;
    QString toString() const;
};
// Equal responses must give equal hashes for use in QHash or QSet, so the hash may draw only on
// members that operator== compares. The seed must be the same for both values too.
size_t qHash(const VersionActivityInfoResponseApiModel &value, size_t seed = 0);
