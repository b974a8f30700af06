/*
 * Gives the second-layout report its short title, its text form and its hashes. The title is
 * worked out from the stored members on each call and is not kept, so neither toString nor qHash
 * includes it. The hashes nest like the data: questions feed topics, and topics and requirements
 * feed the report.
 */
#include "jd_analysis_report_v2.h"

#include "utils/text_form.h"

namespace {

// The first `count` code points; a surrogate pair counts as one and is never split.
QString leadingCodePoints(const QString &text, int count)
{
    // Counts UTF-16 units, while taken counts code points. A text shorter than count is returned
    // whole.
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken) {
        // The size check comes before the read of the next unit, so a high surrogate at the very
        // end counts as one unit.
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        // For an "a", a surrogate pair and a "b" with count 2, end goes 0, 1, 3, and the result is
        // the "a" with the whole pair.
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

} // namespace

bool JdAnalysisRequirement::isBonus() const
{
    // The service's wire value, compared as it is sent.
    return level == QStringLiteral("加分");
}

QString JdAnalysisRequirement::toString() const
{
    return TextForm("JdAnalysisRequirement").field("level", level).field("text", text).text();
}

QString JdAnalysisTopicQuestion::toString() const
{
    return TextForm("JdAnalysisTopicQuestion").field("text", text).field("type", type).text();
}

QString JdAnalysisTopic::toString() const
{
    return TextForm("JdAnalysisTopic")
        .field("title", title).field("why", why).field("questions", questions)
        .field("preparePoints", preparePoints).field("evidence", evidence).text();
}

QString JdAnalysisReportV2::displayTitle() const
{
    if (!roleName.isEmpty())
        return roleName;
    // Only an empty topic list leads on to the conclusion; the first topic's title is returned as
    // it stands.
    if (!topics.isEmpty())
        return topics.first().title;
    // A conclusion of 40 code points is cut to 30 with no ellipsis added; an empty one gives an
    // empty title.
    return leadingCodePoints(conclusion, kConclusionTitleCodePoints);
}

QString JdAnalysisReportV2::toString() const
{
    return TextForm("JdAnalysisReportV2")
        .field("jdTranscript", jdTranscript).field("conclusion", conclusion).field("roleName", roleName)
        .field("requirements", requirements).field("topics", topics)
        .field("knowledgeChecklist", knowledgeChecklist).field("askEmployer", askEmployer).text();
}

size_t qHash(const JdAnalysisRequirement &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.level, v.text);
}

size_t qHash(const JdAnalysisTopicQuestion &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.text, v.type);
}

size_t qHash(const JdAnalysisTopic &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.title, v.why, v.questions, v.preparePoints, v.evidence);
}

size_t qHash(const JdAnalysisReportV2 &v, size_t seed) noexcept
{
    return qHashMulti(seed, v.jdTranscript, v.conclusion, v.roleName, v.requirements, v.topics, v.knowledgeChecklist,
                      v.askEmployer);
}
