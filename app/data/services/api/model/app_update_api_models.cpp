/*
 * Writes the update check's request and reads its reply. The response parser reads the top-level
 * members itself and hands each nested value to the parser of its own struct. Missing pieces
 * become defaults, so a sparse reply still yields a complete model, while a wrongly typed member
 * inside an object ends the whole parse with an exception.
 */
#include "app_update_api_models.h"

#include "utils/json_read.h"

#include <QJsonObject>

using json_read::Reader;

// All nine members are written even when empty, so an unset field goes out as an empty string or 0
// instead of disappearing.
OrderedJsonObject AppUpdateCheckRequestApiModel::toJson() const
{
    return {{QStringLiteral("product"), product},
            {QStringLiteral("platform"), platform},
            {QStringLiteral("channel"), channel},
            {QStringLiteral("version"), version},
            {QStringLiteral("build"), build},
            {QStringLiteral("app_id"), appId},
            {QStringLiteral("installer_store"), installerStore},
            {QStringLiteral("locale"), locale},
            {QStringLiteral("install_id_hash"), installIdHash}};
}

namespace {

// Folds absent into an empty string; callers cannot tell the two apart afterwards.
QString optionalText(const Reader &r, const char *key)
{
    return r.optionalString(key).value_or(QString());
}

} // namespace

// The context label differs per caller, because four members of the reply share this parser.
AppUpdateVersionRefApiModel AppUpdateVersionRefApiModel::fromJson(const QJsonValue &json, const QString &context)
{
    if (!json.isObject())
        return {};
    const Reader r(json.toObject(), context);
    // Filled by position, so the order must follow the struct's fields.
    return {optionalText(r, "version"), r.optionalTruncatedInteger("build").value_or(0)};
}

AppUpdateUrlsApiModel AppUpdateUrlsApiModel::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return {};
    const Reader r(json.toObject(), QStringLiteral("urls"));
    // Three strings in a row: reordering the struct's fields without this line would silently mix
    // up the addresses.
    return {optionalText(r, "primary"), optionalText(r, "download_url"), optionalText(r, "store_url")};
}

AppUpdateArtifactApiModel AppUpdateArtifactApiModel::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return {};
    const Reader r(json.toObject(), QStringLiteral("artifact"));
    return {optionalText(r, "sha256"), r.optionalTruncatedInteger("size_bytes").value_or(0)};
}

AppUpdateMessageApiModel AppUpdateMessageApiModel::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return {};
    const Reader r(json.toObject(), QStringLiteral("message"));
    return {optionalText(r, "title"), optionalText(r, "body")};
}

AppUpdateCheckResponseApiModel AppUpdateCheckResponseApiModel::fromJson(const QJsonValue &json)
{
    const Reader r = Reader::of(json, QStringLiteral("update check"));
    // Read for their types only.
    r.optionalTruncatedInteger("schema_version");
    // The results are dropped on purpose, but a wrong type here still fails the reply.
    for (const char *key : {"config_id", "product", "platform", "channel"})
        r.optionalString(key);

    AppUpdateCheckResponseApiModel m;
    // An absent member reaches the nested parser as an undefined value, which is not an object and
    // so gives the empty reference.
    m.current = AppUpdateVersionRefApiModel::fromJson(r.value("current"), QStringLiteral("update check.current"));
    m.minimum = AppUpdateVersionRefApiModel::fromJson(r.value("minimum"), QStringLiteral("update check.minimum"));
    m.targetRelease = AppUpdateVersionRefApiModel::fromJson(r.value("target_release"),
                                                            QStringLiteral("update check.target_release"));
    m.stableRelease = AppUpdateVersionRefApiModel::fromJson(r.value("stable_release"),
                                                            QStringLiteral("update check.stable_release"));
    // Only a missing action becomes "unsupported"; an empty string sent by the service is kept.
    // The same literal is the field's default in the struct.
    m.action = r.optionalString("action").value_or(QStringLiteral("unsupported"));
    m.decisionReason = optionalText(r, "decision_reason");
    m.urls = AppUpdateUrlsApiModel::fromJson(r.value("urls"));
    m.artifact = AppUpdateArtifactApiModel::fromJson(r.value("artifact"));
    m.releaseNotes = optionalText(r, "release_notes");
    m.message = AppUpdateMessageApiModel::fromJson(r.value("message"));
    m.cacheTtlSeconds = r.optionalTruncatedInteger("cache_ttl_seconds").value_or(0);
    return m;
}
