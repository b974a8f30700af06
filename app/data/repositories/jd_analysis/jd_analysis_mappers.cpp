#include "jd_analysis_mappers.h"

#include "utils/map_list.h"

namespace jd_analysis_mappers {

JdAnalysisConfig toDomain(const JdAnalysisConfigApiModel &wire)
{
    // The empty braces hold the place of `tiers`, filled below, so that the limits and the quota
    // land in their own fields.
    JdAnalysisConfig config{{}, wire.maxImages, wire.maxImageBytes, wire.freeQuotaUsed};
    config.tiers.reserve(wire.tiers.size());
    for (const auto &tier : wire.tiers)
        config.tiers.append({tier.id, tier.label, tier.points, tier.freeQuota});
    return config;
}

JdAnalysisAttemptList toDomain(const JdAnalysisAttemptListResponseApiModel &wire)
{
    // `attempts` starts empty here and is filled in the order of the reply.
    JdAnalysisAttemptList list{{}, wire.totalPages};
    list.attempts.reserve(wire.attempts.size());
    for (const auto &item : wire.attempts)
        list.attempts.append({item.attemptId, item.status, item.title, item.createdAt, item.updatedAt, item.errorCode});
    return list;
}

JdAnalysisAttemptDetail toDomain(const JdAnalysisAttemptDetailApiModel &wire)
{
    JdAnalysisAttemptDetail detail;
    detail.attemptId = wire.attemptId;
    detail.status = wire.status;
    detail.tierId = wire.tierId;
    // The two report forms are tested separately: a detail may end up with one, both or neither,
    // for instance while it carries only a status or an error code. Code that reads a detail must
    // check each before use.
    if (wire.report)
        detail.report = toDomain(*wire.report);
    if (wire.reportV2)
        detail.reportV2 = toDomain(*wire.reportV2);
    // Copied whether or not a report is present, as are the error fields.
    detail.rawJdText = wire.rawJdText;
    detail.errorCode = wire.errorCode;
    detail.errorMessage = wire.errorMessage;
    return detail;
}

JdAnalysisCreateResult toDomain(const JdAnalysisCreateResponseApiModel &wire)
{
    return {wire.attemptId, wire.status};
}

JdAnalysisHero toDomain(const JdAnalysisHeroApiModel &wire)
{
    return {wire.title, wire.subtitle};
}

JdAnalysisValidationPoint toDomain(const JdAnalysisValidationPointApiModel &wire)
{
    return {wire.title, wire.summary, wire.evidence};
}

JdAnalysisCapabilityItem toDomain(const JdAnalysisCapabilityItemApiModel &wire)
{
    return {wire.name, wire.signal, wire.why, wire.evidence};
}

JdAnalysisCapabilitySection toDomain(const JdAnalysisCapabilitySectionApiModel &wire)
{
    // The items are mapped by the capability item overload, which `domain` finds from the element
    // type.
    return {wire.title, wire.summary, mapList(wire.items, domain), wire.evidence};
}

JdAnalysisQuestionFamily toDomain(const JdAnalysisQuestionFamilyApiModel &wire)
{
    // Seven values by position, with texts on both sides of the question list; a new domain field
    // in the middle would shift those after it.
    return {wire.priority, wire.title,      wire.summary,   wire.possibleQuestions,
            wire.evidence, wire.goodSignal, wire.riskSignal};
}

JdAnalysisPreparationCase toDomain(const JdAnalysisPreparationCaseApiModel &wire)
{
    return {wire.title, wire.why, wire.proofPoints, wire.evidence};
}

JdAnalysisLimit toDomain(const JdAnalysisLimitApiModel &wire)
{
    return {wire.title, wire.description};
}

JdAnalysisNextStep toDomain(const JdAnalysisNextStepApiModel &wire)
{
    return {wire.title, wire.description, wire.primaryAction, wire.secondaryAction};
}

JdAnalysisReport toDomain(const JdAnalysisReportApiModel &wire)
{
    // Hero and next step are single parts, mapped directly and present in each report; the five
    // sections between them are lists and may be empty.
    return {toDomain(wire.hero),
            mapList(wire.validationPoints, domain),
            mapList(wire.capabilityMap, domain),
            mapList(wire.questionFamilies, domain),
            mapList(wire.preparationCases, domain),
            mapList(wire.limits, domain),
            toDomain(wire.nextStep)};
}

JdAnalysisTopic toDomain(const JdAnalysisTopicApiModel &wire)
{
    // The questions are left empty at their position and appended below, since each one is built
    // in place from its text and type without an overload of its own.
    JdAnalysisTopic topic{wire.title, wire.why, {}, wire.preparePoints, wire.evidence};
    topic.questions.reserve(wire.questions.size());
    for (const auto &question : wire.questions)
        topic.questions.append({question.text, question.type});
    return topic;
}

JdAnalysisReportV2 toDomain(const JdAnalysisReportV2ApiModel &wire)
{
    // Two empty places, for requirements and topics in that order; both are filled below, after
    // the checklist and the employer questions are already set.
    JdAnalysisReportV2 report{wire.jdTranscript, wire.conclusion, wire.roleName, {}, {}, wire.knowledgeChecklist,
                              wire.askEmployer};
    report.requirements.reserve(wire.requirements.size());
    for (const auto &requirement : wire.requirements)
        report.requirements.append({requirement.level, requirement.text});
    // Topics have an overload, so mapList does here what the loop above does by hand for
    // requirements.
    report.topics = mapList(wire.topics, domain);
    return report;
}

} // namespace jd_analysis_mappers
