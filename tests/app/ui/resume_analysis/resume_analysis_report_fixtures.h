/*
 * Builds fixed report values for the report view's tests: one made of topics with questions, one
 * made of claims, strong cards and next steps, and a finished attempt to go with them. Each
 * function returns a fresh value, so a test can change its copy without affecting another.
 * Ordinary text is mixed with awkward input such as blank or padded strings, markup and unset
 * fields, and the shared constants let a test name the same text that a report holds.
 */
#pragma once

#include "domain/models/resume_analysis/resume_analysis_models.h"

// Reports as the service sends them, for the report view's tests and pictures.
namespace report_fixtures {

// The "decide beforehand" prefix in its full-width form, with a comma, "first" and a colon.
inline const QString kThinkFirst = QStringLiteral(u"\u8fd9\u91cc\u7b80\u5386\u6ca1\u5199\uff0c\u9762\u8bd5\u524d\u5148\u60f3\u597d\uff1a");
// The second value of a question is one of these three labels, except in the topic lead, which
// uses an English text outside the set.
inline const QString kKnowledge = QStringLiteral(u"\u4e13\u4e1a\u77e5\u8bc6");
inline const QString kChallenge = QStringLiteral(u"\u6311\u6218\u8ffd\u95ee");
inline const QString kExperience = QStringLiteral(u"\u7ecf\u5386\u6df1\u6316");
// Markup in service text, which must show as the characters it is.
inline const QString kMarkup = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:9/x.png\">");

// The first topic has no questions; the fourth's question is never among the first ones.
inline ResumeAnalysisReportV5 currentReport()
{
    ResumeAnalysisReportV5 r;
    r.impression = QStringLiteral("A backend engineer who moved payments to a new stack; the interviewer will want to "
                                  "know how much of that was yours.");
    // Besides the questions, the avoid text stays unset, so this topic has only a title, a reason,
    // an answer point and evidence.
    ResumeAnalysisTopic migration;
    migration.title = QStringLiteral("Payments migration");
    migration.why = QStringLiteral("The biggest claim on the page, with no numbers behind it.");
    migration.answerPoints = {QStringLiteral("Name the cut-over plan and who signed it off.")};
    migration.evidence = {{QStringLiteral("Experience"), QStringLiteral("Led the payments migration")}};
    ResumeAnalysisTopic latency;
    latency.title = QStringLiteral("Latency work");
    latency.why = QStringLiteral("A 40% drop invites questions about how it was measured.");
    latency.questions = {{QStringLiteral("How did you measure the 40% drop in p99 latency?"), kKnowledge},
                         {QStringLiteral("What would you do differently with hindsight?"), kChallenge}};
    // Only the first point carries the prefix, so one list holds both a prefixed and a plain
    // answer point.
    latency.answerPoints = {kThinkFirst + QStringLiteral("how many people worked on it."),
                            QStringLiteral("Start from the baseline and the tool that measured it.")};
    latency.avoid = QStringLiteral("Claiming the whole result as yours alone.");
    // The quote brings its own corner brackets, outer spaces and inner straight quotes; the second
    // entry has a null section name.
    latency.evidence = {{QStringLiteral("Experience"), QStringLiteral(u" \u300c Cut p99 latency by \"40%\" in a quarter \u300d ")},
                        {QString(), QStringLiteral("Owned the on-call rota")}};
    ResumeAnalysisTopic lead;
    lead.title = QStringLiteral("Leading a small team");
    lead.questions = {{kMarkup, QStringLiteral("Culture fit")}};
    ResumeAnalysisTopic side;
    side.title = QStringLiteral("Side projects");
    side.questions = {{QStringLiteral("What did the side project teach you?"), kExperience}};
    // The order counts: latency gives two questions and lead one, so the question of side is the
    // fourth in the report.
    r.topics = {migration, latency, lead, side};
    r.knowledgeChecklist = {QStringLiteral("Consistent hashing"), QStringLiteral("Idempotency keys"),
                            QStringLiteral("TCP slow start")};
    return r;
}

// No follow-up items: the claims section comes first and is numbered 01. The first claim has
// a blank title; the limits are all blank.
inline ResumeAnalysisReport legacyReport()
{
    ResumeAnalysisReport r;
    r.hero = {QStringLiteral("A steady backend profile"), QStringLiteral("Read as an interviewer would."),
              QStringLiteral("The payments migration"), QStringLiteral("Credible, with gaps in scope.")};
    ResumeAnalysisRealityCheckItem first;
    // Three spaces are not an empty string, so a plain isEmpty() test would take this for a title;
    // only trimming shows that it is blank.
    first.whatItClaims = QStringLiteral("   ");
    first.sourceSection = QStringLiteral(" Experience ");
    first.theGap = QStringLiteral("  No team size given.  ");
    first.resumeQuote = QStringLiteral("Led the migration");
    first.prepAnswer = QStringLiteral("Say who did what.");
    ResumeAnalysisRealityCheckItem second;
    // This claim has what the first lacks, a title and covered evidence, and leaves the section,
    // gap, quote and prepared answer unset.
    second.whatItClaims = QStringLiteral("Cut latency by 40%");
    second.whatEvidenceCovers = QStringLiteral("A before and after figure.");
    ResumeAnalysisStrongCard strong;
    strong.title = QStringLiteral("Operational ownership");
    // The second entry is only spaces, next to one with real text.
    strong.evidence = {QStringLiteral("on-call"), QStringLiteral("  ")};
    strong.howToPlay = QStringLiteral("Tell one incident end to end.");
    r.realityCheck = {first, second};
    r.strongCards = {strong};
    // The list has one entry, so checking the list for emptiness is not enough to find that there
    // is nothing to show.
    r.limits = {{QStringLiteral(" "), QString()}};
    r.nextStep = {QStringLiteral("Before the interview"), QStringLiteral("Two things to settle."),
                  QStringLiteral("Write down the team size."), QStringLiteral("Rehearse the incident story.")};
    return r;
}

// Only the id varies; the resume is always 7 and the tier "good", and the remaining fields keep
// their defaults.
inline ResumeAnalysisAttemptDetail succeeded(qint64 id)
{
    ResumeAnalysisAttemptDetail d;
    d.attemptId = id;
    d.status = ResumeAnalysisAttemptStatus::succeeded;
    d.resumeId = 7;
    d.tierId = QStringLiteral("good");
    return d;
}

} // namespace report_fixtures
