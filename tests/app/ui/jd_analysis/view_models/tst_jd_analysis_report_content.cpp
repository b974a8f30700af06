/*
 * Feeds hand-built attempts to JdAnalysisReportContent and checks what it then exposes: the page
 * to show, the header texts, and the row models of both report layouts. The builders below make an
 * attempt with a given status and with one, both or neither of the reports, and the tests fill in
 * further fields where they need them. Data enters through setAttempt(), and the layout tests call
 * it repeatedly on one object to check that the rows follow the latest attempt. The jd_report
 * helper functions are called directly, without a content object.
 */
#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"

#include <QAbstractItemModelTester>
#include <QTest>

// What the report views show of an attempt: which page, the first questions and their
// topics, quotes without their marks, the fundamentals' numbers, the requirement rows, the
// original JD and the first layout's sections and bullets.
namespace {

// The service's type words and its "bonus" level.
const QString kKnowledge = QStringLiteral("\u4e13\u4e1a\u77e5\u8bc6");
const QString kBonus = QStringLiteral("\u52a0\u5206");

// Question texts are numbered from 0, so topic("b", 2) holds "b q0" and "b q1". Only the first
// question gets a type; the others have an empty one.
JdAnalysisTopic topic(const QString &title, int questions)
{
    JdAnalysisTopic t;
    t.title = title;
    for (int i = 0; i < questions; ++i)
        t.questions.append({title + QStringLiteral(" q") + QString::number(i), i == 0 ? kKnowledge : QString()});
    return t;
}

// Status and reports are set independently, so that unusual mixes can be built, such as a queued
// attempt that already has a report. A false flag leaves that report unset.
JdAnalysisAttemptDetail attempt(JdAnalysisAttemptStatus status, bool v1, bool v2)
{
    JdAnalysisAttemptDetail a;
    a.attemptId = 9;
    a.status = status;
    if (v1) {
        JdAnalysisReport report;
        report.hero = {QStringLiteral("Hero"), QStringLiteral("Sub")};
        a.report = report;
    }
    if (v2) {
        JdAnalysisReportV2 report;
        report.roleName = QStringLiteral("Backend");
        a.reportV2 = report;
    }
    return a;
}

} // namespace

class TestJdAnalysisReportContent : public QObject {
    Q_OBJECT
private slots:
    void page_data()
    {
        // The status travels as an int, and page() casts it back to the enum.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("v1");
        QTest::addColumn<bool>("v2");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        // The status is decided before the reports: even with both present, a queued attempt shows
        // progress.
        QTest::newRow("queued with a report: progress")
            << int(JdAnalysisAttemptStatus::queued) << true << true << "progress" << "Generating report";
        QTest::newRow("running") << int(JdAnalysisAttemptStatus::running) << false << false << "progress"
                                 << "Generating report";
        QTest::newRow("failed") << int(JdAnalysisAttemptStatus::failed) << false << false << "ended" << "Failed";
        QTest::newRow("abandoned") << int(JdAnalysisAttemptStatus::abandoned) << true << false << "ended"
                                   << "Canceled";
        // The page of the second layout has no header title, hence the empty string.
        QTest::newRow("both reports: second wins") << int(JdAnalysisAttemptStatus::succeeded) << true << true << "v2"
                                                   << "";
        QTest::newRow("first only") << int(JdAnalysisAttemptStatus::succeeded) << true << false << "v1" << "Hero";
        QTest::newRow("neither") << int(JdAnalysisAttemptStatus::succeeded) << false << false << "unavailable"
                                 << "Report unavailable";
    }
    void page()
    {
        QFETCH(int, status);
        QFETCH(bool, v1);
        QFETCH(bool, v2);
        QFETCH(QString, page);
        QFETCH(QString, title);
        JdAnalysisReportContent content;
        content.setAttempt(attempt(JdAnalysisAttemptStatus(status), v1, v2));
        QCOMPARE(content.page(), page);
        QCOMPARE(content.headerTitle(), title);
        // The attachment title follows the reports and not the status: the queued row expects
        // "Backend" here while its page is still "progress". The second report wins again, and
        // without a report the title is empty.
        QCOMPARE(content.attachmentTitle(), v2 ? QStringLiteral("Backend") : v1 ? QStringLiteral("Hero") : QString());
    }

    // The reason of an ended attempt: its message, even an empty one, else its code.
    void endedBody_data()
    {
        // An invalid QVariant stands for a field that is absent, while QVariant(QString()) is
        // present but empty. A plain QString column could not keep the two cases clearly apart.
        QTest::addColumn<QVariant>("message");
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<QString>("body");
        QTest::newRow("message") << QVariant(QStringLiteral("Too long")) << QVariant(QStringLiteral("E1"))
                                 << "Too long";
        QTest::newRow("empty message hides the code") << QVariant(QString()) << QVariant(QStringLiteral("E1")) << "";
        QTest::newRow("no message: the code") << QVariant() << QVariant(QStringLiteral("E1")) << "E1";
        QTest::newRow("neither") << QVariant() << QVariant() << "";
    }
    void endedBody()
    {
        QFETCH(QVariant, message);
        QFETCH(QVariant, code);
        QFETCH(QString, body);
        auto a = attempt(JdAnalysisAttemptStatus::failed, false, false);
        // isValid() is the right question here. A test for emptiness would drop the empty message,
        // and the code would then show in its place.
        if (message.isValid())
            a.errorMessage = message.toString();
        if (code.isValid())
            a.errorCode = code.toString();
        JdAnalysisReportContent content;
        content.setAttempt(a);
        QCOMPARE(content.headerBody(), body);
    }

    // Topics 1 to 4, the first without questions: two first questions, opening topics 2 and 3.
    void firstQuestionsSkipEmptyTopics()
    {
        JdAnalysisReportV2 report;
        report.topics = {topic(QStringLiteral("a"), 0), topic(QStringLiteral("b"), 2), topic(QStringLiteral("c"), 1),
                         topic(QStringLiteral("d"), 1)};
        const auto rows = jd_report::firstQuestions(report);
        QCOMPARE(rows.size(), 2);
        // position counts the rows, while topicIndex points into report.topics, so a row can lead
        // back to its topic. As "a" is skipped, row 0 has topicIndex 1. Topic "b" gives only its
        // first question although it has two, and "d" gives no row.
        QCOMPARE(rows.at(0).position, 0);
        QCOMPARE(rows.at(0).topicIndex, 1);
        QCOMPARE(rows.at(0).text, QStringLiteral("b q0"));
        QCOMPARE(rows.at(1).topicIndex, 2);
        // A single question has a wording of its own, without the number.
        QCOMPARE(jd_report::firstQuestionsTitle(1), QStringLiteral("The question most likely to come first"));
        QCOMPARE(jd_report::firstQuestionsTitle(3), QStringLiteral("The 3 questions most likely to come first"));
    }

    void bareQuote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bare");
        QTest::newRow("blanks and corner brackets")
            << QStringLiteral(" \u3000\u300cFive years \"Go\" experience\u300d ")
            << QStringLiteral("Five years \"Go\" experience");
        // Nested marks come off layer by layer, first the curly pair and then the straight one.
        QTest::newRow("curly and straight quotes") << QStringLiteral("\u201c'Own it'\u201d") << QStringLiteral("Own it");
        QTest::newRow("white corner brackets") << QStringLiteral("\u300eKafka\u300f") << QStringLiteral("Kafka");
        // Blanks stand between the marks here, so stripping has to take both in turn until nothing
        // is left. One pass for blanks and one for marks would leave something behind.
        QTest::newRow("only marks") << QStringLiteral(" \u201c\u201d ' ") << QString();
        QTest::newRow("nothing to strip") << QStringLiteral("Plain") << QStringLiteral("Plain");
    }
    void bareQuote()
    {
        QFETCH(QString, text);
        QFETCH(QString, bare);
        QCOMPARE(jd_report::bareQuote(text), bare);
    }

    void checklistNumbers()
    {
        // Numbers are padded to at least two digits; longer ones are not cut.
        QCOMPARE(jd_report::checklistNumber(1), QStringLiteral("01"));
        QCOMPARE(jd_report::checklistNumber(9), QStringLiteral("09"));
        QCOMPARE(jd_report::checklistNumber(10), QStringLiteral("10"));
        QCOMPARE(jd_report::checklistNumber(100), QStringLiteral("100"));
    }

    void questionTypes()
    {
        QCOMPARE(jd_report::questionTypeLabel(kKnowledge), QStringLiteral("Knowledge"));
        QCOMPARE(jd_report::questionTypeLook(kKnowledge), QStringLiteral("knowledge"));
        // A type that is not known is shown as it came and gets the neutral look, so a new word
        // from the service still appears.
        QCOMPARE(jd_report::questionTypeLabel(QStringLiteral("Culture")), QStringLiteral("Culture"));
        QCOMPARE(jd_report::questionTypeLook(QStringLiteral("Culture")), QStringLiteral("neutral"));
        QCOMPARE(jd_report::questionTypeLabel(QString()), QString());
    }

    // Lists of the second layout, fed through the model tester: requirements split by level
    // (only exactly "bonus" is a bonus), the numbered lists, topic items, and the original JD.
    void secondLayoutRows()
    {
        JdAnalysisReportContent content;
        // The testers are attached before the first setAttempt(), so they see the rows being
        // filled, replaced and emptied, and report a model that breaks the rules of its signals as
        // a test failure. They are declared after content and so are destroyed before the models
        // they watch.
        QAbstractItemModelTester required(content.requiredRows());
        QAbstractItemModelTester bonus(content.bonusRows());
        QAbstractItemModelTester topics(content.topicRows());
        QAbstractItemModelTester evidence(content.topicEvidenceRows());
        QAbstractItemModelTester checklist(content.checklistRows());
        auto a = attempt(JdAnalysisAttemptStatus::succeeded, false, true);
        // Text made of blanks counts as no text, so the transcript is used instead.
        a.rawJdText = QStringLiteral("   ");
        // A reference into the attempt: later edits through report change a, and each round of
        // edits is followed by another setAttempt(a).
        JdAnalysisReportV2 &report = *a.reportV2;
        report.jdTranscript = QStringLiteral("From the picture");
        // Only the first entry is a bonus. The empty level and the level with a trailing space
        // both count as required, which gives "Go" in row 0 and "Rust" in row 1.
        report.requirements = {{kBonus, QStringLiteral("K8s")}, {QString(), QStringLiteral("Go")},
                               {kBonus + QStringLiteral(" "), QStringLiteral("Rust")}};
        report.topics = {topic(QStringLiteral("a"), 1)};
        report.topics[0].evidence = {QStringLiteral("\u300cLine one\u300d"), QStringLiteral("Line two")};
        // Ten items reach the first number with two digits of its own: row 9 is numbered "10".
        for (int i = 0; i < 10; ++i)
            report.knowledgeChecklist.append(QStringLiteral("item %1").arg(i));
        content.setAttempt(a);

        QCOMPARE(content.requiredRows()->rowCount(), 2);
        QCOMPARE(content.requiredRows()->value(1, "text").toString(), QStringLiteral("Rust"));
        QCOMPARE(content.bonusRows()->rowCount(), 1);
        QCOMPARE(content.topicRows()->value(0, "evidenceLabel").toString(), QStringLiteral("2 lines from the JD"));
        // The corner brackets around the evidence are gone, as with bareQuote().
        QCOMPARE(content.topicEvidenceRows()->value(0, "text").toString(), QStringLiteral("Line one"));
        QCOMPARE(content.checklistRows()->value(9, "number").toString(), QStringLiteral("10"));
        QCOMPARE(content.jdText(), QStringLiteral("From the picture"));
        QVERIFY(content.jdFromScreenshots());

        // The user's own text wins; the next report replaces the rows in place.
        a.rawJdText = QStringLiteral(" Pasted ");
        report.topics.append(topic(QStringLiteral("b"), 1));
        content.setAttempt(a);
        // The transcript is still set, so this shows the order of preference; the blanks around
        // the pasted text are removed.
        QCOMPARE(content.jdText(), QStringLiteral("Pasted"));
        QVERIFY(!content.jdFromScreenshots());
        QCOMPARE(content.topicCount(), 2);

        // Leaving the second layout empties its lists.
        content.setAttempt(attempt(JdAnalysisAttemptStatus::running, false, true));
        // This attempt still carries a second report. It is the running status that takes it off
        // the page, and the lists must not keep the old rows.
        QCOMPARE(content.topicRows()->rowCount(), 0);
        QCOMPARE(content.requiredRows()->rowCount(), 0);
    }

    // A capability with two evidence texts and three entries gives five bullets; an empty first
    // layout still has its next step with both (empty) actions.
    void firstLayoutRows()
    {
        JdAnalysisReportContent content;
        QAbstractItemModelTester sections(content.sectionRows());
        QAbstractItemModelTester blocks(content.blockRows());
        QAbstractItemModelTester bullets(content.bulletRows());
        auto a = attempt(JdAnalysisAttemptStatus::succeeded, true, false);
        content.setAttempt(a);
        // With nothing else filled in, the next step is the only section, and its two actions are
        // the two bullets.
        QCOMPARE(content.sectionRows()->rowCount(), 1);
        QCOMPARE(content.sectionRows()->value(0, "section").toInt(), 5);
        QCOMPARE(content.bulletRows()->rowCount(), 2);

        JdAnalysisCapabilitySection capability;
        capability.title = QStringLiteral("Systems");
        capability.evidence = {QStringLiteral("e1"), QStringLiteral("e2")};
        // Each entry gives one bullet, made of its title and the following text as "A: sa". The
        // "why" of the first entry adds no bullet of its own.
        capability.items = {{QStringLiteral("A"), QStringLiteral("sa"), QStringLiteral("why"), {}},
                            {QStringLiteral("B"), QStringLiteral("sb"), {}, {}},
                            {QStringLiteral("C"), QStringLiteral("sc"), {}, {}}};
        a.report->capabilityMap = {capability};
        a.report->questionFamilies = {{QStringLiteral("high"), QStringLiteral("Design"), {}, {}, {}, QStringLiteral("good"), {}}};
        content.setAttempt(a);
        // One section each for the capability and the question family, plus the next step, which
        // is still there.
        QCOMPARE(content.sectionRows()->rowCount(), 3);
        QStringList capabilityBullets;
        // The bullets of the whole report share one flat model, and the owner value tells which
        // part a bullet belongs to. The loop keeps those of owner 0, the capability, so the
        // bullets of the next step do not get in.
        for (int row = 0; row < content.bulletRows()->rowCount(); ++row) {
            if (content.bulletRows()->value(row, "owner").toInt() == 0)
                capabilityBullets << content.bulletRows()->value(row, "text").toString();
        }
        // The order counts as well: the evidence texts come before the entries.
        QCOMPARE(capabilityBullets, (QStringList{"e1", "e2", "A: sa", "B: sb", "C: sc"}));
        // The blocks are also one flat list across sections, so the question family follows the
        // capability, in row 1.
        QCOMPARE(content.blockRows()->value(1, "goodSignal").toString(), QStringLiteral("good"));
    }
};

// The tests touch only models and strings, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestJdAnalysisReportContent)
#include "tst_jd_analysis_report_content.moc"
