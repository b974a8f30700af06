#include "user_profile_api_model.h"

#include "utils/app_exception.h"
#include "utils/json_number.h"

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
    // A number past 64 bits would make the conversion undefined: refuse it.
    const auto value = v.isDouble() ? json_number::truncate(v.toDouble()) : std::nullopt;
    if (!value)
        throw FormatException(QStringLiteral("\"%1\" is not a number that fits").arg(QLatin1String(key)));
    return *value;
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
