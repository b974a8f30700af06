/*
 * Turns the first-layout report types into text and into hash values. Each toString names its type
 * and hands its members to a TextForm one by one; each qHash feeds the same members and the seed
 * to qHashMulti. Nested types are hashed through their own overloads, so the report's hash is
 * built from the leaves upwards. Equality is defaulted in the header and picks up a new member by
 * itself, but the member lists here are written by hand and have to be extended with it.
 */
#include "jd_analysis_report.h"

#include "utils/text_form.h"

QString JdAnalysisHero::toString() const
{
    return TextForm("JdAnalysisHero").field("title", title).field("subtitle", subtitle).text();
}

QString JdAnalysisValidationPoint::toString() const
{
    // The labels are string literals, so renaming a member leaves its label in the text unchanged.
    return TextForm("JdAnalysisValidationPoint")
        .field("title", title).field("summary", summary).field("evidence", evidence).text();
}

QString JdAnalysisCapabilityItem::toString() const
{
    return TextForm("JdAnalysisCapabilityItem")
        .field("name", name).field("signal", signal).field("why", why).field("evidence", evidence).text();
}

QString JdAnalysisCapabilitySection::toString() const
{
    return TextForm("JdAnalysisCapabilitySection")
        .field("title", title).field("summary", summary).field("items", items).field("evidence", evidence).text();
}

QString JdAnalysisQuestionFamily::toString() const
{
    return TextForm("JdAnalysisQuestionFamily")
        .field("priority", priority).field("title", title).field("summary", summary)
        .field("possibleQuestions", possibleQuestions).field("evidence", evidence)
        .field("goodSignal", goodSignal).field("riskSignal", riskSignal).text();
}

QString JdAnalysisPreparationCase::toString() const
{
    return TextForm("JdAnalysisPreparationCase")
        .field("title", title).field("why", why).field("proofPoints", proofPoints).field("evidence", evidence).text();
}

QString JdAnalysisLimit::toString() const
{
    return TextForm("JdAnalysisLimit").field("title", title).field("description", description).text();
}

QString JdAnalysisNextStep::toString() const
{
    return TextForm("JdAnalysisNextStep")
        .field("title", title).field("description", description)
        .field("primaryAction", primaryAction).field("secondaryAction", secondaryAction).text();
}

QString JdAnalysisReport::toString() const
{
    return TextForm("JdAnalysisReport")
        .field("hero", hero).field("validationPoints", validationPoints).field("capabilityMap", capabilityMap)
        .field("questionFamilies", questionFamilies).field("preparationCases", preparationCases)
        .field("limits", limits).field("nextStep", nextStep).text();
}

size_t qHash(const JdAnalysisHero &v, size_t seed) noexcept
{
    // The members are combined in order, so swapping title and subtitle normally gives another
    // hash, just as it makes the two values unequal.
    return qHashMulti(seed, v.title, v.subtitle);
}

size_t qHash(const JdAnalysisValidationPoint &v, size_t seed) noexcept
{
    // Qt hashes a string list element by element in order, which agrees with equality: the same
    // evidence in another order is a different value.
    return qHashMulti(seed, v.title, v.summary, v.evidence);
}

size_t qHash(const JdAnalysisCapabilityItem &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.name, v.signal, v.why, v.evidence);
}

size_t qHash(const JdAnalysisCapabilitySection &v, size_t seed) noexcept
{
    // Hashing items calls the JdAnalysisCapabilityItem overload for each element, found through
    // the element's type.
    return qHashMulti(seed, v.title, v.summary, v.items, v.evidence);
}

size_t qHash(const JdAnalysisQuestionFamily &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.priority, v.title, v.summary, v.possibleQuestions, v.evidence, v.goodSignal,
                      v.riskSignal);
}

size_t qHash(const JdAnalysisPreparationCase &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.why, v.proofPoints, v.evidence);
}

size_t qHash(const JdAnalysisLimit &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.description);
}

size_t qHash(const JdAnalysisNextStep &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.description, v.primaryAction, v.secondaryAction);
}

size_t qHash(const JdAnalysisReport &v, size_t seed) noexcept
{
    // A change to one evidence string of a capability item passes through the item's hash, its
    // section's and the list's before it reaches this one. Each call reads the text of the whole
    // report, so its cost grows with the report.
    return qHashMulti(seed, v.hero, v.validationPoints, v.capabilityMap, v.questionFamilies, v.preparationCases,
                      v.limits, v.nextStep);
}
