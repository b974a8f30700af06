/*
 * Builds finished resume and JD analysis attempts with fixed English texts, for tests that need a
 * full report to show. The topic helpers turn a title and a question count into a topic; the
 * attempt functions gather four such topics and a checklist into a report and attach it to a
 * succeeded attempt. Both reports contain topics with no question, one question and two.
 */
#pragma once

#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "domain/models/resume_analysis/resume_analysis_models.h"

// Reports for the analysis page's contents and report panel.
namespace onboarding_fixtures {

// The title is woven into the texts, so a topic's content can be recognised. It must not contain a
// place marker such as %1, because the question number is filled in by a second arg() over text
// that already holds the title.
inline ResumeAnalysisTopic resumeTopic(const QString &title, int questions)
{
    ResumeAnalysisTopic t;
    t.title = title;
    t.why = QStringLiteral("Why %1 will be asked about: the resume claims it without saying how.").arg(title);
    // A count of 0 leaves the list empty. Numbering starts at 1, so a count of 2 gives "question
    // 1" tagged Knowledge and "question 2" with an empty tag.
    for (int i = 0; i < questions; ++i)
        t.questions.append({QStringLiteral("%1: question %2, how exactly did you do it and what did it change?")
                                .arg(title).arg(i + 1),
                            i == 0 ? QStringLiteral("Knowledge") : QString()});
    t.answerPoints = {QStringLiteral("Start from the goal and the baseline."), QStringLiteral("Say what was yours.")};
    t.avoid = QStringLiteral("Claiming the team's result as your own.");
    // The first entry fills both fields and the second leaves its first field empty, so both cases
    // are covered.
    t.evidence = {{QStringLiteral("Experience"), QStringLiteral("Led %1 across three teams").arg(title)},
                  {QString(), QStringLiteral("Owned the rollout")}};
    return t;
}

// Four topics, the first without questions, and a checklist.
inline ResumeAnalysisAttemptDetail resumeAttempt(bool impression = true)
{
    ResumeAnalysisReportV5 r;
    // With false the impression keeps its default, which gives an otherwise identical report
    // without that text.
    if (impression)
        r.impression = QStringLiteral("A backend engineer who moved payments to a new stack; the interviewer will want "
                                      "to know how much of that was yours.");
    // The question counts are 0, 2, 1 and 1, so the report has four questions in all.
    r.topics = {resumeTopic(QStringLiteral("Payments migration"), 0), resumeTopic(QStringLiteral("Latency work"), 2),
                resumeTopic(QStringLiteral("Leading a small team"), 1), resumeTopic(QStringLiteral("Side projects"), 1)};
    r.knowledgeChecklist = {QStringLiteral("Consistent hashing"), QStringLiteral("Idempotency keys"),
                            QStringLiteral("TCP slow start")};
    ResumeAnalysisAttemptDetail d;
    d.attemptId = 3;
    d.status = ResumeAnalysisAttemptStatus::succeeded;
    d.reportV5 = r;
    return d;
}

// Follows the question pattern of resumeTopic(), but the evidence is a list of plain texts and
// there is no text on what to avoid.
inline JdAnalysisTopic jdTopic(const QString &title, int questions)
{
    JdAnalysisTopic t;
    t.title = title;
    t.why = QStringLiteral("The JD names %1 twice among the duties.").arg(title);
    for (int i = 0; i < questions; ++i)
        t.questions.append({QStringLiteral("%1: question %2, walk me through a case you handled.").arg(title).arg(i + 1),
                            i == 0 ? QStringLiteral("Knowledge") : QString()});
    t.preparePoints = {QStringLiteral("One case with numbers."), QStringLiteral("The trade-off you chose.")};
    t.evidence = {QStringLiteral("Design and own %1 end to end").arg(title), QStringLiteral("Strong communication")};
    return t;
}

inline JdAnalysisAttemptDetail jdAttempt()
{
    JdAnalysisReportV2 r;
    r.roleName = QStringLiteral("Backend engineer");
    r.conclusion = QStringLiteral("A platform role: expect depth on service design and on-call practice.");
    r.requirements = {{QStringLiteral("required"), QStringLiteral("Go or Java")},
                      {QStringLiteral("bonus"), QStringLiteral("Kafka")}};
    // The counts are 2, 0, 1 and 1, so here the topic without questions comes second, not first.
    r.topics = {jdTopic(QStringLiteral("Service design"), 2), jdTopic(QStringLiteral("Reliability"), 0),
                jdTopic(QStringLiteral("Data pipelines"), 1), jdTopic(QStringLiteral("Mentoring"), 1)};
    r.knowledgeChecklist = {QStringLiteral("HTTP caching"), QStringLiteral("Database indexes")};
    r.askEmployer = {QStringLiteral("How big is the team?"), QStringLiteral("Who is on call?"),
                     QStringLiteral("What does the first quarter look like?")};
    JdAnalysisAttemptDetail d;
    // Differs from the resume attempt's 3, so a mix-up of the two ids can be noticed.
    d.attemptId = 5;
    d.status = JdAnalysisAttemptStatus::succeeded;
    d.reportV2 = r;
    d.rawJdText = QStringLiteral("Backend engineer. Design and own services end to end.");
    return d;
}

} // namespace onboarding_fixtures
