/*
 * Converts the user type, promotion code and profile between their in-memory form and text or
 * JSON. Two tables hold the enum texts, and the free functions look them up in either direction; a
 * text that is not in its table turns into the unknown value instead of an error. The profile's
 * JSON, debug output and hash each list the fields by hand, so a new field has to be added to each
 * of them.
 */
#include "user_profile.h"

#include "utils/wire_enum.h"

namespace {

// An empty optional becomes an explicit JSON null, so its key stays in the object and "no value"
// remains distinct from 0.
QJsonValue optionalJson(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The wire text and the name toString gives can differ: superpro travels as "super" but prints as
// "superpro". Changing the first text changes what toJson writes under "type".
constexpr WireEnumEntry<UserType> kUserTypeEntries[] = {
    {UserType::free, "free", "free"},
    {UserType::pro, "pro", "pro"},
    {UserType::superpro, "super", "superpro"},
    {UserType::unknown, "unknown", "unknown"},
};
constexpr WireEnum<UserType> kUserTypes("UserType", kUserTypeEntries);

// A grant has no wire text of its own for "unknown": any text outside the table is one.
constexpr WireEnumEntry<PromotionCode> kPromotionCodeEntries[] = {
    {PromotionCode::fiveHundredPoints, "five_hundred_points", "fiveHundredPoints"},
    {PromotionCode::oneHundredPointsForGroup, "one_hundred_points_for_group", "oneHundredPointsForGroup"},
};
constexpr WireEnum<PromotionCode> kPromotionCodes("PromotionCode", kPromotionCodeEntries);

} // namespace

UserType userTypeFromString(const QString &text)
{
    return kUserTypes.fromWire(text).value_or(UserType::unknown);
}

QString userTypeWireName(UserType type)
{
    return kUserTypes.wire(type);
}

QString toString(UserType type)
{
    return kUserTypes.toString(type);
}

PromotionCode promotionCodeFromWire(const QString &text)
{
    return kPromotionCodes.fromWire(text).value_or(PromotionCode::unknown);
}

QString toString(PromotionCode code)
{
    return kPromotionCodes.toString(code);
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
    // Restores the caller's stream settings on return; without it the nospace below would also
    // apply to whatever the caller prints next.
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

// Absent optionals hash as -1, so an absent numImportCv and a stored -1 share a hash while
// operator== still tells them apart. Equal profiles hash equally, as hashed containers require.
size_t qHash(const UserProfile &p, size_t seed)
{
    return qHashMulti(seed, p.id, p.phone, p.email, int(p.type), p.proUntil, p.hasSuccessfulPayment,
                      p.extraNumQaPairLimit, p.point, p.numImportCv.value_or(-1), p.resumeImportPointPrice.value_or(-1),
                      p.hasPassword);
}
