/*
 * Decodes the catalog replies: model tiers, edge nodes and hotwords. Two policies live side by
 * side. Tiers go through a Reader and fail on a member of the wrong type, while nodes and hotwords
 * use tolerant helpers that fall back to defaults. The list parsers pass their array and the
 * element's own fromJson to modelList, so the element rules are written once.
 */
#include "interview_catalog_api_models.h"

#include "utils/json_read.h"


// The label fallbacks form a chain, so id, label and short label must be read in this order.
// {"id":"pro"} gives "pro" for all three; adding "label":"Pro tier" makes both label and short
// label "Pro tier".
InterviewModelTierApiModel InterviewModelTierApiModel::fromJson(const QJsonObject &json)
{
    // Present members of another type break the format; absent or null take their defaults.
    const json_read::Reader r(json, QStringLiteral("InterviewModelTierApiModel"));
    InterviewModelTierApiModel m;
    m.id = r.optionalString("id").value_or(QString());
    m.label = r.optionalString("label").value_or(m.id);
    m.shortLabel = r.optionalString("short_label").value_or(m.label);
    m.description = r.optionalString("description").value_or(QString());
    // A tier counts as enabled unless the service says otherwise, while is_default has to be
    // stated.
    m.enabled = r.optionalBool("enabled").value_or(true);
    m.order = r.optionalTruncatedInteger("order").value_or(0);
    m.isDefault = r.optionalBool("is_default").value_or(false);
    return m;
}

// The default tier's name is not compared with the list, so it may name a tier that is not in it.
InterviewModelTiersResponseApiModel InterviewModelTiersResponseApiModel::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, QStringLiteral("InterviewModelTiersResponseApiModel"));
    InterviewModelTiersResponseApiModel m;
    m.defaultTier = r.optionalString("default_tier").value_or(QStringLiteral("speed"));
    m.tiers = json_read::modelList<InterviewModelTierApiModel>(json.value(QStringLiteral("tiers")),
                                                                    &InterviewModelTierApiModel::fromJson);
    return m;
}

InterviewEdgeNodeApiModel InterviewEdgeNodeApiModel::fromJson(const QJsonObject &json)
{
    using namespace json_read;
    InterviewEdgeNodeApiModel m;
    // value_or acts only when the helper returns nothing, so these strings are never left as
    // optionals for the caller.
    m.id = optionalText(json.value(QStringLiteral("id"))).value_or(QString());
    m.region = optionalText(json.value(QStringLiteral("region"))).value_or(QString());
    m.publicWsUrl = optionalText(json.value(QStringLiteral("public_ws_url"))).value_or(QString());
    m.pingUrl = optionalText(json.value(QStringLiteral("ping_url"))).value_or(QString());
    m.status = optionalText(json.value(QStringLiteral("status"))).value_or(QStringLiteral("unknown"));
    // The flags avoid the Reader used for tiers, so an odd value in one of them does not cost the
    // whole node.
    m.healthy = isLiteralTrue(json.value(QStringLiteral("healthy")));
    m.alive = isLiteralTrue(json.value(QStringLiteral("alive")));
    m.ready = isLiteralTrue(json.value(QStringLiteral("ready")));
    m.readinessChecked = isLiteralTrue(json.value(QStringLiteral("readiness_checked")));
    // Kept optional so that a check that has no recorded time stays distinct from time 0.
    m.lastCheckedAtMs = nullableIntFromJson(json.value(QStringLiteral("last_checked_at_ms")));
    m.lastHealthyAtMs = nullableIntFromJson(json.value(QStringLiteral("last_healthy_at_ms")));
    m.error = nullableString(json.value(QStringLiteral("error")));
    return m;
}

InterviewEdgeNodeListResponseApiModel InterviewEdgeNodeListResponseApiModel::fromJson(const QJsonObject &json)
{
    return {json_read::modelList<InterviewEdgeNodeApiModel>(json.value(QStringLiteral("nodes")),
                                                                 &InterviewEdgeNodeApiModel::fromJson)};
}

InterviewHotwordApiModel InterviewHotwordApiModel::fromJson(const QJsonObject &json)
{
    // Filled by position: id, then text.
    return {json_read::intFromJson(json.value(QStringLiteral("id"))),
            json_read::optionalText(json.value(QStringLiteral("text"))).value_or(QString())};
}

InterviewHotwordListResponseApiModel InterviewHotwordListResponseApiModel::fromJson(const QJsonObject &json)
{
    // The count is the one the service reports, not the length of the decoded items, so the two
    // can differ.
    return {json_read::intFromJson(json.value(QStringLiteral("term_count"))),
            json_read::modelList<InterviewHotwordApiModel>(json.value(QStringLiteral("items")),
                                                                &InterviewHotwordApiModel::fromJson)};
}

InterviewHotwordGenerationApiModel InterviewHotwordGenerationApiModel::fromJson(const QJsonObject &json)
{
    using namespace json_read;
    // Three counts of the same type are filled by position. Changing the field order in the struct
    // without changing it here would compile and swap them.
    return {intFromJson(json.value(QStringLiteral("term_count"))),
            intFromJson(json.value(QStringLiteral("added_count"))),
            intFromJson(json.value(QStringLiteral("skipped_count"))),
            modelList<InterviewHotwordApiModel>(json.value(QStringLiteral("items")), &InterviewHotwordApiModel::fromJson)};
}
