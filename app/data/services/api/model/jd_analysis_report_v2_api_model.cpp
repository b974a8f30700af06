#include "jd_analysis_report_v2_api_model.h"

#include "to_domain_list.h"

#include <QJsonArray>

namespace {

// Unicode White_Space and the byte-order mark. QChar::isSpace covers the first; trimmed()
// alone would leave U+FEFF.
bool isTrimmedSpace(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

QString _text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? _plain(value.toString()) : QString();
}

QStringList _textList(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isString())
            continue;
        QString cleaned = _plain(element.toString());
        if (!cleaned.isEmpty())
            out.append(std::move(cleaned));
    }
    return out;
}

// Every object element read, in order; `keep` decides which readings stay.
template <typename T, typename Read, typename Keep>
QList<T> _modelList(const QJsonValue &value, Read read, Keep keep)
{
    QList<T> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        T model = read(element.toObject());
        if (keep(model))
            out.append(std::move(model));
    }
    return out;
}

QJsonValue member(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key));
}

} // namespace

QString _plain(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('`'));
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && isTrimmedSpace(out.at(begin)))
        ++begin;
    while (end > begin && isTrimmedSpace(out.at(end - 1)))
        --end;
    return out.mid(begin, end - begin);
}

bool _isReportV2(const QJsonObject &object)
{
    const QJsonValue version = object.value(QLatin1String("schema_version"));
    return version.isDouble() && version.toDouble() == 2.0;
}

QJsonValue _readReport(const QJsonObject &detail)
{
    return detail.value(QLatin1String("report"));
}

JdAnalysisRequirementApiModel JdAnalysisRequirementApiModel::fromJson(const QJsonObject &json)
{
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
    m.questions = _modelList<JdAnalysisTopicQuestionApiModel>(
        member(json, "questions"), &JdAnalysisTopicQuestionApiModel::fromJson,
        [](const JdAnalysisTopicQuestionApiModel &q) { return !q.text.isEmpty(); });
    m.preparePoints = _textList(member(json, "prepare_points"));
    const QList<QString> quotes = _modelList<QString>(
        member(json, "evidence"), [](const QJsonObject &o) { return _text(o, "quote"); },
        [](const QString &quote) { return !quote.isEmpty(); });
    m.evidence = QStringList(quotes);
    return m;
}

JdAnalysisTopic JdAnalysisTopicApiModel::toDomain() const
{
    JdAnalysisTopic topic{title, why, {}, preparePoints, evidence};
    topic.questions.reserve(questions.size());
    for (const auto &question : questions)
        topic.questions.append({question.text, question.type});
    return topic;
}

JdAnalysisReportV2ApiModel JdAnalysisReportV2ApiModel::fromJson(const QJsonObject &json)
{
    JdAnalysisReportV2ApiModel m;
    m.jdTranscript = _text(json, "jd_transcript");
    m.conclusion = _text(json, "conclusion");
    m.roleName = _text(json, "role_name");
    m.requirements = _modelList<JdAnalysisRequirementApiModel>(
        member(json, "requirements"), &JdAnalysisRequirementApiModel::fromJson,
        [](const JdAnalysisRequirementApiModel &r) { return !r.text.isEmpty(); });
    m.topics = _modelList<JdAnalysisTopicApiModel>(member(json, "topics"), &JdAnalysisTopicApiModel::fromJson,
                                                   [](const JdAnalysisTopicApiModel &t) { return !t.title.isEmpty(); });
    m.knowledgeChecklist = _textList(member(json, "knowledge_checklist"));
    m.askEmployer = _textList(member(json, "ask_employer"));
    return m;
}

JdAnalysisReportV2 JdAnalysisReportV2ApiModel::toDomain() const
{
    JdAnalysisReportV2 report{jdTranscript, conclusion, roleName, {}, {}, knowledgeChecklist, askEmployer};
    report.requirements.reserve(requirements.size());
    for (const auto &requirement : requirements)
        report.requirements.append({requirement.level, requirement.text});
    report.topics = toDomainList(topics);
    return report;
}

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
