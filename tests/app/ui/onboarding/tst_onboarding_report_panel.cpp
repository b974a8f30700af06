/*
 * Checks that the contents list and the report panel move together: tapping a list entry or a
 * first question scrolls the report, and scrolling the report moves the list's highlight. Each
 * test fills a Scene with fixture attempts, loads a small QML frame that joins the two widgets,
 * then clicks or sets contentY and reads back the highlight, the jump count and item positions.
 * The highlight lives in the contents model, which the list and the panel share. Models must be
 * filled before the frame is loaded, because the kind of report decides which QML types the frame
 * names. The last test saves pictures of both reports at two widths and in two languages.
 */
#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"
#include "ui/onboarding/view_models/onboarding_report_contents.h"
#include "ui/resume_analysis/view_models/resume_analysis_report_content.h"

#include "onboarding_report_fixtures.h"
#include "quick_item_search.h"
#include "screen_checks.h"
#include "test_environment.h"
#include "ui/qml_text_scene.h"

#include <QDeadlineTimer>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTranslator>

using namespace onboarding_fixtures;

namespace {

// The two-column layout's report side: the contents list beside the report panel, as the
// analysis page puts them; %1 is the report view.
const char *kSceneFrame = R"(
import QtQuick
import Kestrova
Rectangle {
    id: root
    width: 1000
    height: 700
    color: OnboardingStyle.paper
    required property OnboardingContentsModel contents
    required property %1 content
    property bool embedded: true
    OnboardingContents {
        objectName: "contents"
        x: 24
        y: 24
        width: root.width >= 1200 ? 320 : 272
        height: root.height - 48
        contents: root.contents
        onPartTapped: (kind, index) => panel.jumpTo(kind, index)
    }
    OnboardingReportPanel {
        id: panel
        objectName: "panel"
        x: root.width >= 1200 ? 376 : 320
        width: root.width - x - 24
        height: root.height
        contents: root.contents
        report: report
        %2 {
            id: report
            objectName: "report"
            width: panel.width - 12
            content: root.content
            embedded: root.embedded
            hostOpensTopics: root.embedded
            showDisclaimer: true
            scroller: panel
            onOpenTopicRequested: topicIndex => panel.jumpTo("topic", topicIndex)
            %3
        }
    }
}
)";

// Holds one window with its models. The QML side refers to the models by pointer, so they are
// declared before the view: members are destroyed in reverse order, and the view goes first.
struct Scene {
    QTemporaryDir dir;
    OnboardingContentsModel contents;
    JdAnalysisReportContent jd;
    ResumeAnalysisReportContent resume;
    QQuickView view;
    bool isJd = true;

    // Contents from `listed`, the report from `shown` (the same attempt unless a test wants
    // the two apart).
    void setJd(const JdAnalysisAttemptDetail &listed, const JdAnalysisAttemptDetail &shown)
    {
        // load() picks the QML type names from this flag, so one of the setters has to run before
        // it. Changing the kind after loading would leave the frame with the other report's view.
        isJd = true;
        contents.setJd(true, listed);
        jd.setAttempt(shown);
    }
    // May also be called again on a loaded scene of the same kind: the models stay the same
    // objects, so the page follows without a reload.
    void setResume(const ResumeAnalysisAttemptDetail &listed, const ResumeAnalysisAttemptDetail &shown)
    {
        isJd = false;
        contents.setResume(true, listed);
        resume.setAttempt(shown);
    }

    // Builds the frame for the current kind, shows it and waits for it to settle. False means that
    // the scene did not show or did not come to rest, and the other helpers then have nothing to
    // work on.
    bool load(int width = 1000, int height = 700, bool embedded = true)
    {
        // The three values fill %1 to %3 in a single call, which replaces them in one pass, so
        // inserted text is never searched for markers. Only the resume report gets extra
        // properties; its summary is swapped for the impression widget while the frame is
        // embedded.
        const QString text = QString::fromUtf8(kSceneFrame)
                                 .arg(isJd ? QStringLiteral("JdAnalysisReportContent") : QStringLiteral("ResumeAnalysisReportContent"),
                                      isJd ? QStringLiteral("JdAnalysisReportView") : QStringLiteral("ResumeAnalysisReportView"),
                                      isJd ? QString()
                                           : QStringLiteral("showActions: false\n            summarySource: root.embedded ? "
                                                            "\"qrc:/Kestrova/ui/onboarding/widgets/OnboardingFirstImpression.qml\" : \"\""));
        const QByteArray scene = text.toUtf8();
        view.resize(width, height);
        // The frame declares both as required properties, so they must be given when the root
        // object is created and cannot be set afterwards.
        QVariantMap properties{{QStringLiteral("contents"), QVariant::fromValue(&contents)}};
        properties.insert(QStringLiteral("content"), isJd ? QVariant::fromValue(&jd) : QVariant::fromValue(&resume));
        if (!showQmlTextScene(view, dir, scene.constData(), properties))
            return false;
        // The frame starts out embedded; a standalone scene switches over here through its
        // bindings, before the wait below.
        view.rootObject()->setProperty("embedded", embedded);
        // The root has a size of its own, 1000 by 700, so the wanted one is set on it too. At 1440
        // wide the frame's wider branch applies: the list takes 320 and the panel 1440 - 376 - 24
        // = 1040.
        view.rootObject()->setSize(QSizeF(width, height));
        return testsupport::waitUntilStill(&view); // the report is laid out
    }
    // Searches the tree afresh on each call and gives null when no shown item has the name. The
    // helpers that measure use the result directly, so a test first makes sure that the item is
    // there.
    QQuickItem *item(const QString &name) const { return testsupport::findShownItem(view.rootObject(), name); }
    QQuickItem *panel() const { return item(QStringLiteral("panel")); }
    qreal contentY() const { return panel()->property("contentY").toReal(); }
    // The largest contentY before the end of the report. Content of 1800 in a panel 560 high gives
    // 1240; content shorter than the panel gives 0, not a negative offset.
    qreal maxExtent() const
    {
        return std::max(0.0, panel()->property("contentHeight").toReal() - panel()->height());
    }
    // Above 0 while a jump started by jumpTo() is still running and 0 once it has ended, which
    // lets tests wait for the animation.
    int jumps() const { return panel()->property("jumpCount").toInt(); }
    // The top of a shown item in the panel's own coordinates.
    qreal topInPanel(const QString &name) const { return item(name)->mapToItem(panel(), QPointF(0, 0)).y(); }
    // Presses the middle of the item's width, but at most 16 below its top: a row 20 high is
    // pressed at 10, a section 300 high at 16. True says that the click was sent, not that
    // anything reacted.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, std::min(target->height() / 2, 16.0)));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
    // Joins kind and index as in "topic-2", the same ending that the list entries carry in their
    // object names after "onboarding-contents-".
    QString selected() const { return QStringLiteral("%1-%2").arg(contents.selectedKind()).arg(contents.selectedIndex()); }
    // Whether a shown Text reads exactly that.
    bool showsText(const QString &text) const { return showsText(view.rootObject(), text); }
    // Walks the item tree depth first. A hidden item ends its branch, so text inside it does not
    // count. The starting item is a parameter so that a caller can leave the contents list out of
    // the search.
    static bool showsText(QQuickItem *from, const QString &text)
    {
        if (!from->isVisible())
            return false;
        // The class is matched by name because Qt keeps QQuickText in its private headers.
        if (from->inherits("QQuickText") && from->property("text").toString() == text)
            return true;
        for (QQuickItem *child : from->childItems())
            if (showsText(child, text))
                return true;
        return false;
    }
};

// Installs the Chinese translation for as long as it lives. Create it before the Scene, so that
// texts are translated from the start and the translator outlasts the window.
struct Chinese {
    QTranslator translator;
    // True only when the file was loaded and the translator installed; the destructor removes it
    // only then.
    bool on = false;
    explicit Chinese(bool wanted)
    {
        if (wanted && translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")))
            on = QCoreApplication::installTranslator(&translator);
    }
    ~Chinese()
    {
        if (on)
            QCoreApplication::removeTranslator(&translator);
    }
};

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name ending in
// _data.
class TestOnboardingReportPanel : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row, not once for the class.
    void init() { testsupport::failOnQmlWarnings(); }

    void tapScrollsItsSectionUnderTheTop_data();
    void tapScrollsItsSectionUnderTheTop();
    void scrollingMovesTheHighlight_data();
    void scrollingMovesTheHighlight();
    void sectionNotLaidOutOnlyMovesTheHighlight();
    void arrangements_data();
    void arrangements();
    void firstImpressionShowsWhatItHas();
    void pictures_data();
    void pictures();
};

// Each row names the item to click, the highlight expected as kind and index, and the section that
// must end up at the top.
void TestOnboardingReportPanel::tapScrollsItsSectionUnderTheTop_data()
{
    QTest::addColumn<bool>("isJd");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("section");
    QTest::newRow("jd entry") << true << "onboarding-contents-topic-2" << "topic-2" << "jd-analysis-v2-topic-2";
    // The second topic has no questions: the second first question opens the third topic.
    QTest::newRow("jd first question") << true << "jd-analysis-v2-first-question-1" << "topic-2" << "jd-analysis-v2-topic-2";
    QTest::newRow("resume entry") << false << "onboarding-contents-topic-1" << "topic-1" << "resume-analysis-v5-topic-1";
    // The number in a first question's name is its place among the first questions, not a topic
    // index: question 1 leads to topic 2 here as well.
    QTest::newRow("resume first question") << false << "onboarding-first-question-1" << "topic-2"
                                           << "resume-analysis-v5-topic-2";
}

void TestOnboardingReportPanel::tapScrollsItsSectionUnderTheTop()
{
    QFETCH(bool, isJd);
    QFETCH(QString, tap);
    QFETCH(QString, part);
    QFETCH(QString, section);
    Scene scene;
    if (isJd)
        scene.setJd(jdAttempt(), jdAttempt());
    else
        scene.setResume(resumeAttempt(), resumeAttempt());
    // The low window leaves enough report below the tapped section for it to reach the top.
    QVERIFY(scene.load(1000, 560));
    QTRY_VERIFY(scene.item(tap));
    QCOMPARE(scene.selected(), QStringLiteral("summary-0"));
    QVERIFY(scene.topInPanel(section) > scene.panel()->height()); // well below, so it scrolls

    QVERIFY(scene.click(tap));
    // The highlight moves at once and stays while the panel scrolls beneath it.
    QCOMPARE(scene.selected(), part);
    // Read straight after the click, before the event loop runs again, so the jump must be counted
    // as soon as it is requested.
    QVERIFY(scene.jumps() > 0);
    QVERIFY2(scene.topInPanel(section) > 6.0, "the jump did not animate"); // not there at once
    // Each wait lets the animation advance, and the highlight is compared at every step, so a
    // flicker to a section passed on the way fails. The limit ends the loop if the jump never
    // finishes; the comparison after it then fails.
    QDeadlineTimer limit(testsupport::kEventWaitMs);
    while (scene.jumps() > 0 && !limit.hasExpired()) {
        QCOMPARE(scene.selected(), part);
        QTest::qWait(10);
    }
    QCOMPARE(scene.jumps(), 0);
    // A jump clamped at the end of the report would stop short, and the position check below would
    // then say nothing about the jump itself.
    QVERIFY(scene.contentY() < scene.maxExtent() - 1); // not held back by the end
    // A jump leaves 6 between the panel's top and the section: one that starts at 900 in the
    // content ends with contentY at 894.
    QCOMPARE(scene.topInPanel(section), 6.0);
    QTest::qWait(50); // a late scroll notice must not move it either
    QCOMPARE(scene.selected(), part);
    QVERIFY(scene.item(QStringLiteral("onboarding-contents-") + part)->property("selected").toBool());
}

// The middle part is reached by scrolling to its section; the last one is the entry expected at
// the end of the report, which differs between the two kinds.
void TestOnboardingReportPanel::scrollingMovesTheHighlight_data()
{
    QTest::addColumn<bool>("isJd");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("middleSection");
    QTest::addColumn<QString>("last");
    QTest::newRow("jd") << true << "topic-1" << "jd-analysis-v2-topic-1" << "askEmployer-0";
    QTest::newRow("resume") << false << "topic-2" << "resume-analysis-v5-topic-2" << "checklist-0";
}

void TestOnboardingReportPanel::scrollingMovesTheHighlight()
{
    QFETCH(bool, isJd);
    QFETCH(QString, middle);
    QFETCH(QString, middleSection);
    QFETCH(QString, last);
    // Eight topics, so the list itself must scroll to keep its highlight in view, and a short
    // last section, which never reaches the upper third.
    Scene scene;
    if (isJd) {
        auto attempt = jdAttempt();
        // Appending the list to itself doubles the four topics. The first four keep their indexes,
        // so the names in the data rows still fit.
        attempt.reportV2->topics += attempt.reportV2->topics;
        attempt.reportV2->knowledgeChecklist.resize(1);
        attempt.reportV2->askEmployer.resize(1);
        scene.setJd(attempt, attempt);
    } else {
        auto attempt = resumeAttempt();
        attempt.reportV5->topics += attempt.reportV5->topics;
        attempt.reportV5->knowledgeChecklist.resize(1);
        scene.setResume(attempt, attempt);
    }
    QVERIFY(scene.load(1000, 420));
    QTRY_VERIFY(scene.item(middleSection));
    QQuickItem *panel = scene.panel();

    // A section whose top sits in the upper third of the view is the one being read.
    const qreal sectionTop = scene.topInPanel(middleSection) + scene.contentY();
    // With the panel 420 high a third is 140, so this puts the section's top at 138, just inside
    // the upper third.
    panel->setProperty("contentY", sectionTop - panel->height() / 3 + 2);
    QTRY_COMPARE(scene.selected(), middle);
    // Now the top is at 140 + 40 = 180, below the line, so the highlight must go back to an
    // earlier part.
    panel->setProperty("contentY", sectionTop - panel->height() / 3 - 40);
    QTRY_VERIFY(scene.selected() != middle);

    // The end of the report: the last entry, although its section starts lower than a third.
    panel->setProperty("contentY", scene.maxExtent());
    QTRY_COMPARE(scene.selected(), last);
    // Confirms that the upper-third rule alone could not have chosen this entry, so the highlight
    // comes from reaching the end.
    QVERIFY(scene.topInPanel(isJd ? QStringLiteral("jd-analysis-v2-ask-employer-section")
                                  : QStringLiteral("resume-analysis-v5-checklist-section"))
            > panel->height() / 3);
    // The list scrolls the highlighted entry into its view.
    QQuickItem *list = scene.item(QStringLiteral("contents"));
    QQuickItem *entry = scene.item(QStringLiteral("onboarding-contents-") + last);
    // The list must be longer than its own view, or the entry would be visible without any
    // scrolling.
    QVERIFY(list->property("contentHeight").toReal() > list->height());
    // The entry's bottom and top edges are both measured in the list's view, with half a pixel
    // allowed for rounding. The retry gives the list time to scroll.
    QTRY_VERIFY(entry->mapToItem(list, QPointF(0, entry->height())).y() <= list->height() + 0.5);
    QVERIFY(entry->mapToItem(list, QPointF(0, 0)).y() >= -0.5);
}

// The list names a part that the report does not lay out (here a checklist the report shown
// lacks): the highlight moves and the report stays where it is.
void TestOnboardingReportPanel::sectionNotLaidOutOnlyMovesTheHighlight()
{
    Scene scene;
    auto shown = jdAttempt();
    // Only the report's copy loses its checklist; the contents list is filled from a separate,
    // complete attempt.
    shown.reportV2->knowledgeChecklist.clear();
    scene.setJd(jdAttempt(), shown);
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("onboarding-contents-checklist-0")));
    QVERIFY(!scene.item(QStringLiteral("jd-analysis-v2-checklist-section")));
    // A small offset away from 0, so that a jump to the top would show up as well as a jump
    // further down.
    scene.panel()->setProperty("contentY", 40);
    QVERIFY(testsupport::waitUntilStill(&scene.view)); // the scroll has been followed
    QCOMPARE(scene.selected(), QStringLiteral("summary-0"));

    QVERIFY(scene.click(QStringLiteral("onboarding-contents-checklist-0")));
    QCOMPARE(scene.selected(), QStringLiteral("checklist-0"));
    // No jump may even begin. The wait that follows gives a delayed scroll, or a highlight falling
    // back to the summary, time to appear.
    QCOMPARE(scene.jumps(), 0);
    QTest::qWait(100);
    QCOMPARE(scene.contentY(), 40.0);
    QCOMPARE(scene.selected(), QStringLiteral("checklist-0"));
}

// Embedded and standalone forms of both reports, with what each must show in order and what it
// must leave out.
void TestOnboardingReportPanel::arrangements_data()
{
    QTest::addColumn<bool>("isJd");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QStringList>("order");  // shown, top to bottom
    QTest::addColumn<QStringList>("absent"); // not shown
    QTest::addColumn<QStringList>("texts");  // shown texts (headings)
    QTest::addColumn<QStringList>("noTexts");
    const QStringList jdParts{"jd-analysis-v2-summary", "jd-analysis-v2-topic-0", "jd-analysis-v2-topic-1",
                              "jd-analysis-v2-topic-2", "jd-analysis-v2-topic-3", "jd-analysis-v2-checklist-section",
                              "jd-analysis-v2-ask-employer-section"};
    QStringList jdEmbedded = jdParts;
    // Position 2 comes right after topic 0. The label lies inside that topic, so its top is below
    // the topic's top and above the next topic's.
    jdEmbedded.insert(2, QStringLiteral("jd-analysis-v2-topic-0-evidence-label"));
    // The frame asks for the disclaimer in every scene, yet an embedded report must leave it out.
    QTest::newRow("jd embedded") << true << true << jdEmbedded
                                 << QStringList{"jd-analysis-v2-original-jd", "jd-analysis-v2-disclaimer",
                                                "jd-analysis-v2-topic-0-evidence", "jd-analysis-v2-no-topics"}
                                 << QStringList{"Design and own Service design end to end"}
                                 << QStringList{"Interview focus"};
    QTest::newRow("jd standalone") << true << false
                                   << (jdParts + QStringList{"jd-analysis-v2-original-jd", "jd-analysis-v2-disclaimer"})
                                   << QStringList{"jd-analysis-v2-topic-0-evidence-label", "jd-analysis-v2-no-topics"}
                                   << QStringList{"Interview focus"}
                                   << QStringList{"Design and own Service design end to end"};
    const QStringList resumeTopics{"resume-analysis-v5-topic-0", "resume-analysis-v5-topic-1", "resume-analysis-v5-topic-2",
                                   "resume-analysis-v5-topic-3", "resume-analysis-v5-checklist-section"};
    // The impression widget takes the place of the summary, so the summary is listed as absent.
    QTest::newRow("resume embedded")
        << false << true << (QStringList{"onboarding-resume-impression"} + resumeTopics)
        << QStringList{"resume-analysis-v5-summary", "resume-analysis-v5-disclaimer", "resume-analysis-v5-no-topics",
                       "resume-analysis-v5-topic-1-evidence-toggle"}
        << QStringList{"Led Latency work across three teams"} << QStringList{"Topics they will dig into"};
    QTest::newRow("resume standalone")
        << false << false << (QStringList{"resume-analysis-v5-summary"} + resumeTopics + QStringList{"resume-analysis-v5-disclaimer"})
        << QStringList{"onboarding-resume-impression", "resume-analysis-v5-topic-1-evidence-label"}
        << QStringList{"Topics they will dig into"} << QStringList{"Led Latency work across three teams"};
}

void TestOnboardingReportPanel::arrangements()
{
    QFETCH(bool, isJd);
    QFETCH(bool, embedded);
    QFETCH(QStringList, order);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, noTexts);
    Scene scene;
    if (isJd)
        scene.setJd(jdAttempt(), jdAttempt());
    else
        scene.setResume(resumeAttempt(), resumeAttempt());
    QVERIFY(scene.load(1000, 700, embedded));
    QTRY_VERIFY(scene.item(order.first()));
    // Starts below zero so that a first item at 0 passes. Each top must be strictly greater than
    // the last, so two parts at the same height fail.
    qreal previous = -1;
    for (const QString &name : order) {
        QQuickItem *found = scene.item(name);
        QVERIFY2(found, qPrintable(name));
        // Positions are taken in the panel's content, so they do not depend on how far it is
        // scrolled.
        const qreal top = found->mapToItem(scene.panel()->property("contentItem").value<QQuickItem *>(), QPointF()).y();
        QVERIFY2(top > previous, qPrintable(name));
        previous = top;
    }
    for (const QString &name : absent)
        QVERIFY2(!scene.item(name), qPrintable(name));
    // Texts of the report only (the contents list beside it has headings of its own).
    const auto reportShows = [&](const QString &text) {
        // A text may stand in the report bare or within curly quotes; either form counts as shown.
        return Scene::showsText(scene.panel(), text) || Scene::showsText(scene.panel(), QStringLiteral("\u201c%1\u201d").arg(text));
    };
    for (const QString &text : texts)
        QVERIFY2(reportShows(text), qPrintable(text));
    for (const QString &text : noTexts)
        QVERIFY2(!reportShows(text), qPrintable(text));

    if (!isJd && embedded) {
        // Embedded topics stand 56 apart, without cards.
        QQuickItem *first = scene.item(QStringLiteral("resume-analysis-v5-topic-0"));
        QQuickItem *second = scene.item(QStringLiteral("resume-analysis-v5-topic-1"));
        // The second topic's top in the first one's coordinates, less the first one's height, is
        // the gap: 356 - 300 = 56.
        QCOMPARE(second->mapToItem(first, QPointF()).y() - first->height(), 56.0);
        QCOMPARE(first->property("border").value<QObject *>()->property("width").toReal(), 0.0);
    }
    // Without the host taking them, a first question scrolls the report by itself.
    if (!embedded) {
        // Standalone, hostOpensTopics is false, so the report moves its scroller directly. The
        // panel's jumpTo() is not involved, and the jump count stays at 0.
        QVERIFY(scene.click(isJd ? QStringLiteral("jd-analysis-v2-first-question-0")
                                 : QStringLiteral("resume-analysis-v5-first-question-0")));
        QTRY_VERIFY(scene.contentY() > 100);
        QCOMPARE(scene.jumps(), 0);
    }
}

void TestOnboardingReportPanel::firstImpressionShowsWhatItHas()
{
    Scene scene;
    // This variant of the fixture has first questions but no impression text, so the widget shows
    // with that part missing.
    auto attempt = resumeAttempt(false);
    scene.setResume(attempt, attempt);
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("onboarding-resume-impression")));
    QVERIFY(!scene.item(QStringLiteral("onboarding-resume-impression-text")));
    // The number in the title follows the questions present: two of them, so items 0 and 1 exist
    // and item 2 does not.
    QCOMPARE(scene.item(QStringLiteral("onboarding-first-questions-title"))->property("text").toString(),
             QStringLiteral("The 2 questions most likely asked first"));
    QVERIFY(scene.item(QStringLiteral("onboarding-first-question-1")));
    QVERIFY(!scene.item(QStringLiteral("onboarding-first-question-2")));

    // Neither an impression nor first questions: nothing stands in the summary's place.
    auto bare = resumeAttempt(false);
    for (auto &topic : bare.reportV5->topics)
        topic.questions.clear();
    // Replaces the attempt in the loaded scene, so this also covers the page shrinking in place.
    // The checks retry while the items go and the layout closes up.
    scene.setResume(bare, bare);
    QTRY_VERIFY(!scene.item(QStringLiteral("onboarding-first-questions-title")));
    // Looked up without the shown-only search of item(), since the widget may no longer count as
    // shown once it is empty.
    QTRY_COMPARE(testsupport::findItem(scene.view.rootObject(), QStringLiteral("onboarding-resume-impression"))->height(), 0.0);
    // The first topic keeps its usual distance of 56 even with nothing above it.
    QTRY_COMPARE(scene.topInPanel(QStringLiteral("resume-analysis-v5-topic-0")), 56.0);
}

void TestOnboardingReportPanel::pictures_data()
{
    QTest::addColumn<bool>("isJd");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("chinese");
    // Two kinds, two widths and two languages make eight rows, with tags such as "jd-1000-en". The
    // widths lie on either side of the frame's switch at 1200.
    for (bool jd : {true, false})
        for (int width : {1000, 1440})
            for (bool zh : {false, true})
                QTest::addRow("%s-%d-%s", jd ? "jd" : "resume", width, zh ? "zh_CN" : "en") << jd << width << zh;
}

void TestOnboardingReportPanel::pictures()
{
    QFETCH(bool, isJd);
    QFETCH(int, width);
    QFETCH(bool, chinese);
    Chinese language(chinese);
    // Without this, a translation that failed to load would save English pictures under the
    // Chinese name.
    QVERIFY(!chinese || language.on);
    Scene scene;
    if (isJd)
        scene.setJd(jdAttempt(), jdAttempt());
    else
        scene.setResume(resumeAttempt(), resumeAttempt());
    QVERIFY(scene.load(width, 820));
    QTRY_VERIFY(scene.item(QStringLiteral("onboarding-contents-topic-1")));
    // Gives for example "onboarding_report_jd_1000_en"; the second picture, taken after the jump,
    // adds "_topic".
    const QString name = QStringLiteral("onboarding_report_%1_%2_%3").arg(isJd ? "jd" : "resume").arg(width).arg(chinese ? "zh_CN" : "en");
    const QString folder = QStringLiteral("onboarding_pictures");
    QVERIFY(testsupport::savePicture(scene.view.grabWindow(), folder, name));
    QVERIFY(scene.click(QStringLiteral("onboarding-contents-topic-1")));
    // The count rises as soon as the entry is clicked, so waiting for 0 means that the jump has
    // ended and the picture does not catch it halfway.
    QTRY_COMPARE(scene.jumps(), 0);
    QVERIFY(testsupport::savePicture(scene.view.grabWindow(), folder, name + QStringLiteral("_topic")));
}

KESTROVA_GUI_TEST_MAIN(TestOnboardingReportPanel)
#include "tst_onboarding_report_panel.moc"
