#pragma once

#include "domain/models/user/user_profile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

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
    bool operator==(const UserProfileApiModel &) const = default;
};
