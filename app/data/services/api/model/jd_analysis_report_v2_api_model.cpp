/*
 * Reads and writes the second report layout. A raw value goes through _reportV2FromJson, which
 * tests its shape and version and then lets the root's fromJson build the tree, each level reading
 * its own children. Every text passes through _plain on the way in, and the filters that drop
 * keyless entries look at the cleaned text. Writing mirrors reading under the same keys, so a
 * model written out and read again keeps its texts unchanged.
 */
#include "jd_analysis_report_v2_api_model.h"

#include "utils/json_read.h"
#include "utils/unicode_text.h"

#include <QJsonArray>

namespace {

// A missing key gives an undefined value, which is no string and so ends as "" like a number or
// null would. A text of only backticks and spaces also becomes "", so the filters below treat it
// as absent.
QString _text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? _plain(value.toString()) : QString();
}

QJsonValue member(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key));
}

} // namespace

// Works on a copy because remove() edits in place. Backticks go first so that the spaces they
// enclosed reach the ends: "` Qt `" becomes " Qt " and then "Qt", while trimming first would leave
// the inner spaces. Backticks inside a text go too: "use `moc` here" gives "use moc here".
QString _plain(const QString &text)
{
    QString out = text;
    return unicode_text::trimmed(out.remove(QLatin1Char('`')));
}

// The string "2", a missing member and the number 3 all give false.
bool _isReportV2(const QJsonObject &object)
{
    const QJsonValue version = object.value(QLatin1String("schema_version"));
    return version.isDouble() && version.toDouble() == 2.0;
}

// Hands the value on unjudged; telling the layouts apart is left to the readers.
QJsonValue _readReport(const QJsonObject &detail)
{
    return detail.value(QLatin1String("report"));
}

JdAnalysisRequirementApiModel JdAnalysisRequirementApiModel::fromJson(const QJsonObject &json)
{
    // Filled by position, and both members are QString: swapping them here or in the struct still
    // compiles but exchanges their contents.
    return {_text(json, "level"), _text(json, "text")};
}

JdAnalysisTopicQuestionApiModel JdAnalysisTopicQuestionApiModel::fromJson(const QJsonObject &json)
{
    return {_text(json, "text"), _text(json, "type")};
}

JdAnalysisTopicApiModel JdAnalysisTopicApiModel::fromJson(const QJsonObject &json)
{
    JdAnalysisTopicApiModel m;
    m.title = _text(json, "title");
    m.why = _text(json, "why");
    // Only the question's text decides whether it stays; one with an empty type is kept.
    m.questions = json_read::modelList<JdAnalysisTopicQuestionApiModel>(
        member(json, "questions"), &JdAnalysisTopicQuestionApiModel::fromJson,
        [](const JdAnalysisTopicQuestionApiModel &q) { return !q.text.isEmpty(); });
    m.preparePoints = json_read::cleanTextList(member(json, "prepare_points"), &_plain);
    // On the wire each piece of evidence is an object with a "quote", while the model keeps bare
    // strings: [{"quote": "`a`"}, {"quote": " "}] gives {"a"}.
    const QList<QString> quotes = json_read::modelList<QString>(
        member(json, "evidence"), [](const QJsonObject &o) { return _text(o, "quote"); },
        [](const QString &quote) { return !quote.isEmpty(); });
    m.evidence = QStringList(quotes);
    return m;
}

QJsonObject JdAnalysisRequirementApiModel::toJson() const
{
    return {{QStringLiteral("level"), level}, {QStringLiteral("text"), text}};
}

QJsonObject JdAnalysisTopicQuestionApiModel::toJson() const
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("type"), type}};
}

QJsonObject JdAnalysisTopicApiModel::toJson() const
{
    // Puts each string back into its "quote" object, the only form the reader above accepts.
    QJsonArray quotes;
    for (const QString &quote : evidence)
        quotes.append(QJsonObject{{QStringLiteral("quote"), quote}});
    return {{QStringLiteral("title"), title},
            {QStringLiteral("why"), why},
            {QStringLiteral("questions"), json_read::toJsonArray(questions)},
            {QStringLiteral("prepare_points"), QJsonArray::fromStringList(preparePoints)},
            {QStringLiteral("evidence"), quotes}};
}


// Does not look at "schema_version" itself; _reportV2FromJson checks it before calling.
JdAnalysisReportV2ApiModel JdAnalysisReportV2ApiModel::fromJson(const QJsonObject &json)
{
    JdAnalysisReportV2ApiModel m;
    m.jdTranscript = _text(json, "jd_transcript");
    m.conclusion = _text(json, "conclusion");
    m.roleName = _text(json, "role_name");
    m.requirements = json_read::modelList<JdAnalysisRequirementApiModel>(
        member(json, "requirements"), &JdAnalysisRequirementApiModel::fromJson,
        [](const JdAnalysisRequirementApiModel &r) { return !r.text.isEmpty(); });
    m.topics = json_read::modelList<JdAnalysisTopicApiModel>(member(json, "topics"), &JdAnalysisTopicApiModel::fromJson,
                                                   [](const JdAnalysisTopicApiModel &t) { return !t.title.isEmpty(); });
    m.knowledgeChecklist = json_read::cleanTextList(member(json, "knowledge_checklist"), &_plain);
    m.askEmployer = json_read::cleanTextList(member(json, "ask_employer"), &_plain);
    return m;
}

QJsonObject JdAnalysisReportV2ApiModel::toJson() const
{
    // The model has no version member, so the number is written as a constant; without it
    // _isReportV2 would refuse the output.
    return {{QStringLiteral("schema_version"), 2},
            {QStringLiteral("jd_transcript"), jdTranscript},
            {QStringLiteral("conclusion"), conclusion},
            {QStringLiteral("role_name"), roleName},
            {QStringLiteral("requirements"), json_read::toJsonArray(requirements)},
            {QStringLiteral("topics"), json_read::toJsonArray(topics)},
            {QStringLiteral("knowledge_checklist"), QJsonArray::fromStringList(knowledgeChecklist)},
            {QStringLiteral("ask_employer"), QJsonArray::fromStringList(askEmployer)}};
}


// None means "not this layout", not "empty": an object holding nothing but the version 2 gives a
// model with empty texts and lists.
std::optional<JdAnalysisReportV2ApiModel> _reportV2FromJson(const QJsonValue &raw)
{
    if (!raw.isObject())
        return std::nullopt;
    const QJsonObject object = raw.toObject();
    if (!_isReportV2(object))
        return std::nullopt;
    // The lenient reader has no failure of its own to catch.
    return JdAnalysisReportV2ApiModel::fromJson(object);
}
