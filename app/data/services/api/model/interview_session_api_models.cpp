/*
 * Turns interview session settings into their wire forms and reads the reply that carries the edge
 * session's ids, token and address. The initial settings become a list of text pairs without the
 * absent optionals, while the in-session settings become an ordered JSON object with a fixed set
 * of members. The hashes cover the same fields as the defaulted equality, so a new field in either
 * settings struct needs a place in its toJson, toString and qHash.
 */
#include "interview_session_api_models.h"

#include "utils/json_read.h"
#include "utils/text_form.h"

#include <QHashFunctions>

namespace {

// The converter takes its wire text from this table, so a new mode needs a row here.
constexpr WireEnumEntry<InterviewCopilotSessionMode> kSessionModeEntries[] = {
    {InterviewCopilotSessionMode::singleStream, "singleStream", "singleStream"},
    {InterviewCopilotSessionMode::doubleStream, "doubleStream", "doubleStream"},
};
constexpr WireEnum<InterviewCopilotSessionMode> kSessionModes("InterviewCopilotSessionMode", kSessionModeEntries);

} // namespace

QString InterviewCopilotSessionModeApiConverter::toJson(InterviewCopilotSessionMode mode)
{
    return kSessionModes.wire(mode);
}

// A list of pairs keeps the order of the appends, and each value travels as text. With no optional
// set the result has five pairs, from type to knowledgeBase.
QList<QPair<QString, QString>> InterviewCopilotSessionInitialSettingsApiModel::toJson() const
{
    QList<QPair<QString, QString>> out;
    // This tests presence, not content: an optional holding "" is still sent, with an empty value.
    if (resumeId)
        out.append({QStringLiteral("resume_id"), *resumeId});
    out.append({QStringLiteral("type"), speechLanguageCode});
    out.append({QStringLiteral("mode"), InterviewCopilotSessionModeApiConverter::toJson(mode)});
    out.append({QStringLiteral("model_tier"), modelTier});
    out.append({QStringLiteral("silenceTimeout"), silenceTimeout});
    out.append({QStringLiteral("knowledgeBase"), knowledgeBase});
    if (translateToCode)
        out.append({QStringLiteral("translateTo"), *translateToCode});
    if (jdAttemptId)
        out.append({QStringLiteral("jd_attempt_id"), QString::number(*jdAttemptId)});
    if (selectedEdgeNodeId)
        out.append({QStringLiteral("edge_node_id"), *selectedEdgeNodeId});
    if (selectedEdgeRegion)
        out.append({QStringLiteral("edge_region"), *selectedEdgeRegion});
    return out;
}

QString InterviewCopilotSessionInitialSettingsApiModel::toString() const
{
    // The leading :: is needed because a plain toString would find this member function, which
    // takes no argument.
    return TextForm("InterviewCopilotSessionInitialSettingsApiModel")
        .field("resumeId", resumeId).field("speechLanguageCode", speechLanguageCode).field("mode", ::toString(mode))
        .field("modelTier", modelTier).field("silenceTimeout", silenceTimeout).field("knowledgeBase", knowledgeBase)
        .field("translateToCode", translateToCode).field("jdAttemptId", jdAttemptId)
        .field("selectedEdgeNodeId", selectedEdgeNodeId).field("selectedEdgeRegion", selectedEdgeRegion).text();
}

// An absent optional hashes like its fallback, so no resumeId collides with an empty one, and no
// jdAttemptId with -1. Equal objects still hash equal, and operator== tells the others apart.
size_t qHash(const InterviewCopilotSessionInitialSettingsApiModel &m, size_t seed) noexcept
{
    return qHashMulti(seed, m.resumeId.value_or(QString()), m.speechLanguageCode, int(m.mode), m.modelTier,
                      m.silenceTimeout, m.knowledgeBase, m.translateToCode.value_or(QString()),
                      m.jdAttemptId.value_or(-1), m.selectedEdgeNodeId.value_or(QString()),
                      m.selectedEdgeRegion.value_or(QString()));
}

OrderedJsonObject InterviewCopilotInSessionSettingsApiModel::toJson() const
{
    OrderedJsonObject o;
    // A default QJsonValue is JSON null, so an absent knowledgeBase still writes its key.
    o.insert(QStringLiteral("question"), question)
        .insert(QStringLiteral("cut"), cut)
        .insert(QStringLiteral("model_tier"), modelTier)
        .insert(QStringLiteral("knowledge_base"), knowledgeBase ? QJsonValue(*knowledgeBase) : QJsonValue())
        .insert(QStringLiteral("answer_instruction"), answerInstruction);
    return o;
}

QString InterviewCopilotInSessionSettingsApiModel::toString() const
{
    return TextForm("InterviewCopilotInSessionSettingsApiModel")
        .field("question", question).field("cut", cut).field("modelTier", modelTier)
        .field("knowledgeBase", knowledgeBase).field("answerInstruction", answerInstruction).text();
}

size_t qHash(const InterviewCopilotInSessionSettingsApiModel &m, size_t seed) noexcept
{
    // As hash input, -1 keeps an absent flag apart from false (0) and true (1).
    return qHashMulti(seed, m.question, m.cut, m.modelTier, m.knowledgeBase ? int(*m.knowledgeBase) : -1,
                      m.answerInstruction);
}

InterviewEdgePrepareResponseApiModel InterviewEdgePrepareResponseApiModel::fromJson(const QJsonObject &json)
{
    using namespace json_read;
    InterviewEdgePrepareResponseApiModel m;
    // A missing key reaches intFromJson as an undefined value, so that function decides what a
    // missing number means.
    m.sessionId = intFromJson(json.value(QStringLiteral("session_id")));
    m.contextId = intFromJson(json.value(QStringLiteral("context_id")));
    // Token and address fall back to an empty text, so callers have to test for emptiness; node
    // and region stay optional and keep absence visible.
    m.edgeSessionToken = optionalText(json.value(QStringLiteral("edge_session_token"))).value_or(QString());
    m.edgeTokenExpiresAtMs = intFromJson(json.value(QStringLiteral("edge_token_expires_at_ms")));
    m.edgeWsUrl = optionalText(json.value(QStringLiteral("edge_ws_url"))).value_or(QString());
    m.edgeNodeId = optionalText(json.value(QStringLiteral("edge_node_id")));
    m.edgeRegion = optionalText(json.value(QStringLiteral("edge_region")));
    return m;
}
