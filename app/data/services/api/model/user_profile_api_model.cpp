/*
 * Converts the user profile between its JSON object and a plain struct. Reading goes through
 * json_read::Reader, which separates required members from optional ones; writing puts out every
 * key, whatever was present on reading. A key added to one direction has to be added to the other.
 */
#include "user_profile_api_model.h"

#include "utils/json_read.h"

namespace {

// Both branches are spelled as QJsonValue so that the conditional has one type; none becomes an
// explicit null and the key is still written.
QJsonValue optionalJson(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

UserProfileApiModel UserProfileApiModel::fromJson(const QJsonValue &json)
{
    const auto r = json_read::Reader::of(json, QStringLiteral("UserProfileApiModel"));
    UserProfileApiModel m;
    m.id = r.string("user_id");
    m.phone = r.string("phone");
    m.email = r.string("email");
    m.type = r.string("type");
    m.proUntil = r.truncatedInteger("pro_until");
    m.hasSuccessfulPayment = r.boolean("has_successful_payment");
    // An absent limit or point count becomes 0 and is later written as 0. The two import members
    // below stay optional instead, so "not given" remains distinct from zero.
    m.extraNumQaPairLimit = r.optionalTruncatedInteger("extra_num_qa_pair_limit").value_or(0);
    m.point = r.optionalTruncatedInteger("point").value_or(0);
    m.numImportCv = r.optionalTruncatedInteger("num_import_cv");
    m.resumeImportPointPrice = r.optionalTruncatedInteger("resume_import_point_price");
    m.analyticsDistinctId = r.optionalString("analytics_distinct_id").value_or(QString());
    m.hasPassword = r.optionalBool("has_password").value_or(false);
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
