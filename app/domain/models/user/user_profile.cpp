#include "user_profile.h"

#include "utils/app_exception.h"

#include <cmath>

namespace {

const QJsonValue &present(const QJsonValue &value, const char *key)
{
    if (value.isUndefined() || value.isNull())
        throw FormatException(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
    return value;
}

QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue &v = present(o.value(QLatin1String(key)), key);
    if (!v.isString())
        throw FormatException(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return v.toString();
}

qint64 truncated(const QJsonValue &v, const char *key)
{
    if (!v.isDouble())
        throw FormatException(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
    return qint64(std::trunc(v.toDouble()));
}

std::optional<qint64> optionalNumber(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return truncated(v, key);
}

bool flag(const QJsonValue &v, const char *key)
{
    if (!v.isBool())
        throw FormatException(QStringLiteral("\"%1\" is not a boolean").arg(QLatin1String(key)));
    return v.toBool();
}

QJsonValue optionalJson(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

UserType userTypeFromString(const QString &text)
{
    if (text == QLatin1String("free"))
        return UserType::free;
    if (text == QLatin1String("pro"))
        return UserType::pro;
    if (text == QLatin1String("super"))
        return UserType::superpro;
    return UserType::unknown;
}

QString userTypeWireName(UserType type)
{
    switch (type) {
    case UserType::free:
        return QStringLiteral("free");
    case UserType::pro:
        return QStringLiteral("pro");
    case UserType::superpro:
        return QStringLiteral("super");
    case UserType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString toString(UserType type)
{
    return type == UserType::superpro ? QStringLiteral("UserType.superpro")
                                      : QStringLiteral("UserType.") + userTypeWireName(type);
}

PromotionCode promotionCodeFromWire(const QString &text)
{
    if (text == QLatin1String("five_hundred_points"))
        return PromotionCode::fiveHundredPoints;
    if (text == QLatin1String("one_hundred_points_for_group"))
        return PromotionCode::oneHundredPointsForGroup;
    return PromotionCode::unknown;
}

QString toString(PromotionCode code)
{
    switch (code) {
    case PromotionCode::fiveHundredPoints:
        return QStringLiteral("PromotionCode.fiveHundredPoints");
    case PromotionCode::oneHundredPointsForGroup:
        return QStringLiteral("PromotionCode.oneHundredPointsForGroup");
    case PromotionCode::unknown:
        break;
    }
    return QStringLiteral("PromotionCode.unknown");
}

QJsonObject UserProfile::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("email"), email},
            {QStringLiteral("type"), userTypeWireName(type)},
            {QStringLiteral("pro_until"), proUntil},
            {QStringLiteral("has_successful_payment"), hasSuccessfulPayment},
            {QStringLiteral("extra_num_qa_pair_limit"), extraNumQaPairLimit},
            {QStringLiteral("point"), point},
            {QStringLiteral("num_import_cv"), optionalJson(numImportCv)},
            {QStringLiteral("resume_import_point_price"), optionalJson(resumeImportPointPrice)},
            {QStringLiteral("has_password"), hasPassword}};
}

QDebug operator<<(QDebug debug, const UserProfile &p)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "UserProfile(id: " << p.id << ", phone: " << p.phone << ", email: " << p.email
                    << ", type: " << toString(p.type) << ", proUntil: " << p.proUntil
                    << ", hasSuccessfulPayment: " << p.hasSuccessfulPayment
                    << ", extraNumQaPairLimit: " << p.extraNumQaPairLimit << ", point: " << p.point
                    << ", numImportCv: " << (p.numImportCv ? QString::number(*p.numImportCv) : QStringLiteral("null"))
                    << ", resumeImportPointPrice: "
                    << (p.resumeImportPointPrice ? QString::number(*p.resumeImportPointPrice) : QStringLiteral("null"))
                    << ", hasPassword: " << p.hasPassword << ")";
    return debug;
}

size_t qHash(const UserProfile &p, size_t seed)
{
    return qHashMulti(seed, p.id, p.phone, p.email, int(p.type), p.proUntil, p.hasSuccessfulPayment,
                      p.extraNumQaPairLimit, p.point, p.numImportCv.value_or(-1), p.resumeImportPointPrice.value_or(-1),
                      p.hasPassword);
}

UserProfileApiModel UserProfileApiModel::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatException(QStringLiteral("the profile is not a JSON object"));
    const QJsonObject o = json.toObject();
    UserProfileApiModel m;
    m.id = text(o, "user_id");
    m.phone = text(o, "phone");
    m.email = text(o, "email");
    m.type = text(o, "type");
    m.proUntil = truncated(present(o.value(QLatin1String("pro_until")), "pro_until"), "pro_until");
    m.hasSuccessfulPayment = flag(present(o.value(QLatin1String("has_successful_payment")), "has_successful_payment"),
                                  "has_successful_payment");
    m.extraNumQaPairLimit = optionalNumber(o, "extra_num_qa_pair_limit").value_or(0);
    m.point = optionalNumber(o, "point").value_or(0);
    m.numImportCv = optionalNumber(o, "num_import_cv");
    m.resumeImportPointPrice = optionalNumber(o, "resume_import_point_price");
    const QJsonValue distinct = o.value(QLatin1String("analytics_distinct_id"));
    if (!distinct.isUndefined() && !distinct.isNull()) {
        if (!distinct.isString())
            throw FormatException(QStringLiteral("\"analytics_distinct_id\" is not a text"));
        m.analyticsDistinctId = distinct.toString();
    }
    const QJsonValue password = o.value(QLatin1String("has_password"));
    m.hasPassword = password.isUndefined() || password.isNull() ? false : flag(password, "has_password");
    return m;
}

QJsonObject UserProfileApiModel::toJson() const
{
    return {{QStringLiteral("user_id"), id},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("email"), email},
            {QStringLiteral("type"), type},
            {QStringLiteral("pro_until"), proUntil},
            {QStringLiteral("has_successful_payment"), hasSuccessfulPayment},
            {QStringLiteral("extra_num_qa_pair_limit"), extraNumQaPairLimit},
            {QStringLiteral("point"), point},
            {QStringLiteral("num_import_cv"), optionalJson(numImportCv)},
            {QStringLiteral("resume_import_point_price"), optionalJson(resumeImportPointPrice)},
            {QStringLiteral("analytics_distinct_id"), analyticsDistinctId},
            {QStringLiteral("has_password"), hasPassword}};
}

UserProfile UserProfileApiModel::toDomain() const
{
    return {id,    phone,       email,           userTypeFromString(type),  proUntil, hasSuccessfulPayment,
            extraNumQaPairLimit, point, numImportCv, resumeImportPointPrice, hasPassword};
}
