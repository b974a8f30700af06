/*
 * Reads the version notice, a nested object holding banner texts and per-platform version details,
 * and writes it back in the same shape. Reading walks down with one Reader per level, and small
 * helpers decode the two repeated leaf shapes. The text form and the hash are both built from
 * toJson, so a member left out there is missing from them too.
 */
#include "version_api_models.h"

#include "utils/json_read.h"
#include "utils/text_form.h"

#include <QJsonDocument>

using json_read::Reader;

namespace {

// Hands the nested reader the name its parent gives this member, so the name travels down with
// each level.
Reader member(const Reader &parent, const char *key)
{
    return Reader(parent.objectMember(key), parent.memberName(key));
}

LanguageContentApiModel language(const Reader &r)
{
    // Filled by position: the texts share one type, so swapping two of them would still compile
    // and put them in the wrong members. The same holds for detail below.
    return {r.string("en"), r.string("zh")};
}

VersionDetailApiModel detail(const Reader &r)
{
    return {r.string("min"), r.string("latest"), r.string("url")};
}

QJsonObject languageJson(const LanguageContentApiModel &m)
{
    return {{QStringLiteral("en"), m.en}, {QStringLiteral("zh"), m.zh}};
}

QJsonObject detailJson(const VersionDetailApiModel &m)
{
    return {{QStringLiteral("min"), m.min}, {QStringLiteral("latest"), m.latest}, {QStringLiteral("url"), m.url}};
}

} // namespace

VersionActivityInfoResponseApiModel VersionActivityInfoResponseApiModel::fromJson(const QJsonValue &json)
{
    const Reader root = Reader::of(json, QStringLiteral("version notice"));
    const Reader interview = member(root, "interview");
    // The two steps go from interview to notification to banner; the banner texts and the versions
    // are siblings under interview.
    const Reader banner = member(member(interview, "notification"), "banner");
    const Reader versions = member(interview, "versions");
    VersionActivityInfoResponseApiModel m;
    // Order matters here as well, web before app, and windows, mac, android, ios for the versions,
    // since entries of a group have the same type.
    m.interview.notification.banner = {language(member(banner, "web")), language(member(banner, "app"))};
    m.interview.versions = {detail(member(versions, "windows")), detail(member(versions, "mac")),
                            detail(member(versions, "android")), detail(member(versions, "ios"))};
    return m;
}

QJsonObject VersionActivityInfoResponseApiModel::toJson() const
{
    const auto &banner = interview.notification.banner;
    const auto &versions = interview.versions;
    // The nesting and keys mirror the path fromJson walks, so a renamed key must change in both.
    return {{QStringLiteral("interview"),
             QJsonObject{{QStringLiteral("notification"),
                          QJsonObject{{QStringLiteral("banner"),
                                       QJsonObject{{QStringLiteral("web"), languageJson(banner.web)},
                                                   {QStringLiteral("app"), languageJson(banner.app)}}}}},
                         {QStringLiteral("versions"),
                          QJsonObject{{QStringLiteral("windows"), detailJson(versions.windows)},
                                      {QStringLiteral("mac"), detailJson(versions.mac)},
                                      {QStringLiteral("android"), detailJson(versions.android)},
                                      {QStringLiteral("ios"), detailJson(versions.ios)}}}}}};
}

QString VersionActivityInfoResponseApiModel::toString() const
{
    // The compact form keeps the JSON on a single line.
    return TextForm("VersionActivityInfoResponseApiModel")
        .field("interview", QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact)))
        .text();
}

size_t qHash(const VersionActivityInfoResponseApiModel &value, size_t seed)
{
    // Hashes the serialized bytes, so equal values get equal hashes under the same seed. Each call
    // builds and serializes the whole document, which costs far more than hashing single fields.
    return qHash(QJsonDocument(value.toJson()).toJson(QJsonDocument::Compact), seed);
}
