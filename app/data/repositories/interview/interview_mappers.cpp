/*
 * Converts between the service's wire models and the app's domain models, without shared state.
 * List conversions hand their elements to the matching single-item overload through `domain`,
 * which finds only overloads declared above it in the header. Values in braces are matched by
 * position, so they must follow the member order of the target type.
 */
#include "interview_mappers.h"

#include "utils/map_list.h"

#include <algorithm>

namespace interview_mappers {

InterviewCopilotSessionInitialSettingsApiModel toApi(const InterviewCopilotSessionSettings &s)
{
    // Checked first, since the tier's id is read below; startInterviewCopilotSession() turns the
    // throw into an error result.
    if (!s.modelTier)
        throw InterviewModelTierNotLoadedException();
    InterviewCopilotSessionInitialSettingsApiModel m;
    if (s.resume)
        m.resumeId = s.resume->id;
    m.speechLanguageCode = s.speechLanguageCode;
    m.mode = s.mode;
    m.modelTier = s.modelTier->id;
    // This setting and the next travel as text, decimal digits here and "true" or "false" below,
    // while translateToCode is copied as it is.
    m.silenceTimeout = QString::number(s.silenceTimeout);
    m.knowledgeBase = s.knowledgeBaseEnabled ? QStringLiteral("true") : QStringLiteral("false");
    m.translateToCode = s.translateToCode;
    if (s.jdAttachment)
        m.jdAttemptId = s.jdAttachment->attemptId;
    m.selectedEdgeNodeId = s.selectedEdgeNodeId;
    m.selectedEdgeRegion = s.selectedEdgeRegion;
    return m;
}

InterviewCopilotInSessionSettingsApiModel toApi(const InterviewCopilotInSessionSettings &s)
{
    // "cut" always travels empty.
    return {s.question, QString(), s.modelTier, s.knowledgeBase, s.answerInstruction};
}

InterviewModelTierCatalog toDomain(const InterviewModelTiersResponseApiModel &response)
{
    InterviewModelTierCatalog catalog;
    // Copied as sent, even if the filter below drops that tier, so the id need not occur in the
    // list.
    catalog.defaultTierId = response.defaultTier;
    for (const auto &t : response.tiers) {
        if (!t.enabled || t.id.isEmpty())
            continue;
        catalog.tiers.append(std::make_shared<const InterviewModelTier>(
            InterviewModelTier{t.id, t.label, t.shortLabel, t.description, t.order, t.isDefault}));
    }
    // Equal orders keep the service's sequence: A(2), B(1), C(2) becomes B, A, C.
    std::stable_sort(catalog.tiers.begin(), catalog.tiers.end(),
                     [](const auto &a, const auto &b) { return a->order < b->order; });
    return catalog;
}

InterviewEdgeNode toDomain(const InterviewEdgeNodeApiModel &n)
{
    return {n.id, n.region, n.pingUrl, n.healthy, n.alive, n.ready, n.readinessChecked};
}

QList<InterviewEdgeNode> toDomain(const InterviewEdgeNodeListResponseApiModel &response)
{
    return mapList(response.nodes, domain);
}

InterviewHotword toDomain(const InterviewHotwordApiModel &hotword)
{
    return {hotword.text};
}

QList<InterviewHotword> toDomain(const InterviewHotwordListResponseApiModel &response)
{
    return mapList(response.items, domain);
}

InterviewHotwordGeneration toDomain(const InterviewHotwordGenerationApiModel &generation)
{
    return {mapList(generation.items, domain)};
}

InterviewLanguageCatalog toDomain(const InterviewLanguagesApiModel &languages)
{
    // Sources and targets have the same wire type, so one conversion serves both lists.
    const auto option = [](const InterviewLanguageOptionApiModel &o) {
        return InterviewLanguageOption{o.code, o.label, o.translationTargets, o.recommendedTranslationTarget};
    };
    InterviewLanguageCatalog c;
    c.nodeId = languages.nodeId;
    c.defaultSource = languages.defaultSource;
    for (const auto &s : languages.sources)
        c.sources.append(option(s));
    for (const auto &t : languages.targets)
        c.targets.append(option(t));
    return c;
}

QaPair toDomain(const QaPairApiModel &pair)
{
    return {pair.id, pair.question, pair.answer};
}

GetQaPairsResponse toDomain(const GetQaPairsResponseApiModel &page)
{
    return {mapList(page.pairs, domain), page.total, page.totalPage};
}

QaPairApiModel toApi(const QaPair &pair)
{
    return {pair.id, pair.question, pair.answer};
}

} // namespace interview_mappers
