/*
 * Checks the contents list shown beside an onboarding report: the entries built from a resume or
 * job attempt, the part that counts as being read at a scroll offset, and the model that joins the
 * two. The entry tests turn lists into short strings with describe() and compare those. The scroll
 * tests call a pure function with measured tops. The model test is one long sequence in which each
 * step relies on the state the step before it left, so its steps cannot be reordered freely.
 */
#include "ui/onboarding/view_models/onboarding_report_contents.h"

#include "onboarding_report_fixtures.h"
#include "test_environment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTranslator>

using namespace onboarding_fixtures;

// Both list types travel through QTest columns and QFETCH as meta types. The macro has to stand at
// global scope, outside the namespace below.
Q_DECLARE_METATYPE(QList<OnboardingContentsEntry>)
Q_DECLARE_METATYPE(QList<std::optional<qreal>>)

namespace {

// "kind/index title #number (trailing)", or "- label" for a group label.
QStringList describe(const QList<OnboardingContentsEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries) {
        // An entry without a part is a group label, and has to be handled before e.part is
        // dereferenced further down.
        if (!e.part) {
            out << QStringLiteral("- %1").arg(e.title);
            continue;
        }
        // The title is filled in last, so a percent marker inside a title cannot be taken for a
        // place of a later argument. Index 1, number 2 and trailing "2 questions" give "topic/1
        // Latency work #2 (2 questions)".
        QString line = QStringLiteral("%1/%2 %3").arg(reportPartKindName(e.part->kind)).arg(e.part->index).arg(e.title);
        // Zero means unnumbered, as for the summary and the checklist; only topics carry a number
        // in these lists.
        if (e.number > 0)
            line += QStringLiteral(" #%1").arg(e.number);
        if (!e.trailing.isEmpty())
            line += QStringLiteral(" (%1)").arg(e.trailing);
        out << line;
    }
    return out;
}

} // namespace

class TestOnboardingReportContents : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void entriesInChinese();
    void followedPart_data();
    void followedPart();
    void modelKeepsTheReadingPart();
    void reportPartsAreKeys();
};

void TestOnboardingReportContents::entries_data()
{
    QTest::addColumn<QList<OnboardingContentsEntry>>("entries");
    QTest::addColumn<QStringList>("expected");

    // The rows after the summary, shared by several cases. The group label stands at 0, so topic n
    // is at n + 1 in this list; its index counts from 0 and its shown number from 1.
    const QStringList resumeTopics{QStringLiteral("- Topics they will dig into"),
                                   QStringLiteral("topic/0 Payments migration #1"),
                                   QStringLiteral("topic/1 Latency work #2 (2 questions)"),
                                   QStringLiteral("topic/2 Leading a small team #3 (1 question)"),
                                   QStringLiteral("topic/3 Side projects #4 (1 question)"),
                                   QStringLiteral("checklist/0 Fundamentals that may come up (3 items)")};
    // The 2 counts topics that have a question, one first question each, among the first three.
    // Topic 0 has none, topic 1 has two and topic 2 has one, so the result is 2 and not the 3
    // questions they hold together.
    QTest::newRow("resume with impression")
        << onboarding_contents::resumeEntries(true, resumeAttempt())
        << (QStringList{QStringLiteral("summary/0 First impression and the first 2 questions")} + resumeTopics);
    QTest::newRow("resume without impression")
        << onboarding_contents::resumeEntries(true, resumeAttempt(false))
        << (QStringList{QStringLiteral("summary/0 The 2 questions most likely asked first")} + resumeTopics);

    // Only the second topic among the first three has questions; the fourth's never counts.
    auto single = resumeAttempt();
    // Leaves topic 1 as the only one of the first three with questions, so the title changes to
    // its singular form. Topic 3 still has a question, which does not raise the count.
    single.reportV5->topics[2].questions.clear();
    QStringList singleTopics = resumeTopics;
    singleTopics[3] = QStringLiteral("topic/2 Leading a small team #3");
    QTest::newRow("resume with one first question")
        << onboarding_contents::resumeEntries(true, single)
        << (QStringList{QStringLiteral("summary/0 First impression and the first question")} + singleTopics);

    // With no questions the summary names the impression alone and the topics lose their trailing
    // text. An empty checklist drops its row altogether instead of showing a count of zero.
    auto quiet = resumeAttempt();
    for (auto &topic : quiet.reportV5->topics)
        topic.questions.clear();
    quiet.reportV5->knowledgeChecklist.clear();
    QTest::newRow("resume topics without questions")
        << onboarding_contents::resumeEntries(true, quiet)
        << QStringList{QStringLiteral("summary/0 First impression"), QStringLiteral("- Topics they will dig into"),
                       QStringLiteral("topic/0 Payments migration #1"), QStringLiteral("topic/1 Latency work #2"),
                       QStringLiteral("topic/2 Leading a small team #3"), QStringLiteral("topic/3 Side projects #4")};

    // An attempt that holds only the older report has nothing the list can point to, so it gives
    // no rows, not even a summary.
    auto legacy = resumeAttempt();
    legacy.reportV5.reset();
    legacy.report = ResumeAnalysisReport{};
    QTest::newRow("resume legacy only") << onboarding_contents::resumeEntries(true, legacy) << QStringList();
    // The attempt is complete here; the false flag alone empties the list.
    QTest::newRow("resume not succeeded") << onboarding_contents::resumeEntries(false, resumeAttempt()) << QStringList();
    QTest::newRow("resume none") << onboarding_contents::resumeEntries(true, std::nullopt) << QStringList();

    const QStringList jdTail{QStringLiteral("checklist/0 Fundamentals that may come up (2 items)"),
                             QStringLiteral("askEmployer/0 Worth asking before the interview (3 points)")};
    // The second topic has no questions: two first questions among the first three topics.
    QTest::newRow("jd")
        << onboarding_contents::jdEntries(true, jdAttempt())
        << (QStringList{QStringLiteral("summary/0 Role brief and the first 2 questions"),
                        QStringLiteral("- Interview focus"), QStringLiteral("topic/0 Service design #1 (2 questions)"),
                        QStringLiteral("topic/1 Reliability #2"), QStringLiteral("topic/2 Data pipelines #3 (1 question)"),
                        QStringLiteral("topic/3 Mentoring #4 (1 question)")}
            + jdTail);

    auto silentJd = jdAttempt();
    for (auto &topic : silentJd.reportV2->topics)
        topic.questions.clear();
    // Removes the last row, which is why only jdTail.first(), the checklist, is expected below.
    silentJd.reportV2->askEmployer.clear();
    QTest::newRow("jd topics without questions")
        << onboarding_contents::jdEntries(true, silentJd)
        << QStringList{QStringLiteral("summary/0 Role brief"), QStringLiteral("- Interview focus"),
                       QStringLiteral("topic/0 Service design #1"), QStringLiteral("topic/1 Reliability #2"),
                       QStringLiteral("topic/2 Data pipelines #3"), QStringLiteral("topic/3 Mentoring #4"), jdTail.first()};

    // Without topics the "Interview focus" label goes too, so no group stands empty, while the
    // summary and the tail stay.
    auto noTopics = jdAttempt();
    noTopics.reportV2->topics.clear();
    QTest::newRow("jd without topics") << onboarding_contents::jdEntries(true, noTopics)
                                       << (QStringList{QStringLiteral("summary/0 Role brief")} + jdTail);

    auto firstLayout = jdAttempt();
    firstLayout.reportV2.reset();
    firstLayout.report = JdAnalysisReport{};
    QTest::newRow("jd first layout only") << onboarding_contents::jdEntries(true, firstLayout) << QStringList();
    QTest::newRow("jd not succeeded") << onboarding_contents::jdEntries(false, jdAttempt()) << QStringList();
}

// The entries were already built, and their texts chosen, while the data table was filled. This
// step only flattens and compares them, so a translator installed here would change nothing.
void TestOnboardingReportContents::entries()
{
    QFETCH(QList<OnboardingContentsEntry>, entries);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(entries), expected);
}

// The page's own words, as the Chinese interface shows them.
void TestOnboardingReportContents::entriesInChinese()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
    // Texts are looked up as the entries are built, so each list has to be made between installing
    // and removing the translator.
    QCoreApplication::installTranslator(&translator);
    const QStringList resume = describe(onboarding_contents::resumeEntries(true, resumeAttempt()));
    const QStringList jd = describe(onboarding_contents::jdEntries(true, jdAttempt()));
    // Neither an impression nor a question is left, the one pairing the English table does not
    // have. A summary row with a title is still expected.
    auto quiet = resumeAttempt(false);
    for (auto &topic : quiet.reportV5->topics)
        topic.questions.clear();
    const QString quietSummary = describe(onboarding_contents::resumeEntries(true, quiet)).first();
    const QString noImpression = describe(onboarding_contents::resumeEntries(true, resumeAttempt(false))).first();
    auto single = resumeAttempt();
    // Clears topic 1 where the English case clears topic 2, which again leaves a single topic with
    // questions among the first three.
    single.reportV5->topics[1].questions.clear();
    const QString singleSummary = describe(onboarding_contents::resumeEntries(true, single)).first();
    // Removed before the comparisons, because a failing QCOMPARE returns from the function at once
    // and would skip anything placed after it.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(resume.at(0), QStringLiteral(u"summary/0 \u7b2c\u4e00\u5370\u8c61\u548c\u5148\u95ee\u7684 2 \u9898"));
    QCOMPARE(noImpression, QStringLiteral(u"summary/0 \u6700\u53ef\u80fd\u5148\u88ab\u95ee\u7684 2 \u4e2a\u95ee\u9898"));
    // The Chinese title keeps the digit for a single question, where the English one changes its
    // wording.
    QCOMPARE(singleSummary, QStringLiteral(u"summary/0 \u7b2c\u4e00\u5370\u8c61\u548c\u5148\u95ee\u7684 1 \u9898"));
    QCOMPARE(quietSummary, QStringLiteral(u"summary/0 \u7b2c\u4e00\u5370\u8c61"));
    QCOMPARE(resume.at(1), QStringLiteral(u"- \u4f1a\u88ab\u6df1\u6316\u7684\u8bdd\u9898"));
    QCOMPARE(resume.at(3), QStringLiteral(u"topic/1 Latency work #2 (2 \u95ee)"));
    QCOMPARE(resume.last(), QStringLiteral(u"checklist/0 \u53ef\u80fd\u987a\u5e26\u95ee\u5230\u7684\u57fa\u7840\u9898 (3 \u9898)"));
    QCOMPARE(jd.at(0), QStringLiteral(u"summary/0 \u5c97\u4f4d\u60c5\u62a5\u548c\u5148\u95ee\u7684 2 \u9898"));
    QCOMPARE(jd.at(1), QStringLiteral(u"- \u9762\u8bd5\u91cd\u70b9"));
    QCOMPARE(jd.last(), QStringLiteral(u"askEmployer/0 \u9762\u8bd5\u524d\u53ef\u4ee5\u95ee\u6e05\u695a\u7684 (3 \u6761)"));
}

void TestOnboardingReportContents::followedPart_data()
{
    QTest::addColumn<QList<std::optional<qreal>>>("tops");
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<qreal>("maxExtent");
    QTest::addColumn<int>("expected");
    using T = QList<std::optional<qreal>>;
    // The first top is slightly negative, as for a section that begins just above the origin, and
    // the others are 400 apart or nearly so.
    const T four{-6, 400, 800, 1200};
    // A 900 high view: a section counts once it starts above offset + 300.
    QTest::newRow("top of the report") << four << 0.0 << 2000.0 << 0;
    // The line is at 450 + 300 = 750: the part at 400 has passed it and the one at 800 has not, so
    // the answer is 1.
    QTest::newRow("second part within the upper third") << four << 450.0 << 2000.0 << 1;
    // The line is at 500 + 300 = 800, equal to the third top, and an equal top already counts.
    QTest::newRow("exactly at the third") << four << 500.0 << 2000.0 << 2;
    // The line is at 600, so 500 counts. The answer 2 is the position in the whole list, with the
    // skipped part still taking its place.
    QTest::newRow("parts not laid out are skipped") << T{-6, std::nullopt, 500, 2000} << 300.0 << 3000.0 << 2;
    // The line is at 300 and the only known top, 1000, lies below it. The first part is the answer
    // without its top being known.
    QTest::newRow("an unknown first part stays the candidate") << T{std::nullopt, 1000} << 0.0 << 2000.0 << 0;
    QTest::newRow("at the end: the last part") << four << 999.5 << 1000.0 << 3;
    // The offset equals the maximum here, yet the first part is expected: a view with nothing to
    // scroll does not count as scrolled to its end.
    QTest::newRow("a view that cannot scroll") << four << 0.0 << 0.0 << 0;
}

void TestOnboardingReportContents::followedPart()
{
    QFETCH(QList<std::optional<qreal>>, tops);
    QFETCH(qreal, offset);
    QFETCH(qreal, maxExtent);
    QFETCH(int, expected);
    QCOMPARE(onboarding_contents::followedPart(tops, offset, 900, maxExtent), std::optional<int>(expected));
    // With no parts there is nothing to follow, whatever the offset, so the answer is nullopt and
    // not 0.
    QCOMPARE(onboarding_contents::followedPart({}, offset, 900, maxExtent), std::nullopt);
}

void TestOnboardingReportContents::modelKeepsTheReadingPart()
{
    OnboardingContentsModel model;
    // Checks the model's signals and indexes during every change below and reports a breach as a
    // test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &OnboardingContentsModel::changed);
    QCOMPARE(model.selectedKind(), QString());
    QCOMPARE(model.selectedIndex(), -1);

    model.setJd(true, jdAttempt());
    // One summary, one group label, four topics, the checklist and the questions for the employer
    // make 8 rows. Topic n therefore stands at row n + 2, and row 3 is topic 1 with number 2.
    QCOMPARE(model.rowCount(), 8);
    QCOMPARE(model.value(1, "isGroupLabel").toBool(), true);
    QCOMPARE(model.value(3, "kind").toString(), QStringLiteral("topic"));
    QCOMPARE(model.value(3, "partIndex").toInt(), 1);
    QCOMPARE(model.value(3, "number").toInt(), 2);
    QCOMPARE(model.value(7, "kind").toString(), QStringLiteral("askEmployer"));
    QCOMPARE(model.value(7, "trailing").toString(), QStringLiteral("3 points"));
    // The part of each row as the panel reads it: none for a group label or past the end.
    QCOMPARE(model.kindAt(3), QStringLiteral("topic"));
    QCOMPARE(model.partIndexAt(3), 1);
    QCOMPARE(model.kindAt(1), QString());
    QCOMPARE(model.partIndexAt(1), -1);
    QCOMPARE(model.kindAt(8), QString());
    QCOMPARE(model.partIndexAt(-1), -1);
    // Nothing has been chosen yet, so the summary is highlighted by default.
    QCOMPARE(model.selectedKind(), QStringLiteral("summary"));

    model.setCurrent(QStringLiteral("topic"), 2);
    QCOMPARE(model.selectedKind(), QStringLiteral("topic"));
    QCOMPARE(model.selectedIndex(), 2);
    // An unknown kind name is ignored, and the part chosen before stays.
    model.setCurrent(QStringLiteral("nonsense"), 0);
    QCOMPARE(model.currentKind(), QStringLiteral("topic"));

    // The same report again, a retry's report of the same shape: rows stay, the part stays.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy rowChanged(&model, &QAbstractItemModel::dataChanged);
    auto retried = jdAttempt();
    retried.reportV2->topics[3].title = QStringLiteral("Coaching");
    model.setJd(true, retried);
    // No reset, so a view keeps its rows and its scroll position; the single new title is told
    // through one dataChanged.
    QCOMPARE(reset.size(), 0);
    QCOMPARE(rowChanged.size(), 1);
    QCOMPARE(model.selectedIndex(), 2);

    // A part the new report lacks: the summary is highlighted, the reading part is kept.
    auto shorter = jdAttempt();
    // Two topics remain, so the current topic 2 has no row. The current part is what the user was
    // reading and the selected part is what is highlighted; keeping them apart lets topic 2 come
    // back when the fuller report returns.
    shorter.reportV2->topics.resize(2);
    model.setJd(true, shorter);
    QCOMPARE(model.selectedKind(), QStringLiteral("summary"));
    QCOMPARE(model.currentKind(), QStringLiteral("topic"));
    model.setJd(true, jdAttempt());
    QCOMPARE(model.selectedIndex(), 2);

    // Scrolling: tops as the panel measures them, one per row, null for a section not laid
    // out; a group label's value counts for nothing.
    changed.clear();
    // Rows 1 and 3 are the special ones: 5000 belongs to the group label and the empty value to
    // topic 1, which is not laid out.
    const QVariantList tops{-6.0, 5000.0, 400.0, QVariant(), 1200.0, 1700.0, 2100.0, 2400.0};
    // The line is at 450 + 300 = 750. Topic 0 at 400 is the last one above it, since topic 1 is
    // unknown and topic 2 starts at 1200, so the part moves from topic 2 to topic 0 with one
    // signal.
    model.follow(tops, 450, 900, 3000);
    QCOMPARE(model.currentKind(), QStringLiteral("topic"));
    QCOMPARE(model.currentIndex(), 0);
    QCOMPARE(changed.size(), 1);
    model.follow(tops, 460, 900, 3000);
    QCOMPARE(changed.size(), 1); // the same part: nothing to tell
    // At the maximum offset the last row is the part being read.
    model.follow(tops, 3000, 900, 3000);
    QCOMPARE(model.currentKind(), QStringLiteral("askEmployer"));
    // Seven tops for eight rows cannot be matched to the rows, so the call leaves the current part
    // alone.
    model.follow(tops.mid(1), 0, 900, 3000); // measured for another list: ignored
    QCOMPARE(model.currentKind(), QStringLiteral("askEmployer"));

    // A report that has not succeeded clears the rows, and with no rows nothing is selected, not
    // even the summary.
    model.setJd(false, jdAttempt());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.selectedKind(), QString());
}

void TestOnboardingReportContents::reportPartsAreKeys()
{
    // Works only if equality and hashing agree on both fields: the same index under another kind
    // has to be a different key.
    QHash<ReportPart, int> seen;
    seen.insert({ReportPartKind::topic, 2}, 1);
    QCOMPARE(seen.value({ReportPartKind::topic, 2}), 1);
    QVERIFY(!seen.contains({ReportPartKind::checklist, 2}));
    QCOMPARE((ReportPart{ReportPartKind::askEmployer, 0}).toString(), QStringLiteral("ReportPart(ReportPartKind.askEmployer, 0)"));
    // Each of these kinds has to survive the way to its name and back, as the names are what the
    // model hands out and takes in.
    for (auto kind : {ReportPartKind::summary, ReportPartKind::topic, ReportPartKind::checklist, ReportPartKind::askEmployer})
        QCOMPARE(reportPartKindFromName(reportPartKindName(kind)), std::optional(kind));
    // Names are matched with case, so "Topic" is unknown and gives nullopt, not a default kind.
    QCOMPARE(reportPartKindFromName(QStringLiteral("Topic")), std::nullopt);
}

KESTROVA_TEST_MAIN(TestOnboardingReportContents)
#include "tst_onboarding_report_contents.moc"
