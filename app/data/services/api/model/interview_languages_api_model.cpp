/*
 * Decodes a catalog of languages from JSON and writes it back, throwing FormatException at the
 * first rule broken. fromJson first reads each member by itself through the helpers, then checks
 * how the parts refer to each other, which needs both lists complete. What it returns has either
 * no sources, targets or default source at all, or a default source and translation targets that
 * resolve to listed codes. toJson checks nothing, so a model filled by hand is written as it
 * stands.
 */
#include "interview_languages_api_model.h"

#include "utils/app_exception.h"

#include <QJsonArray>
#include <QSet>

namespace {

[[noreturn]] void violation(const QString &message)
{
    throw FormatException(message);
}

// A missing key gives an undefined value, which is not a string, so absence, null and a wrong type
// fail alike. Surrounding white space is refused, not trimmed: "en " throws. allowEmpty admits ""
// but not " ", which differs from its trimmed form.
QString text(const QJsonObject &json, const QString &key, bool allowEmpty)
{
    const QJsonValue v = json.value(key);
    if (!v.isString())
        violation(QStringLiteral("invalid ") + key);
    const QString s = v.toString();
    if ((!allowEmpty && s.isEmpty()) || s != s.trimmed())
        violation(QStringLiteral("invalid ") + key);
    return s;
}

InterviewLanguageOptionApiModel option(const QJsonObject &json, bool isSource)
{
    InterviewLanguageOptionApiModel o;
    o.code = text(json, QStringLiteral("code"), false);
    o.label = text(json, QStringLiteral("label"), false);
    // Translation members on a target entry are ignored, not refused.
    if (!isSource)
        return o;
    const QJsonValue targets = json.value(QStringLiteral("translation_targets"));
    if (!targets.isArray())
        violation(QStringLiteral("invalid translation targets"));
    QSet<QString> seen;
    for (const QJsonValue &t : targets.toArray()) {
        // toString gives an empty text for a non-string, so reading before the type test does no
        // harm.
        const QString code = t.toString();
        if (!t.isString() || code.isEmpty() || code != code.trimmed())
            violation(QStringLiteral("invalid translation targets"));
        if (seen.contains(code))
            violation(QStringLiteral("duplicate translation target"));
        seen.insert(code);
        o.translationTargets.append(code);
    }
    // The key must be present even without a recommendation, which is then "". fromJson checks any
    // other value against this entry's own targets.
    o.recommendedTranslationTarget = text(json, QStringLiteral("recommended_translation_target"), true);
    return o;
}

QList<InterviewLanguageOptionApiModel> options(const QJsonObject &json, const QString &key, bool isSource)
{
    const QJsonValue v = json.value(key);
    if (!v.isArray())
        violation(key + QStringLiteral(" must be an array"));
    QList<InterviewLanguageOptionApiModel> out;
    QSet<QString> codes;
    for (const QJsonValue &element : v.toArray()) {
        if (!element.isObject())
            violation(key + QStringLiteral(" entry must be an object"));
        InterviewLanguageOptionApiModel o = option(element.toObject(), isSource);
        // Codes are unique within one list only; the same code may stand in both sources and
        // targets.
        if (codes.contains(o.code))
            violation(QStringLiteral("duplicate ") + key + QStringLiteral(" code"));
        // Must come before the append, which moves from o and leaves its code unspecified.
        codes.insert(o.code);
        out.append(std::move(o));
    }
    return out;
}

} // namespace

InterviewLanguagesApiModel InterviewLanguagesApiModel::fromJson(const QJsonObject &json)
{
    InterviewLanguagesApiModel m;
    m.nodeId = text(json, QStringLiteral("node_id"), false);
    m.revision = text(json, QStringLiteral("revision"), false);
    m.defaultSource = text(json, QStringLiteral("default_source"), true);
    m.sources = options(json, QStringLiteral("sources"), true);
    m.targets = options(json, QStringLiteral("targets"), false);

    if (m.sources.isEmpty()) {
        if (!m.defaultSource.isEmpty() || !m.targets.isEmpty())
            violation(QStringLiteral("invalid empty catalog"));
    } else {
        // An empty default source fails here too, because option lets no empty code through.
        const bool found = std::any_of(m.sources.cbegin(), m.sources.cend(),
                                       [&](const auto &s) { return s.code == m.defaultSource; });
        if (!found)
            violation(QStringLiteral("default source is absent"));
    }
    QSet<QString> targetCodes;
    for (const auto &t : std::as_const(m.targets))
        targetCodes.insert(t.code);
    for (const auto &s : std::as_const(m.sources)) {
        for (const QString &t : s.translationTargets) {
            // With targets en and de, the source en may list de, but en (itself) or fr (not a
            // target) throws.
            if (t == s.code || !targetCodes.contains(t))
                violation(QStringLiteral("invalid translation target reference"));
        }
        // An empty recommendation is accepted even when the source has targets.
        if (!s.recommendedTranslationTarget.isEmpty() && !s.translationTargets.contains(s.recommendedTranslationTarget))
            violation(QStringLiteral("invalid translation target reference"));
    }
    return m;
}

OrderedJsonObject InterviewLanguagesApiModel::toJson() const
{
    QList<OrderedJsonObject> sourceList;
    for (const auto &s : sources) {
        OrderedJsonObject o;
        o.insert(QStringLiteral("code"), s.code)
            .insert(QStringLiteral("label"), s.label)
            .insert(QStringLiteral("translation_targets"), QJsonArray::fromStringList(s.translationTargets))
            .insert(QStringLiteral("recommended_translation_target"), s.recommendedTranslationTarget);
        sourceList.append(o);
    }
    QList<OrderedJsonObject> targetList;
    for (const auto &t : targets) {
        OrderedJsonObject o;
        o.insert(QStringLiteral("code"), t.code).insert(QStringLiteral("label"), t.label);
        targetList.append(o);
    }
    OrderedJsonObject out;
    out.insert(QStringLiteral("node_id"), nodeId)
        .insert(QStringLiteral("revision"), revision)
        .insert(QStringLiteral("default_source"), defaultSource)
        .insert(QStringLiteral("sources"), sourceList)
        .insert(QStringLiteral("targets"), targetList);
    return out;
}
