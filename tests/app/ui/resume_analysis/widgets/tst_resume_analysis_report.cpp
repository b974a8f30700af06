/*
 * Checks how an analysis report becomes rows, texts and QML items. An attempt goes into a
 * ResumeAnalysisReportContent, which picks the page: "v5" if reportV5 is set, "legacy" if only
 * report is, and an unavailable panel if a succeeded attempt has neither. The resume_report
 * helpers are tested on plain values; the rest goes through Scene, which shows the content in a
 * scrolling view and reads the shown items back by object name. Tests change the width, the flags
 * or the attempt on a live scene and wait for the items to follow.
 */
#include "ui/resume_analysis/view_models/resume_analysis_report_content.h"

#include "../resume_analysis_report_fixtures.h"
#include "quick_item_search.h"
#include "screen_checks.h"
#include "test_environment.h"
#include "ui/qml_text_scene.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

using namespace report_fixtures;

namespace {

// The root is a Flickable because the report scrolls inside it and is given it as scroller. Only
// content is required at creation. The other properties have defaults that tests overwrite on the
// root, and the two signals pass the report's requests on, so that a test can spy on the root
// alone.
const char *kScene = "\n"
                     "import QtQuick\n"
                     "import Kestrova\n"
                     "Flickable {\n"
                     "    id: root\n"
                     "    width: 1000\n"
                     "    height: 900\n"
                     "    required property ResumeAnalysisReportContent content\n"
                     "    property bool compact: false\n"
                     "    property bool showActions: true\n"
                     "    property string updateLabel: \"\"\n"
                     "    signal started()\n"
                     "    signal updated()\n"
                     "    contentWidth: width\n"
                     "    contentHeight: report.height\n"
                     "    ResumeAnalysisReportView {\n"
                     "        id: report\n"
                     "        objectName: \"report\"\n"
                     "        width: root.width\n"
                     "        content: root.content\n"
                     "        compact: root.compact\n"
                     "        showActions: root.showActions\n"
                     "        updateLabel: root.updateLabel\n"
                     "        scroller: root\n"
                     "        onStartInterviewRequested: root.started()\n"
                     "        onUpdateRequested: root.updated()\n"
                     "    }\n"
                     "}\n";

// The view is declared after content and is destroyed before it, so the QML never outlives the
// object it is bound to.
struct Scene {
    QTemporaryDir dir;
    ResumeAnalysisReportContent content;
    QQuickView view;

    // The content is filled here, before any QML exists, so its rows can be checked without
    // calling load().
    explicit Scene(const ResumeAnalysisAttemptDetail &attempt) { content.setAttempt(attempt); }
    bool load(int width = 1000)
    {
        view.resize(width, 900);
        if (!showQmlTextScene(view, dir, kScene, {{QStringLiteral("content"), QVariant::fromValue(&content)}}))
            return false;
        // The QML root declares a width of 1000. Narrow cases such as 519 need it set on the root
        // itself, and later width changes in the tests go to the root in the same way.
        view.rootObject()->setWidth(width);
        return true;
    }
    QQuickItem *item(const QString &name) const { return find(view.rootObject(), name); }
    // Shown items of that name, in tree order.
    QList<QQuickItem *> all(const QString &name) const
    {
        QList<QQuickItem *> out;
        collect(view.rootObject(), name, out);
        return out;
    }
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out)
    {
        // In Qt Quick, isVisible() is false when any parent is hidden, so a hidden item's whole
        // subtree can be skipped without losing a shown one.
        if (!from->isVisible())
            return;
        // The item goes in before its children and the search carries on below it, so the result
        // keeps the tree order and includes nested items of the same name.
        if (from->objectName() == name)
            out.append(from);
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    static QQuickItem *find(QQuickItem *from, const QString &name) { return testsupport::findShownItem(from, name); }
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        // The missing name is put in the result, so that a failed comparison tells which item
        // wasn't there.
        return found ? found->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }
    // The texts of the shown Text items under an item, in tree order.
    static QStringList textsUnder(QQuickItem *from)
    {
        QStringList out;
        // A null item gives an empty list, so a missing item fails the comparison instead of
        // crashing the test.
        if (!from || !from->isVisible())
            return out;
        // The C++ class of Text isn't public, so it is matched by name. Types derived from it
        // match as well.
        if (from->inherits("QQuickText"))
            out.append(from->property("text").toString());
        for (QQuickItem *child : from->childItems())
            out += textsUnder(child);
        return out;
    }
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        // Scrolled into view first.
        QQuickItem *root = view.rootObject();
        // Measured against the root, not the content, so y is the distance from the top of what is
        // visible now: negative above it, more than the root's height below it.
        const qreal y = target->mapToItem(root, QPointF(0, 0)).y();
        // Scrolls only if the item's first 40 pixels aren't all visible. With a height of 900 and
        // an item at y 1200, contentY grows by 1100 and the item lands 100 pixels from the top,
        // provided the page can scroll that far.
        if (y < 0 || y + 40 > root->height()) {
            root->setProperty("contentY", root->property("contentY").toReal() + y - 100);
            QTest::qWait(50);
        }
        // Worked out after the scroll, as the item has moved. The point is at most 20 pixels below
        // the item's top, inside the 40 checked above: an item 30 high is hit at 15, one 200 high
        // at 20.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, qMin(target->height() / 2, 20.0)));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
};

// Tests create this halfway through, after their English checks. Going out of scope removes the
// translator again, also when a check fails and returns early.
struct Chinese {
    QTranslator translator;
    Chinese()
    {
        if (translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")))
            QCoreApplication::installTranslator(&translator);
    }
    ~Chinese() { QCoreApplication::removeTranslator(&translator); }
};

// Sets reportV5 alone, which selects the "v5" page.
ResumeAnalysisAttemptDetail currentAttempt()
{
    auto d = succeeded(3);
    d.reportV5 = currentReport();
    return d;
}

// Sets report alone, which selects the "legacy" page.
ResumeAnalysisAttemptDetail legacyAttempt()
{
    auto d = succeeded(2);
    d.report = legacyReport();
    return d;
}

} // namespace

class TestResumeAnalysisReport : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::failOnQmlWarnings(); }

    void firstQuestionsSkipTopicsWithoutQuestions();
    void answerPointPrefix_data();
    void answerPointPrefix();
    void textsFollowTheirRules();
    void listsPassTheModelTester();
    void currentReportShowsItsRules();
    void serviceTextRendersLiterally();
    void evidenceOpensAndQuotesLoseTheirMarks();
    void firstQuestionOpensItsTopic();
    void legacyReportNumbersShownSections();
    void legacyRowExpandsToItsDetails();
    void unreadableReportShowsTheErrorCode_data();
    void unreadableReportShowsTheErrorCode();
    void actionsFollowCompactAndWidth_data();
    void actionsFollowCompactAndWidth();
    void staleNoticeComesFirst();
    void limitsEscapeServiceText();
};

void TestResumeAnalysisReport::firstQuestionsSkipTopicsWithoutQuestions()
{
    const auto first = resume_report::firstQuestions(currentReport());
    // Only the first three topics are looked at. Topic 0 gives no row, and topic 3 isn't taken in
    // its stead, so two rows remain.
    QCOMPARE(first.size(), 2);
    QCOMPARE(first.at(0).topicIndex, 1);
    QCOMPARE(first.at(0).text, QStringLiteral("How did you measure the 40% drop in p99 latency?"));
    QCOMPARE(first.at(1).topicIndex, 2);
    // position counts the rows given back, not the topics: the second row is at position 1
    // although it comes from topic 2.
    QCOMPARE(first.at(1).position, 1);
    // A fourth topic never fills a place left by the first.
    for (const auto &row : first)
        QVERIFY(row.topicIndex < 3);
    QVERIFY(resume_report::firstQuestions({}).isEmpty());
}

void TestResumeAnalysisReport::answerPointPrefix_data()
{
    // A point that begins with the known phrase loses it and gets the badge; any other point must
    // come back unchanged. The phrase is put together from pieces so that each row can vary one
    // thing: punctuation, spaces or an optional word.
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<QString>("shown");
    const QString head = QStringLiteral(u"\u8fd9\u91cc\u7b80\u5386\u6ca1\u5199");
    const QString before = QStringLiteral(u"\u9762\u8bd5\u524d");
    const QString first = QStringLiteral(u"\u5148");
    const QString decide = QStringLiteral(u"\u60f3\u597d");
    QTest::newRow("full-width") << kThinkFirst + QStringLiteral("the team size") << true << "the team size";
    // ASCII punctuation is accepted like the full-width kind, and both spaces after the colon go
    // with the prefix, leaving "why".
    QTest::newRow("ASCII comma and colon, spaces") << head + ", " + before + first + decide + ":  why" << true << "why";
    QTest::newRow("full-width spaces") << head + QStringLiteral(u"\uff0c\u3000") + before + decide
                                       + QStringLiteral(u"\uff1a\u3000") + "why" << true << "why";
    QTest::newRow("without 'first'") << head + before + decide + QStringLiteral(u"\uff1a") + "why" << true << "why";
    // The phrase counts only at the very start; further in, it is ordinary text.
    QTest::newRow("text in front") << "Note: " + kThinkFirst + "why" << false << "Note: " + kThinkFirst + "why";
    // The colon is what ends the prefix. Without it nothing is cut, not even the words that match.
    QTest::newRow("no colon") << head + before + decide + " why" << false << head + before + decide + " why";
    QTest::newRow("plain") << "Start from the baseline." << false << "Start from the baseline.";
}

void TestResumeAnalysisReport::answerPointPrefix()
{
    QFETCH(QString, point);
    QFETCH(bool, badge);
    QFETCH(QString, shown);
    // Starts as the opposite of the expected value, so the function has to write the flag in both
    // cases. With badge false it starts true and must be set to false.
    bool had = !badge;
    QCOMPARE(resume_report::answerPointText(point, &had), shown);
    QCOMPARE(had, badge);
}

void TestResumeAnalysisReport::textsFollowTheirRules()
{
    QCOMPARE(resume_report::firstQuestionsTitle(1), QStringLiteral("The question most likely to come first"));
    QCOMPARE(resume_report::firstQuestionsTitle(3), QStringLiteral("The 3 questions most likely to come first"));
    QCOMPARE(resume_report::evidenceLabel(1), QStringLiteral("1 line from your resume"));
    QCOMPARE(resume_report::evidenceLabel(4), QStringLiteral("4 lines from your resume"));
    // No topics means no subtitle at all, not one that counts 0.
    QCOMPARE(resume_report::topicsSubtitle(0), QString());
    QCOMPARE(resume_report::topicsSubtitle(4), QStringLiteral("Most likely first \u00b7 4"));
    QCOMPARE(resume_report::twoDigits(1), QStringLiteral("01"));
    QCOMPARE(resume_report::twoDigits(12), QStringLiteral("12"));
    QCOMPARE(resume_report::questionTypeLabel(kChallenge), QStringLiteral("Challenge"));
    QCOMPARE(resume_report::questionTypeLook(kChallenge), QStringLiteral("challenge"));
    // A type that isn't known is shown as the service sent it and gets the neutral look.
    QCOMPARE(resume_report::questionTypeLabel(QStringLiteral("Culture fit")), QStringLiteral("Culture fit"));
    QCOMPARE(resume_report::questionTypeLook(QStringLiteral("Culture fit")), QStringLiteral("neutral"));
    // Corner brackets and spaces around go; the quotation marks inside stay.
    QCOMPARE(resume_report::bareQuote(QStringLiteral(u" \u300c Cut \"40%\" fast \u300d ")), QStringLiteral("Cut \"40%\" fast"));
    // Marks are taken off in layers: first the curly double pair, then the single quotes inside
    // it.
    QCOMPARE(resume_report::bareQuote(QStringLiteral(u"\u201c'Cut'\u201d")), QStringLiteral("Cut"));

    Chinese zh;
    QCOMPARE(resume_report::firstQuestionsTitle(3),
             QStringLiteral(u"\u6700\u53ef\u80fd\u5148\u88ab\u95ee\u7684 3 \u4e2a\u95ee\u9898"));
    QCOMPARE(resume_report::evidenceLabel(4), QStringLiteral(u"\u4f60\u7b80\u5386\u91cc\u7684\u539f\u6587\uff084 \u5904\uff09"));
    // In Chinese the label is the very string the service uses for this type.
    QCOMPARE(resume_report::questionTypeLabel(kChallenge), kChallenge);
}

void TestResumeAnalysisReport::listsPassTheModelTester()
{
    ResumeAnalysisReportContent content;
    QList<QAbstractItemModelTester *> testers;
    // The lists have different static types, and a braced list in a range-for needs a single one,
    // hence the casts to the common base.
    for (RowListModel *model : {static_cast<RowListModel *>(content.firstQuestionRows()), static_cast<RowListModel *>(content.topicRows()),
                                static_cast<RowListModel *>(content.topicQuestionRows()), static_cast<RowListModel *>(content.topicPointRows()),
                                static_cast<RowListModel *>(content.topicEvidenceRows()), static_cast<RowListModel *>(content.checklistRows()),
                                static_cast<RowListModel *>(content.sectionRows()), static_cast<RowListModel *>(content.legacyRows()),
                                static_cast<RowListModel *>(content.fieldRows()), static_cast<RowListModel *>(content.limitRows())})
        testers.append(new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, &content));
    // The testers are attached already, so each switch below is checked as it removes one report's
    // rows and adds another's. They belong to content and go with it.
    content.setAttempt(currentAttempt());
    QCOMPARE(content.page(), QStringLiteral("v5"));
    content.setAttempt(legacyAttempt());
    QCOMPARE(content.page(), QStringLiteral("legacy"));
    // The topics of the earlier report must be gone once the legacy one is set.
    QCOMPARE(content.topicCount(), 0);
    // Both reports: the current one alone shows.
    auto both = currentAttempt();
    both.report = legacyReport();
    content.setAttempt(both);
    QCOMPARE(content.page(), QStringLiteral("v5"));
    QCOMPARE(content.sectionRows()->count(), 0);
    // No attempt at all gives an empty page name, unlike a succeeded attempt without a report,
    // which gets the unavailable panel.
    content.setAttempt(std::nullopt);
    QCOMPARE(content.page(), QString());
}

void TestResumeAnalysisReport::currentReportShowsItsRules()
{
    Scene scene(currentAttempt());
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-v5-summary")));
    // The number in the title is that of the rows shown, 2, not the upper limit of 3.
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-v5-first-questions-title")),
             QStringLiteral("The 2 questions most likely to come first"));
    QVERIFY(scene.item(QStringLiteral("resume-analysis-v5-first-question-0")));
    QVERIFY(scene.item(QStringLiteral("resume-analysis-v5-first-question-1")));
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-v5-first-question-2")));
    // Numbered from 1, the question text after its number.
    QCOMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-v5-first-question-1"))),
             (QStringList{QStringLiteral("2"), kMarkup}));
    for (int i = 0; i < 4; ++i)
        QVERIFY(scene.item(QStringLiteral("resume-analysis-v5-topic-%1").arg(i)));
    // Optional parts are shown per topic: topic 1 has something to avoid, topic 2 has neither that
    // nor a reason, and no empty block stands in for them.
    QVERIFY(scene.item(QStringLiteral("resume-analysis-v5-topic-1-avoid")));
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-v5-topic-2-avoid")));
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-v5-topic-2-why")));
    QVERIFY(scene.item(QStringLiteral("resume-analysis-v5-checklist")));
    QVERIFY(scene.item(QStringLiteral("resume-analysis-v5-disclaimer")));
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-v5-no-topics")));
    QVERIFY(scene.item(QStringLiteral("aiGeneratedNotice")));

    // The prefix becomes the badge; the reason follows alone. Only that point has a badge.
    QCOMPARE(scene.all(QStringLiteral("resume-analysis-v5-point-badge")).size(), 1);
    QCOMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-v5-point-1"))),
             (QStringList{QStringLiteral("Decide beforehand"), QStringLiteral("how many people worked on it.")}));
    QCOMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-v5-point-2"))),
             QStringList{QStringLiteral("Start from the baseline and the tool that measured it.")});
    // Known types by their label, any other type as it came.
    QStringList tags;
    for (QQuickItem *tag : scene.all(QStringLiteral("resume-analysis-v5-type-tag")))
        tags << tag->property("text").toString();
    // Collected in tree order, so this also fixes the order of the questions across the topics.
    QCOMPARE(tags, (QStringList{"Knowledge", "Challenge", "Culture fit", "Experience"}));

    // Side by side from 640, stacked at 639.
    QQuickItem *ask = scene.item(QStringLiteral("resume-analysis-v5-topic-1-ask"));
    QQuickItem *answer = scene.item(QStringLiteral("resume-analysis-v5-topic-1-answer"));
    // Only the root's width changes here, the window stays as it is. Equal y means side by side;
    // an answer lower than its question means stacked.
    scene.view.rootObject()->setWidth(640);
    QTRY_COMPARE(ask->mapToScene({0, 0}).y(), answer->mapToScene({0, 0}).y());
    scene.view.rootObject()->setWidth(639);
    QTRY_VERIFY(answer->mapToScene({0, 0}).y() > ask->mapToScene({0, 0}).y());

    Chinese zh;
    scene.view.engine()->retranslate();
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-v5-first-questions-title")),
             QStringLiteral(u"\u6700\u53ef\u80fd\u5148\u88ab\u95ee\u7684 2 \u4e2a\u95ee\u9898"));
    // Only the badge, the first text, is ours to translate. The reason after it is the service's
    // own words.
    QCOMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-v5-point-1"))).first(),
             QStringLiteral(u"\u9762\u8bd5\u524d\u60f3\u597d"));
}

void TestResumeAnalysisReport::serviceTextRendersLiterally()
{
    auto attempt = currentAttempt();
    // Set before the Scene is made, because its constructor hands the attempt over. Read as rich
    // text, this value would turn into a bold letter and an image to fetch.
    attempt.reportV5->impression = kMarkup;
    Scene scene(attempt);
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-v5-impression")));
    QQuickItem *impression = scene.item(QStringLiteral("resume-analysis-v5-impression"));
    QCOMPARE(impression->property("text").toString(), kMarkup);
    QCOMPARE(impression->property("textFormat").toInt(), int(Qt::PlainText));
    // Shown as characters: the line is as wide as the markup's text, not one bold "x".
    QVERIFY(impression->property("contentWidth").toReal() > 100);
}

void TestResumeAnalysisReport::evidenceOpensAndQuotesLoseTheirMarks()
{
    Scene scene(currentAttempt());
    QVERIFY(scene.load());
    const QString toggle = QStringLiteral("resume-analysis-v5-topic-1-evidence-toggle");
    QTRY_VERIFY(scene.item(toggle));
    QCOMPARE(scene.item(toggle)->property("text").toString(), QStringLiteral("2 lines from your resume"));
    QCOMPARE(scene.item(QStringLiteral("resume-analysis-v5-topic-0-evidence-toggle"))->property("text").toString(),
             QStringLiteral("1 line from your resume"));
    // The list starts closed. The quotes are counted over the whole page, so no other topic may
    // have its own open either.
    QVERIFY(scene.all(QStringLiteral("resume-analysis-v5-quote")).isEmpty());
    QVERIFY(scene.click(toggle));
    QTRY_COMPARE(scene.all(QStringLiteral("resume-analysis-v5-quote")).size(), 2);
    // The outer curly pair is the one the page puts around each quote; the straight marks around
    // 40% belong to the text and stay.
    QCOMPARE(scene.all(QStringLiteral("resume-analysis-v5-quote")).first()->property("text").toString(),
             QStringLiteral(u"\u201cCut p99 latency by \"40%\" in a quarter\u201d"));

    // A report with as many topics keeps the list open; another number of topics starts afresh.
    auto changed = currentAttempt();
    changed.reportV5->impression = QStringLiteral("Changed");
    scene.content.setAttempt(changed);
    QTRY_COMPARE(scene.text(QStringLiteral("resume-analysis-v5-impression")), QStringLiteral("Changed"));
    // Still four topics, so the reader's open list survives the new report.
    QCOMPARE(scene.item(toggle)->property("checked").toBool(), true);
    // Three topics are left, and the open state is dropped even though topic 1 itself hasn't
    // changed.
    changed.reportV5->topics.removeLast();
    scene.content.setAttempt(changed);
    // Waits for the last card to go before the toggle is looked up again, so that the state read
    // is that of the new list.
    QTRY_VERIFY(!scene.item(QStringLiteral("resume-analysis-v5-topic-3")));
    QTRY_VERIFY(scene.item(toggle));
    QCOMPARE(scene.item(toggle)->property("checked").toBool(), false);
}

void TestResumeAnalysisReport::firstQuestionOpensItsTopic()
{
    Scene scene(currentAttempt());
    QVERIFY(scene.load(1000));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-v5-first-question-1")));
    QCOMPARE(scene.view.rootObject()->property("contentY").toReal(), 0.0);
    // Row 1 leads to topic 2 because topic 0 has no row, so the jump must use the stored topic
    // index and not the row's number.
    QVERIFY(scene.click(QStringLiteral("resume-analysis-v5-first-question-1")));
    // Topic index 2 comes to the top (or as far as the page scrolls).
    QQuickItem *card = scene.item(QStringLiteral("resume-analysis-v5-topic-2"));
    QTRY_VERIFY(scene.view.rootObject()->property("contentY").toReal() > 0);
    // Two outcomes count: the card is within 2 pixels of the top, or the page is at its end, where
    // contentY plus the 900 of visible height equals contentHeight. With a content height of 2000
    // that is a contentY of 1100.
    QTRY_VERIFY(qAbs(card->mapToScene({0, 0}).y()) < 2
                || qFuzzyCompare(scene.view.rootObject()->property("contentY").toReal() + 900,
                                 scene.view.rootObject()->property("contentHeight").toReal()));
}

void TestResumeAnalysisReport::legacyReportNumbersShownSections()
{
    Scene scene(legacyAttempt());
    QVERIFY(scene.load(1000));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-hero-surface")));
    // Sections that aren't shown use up no number: without this one, "reality" is 01 and "strong"
    // is 02. The last text in each header is the number of its entries.
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-section-probe")));
    QCOMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-section-reality"))),
             (QStringList{"01", "Claims, evidence and gaps", "2"}));
    QCOMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-section-strong"))),
             (QStringList{"02", "Evidence-supported strengths", "1"}));
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-section-consistency")));
    // A blank claim is "Item" and its number; its preview is the trimmed gap.
    QCOMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-reality-0-toggle"))),
             (QStringList{"01", "Experience", "Item 1", "No team size given."}));
    // Blank limits: no box; from 800 the next step sits in the rail.
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-limits")));
    QVERIFY(scene.item(QStringLiteral("resume-analysis-preparation-rail")));
    QVERIFY(scene.item(QStringLiteral("aiGeneratedNotice")));
    // One pixel under the limit the rail goes and the next step moves into the column, above the
    // main flow.
    scene.view.rootObject()->setWidth(799);
    QTRY_VERIFY(!scene.item(QStringLiteral("resume-analysis-preparation-rail")));
    QQuickItem *next = scene.item(QStringLiteral("resume-analysis-next-step"));
    QQuickItem *flow = scene.item(QStringLiteral("resume-analysis-main-flow"));
    QVERIFY(next && flow);
    // At least 40 pixels must lie between the two, less one for rounding. A next step at y 100
    // with a height of 80 puts the flow at 219 or lower.
    QTRY_VERIFY(flow->mapToScene({0, 0}).y() >= next->mapToScene({0, 0}).y() + next->height() + 40 - 1);

    Chinese zh;
    // Taken out and set again once the translator is in, so that the rows are built anew with
    // Chinese text. Index 2 is the title that stands in for the blank claim.
    scene.content.setAttempt(std::nullopt);
    scene.content.setAttempt(legacyAttempt());
    QTRY_COMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-reality-0-toggle"))).at(2),
                 QStringLiteral(u"\u6761\u76ee 1"));
}

void TestResumeAnalysisReport::legacyRowExpandsToItsDetails()
{
    Scene scene(legacyAttempt());
    QVERIFY(scene.load(1000));
    const QString toggle = QStringLiteral("resume-analysis-reality-0-toggle");
    QTRY_VERIFY(scene.item(toggle));
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-reality-0-details")));
    QVERIFY(scene.click(toggle));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-reality-0-details")));
    // Blank fields are left out; the preview goes while the row is open.
    QCOMPARE(Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-reality-0-details"))),
             (QStringList{"Resume excerpt", QStringLiteral("\u201c"), "Led the migration", "What needs clarification",
                          "No team size given.", "Preparation advice", "Say who did what."}));
    // The same sentence is now under the details, so leaving it in the header as well would show
    // it twice.
    QVERIFY(!Scene::textsUnder(scene.item(toggle)).contains(QStringLiteral("No team size given.")));
    // The same toggle closes the row, and the details must go again.
    QVERIFY(scene.click(toggle));
    QTRY_VERIFY(!scene.item(QStringLiteral("resume-analysis-reality-0-details")));
}

void TestResumeAnalysisReport::unreadableReportShowsTheErrorCode_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("showActions");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("expectedZh");
    const QString title = QStringLiteral("This report cannot be read right now");
    const QString titleZh = QStringLiteral(u"\u62a5\u544a\u5185\u5bb9\u6682\u65f6\u65e0\u6cd5\u8bfb\u53d6");
    // Message and code are trimmed before they are shown, and only a code that is left gets the
    // "Error code" line. The message is the service's text, so it reads the same in both
    // languages.
    QTest::newRow("message and code") << " Parse failed " << " E42 " << true
        << QStringList{title, "Parse failed", "Error code: E42"}
        << QStringList{titleZh, "Parse failed", QStringLiteral(u"\u9519\u8bef\u4ee3\u7801: E42")};
    // Blank texts leave no empty lines behind: the title stands alone.
    QTest::newRow("blank both, no actions") << "  " << "" << false << QStringList{title} << QStringList{titleZh};
}

void TestResumeAnalysisReport::unreadableReportShowsTheErrorCode()
{
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(bool, showActions);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, expectedZh);
    // Neither report field is set, so although the attempt succeeded there is nothing to read and
    // the panel takes the page's place.
    auto attempt = succeeded(4);
    attempt.errorMessage = message;
    attempt.errorCode = code;
    Scene scene(attempt);
    QVERIFY(scene.load());
    scene.view.rootObject()->setProperty("showActions", showActions);
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-report-unavailable")));
    QStringList shown = Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-report-unavailable")));
    // Compares only the leading texts, since the label of the update button may follow them when
    // actions are shown.
    QCOMPARE(shown.mid(0, expected.size()), expected);
    QCOMPARE(scene.item(QStringLiteral("resume-analysis-update-report")) != nullptr, showActions);
    // With no report on the page there is no generated text for the notice to speak of.
    QVERIFY(!scene.item(QStringLiteral("aiGeneratedNotice")));
    Chinese zh;
    scene.view.engine()->retranslate();
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-report-unavailable")));
    shown = Scene::textsUnder(scene.item(QStringLiteral("resume-analysis-report-unavailable")));
    QCOMPARE(shown.mid(0, expectedZh.size()), expectedZh);
}

void TestResumeAnalysisReport::actionsFollowCompactAndWidth_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("layout"); // 0 update only, 1 stacked, 2 side by side
    // The wide page has no start button here, whatever its width. On a compact page 520 is the
    // first width at which both buttons share a row.
    QTest::newRow("wide page: update only") << false << 700 << 0;
    QTest::newRow("compact 519: stacked") << true << 519 << 1;
    QTest::newRow("compact 520: side by side") << true << 520 << 2;
}

void TestResumeAnalysisReport::actionsFollowCompactAndWidth()
{
    QFETCH(bool, compact);
    QFETCH(int, width);
    QFETCH(int, layout);
    auto attempt = succeeded(4);
    Scene scene(attempt); // the unavailable panel's actions take the view's whole width
    QVERIFY(scene.load(width));
    QQuickItem *root = scene.view.rootObject();
    root->setProperty("compact", compact);
    root->setProperty("updateLabel", QStringLiteral("View progress"));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-update-report")));
    QQuickItem *update = scene.item(QStringLiteral("resume-analysis-update-report"));
    QQuickItem *start = scene.item(QStringLiteral("resume-analysis-start-interview"));
    QCOMPARE(update->property("label").toString(), QStringLiteral("View progress"));
    // Layout 0 must have no start button at all, so the checks on its place and click below are
    // run only when it exists.
    QCOMPARE(start != nullptr, layout != 0);
    if (start) {
        // Half the width plus a pixel of slack: at 520 a shared row keeps the button under 261,
        // while at 519 a stacked one must be at least 260.5 wide. Comparing with the layout tests
        // both directions in one line.
        QTRY_COMPARE(start->width() < width / 2.0 + 1, layout == 2);
        QTRY_COMPARE(qFuzzyCompare(start->mapToScene({0, 0}).y(), update->mapToScene({0, 0}).y()), layout == 2);
    }
    // These signals are declared in QML and have no C++ member to point to, so the spy has to find
    // them by their text signature.
    QSignalSpy started(root, SIGNAL(started()));
    QSignalSpy updated(root, SIGNAL(updated()));
    QVERIFY(scene.click(QStringLiteral("resume-analysis-update-report")));
    QTRY_COMPARE(updated.size(), 1);
    if (start) {
        QVERIFY(scene.click(QStringLiteral("resume-analysis-start-interview")));
        QTRY_COMPARE(started.size(), 1);
    }
}

void TestResumeAnalysisReport::staleNoticeComesFirst()
{
    auto attempt = succeeded(4);
    attempt.isStale = true;
    Scene scene(attempt);
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-stale-notice")));
    // Both are shown at once, and a smaller y means nearer the top: being stale adds a notice but
    // doesn't replace the panel.
    QVERIFY(scene.item(QStringLiteral("resume-analysis-stale-notice"))->mapToScene({0, 0}).y()
            < scene.item(QStringLiteral("resume-analysis-report-unavailable"))->mapToScene({0, 0}).y());
}

// The limits' one bold is ours; the service's markup is shown as text, blank limits go.
void TestResumeAnalysisReport::limitsEscapeServiceText()
{
    auto attempt = legacyAttempt();
    // One limit with a name and a text, one with a text only and one blank in both. The last is
    // dropped, which leaves two rows.
    attempt.report->limits = {{kMarkup, QStringLiteral("only the text")}, {QString(), QStringLiteral(" a & b ")},
                              {QStringLiteral("  "), QString()}};
    Scene scene(attempt);
    QCOMPARE(scene.content.limitRows()->count(), 2);
    // Each part is escaped before the bold tags go around the name, so the service's own tags come
    // out as characters. The dash appears only when there is a name to set apart.
    QCOMPARE(scene.content.limitRows()->value(0, "line").toString(),
             QStringLiteral("<b>&lt;b&gt;x&lt;/b&gt;&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt;</b> \u2014 only the text"));
    // The blanks around the text are trimmed and its ampersand escaped; with no name there is
    // neither bold nor dash.
    QCOMPARE(scene.content.limitRows()->value(1, "line").toString(), QStringLiteral("a &amp; b"));
    QVERIFY(scene.load(1000));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-limits")));
}

KESTROVA_GUI_TEST_MAIN(TestResumeAnalysisReport)
#include "tst_resume_analysis_report.moc"
