#include "interview_catalog_api_models.h"

#include "interview_json_helpers.h"
#include "utils/app_exception.h"
#include "utils/json_number.h"

namespace {

bool present(const QJsonValue &v)
{
    return !v.isUndefined() && !v.isNull();
}

[[noreturn]] void mismatch(const QString &model, const QString &key, const char *expected)
{
    throw FormatException(model + QLatin1Char('.') + key + QStringLiteral(" must be ") + QLatin1String(expected));
}

std::optional<QString> strictText(const QJsonObject &json, const QString &model, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isString())
        mismatch(model, key, "a text");
    return v.toString();
}

std::optional<bool> strictBool(const QJsonObject &json, const QString &model, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isBool())
        mismatch(model, key, "a boolean");
    return v.toBool();
}

bool isLiteralTrue(const QJsonValue &v)
{
    return v.isBool() && v.toBool();
}

} // namespace

InterviewModelTierApiModel InterviewModelTierApiModel::fromJson(const QJsonObject &json)
{
    static const QString model = QStringLiteral("InterviewModelTierApiModel");
    InterviewModelTierApiModel m;
    m.id = strictText(json, model, QStringLiteral("id")).value_or(QString());
    m.label = strictText(json, model, QStringLiteral("label")).value_or(m.id);
    m.shortLabel = strictText(json, model, QStringLiteral("short_label")).value_or(m.label);
    m.description = strictText(json, model, QStringLiteral("description")).value_or(QString());
    m.enabled = strictBool(json, model, QStringLiteral("enabled")).value_or(true);
    const QJsonValue order = json.value(QStringLiteral("order"));
    if (present(order)) {
        if (!order.isDouble())
            mismatch(model, QStringLiteral("order"), "a number");
        const auto truncated = json_number::truncate(order.toDouble());
        if (!truncated)
            mismatch(model, QStringLiteral("order"), "a 64-bit number");
        m.order = *truncated;
    }
    m.isDefault = strictBool(json, model, QStringLiteral("is_default")).value_or(false);
    return m;
}

InterviewModelTiersResponseApiModel InterviewModelTiersResponseApiModel::fromJson(const QJsonObject &json)
{
    static const QString model = QStringLiteral("InterviewModelTiersResponseApiModel");
    InterviewModelTiersResponseApiModel m;
    m.defaultTier = strictText(json, model, QStringLiteral("default_tier")).value_or(QStringLiteral("speed"));
    m.tiers = interview_json::modelList<InterviewModelTierApiModel>(json.value(QStringLiteral("tiers")),
                                                                    &InterviewModelTierApiModel::fromJson);
    return m;
}

InterviewEdgeNodeApiModel InterviewEdgeNodeApiModel::fromJson(const QJsonObject &json)
{
    using namespace interview_json;
    InterviewEdgeNodeApiModel m;
    m.id = optionalText(json.value(QStringLiteral("id"))).value_or(QString());
    m.region = optionalText(json.value(QStringLiteral("region"))).value_or(QString());
    m.publicWsUrl = optionalText(json.value(QStringLiteral("public_ws_url"))).value_or(QString());
    m.pingUrl = optionalText(json.value(QStringLiteral("ping_url"))).value_or(QString());
    m.status = optionalText(json.value(QStringLiteral("status"))).value_or(QStringLiteral("unknown"));
    m.healthy = isLiteralTrue(json.value(QStringLiteral("healthy")));
    m.alive = isLiteralTrue(json.value(QStringLiteral("alive")));
    m.ready = isLiteralTrue(json.value(QStringLiteral("ready")));
    m.readinessChecked = isLiteralTrue(json.value(QStringLiteral("readiness_checked")));
    m.lastCheckedAtMs = nullableIntFromJson(json.value(QStringLiteral("last_checked_at_ms")));
    m.lastHealthyAtMs = nullableIntFromJson(json.value(QStringLiteral("last_healthy_at_ms")));
    m.error = nullableString(json.value(QStringLiteral("error")));
    return m;
}

InterviewEdgeNodeListResponseApiModel InterviewEdgeNodeListResponseApiModel::fromJson(const QJsonObject &json)
{
    return {interview_json::modelList<InterviewEdgeNodeApiModel>(json.value(QStringLiteral("nodes")),
                                                                 &InterviewEdgeNodeApiModel::fromJson)};
}

InterviewHotwordApiModel InterviewHotwordApiModel::fromJson(const QJsonObject &json)
{
    return {interview_json::intFromJson(json.value(QStringLiteral("id"))),
            interview_json::optionalText(json.value(QStringLiteral("text"))).value_or(QString())};
}

InterviewHotwordListResponseApiModel InterviewHotwordListResponseApiModel::fromJson(const QJsonObject &json)
{
    return {interview_json::intFromJson(json.value(QStringLiteral("term_count"))),
            interview_json::modelList<InterviewHotwordApiModel>(json.value(QStringLiteral("items")),
                                                                &InterviewHotwordApiModel::fromJson)};
}

InterviewHotwordGenerationApiModel InterviewHotwordGenerationApiModel::fromJson(const QJsonObject &json)
{
    using namespace interview_json;
    return {intFromJson(json.value(QStringLiteral("term_count"))),
            intFromJson(json.value(QStringLiteral("added_count"))),
            intFromJson(json.value(QStringLiteral("skipped_count"))),
            modelList<InterviewHotwordApiModel>(json.value(QStringLiteral("items")), &InterviewHotwordApiModel::fromJson)};
}
