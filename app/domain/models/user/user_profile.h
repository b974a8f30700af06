#pragma once

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

enum class UserType { free, pro, superpro, unknown };
UserType userTypeFromString(const QString &text);
QString userTypeWireName(UserType type);
QString toString(UserType type);

enum class PromotionCode { unknown, fiveHundredPoints, oneHundredPointsForGroup };
PromotionCode promotionCodeFromWire(const QString &text);
QString toString(PromotionCode code);

// The signed-in user as the service reports it, with the points balance.
struct UserProfile {
    QString id;
    QString phone;
    QString email;
    UserType type = UserType::unknown;
    qint64 proUntil = 0;
    bool hasSuccessfulPayment = false;
    qint64 extraNumQaPairLimit = 0;
    qint64 point = 0;
    std::optional<qint64> numImportCv;
    std::optional<qint64> resumeImportPointPrice;
    bool hasPassword = false;

    QJsonObject toJson() const;
    bool operator==(const UserProfile &) const = default;
};
QDebug operator<<(QDebug debug, const UserProfile &profile);
size_t qHash(const UserProfile &profile, size_t seed = 0);

// The profile endpoint's data object.
struct UserProfileApiModel {
    QString id;
    QString phone;
    QString email;
    QString type;
    qint64 proUntil = 0;
    bool hasSuccessfulPayment = false;
    qint64 extraNumQaPairLimit = 0;
    qint64 point = 0;
    std::optional<qint64> numImportCv;
    std::optional<qint64> resumeImportPointPrice;
    QString analyticsDistinctId;
    bool hasPassword = false;

    // Throws FormatException on a missing required member or a member of another type.
    static UserProfileApiModel fromJson(const QJsonValue &json);
    QJsonObject toJson() const;
    UserProfile toDomain() const;
    bool operator==(const UserProfileApiModel &) const = default;
};
