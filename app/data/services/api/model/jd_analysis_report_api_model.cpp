/*
 * Reads, writes, prints and hashes the first layout of a JD analysis report: a hero, five lists of
 * parts and a next step. _reportFromJson turns away other values and the second layout, then
 * JdAnalysisReportApiModel::fromJson decodes the tree from the top, handing each part to that
 * part's own fromJson. The part decoders let FormatException pass and only _reportFromJson catches
 * it, so one malformed element makes the whole report absent. Each type repeats the same four
 * operations, so a new field needs a place in its fromJson, toJson, toString and qHash.
 */
#include "jd_analysis_report_api_model.h"

#include "jd_analysis_report_v2_api_model.h"

#include "utils/json_read.h"
#include "utils/text_form.h"

#include <QJsonArray>

using json_read::Reader;

namespace {

// A text member: absent or null gives "", a string is kept as it is, anything else throws.
QString text(const Reader &r, const char *key)
{
    // Absent and empty become the same here, so toJson later writes "" where the input had no such
    // member.
    return r.optionalString(key).value_or(QString());
}

// An empty list becomes [] and not null, so the member stays an array in the output.
QJsonArray texts(const QStringList &values)
{
    return QJsonArray::fromStringList(values);
}

} // namespace

JdAnalysisHeroApiModel JdAnalysisHeroApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("hero"));
    // Values are matched to fields by position. Both are texts, so the compiler would not notice a
    // swap.
    return {text(r, "title"), text(r, "subtitle")};
}

QJsonObject JdAnalysisHeroApiModel::toJson() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
}


QString JdAnalysisHeroApiModel::toString() const
{
    return TextForm("JdAnalysisHeroApiModel").field("title", title).field("subtitle", subtitle).text();
}

JdAnalysisValidationPointApiModel JdAnalysisValidationPointApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("validation_points[]"));
    return {text(r, "title"), text(r, "summary"), r.textList("evidence")};
}

// The keys have to match those in fromJson letter for letter: a misspelt text key would read back
// as "" without an error.
QJsonObject JdAnalysisValidationPointApiModel::toJson() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("summary"), summary},
            {QStringLiteral("evidence"), texts(evidence)}};
}


QString JdAnalysisValidationPointApiModel::toString() const
{
    return TextForm("JdAnalysisValidationPointApiModel")
        .field("title", title).field("summary", summary).field("evidence", evidence).text();
}

JdAnalysisCapabilityItemApiModel JdAnalysisCapabilityItemApiModel::fromJson(const QJsonObject &json)
{
    // The Reader is told the list but not the position, so an error in the third item cannot say
    // that it was the third.
    const Reader r(json, QStringLiteral("items[]"));
    return {text(r, "name"), text(r, "signal"), text(r, "why"), r.textList("evidence")};
}

QJsonObject JdAnalysisCapabilityItemApiModel::toJson() const
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("signal"), signal}, {QStringLiteral("why"), why},
            {QStringLiteral("evidence"), texts(evidence)}};
}


QString JdAnalysisCapabilityItemApiModel::toString() const
{
    return TextForm("JdAnalysisCapabilityItemApiModel")
        .field("name", name).field("signal", signal).field("why", why).field("evidence", evidence).text();
}

JdAnalysisCapabilitySectionApiModel JdAnalysisCapabilitySectionApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("capability_map[]"));
    // The one list nested inside another list's elements. The items are decoded before the
    // section's own evidence, and a failing item abandons the section and with it the report.
    return {text(r, "title"), text(r, "summary"),
            r.modelList<JdAnalysisCapabilityItemApiModel>("items", &JdAnalysisCapabilityItemApiModel::fromJson),
            r.textList("evidence")};
}

QJsonObject JdAnalysisCapabilitySectionApiModel::toJson() const
{
    // Items are structs and go through toJsonArray, which needs their toJson; evidence is plain
    // text and goes through texts.
    return {{QStringLiteral("title"), title}, {QStringLiteral("summary"), summary},
            {QStringLiteral("items"), json_read::toJsonArray(items)}, {QStringLiteral("evidence"), texts(evidence)}};
}


QString JdAnalysisCapabilitySectionApiModel::toString() const
{
    return TextForm("JdAnalysisCapabilitySectionApiModel")
        .field("title", title).field("summary", summary).field("items", items).field("evidence", evidence).text();
}

JdAnalysisQuestionFamilyApiModel JdAnalysisQuestionFamilyApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("question_families[]"));
    // Seven values are placed by position. The two lists stand side by side, as do the two
    // signals, so exchanging either pair would compile and mix up their meaning. The priority is
    // any text; it is not checked against a set of known values.
    return {text(r, "priority"), text(r, "title"), text(r, "summary"), r.textList("possible_questions"),
            r.textList("evidence"), text(r, "good_signal"), text(r, "risk_signal")};
}

QJsonObject JdAnalysisQuestionFamilyApiModel::toJson() const
{
    return {{QStringLiteral("priority"), priority},
            {QStringLiteral("title"), title},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("possible_questions"), texts(possibleQuestions)},
            {QStringLiteral("evidence"), texts(evidence)},
            {QStringLiteral("good_signal"), goodSignal},
            {QStringLiteral("risk_signal"), riskSignal}};
}


QString JdAnalysisQuestionFamilyApiModel::toString() const
{
    return TextForm("JdAnalysisQuestionFamilyApiModel")
        .field("priority", priority).field("title", title).field("summary", summary)
        .field("possibleQuestions", possibleQuestions).field("evidence", evidence)
        .field("goodSignal", goodSignal).field("riskSignal", riskSignal).text();
}

JdAnalysisPreparationCaseApiModel JdAnalysisPreparationCaseApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("preparation_cases[]"));
    // proof_points and evidence have the same type, so their order here must follow the struct.
    return {text(r, "title"), text(r, "why"), r.textList("proof_points"), r.textList("evidence")};
}

QJsonObject JdAnalysisPreparationCaseApiModel::toJson() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("why"), why},
            {QStringLiteral("proof_points"), texts(proofPoints)}, {QStringLiteral("evidence"), texts(evidence)}};
}


QString JdAnalysisPreparationCaseApiModel::toString() const
{
    return TextForm("JdAnalysisPreparationCaseApiModel")
        .field("title", title).field("why", why).field("proofPoints", proofPoints).field("evidence", evidence).text();
}

JdAnalysisLimitApiModel JdAnalysisLimitApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("limits[]"));
    // An element without either member is still accepted, as a limit with two empty texts.
    return {text(r, "title"), text(r, "description")};
}

QJsonObject JdAnalysisLimitApiModel::toJson() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("description"), description}};
}


QString JdAnalysisLimitApiModel::toString() const
{
    return TextForm("JdAnalysisLimitApiModel").field("title", title).field("description", description).text();
}

JdAnalysisNextStepApiModel JdAnalysisNextStepApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("next_step"));
    // A missing action comes out as "", so code that wants to know whether there is one has to
    // test for an empty text.
    return {text(r, "title"), text(r, "description"), text(r, "primary_action"), text(r, "secondary_action")};
}

QJsonObject JdAnalysisNextStepApiModel::toJson() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("description"), description},
            {QStringLiteral("primary_action"), primaryAction}, {QStringLiteral("secondary_action"), secondaryAction}};
}


QString JdAnalysisNextStepApiModel::toString() const
{
    return TextForm("JdAnalysisNextStepApiModel")
        .field("title", title).field("description", description)
        .field("primaryAction", primaryAction).field("secondaryAction", secondaryAction).text();
}

JdAnalysisReportApiModel JdAnalysisReportApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("report"));
    JdAnalysisReportApiModel m;
    // hero and next_step are single objects and go through objectMember, the other five members
    // through modelList. The first exception ends the decoding, and the partly filled m is
    // discarded.
    m.hero = JdAnalysisHeroApiModel::fromJson(r.objectMember("hero"));
    m.validationPoints =
        r.modelList<JdAnalysisValidationPointApiModel>("validation_points", &JdAnalysisValidationPointApiModel::fromJson);
    m.capabilityMap =
        r.modelList<JdAnalysisCapabilitySectionApiModel>("capability_map", &JdAnalysisCapabilitySectionApiModel::fromJson);
    m.questionFamilies =
        r.modelList<JdAnalysisQuestionFamilyApiModel>("question_families", &JdAnalysisQuestionFamilyApiModel::fromJson);
    m.preparationCases =
        r.modelList<JdAnalysisPreparationCaseApiModel>("preparation_cases", &JdAnalysisPreparationCaseApiModel::fromJson);
    m.limits = r.modelList<JdAnalysisLimitApiModel>("limits", &JdAnalysisLimitApiModel::fromJson);
    m.nextStep = JdAnalysisNextStepApiModel::fromJson(r.objectMember("next_step"));
    return m;
}

// All seven members are written even when their lists are empty.
// JdAnalysisAttemptDetailApiModel::toJson places this object under "report".
QJsonObject JdAnalysisReportApiModel::toJson() const
{
    return {{QStringLiteral("hero"), hero.toJson()},
            {QStringLiteral("validation_points"), json_read::toJsonArray(validationPoints)},
            {QStringLiteral("capability_map"), json_read::toJsonArray(capabilityMap)},
            {QStringLiteral("question_families"), json_read::toJsonArray(questionFamilies)},
            {QStringLiteral("preparation_cases"), json_read::toJsonArray(preparationCases)},
            {QStringLiteral("limits"), json_read::toJsonArray(limits)},
            {QStringLiteral("next_step"), nextStep.toJson()}};
}


// Covers all the parts, so the text of an attempt, which includes this one, grows with the report,
// whereas a second-layout report adds only a flag there.
QString JdAnalysisReportApiModel::toString() const
{
    return TextForm("JdAnalysisReportApiModel")
        .field("hero", hero).field("validationPoints", validationPoints).field("capabilityMap", capabilityMap)
        .field("questionFamilies", questionFamilies).field("preparationCases", preparationCases)
        .field("limits", limits).field("nextStep", nextStep).text();
}

// qHashMulti depends on the order of its arguments, so exchanging title and subtitle normally
// gives another hash. The overloads below work the same way, each over the fields of its type.
size_t qHash(const JdAnalysisHeroApiModel &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.subtitle);
}

size_t qHash(const JdAnalysisValidationPointApiModel &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.summary, v.evidence);
}

size_t qHash(const JdAnalysisCapabilityItemApiModel &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.name, v.signal, v.why, v.evidence);
}

size_t qHash(const JdAnalysisCapabilitySectionApiModel &v, size_t seed) noexcept
{
    // Hashing a QList calls qHash on each element, so the item type must keep its own overload for
    // this to compile.
    return qHashMulti(seed, v.title, v.summary, v.items, v.evidence);
}

size_t qHash(const JdAnalysisQuestionFamilyApiModel &v, size_t seed) noexcept
{
    // Both lists are hashed as sequences: the same questions in another order normally hash
    // differently, in line with QList equality, which also depends on order.
    return qHashMulti(seed, v.priority, v.title, v.summary, v.possibleQuestions, v.evidence, v.goodSignal,
                      v.riskSignal);
}

size_t qHash(const JdAnalysisPreparationCaseApiModel &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.why, v.proofPoints, v.evidence);
}

size_t qHash(const JdAnalysisLimitApiModel &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.description);
}

size_t qHash(const JdAnalysisNextStepApiModel &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.description, v.primaryAction, v.secondaryAction);
}

// Walks the whole tree through the overloads above on each call and caches nothing, so hashing a
// report costs time in proportion to its size.
size_t qHash(const JdAnalysisReportApiModel &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.hero, v.validationPoints, v.capabilityMap, v.questionFamilies, v.preparationCases,
                      v.limits, v.nextStep);
}

// Gives a report only for a first-layout object that decodes completely. Null, a missing member, a
// text or an array gives none, just like a malformed report, so the caller cannot tell these cases
// apart.
std::optional<JdAnalysisReportApiModel> _reportFromJson(const QJsonValue &raw)
{
    if (!raw.isObject())
        return std::nullopt;
    const QJsonObject object = raw.toObject();
    // This has to come before decoding. The readers above fill missing texts with "" and do not
    // look at members they do not know, so a second-layout object might otherwise pass as a nearly
    // empty first-layout report.
    if (_isReportV2(object))
        return std::nullopt;
    // Only FormatException means an unreadable report; an exception of an unrelated type still
    // reaches the caller.
    try {
        return JdAnalysisReportApiModel::fromJson(object);
    } catch (const FormatException &) {
        // An unreadable first-layout report is simply absent.
        return std::nullopt;
    }
}
