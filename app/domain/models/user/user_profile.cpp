#include "user_profile.h"

namespace {

QJsonValue optionalJson(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// One fixed table per enumeration: value, wire text, text form.
template <typename E>
struct EnumName {
    E value;
    const char *wire;
    const char *name;
};

constexpr EnumName<UserType> kUserTypes[] = {
    {UserType::free, "free", "free"},
    {UserType::pro, "pro", "pro"},
    {UserType::superpro, "super", "superpro"},
};

constexpr EnumName<PromotionCode> kPromotionCodes[] = {
    {PromotionCode::fiveHundredPoints, "five_hundred_points", "fiveHundredPoints"},
    {PromotionCode::oneHundredPointsForGroup, "one_hundred_points_for_group", "oneHundredPointsForGroup"},
};

template <typename E, size_t N>
E fromWire(const EnumName<E> (&table)[N], const QString &text, E fallback)
{
    for (const auto &entry : table) {
        if (text == QLatin1String(entry.wire))
            return entry.value;
    }
    return fallback;
}

template <typename E, size_t N>
const EnumName<E> *entryOf(const EnumName<E> (&table)[N], E value)
{
    for (const auto &entry : table) {
        if (entry.value == value)
            return &entry;
    }
    return nullptr;
}

} // namespace

UserType userTypeFromString(const QString &text)
{
    return fromWire(kUserTypes, text, UserType::unknown);
}

QString userTypeWireName(UserType type)
{
    const auto *entry = entryOf(kUserTypes, type);
    return QLatin1String(entry ? entry->wire : "unknown");
}

QString toString(UserType type)
{
    const auto *entry = entryOf(kUserTypes, type);
    return QStringLiteral("UserType.") + QLatin1String(entry ? entry->name : "unknown");
}

PromotionCode promotionCodeFromWire(const QString &text)
{
    return fromWire(kPromotionCodes, text, PromotionCode::unknown);
}

QString toString(PromotionCode code)
{
    const auto *entry = entryOf(kPromotionCodes, code);
    return QStringLiteral("PromotionCode.") + QLatin1String(entry ? entry->name : "unknown");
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
