/*
 * Declares the user profile and the two enums that come with it, as plain values that can be
 * compared, hashed, logged and written to JSON. A default-constructed profile has the unknown type
 * and a zero balance.
 */
#pragma once

#include <QDebug>
#include <QJsonObject>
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
    // Empty means no value was given, which toJson writes as null; it is not the same as 0.
    std::optional<qint64> numImportCv;
    std::optional<qint64> resumeImportPointPrice;
    bool hasPassword = false;

    QJsonObject toJson() const;
    bool operator==(const UserProfile &) const = default;
};
QDebug operator<<(QDebug debug, const UserProfile &profile);
size_t qHash(const UserProfile &profile, size_t seed = 0);
