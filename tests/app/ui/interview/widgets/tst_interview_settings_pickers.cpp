#include "../view_models/copilot_fixture.h"
#include "quick_item_search.h"
#include "resume_routes.h"

#include "unused_jd_analysis_repository.h"
#include "data/services/interview_edge_latency_probe.h"
#include "kestrova_qml_module.h"
#include "test_environment.h"
#include "ui/core/widgets/placeholder_view_model.h"
#include "ui/interview/view_models/interview_jd_selector_view_model.h"
#include "ui/interview/view_models/interview_settings_pickers.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QDir>
#include <QScopeGuard>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTranslator>

#include "screen_checks.h"

using testsupport::findItem;
using testsupport::shows;

namespace {

// Pages of JD attempts; one page may fail, and every request is counted.
class PagedJobs : public UnusedJdAnalysisRepository {
public:
    // Every page reports this total, so a test can change it after the scene has loaded and before
    // the list is read.
    qint64 totalPages = 1;
    // Zero fails no page, because the loader asks for pages from 1 upwards.
    qint64 failingPage = 0;
    QList<qint64> requested;
    QCoro::Task<Result<JdAnalysisAttemptList>> listAttempts(qint64 page) override
    {
        // Recorded before the failure check, so a page that fails still appears in the list.
        requested << page;
        if (page == failingPage)
            co_return Result<JdAnalysisAttemptList>::error(NetworkException(QStringLiteral("offline")));
        JdAnalysisAttemptList list;
        list.totalPages = totalPages;
        // Ids are built from the page number: page 3 gives 31 "Job 3", which succeeded, and 32,
        // which is still running. The running one lets a test see that only completed attempts are
        // offered.
        list.attempts = {{page * 10 + 1, JdAnalysisAttemptStatus::succeeded, QStringLiteral("Job %1").arg(page)},
                         {page * 10 + 2, JdAnalysisAttemptStatus::running, QStringLiteral("Running")}};
        co_return Result<JdAnalysisAttemptList>::ok(list);
    }
};

// Probes that answer only when their gate opens.
class StuckProbe : public InterviewEdgeLatencyProbe {
public:
    // Must be set before the first measurement, which dereferences it. The test keeps its own
    // pointer to the same gate so that it can open it later.
    std::shared_ptr<Completion> gate;
    QCoro::Task<std::optional<std::chrono::microseconds>> measure(QUrl) override
    {
        // Every measurement made through this probe waits on the same gate, so one complete()
        // releases them all.
        co_await *gate;
        // A valid latency of 5 ms, so an answer wrongly accepted after the picker has closed would
        // show up as a measured value.
        co_return std::chrono::microseconds(5'000);
    }
    // Closing does not open the gate, which leaves the moment of the late answer to the test.
    void close() override {}
};

} // namespace

// The pickers over a real copilot view model (the stand-in service behind it): what a
// dismissal, a refused choice, an editor's close guard and a failing page do.
class TstInterviewSettingsPickers : public QObject {
    Q_OBJECT

    struct Scene {
        // The order of these members matters. They are destroyed from the last to the first, so
        // the view and its QML go before the JD view model, the jobs and the copilot that the QML
        // is bound to.
        Copilot copilot;
        PagedJobs jobs;
        std::unique_ptr<InterviewJdSelectorViewModel> jd;
        QQuickView view;

        // Returns false instead of using QVERIFY, which would only leave this helper and let the
        // test run on. Callers wrap the call in QVERIFY. Anything the first load should see has to
        // be set up before it.
        bool load(QSize size = {1100, 760})
        {
            if (!copilot.waitForLoad())
                return false;
            // Id 77 is none that PagedJobs hands out (11, 12, 21 and so on), so the attached JD is
            // missing from the loaded list.
            jd = std::make_unique<InterviewJdSelectorViewModel>(&jobs, InterviewJdAttachment{77, QStringLiteral("Old")});
            view.engine()->addImportPath(QStringLiteral("qrc:/"));
            // Initial properties have to be set before setSource, which creates the root object
            // and evaluates its bindings.
            view.setInitialProperties({{QStringLiteral("copilot"), QVariant::fromValue(copilot.vm.get())},
                                       {QStringLiteral("jd"), QVariant::fromValue(jd.get())}});
            view.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(qgetenv("KESTROVA_SOURCE_DIR"))
                                               + QStringLiteral("/tests/app/ui/interview/widgets/PickerScene.qml")));
            if (view.status() != QQuickView::Ready) {
                qWarning() << view.errors();
                return false;
            }
            // Sized before it is shown, so the first layout already has the width and height the
            // test asked for.
            resize(size);
            view.show();
            return QTest::qWaitForWindowExposed(&view);
        }
        void resize(QSize size)
        {
            // A QQuickView by default takes its size from the root object and does not pass its
            // own size down, so both are set to keep the window and the scene equal.
            view.resize(size);
            view.rootObject()->setSize(size);
        }
        // Searches the whole object tree under the root, so nested popups are found too. The name
        // has to exist in the scene, because opened() reads a property straight from the result.
        QObject *popup(const char *name) const { return view.rootObject()->findChild<QObject *>(QLatin1String(name)); }
        bool opened(const char *name) const { return popup(name)->property("opened").toBool(); }
        void open(const char *name) const { QMetaObject::invokeMethod(popup(name), "open"); }
        // An item inside a popup (popups keep their items outside the scene's item tree).
        QQuickItem *inside(QObject *popup, const QString &name) const
        {
            // An object without a contentItem gives a null pointer here and so a null result,
            // which callers can use as "not there yet".
            auto *content = popup->property("contentItem").value<QQuickItem *>();
            return content ? findItem(content, name) : nullptr;
        }
        // Waits for the item first: a list makes its rows on the frame after its data changes.
        bool clickInside(QObject *popup, const QString &name)
        {
            QQuickItem *item = nullptr;
            // The condition also stores the item it finds, so the click below uses the item from
            // the last successful look. A row that does not appear in time gives false, not a
            // click on nothing.
            if (!QTest::qWaitFor([&] { return (item = inside(popup, name)) != nullptr; }, testsupport::kEventWaitMs))
                return false;
            click(item);
            return true;
        }
        void click(QQuickItem *item)
        {
            // The click goes through the window at the item's centre, so enabled state and
            // anything lying on top count as they would for a user. An item 100 by 40 is hit at
            // its own point (50, 20), mapped to the scene.
            QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        }
        CopilotViewModel &vm() { return *copilot.vm; }
    };

private slots:
    void initTestCase() { testsupport::requireKestrovaQmlModule(); }
    // Qt Test runs this before each test function and each data row, so the check is set up again
    // every time.
    void init() { testsupport::failOnQmlWarnings(); }

    void dismissedTranslationPickerKeepsTheTarget()
    {
        Scene scene;
        QVERIFY(scene.load());
        const auto targets = scene.vm().interviewTranslationTargets();
        QVERIFY(!targets.isEmpty());
        // A target is chosen first so that the dismissal has something to lose. With translation
        // off from the start, a picker that cleared it would go unnoticed.
        scene.vm().setTranslateToCode(targets.first().code);
        QCOMPARE(scene.vm().sessionSettings().translateToCode, std::optional<QString>(targets.first().code));

        scene.open("translationPicker");
        QTRY_VERIFY(scene.opened("translationPicker"));
        QObject *picker = scene.popup("translationPicker");
        QVERIFY(!scene.inside(picker, QStringLiteral("translation-off"))->property("marked").toBool());
        // A point in the window's corner, away from the popup, so the press counts as one outside
        // it.
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(4, 4)); // outside
        QTRY_VERIFY(!scene.opened("translationPicker"));
        QCOMPARE(scene.vm().sessionSettings().translateToCode, std::optional<QString>(targets.first().code));

        // Only the off row switches translation off, and then it is the only marked row.
        scene.open("translationPicker");
        QTRY_VERIFY(scene.opened("translationPicker"));
        // Emits the row's signal directly, so this step does not depend on where the row lies or
        // whether it is scrolled into view.
        QMetaObject::invokeMethod(scene.inside(picker, QStringLiteral("translation-off")), "clicked");
        QTRY_COMPARE(scene.vm().sessionSettings().translateToCode, std::nullopt);
        // Choosing a row has to be followed by a new opening here, since the marks are read from
        // the rows of the open picker.
        scene.open("translationPicker");
        QTRY_VERIFY(scene.opened("translationPicker"));
        QVERIFY(scene.inside(picker, QStringLiteral("translation-off"))->property("marked").toBool());
        for (const auto &target : targets)
            QVERIFY(!scene.inside(picker, QStringLiteral("language-") + target.code)->property("marked").toBool());
    }

    // Choosing a language redraws the two rows whose mark changes, nothing else.
    void choosingALanguageRedrawsTwoRows()
    {
        Copilot copilot;
        QVERIFY(copilot.waitForLoad());
        InterviewSettingsPickers pickers;
        RowListModel *rows = pickers.speechLanguageRows();
        // The testers check the models' signals and indexes on every change and report a broken
        // rule as a test failure. They are attached before setViewModel so that the first filling
        // is checked as well.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester edgeTester(pickers.edgeNodeRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        pickers.setViewModel(copilot.vm.get());
        // With fewer than two rows there would be no other language to choose.
        QVERIFY(rows->count() >= 2);
        // Stays at -1 when no row is marked, which the check after the loop turns into a failure.
        int before = -1;
        for (int row = 0; row < rows->count(); ++row)
            if (rows->value(row, "marked").toBool())
                before = row;
        QVERIFY(before >= 0);
        // Takes a row other than the marked one: row 1 when row 0 is marked, otherwise row 0.
        const int after = before == 0 ? 1 : 0;
        const int count = rows->count();

        // The spies start after the model has been filled, so they see only what the choice
        // causes.
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);
        pickers.selectSpeechLanguage(rows->value(after, "code").toString());
        // Waits for the new mark, since the choice may reach the rows later. The old mark has to
        // be gone by the same moment.
        QTRY_VERIFY(rows->value(after, "marked").toBool());
        QVERIFY(!rows->value(before, "marked").toBool());
        QSet<int> changed;
        for (const auto &change : changes) {
            // Each signal must cover a single row. One signal for rows 0 to 5 would redraw rows
            // whose mark did not change.
            QCOMPARE(change.at(0).toModelIndex().row(), change.at(1).toModelIndex().row());
            changed.insert(change.at(0).toModelIndex().row());
        }
        // A set, so a row may be reported more than once, but no third row may be reported at all.
        QCOMPARE(changed, (QSet<int>{before, after}));
        // A reset would rebuild every row and still leave the right marks, so the marks alone
        // would not show it.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(rows->count(), count);
    }

    void notReadyNodesCannotBeChosen()
    {
        Scene scene;
        QVERIFY(scene.load());
        scene.open("edgePicker");
        QTRY_VERIFY(scene.opened("edgePicker"));
        QObject *picker = scene.popup("edgePicker");
        // Rows are created some frames after the picker opens, so the row is waited for before its
        // properties are read.
        QTRY_VERIFY(scene.inside(picker, QStringLiteral("edge-node-edge-hk-1-hk")));
        QQuickItem *notReady = scene.inside(picker, QStringLiteral("edge-node-edge-hk-1-hk"));
        QVERIFY(!notReady->isEnabled());
        // The stand-in's second node has not passed its readiness check: the row shows that
        // state alone, where the latency would be, and its rate line keeps the rate.
        QCOMPARE(notReady->property("latencyText").toString(), QStringLiteral("Checking service readiness"));
        QVERIFY(notReady->property("rateLine").toString().endsWith(QStringLiteral("points/min")));
        // Both nodes are in regions without a name of their own; their rows still differ.
        QQuickItem *ready = scene.inside(picker, QStringLiteral("edge-node-edge-sh-1-cn-shanghai"));
        QCOMPARE(ready->property("name").toString(), QStringLiteral("Other region \u00b7 cn-shanghai"));
        QCOMPARE(notReady->property("name").toString(), QStringLiteral("Other region \u00b7 hk"));
        scene.click(notReady);
        // That nothing happens cannot be polled for. The short wait gives a wrongly accepted click
        // time to close the picker before the checks below.
        QTest::qWait(50);
        QVERIFY(scene.opened("edgePicker"));
        // No node has been chosen in this scene yet, so the refused click has to leave the setting
        // empty.
        QCOMPARE(scene.vm().sessionSettings().selectedEdgeNodeId, std::nullopt);
        // Asked directly, the picker refuses it as well.
        auto *pickers = scene.view.rootObject()->findChild<InterviewSettingsPickers *>(QStringLiteral("pickers"));
        // The disabled row only stops the mouse. This call goes past the row, so the refusal has
        // to come from the picker object itself.
        QVERIFY(!pickers->selectEdgeNode(QStringLiteral("edge-hk-1"), QStringLiteral("hk")));

        // The ready node goes through the same kind of click, which shows that the refusal above
        // came from the node's state and not from the click missing.
        QVERIFY(scene.clickInside(picker, QStringLiteral("edge-node-edge-sh-1-cn-shanghai")));
        QTRY_VERIFY(!scene.opened("edgePicker"));
        QCOMPARE(scene.vm().sessionSettings().selectedEdgeNodeId, std::optional<QString>(QStringLiteral("edge-sh-1")));
        // The new node's languages load before the harness goes.
        QTRY_VERIFY(!scene.vm().languageCatalogLoading());
    }

    void closingThePickerDropsItsLatencyPass()
    {
        Scene scene;
        QVERIFY(scene.load());
        // Probes that never answer, so the pass is still running when the picker closes.
        auto never = Completion::create();
        auto probe = std::make_shared<StuckProbe>();
        probe->gate = never;
        // The factory hands out the same probe each time, so the whole pass hangs on the one gate.
        // It has to be set before the picker opens, because opening starts the pass.
        scene.vm().setEdgeLatencyProbeFactory([probe]() -> std::shared_ptr<InterviewEdgeLatencyProbe> { return probe; });
        scene.open("edgePicker");
        // The pass must be seen running first. Otherwise the check after closing could succeed
        // because it had not started.
        QTRY_VERIFY(scene.vm().edgeLatenciesMeasuring());
        QMetaObject::invokeMethod(scene.popup("edgePicker"), "close");
        QTRY_VERIFY(!scene.vm().edgeLatenciesMeasuring());
        QVERIFY(scene.vm().mainServerLatency().phase == InterviewEdgeLatencyPhase::idle);
        // Lets the suspended measurements finish with their 5 ms, so the check below runs after
        // real answers and not just after silence.
        never->complete(); // late answers land nowhere
        QTest::qWait(20);
        QVERIFY(scene.vm().mainServerLatency().phase == InterviewEdgeLatencyPhase::idle);
    }

    void instructionEditorErrorsAndDiscardQuestion()
    {
        Scene scene;
        QVERIFY(scene.load());
        // This object is the flow around two popups: it opens the list, and the editor takes the
        // list's place while a prompt is written.
        QObject *flow = scene.popup("instructions");
        QMetaObject::invokeMethod(flow, "open");
        QObject *list = scene.popup("instructionList");
        QTRY_VERIFY(list->property("opened").toBool());
        QVERIFY(scene.clickInside(list, QStringLiteral("instructionNew")));
        QTRY_VERIFY(!list->property("opened").toBool());
        QObject *editor = nullptr;
        const auto editors = scene.view.rootObject()->findChildren<QObject *>();
        // The editor is recognised by being a popup with an editedId property, which tells it from
        // the other popups under the root.
        for (QObject *o : editors)
            if (o->inherits("QQuickPopup") && o->property("editedId").isValid())
                editor = o;
        QVERIFY(editor);
        QTRY_VERIFY(editor->property("opened").toBool());
        QQuickItem *name = scene.inside(editor, QStringLiteral("instructionName"));
        QQuickItem *content = scene.inside(editor, QStringLiteral("instructionContent"));
        // A name of blanks only has to be refused like an empty one. The content is valid, so the
        // error can come only from the name.
        name->setProperty("text", QStringLiteral("   "));
        content->setProperty("text", QStringLiteral("Short answers"));
        QMetaObject::invokeMethod(editor, "save");
        QTRY_COMPARE(scene.inside(editor, QStringLiteral("instructionError"))->property("text").toString(),
                     QStringLiteral("Enter a prompt name"));
        QVERIFY(editor->property("opened").toBool());

        // Changed texts: closing asks; Cancel keeps the editor with its texts.
        QMetaObject::invokeMethod(editor, "requestClose");
        QObject *question = scene.view.rootObject()->findChild<QObject *>(QStringLiteral("discardQuestion"));
        QVERIFY(question);
        QTRY_VERIFY(question->property("opened").toBool());
        // The argument is the answer to the question: false is Cancel and leaves the editor open,
        // true is Discard and closes it.
        QMetaObject::invokeMethod(question, "closeWith", Q_ARG(QVariant, false));
        QTRY_VERIFY(!question->property("opened").toBool());
        QVERIFY(editor->property("opened").toBool());
        QCOMPARE(content->property("text").toString(), QStringLiteral("Short answers"));
        // Discard closes it unsaved and the list comes back.
        QMetaObject::invokeMethod(editor, "requestClose");
        QTRY_VERIFY(question->property("opened").toBool());
        QMetaObject::invokeMethod(question, "closeWith", Q_ARG(QVariant, true));
        QTRY_VERIFY(list->property("opened").toBool());
        // The typed content was never saved, so the view model must not have gained a prompt
        // through the refused save or the discard.
        QVERIFY(scene.vm().interviewAnswerInstructions().isEmpty());
    }

    // A resume list that could not be read is told in the picker as a failure with a Retry,
    // never as no resumes; the Retry, or opening the picker again, reads it and lists them.
    void resumePickerAfterAFailedRead_data()
    {
        QTest::addColumn<bool>("retry"); // else: closed and opened again
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("zh");
        // Six rows instead of all twelve combinations: each way of recovering runs at each width,
        // and each width is seen in both languages. The row name also becomes part of the
        // picture's file name.
        QTest::newRow("retry-600-zh") << true << 600 << true;
        QTest::newRow("retry-1000-en") << true << 1000 << false;
        QTest::newRow("retry-1440-zh") << true << 1440 << true;
        QTest::newRow("reopen-600-en") << false << 600 << false;
        QTest::newRow("reopen-1000-zh") << false << 1000 << true;
        QTest::newRow("reopen-1440-en") << false << 1440 << false;
    }
    void resumePickerAfterAFailedRead()
    {
        QFETCH(bool, retry);
        QFETCH(int, width);
        QFETCH(bool, zh);
        QTranslator chinese;
        if (zh) {
            // Installed before the scene exists, so its texts are translated when the bindings are
            // first evaluated.
            QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // Declared after the translator and before the scene, so at the end the scene goes first,
        // then the translator is removed, then destroyed. It also runs when a QVERIFY leaves the
        // test early. Removing a translator that was not installed does nothing.
        auto cleanup = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        Scene scene;
        auto &resumes = resumeRoutesState(scene.copilot.h.fixture.service());
        resumes.records.append({101, QStringLiteral("Backend CV"), 0, QJsonValue()});
        resumes.failingLists = 2; // the first load, and the read the picker's opening makes
        QVERIFY(scene.load(QSize(width, 860)));
        // Confirms that the first of the two failures was used up by the load, which leaves one
        // for the opening of the picker.
        QVERIFY(scene.vm().resumesLoadFailed());
        QObject *picker = scene.popup("resumePicker");
        scene.open("resumePicker");
        QTRY_VERIFY(scene.opened("resumePicker"));
        QTRY_VERIFY(shows(scene.inside(picker, QStringLiteral("resumesFailed"))));
        // The failure of the first load already shows the message. Waiting for the second read to
        // end makes sure that both failures are spent before the picture and the recovery.
        QTRY_VERIFY(!scene.vm().listResumesCommand()->running());
        // Checked again now that the second read has failed too, so the message has to hold after
        // the read and not only before it.
        QVERIFY(shows(scene.inside(picker, QStringLiteral("resumesFailed"))));
        QVERIFY(!shows(scene.inside(picker, QStringLiteral("noResumes"))));
        QTest::qWait(400); // the entry animation
        KESTROVA_VERIFY_LAYOUT(&scene.view, QStringLiteral("resumePicker"));
        const QImage image = scene.view.grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(testsupport::savePicture(image, QStringLiteral("interview_picker_pictures"),
                                         QStringLiteral("resume-picker-failed-%1")
                                             .arg(QString::fromLatin1(QTest::currentDataTag()))));

        if (retry) {
            QVERIFY(scene.clickInside(picker, QStringLiteral("resumesRetry")));
        } else {
            QMetaObject::invokeMethod(picker, "close");
            // A popup stops being "opened" when its exit animation begins, but stays visible until
            // that ends. Waiting for invisible makes the next opening a fresh one.
            QTRY_VERIFY(!picker->property("visible").toBool());
            scene.open("resumePicker");
            QTRY_VERIFY(scene.opened("resumePicker"));
        }
        // No failures are left, so the read made by either branch succeeds and lists record 101.
        QTRY_VERIFY(shows(scene.inside(picker, QStringLiteral("resume-101"))));
        QVERIFY(!shows(scene.inside(picker, QStringLiteral("resumesFailed"))));
        QVERIFY(!shows(scene.inside(picker, QStringLiteral("noResumes"))));
    }

    // What sits at the lists' ends shows: the default answer style above the prompts (it is
    // chosen there) and the next page's indicator under the resumes while more pages wait.
    void listEndsShow()
    {
        Scene scene;
        auto &resumes = resumeRoutesState(scene.copilot.h.fixture.service());
        // Three records at two to a page make two pages, so after page 1 one record is still
        // waiting.
        resumes.pageSize = 2;
        for (int i = 0; i < 3; ++i)
            resumes.records.append({101 + i, QStringLiteral("CV %1").arg(i), 0, QJsonValue()});
        QVERIFY(scene.load());
        // Reads page 1 and waits for it, so that hasMoreResumes reflects this page size.
        testsupport::awaitTask(scene.vm().listResumesCommand()->execute(1));
        QVERIFY(scene.vm().hasMoreResumes());
        scene.open("resumePicker");
        QTRY_VERIFY(scene.opened("resumePicker"));
        QVERIFY(shows(scene.inside(scene.popup("resumePicker"), QStringLiteral("resumeMore"))));
        QMetaObject::invokeMethod(scene.popup("resumePicker"), "close");
        // Waits until the first picker is off the screen, so that it does not lie over the next
        // one.
        QTRY_VERIFY(!scene.popup("resumePicker")->property("visible").toBool());

        QMetaObject::invokeMethod(scene.popup("instructions"), "open");
        QObject *list = scene.popup("instructionList");
        QTRY_VERIFY(list->property("opened").toBool());
        QQuickItem *defaultStyle = scene.inside(list, QStringLiteral("instructionDefault"));
        QVERIFY(shows(defaultStyle));
        // An item can be visible and still take no room, so its height is checked separately.
        QVERIFY(defaultStyle->height() > 0);
        // No prompt has been added or chosen in this scene, so the default style is the current
        // choice.
        QVERIFY(defaultStyle->property("marked").toBool());
    }

    void sessionTierListFollowsTheWindow_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("listHeight");
        // The list shrinks with a low window but does not grow in step with a high one: from 600
        // to 900 the window gains 300 and the list only 20.
        QTest::newRow("600") << 600 << 340;
        QTest::newRow("470") << 470 << 220;
        QTest::newRow("900") << 900 << 360;
    }
    void sessionTierListFollowsTheWindow()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, listHeight);
        Scene scene;
        QVERIFY(scene.load({1100, windowHeight}));
        scene.open("sessionTierPicker");
        QTRY_VERIFY(scene.opened("sessionTierPicker"));
        // height() is a qreal, so the expected value is converted because QCOMPARE needs both
        // sides to have the same type.
        QCOMPARE(scene.inside(scene.popup("sessionTierPicker"), QStringLiteral("tierList"))->height(), double(listHeight));
    }

    void hotwordEditorCountsAndRefuses()
    {
        Scene scene;
        QVERIFY(scene.load());
        QVariant made;
        // A function written in QML hands its result back as a QVariant, so the popup is taken out
        // of it afterwards.
        QMetaObject::invokeMethod(scene.view.rootObject(), "openHotwords", Q_RETURN_ARG(QVariant, made));
        QObject *editor = made.value<QObject *>();
        QVERIFY(editor);
        QTRY_VERIFY(editor->property("opened").toBool());
        QQuickItem *field = scene.inside(editor, QStringLiteral("hotwordField"));
        QQuickItem *counter = scene.inside(editor, QStringLiteral("hotwordCounter"));
        // Comma, full-width semicolon, semicolon and line break all separate terms. The pieces are
        // Alpha, alpha, Beta, an empty one, " beta" and Gamma. With blanks trimmed, the empty
        // piece dropped and case ignored, Alpha, Beta and Gamma remain, hence 3/200.
        field->setProperty("text", QStringLiteral("Alpha,alpha\uFF1BBeta\n\n beta;Gamma"));
        QCOMPARE(counter->property("text").toString(), QStringLiteral("3/200"));
        const QColor withinLimit = counter->property("color").value<QColor>();

        QStringList many;
        // term0 to term200 are 201 different terms, one more than the limit, so no duplicate can
        // bring the count down.
        for (int i = 0; i < 201; ++i)
            many << QStringLiteral("term%1").arg(i);
        field->setProperty("text", many.join(QLatin1Char('\n')));
        QCOMPARE(counter->property("text").toString(), QStringLiteral("201/200"));
        const QColor overLimit = counter->property("color").value<QColor>();
        QVERIFY(overLimit != withinLimit);
        // Checks that the colour is clearly red without tying the test to one exact shade of the
        // theme.
        QVERIFY(overLimit.red() > 2 * overLimit.green());
        QMetaObject::invokeMethod(editor, "save");
        QCOMPARE(editor->property("errorText").toString(), QStringLiteral("You can save up to 200 professional terms"));
        // A refused save must keep the editor open, or the typed terms would be lost.
        QVERIFY(editor->property("opened").toBool());

        // Escape with unsaved changes asks instead of closing.
        QTest::keyClick(&scene.view, Qt::Key_Escape);
        // More than one discardQuestion can exist in the scene, so a search by name alone could
        // return a closed one. This picks the one that is open and gives null until there is one,
        // which lets QTRY_VERIFY repeat it.
        auto openQuestion = [&]() -> QObject * {
            for (QObject *o : scene.view.rootObject()->findChildren<QObject *>(QStringLiteral("discardQuestion")))
                if (o->property("opened").toBool())
                    return o;
            return nullptr;
        };
        QTRY_VERIFY(openQuestion());
        QObject *question = openQuestion();
        QVERIFY(editor->property("opened").toBool());
        QMetaObject::invokeMethod(question, "closeWith", Q_ARG(QVariant, false));
        QTRY_VERIFY(!question->property("opened").toBool());
        QVERIFY(editor->property("opened").toBool());

        // A reformatted draft of the saved terms is no change: closing does not ask.
        auto *pickers = scene.view.rootObject()->findChild<InterviewSettingsPickers *>(QStringLiteral("pickers"));
        // The same terms with other separators: a saved "A\nB" becomes " \nA ,; B". Blanks and
        // empty pieces fall away, so the list is equal and only the raw text differs.
        field->setProperty("text", QStringLiteral(" \n") + pickers->savedHotwordsText().replace(QLatin1Char('\n'), QStringLiteral(" ,; ")));
        QVERIFY(!editor->property("hasUnsavedChanges").toBool());
        QMetaObject::invokeMethod(editor, "requestClose");
        QTRY_VERIFY(!editor->property("opened").toBool());
    }

    void jdPageThreeFailureFailsTheLoad()
    {
        Scene scene;
        QVERIFY(scene.load());
        // Set after the scene has loaded and before the dialog opens, because opening it is what
        // starts the reading.
        scene.jobs.totalPages = 3;
        scene.jobs.failingPage = 3;
        QVariant made;
        QMetaObject::invokeMethod(scene.view.rootObject(), "openJd", Q_RETURN_ARG(QVariant, made));
        QObject *dialog = made.value<QObject *>();
        QVERIFY(dialog);
        QTRY_COMPARE(scene.jd->state(), QStringLiteral("failed"));
        // The pages are read in order, once each. The failure of page 3 fails the whole load, so
        // pages 1 and 2 are not shown as if they were the full list.
        QCOMPARE(scene.jobs.requested, (QList<qint64>{1, 2, 3}));
        QVERIFY(scene.inside(dialog, QStringLiteral("jdFailed"))->isVisible());
        QVERIFY(!scene.inside(dialog, QStringLiteral("jdList"))->isVisible());

        // Retry reads every page again; the attached JD that is not completed comes first.
        scene.jobs.failingPage = 0;
        QVERIFY(scene.clickInside(dialog, QStringLiteral("jdRetry")));
        QTRY_COMPARE(scene.jd->state(), QStringLiteral("loaded"));
        const RowListModel *rows = scene.jd->rows();
        // The attached JD and one succeeded attempt from each of the three pages make four rows.
        // The three running attempts are left out.
        QCOMPARE(rows->count(), 4);
        QCOMPARE(rows->value(0, "missingCurrent").toBool(), true);
        QCOMPARE(rows->value(3, "title").toString(), QStringLiteral("Job 3"));
        QVERIFY(scene.clickInside(dialog, QStringLiteral("jdRow0")));
        // The row for the attached JD can still be chosen although no page contains it, and it
        // gives back the id and title the scene started with.
        QTRY_COMPARE(scene.view.rootObject()->property("jdChoice").toString(), QStringLiteral("77:Old"));
    }

    void jdLoadStopsAtTheCapAndWhenClosed()
    {
        PagedJobs jobs;
        // Far more pages than the cap, so only the cap can end the reading.
        jobs.totalPages = 100000;
        auto all = testsupport::awaitTask(loadAllJdAnalysisAttempts(&jobs, InterviewJdSelectorViewModel::kMaxPages, [] { return true; }));
        // Reaching the cap is a success with a shortened list, not an error.
        QVERIFY(all.isOk());
        QCOMPARE(jobs.requested.size(), InterviewJdSelectorViewModel::kMaxPages);
        jobs.requested.clear();
        int allowed = 2;
        // The callback is asked between pages. After page 1 it sees 2 and after page 2 it sees 1,
        // so both go on. After page 3 it sees 0 and stops, which leaves the requests at 1, 2 and
        // 3. Stopping early also counts as success.
        auto stopped = testsupport::awaitTask(loadAllJdAnalysisAttempts(&jobs, 50, [&] { return allowed-- > 0; }));
        QVERIFY(stopped.isOk());
        QCOMPARE(jobs.requested, (QList<qint64>{1, 2, 3}));
    }

    void entryScreenSwitchesAt700And980_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("appBar");
        QTest::addColumn<bool>("expanded");
        // Each limit is tested on both sides: the app bar goes at 700 and the expanded view comes
        // at 980. From 700 to 979 the compact view stands without the app bar.
        QTest::newRow("699") << 699 << true << false;
        QTest::newRow("700") << 700 << false << false;
        QTest::newRow("979") << 979 << false << false;
        QTest::newRow("980") << 980 << false << true;
        QTest::newRow("1440") << 1440 << false << true;
    }
    void entryScreenSwitchesAt700And980()
    {
        QFETCH(int, width);
        QFETCH(bool, appBar);
        QFETCH(bool, expanded);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        PlaceholderViewModel placeholder(QStringLiteral("/copilot"));
        QQmlComponent component(&engine,
                                QUrl(QStringLiteral("qrc:/Kestrova/ui/interview/widgets/copilot/CopilotMainScreen.qml")));
        // The created object belongs to the caller, hence the unique_ptr. It is declared after the
        // engine and the placeholder, so it is destroyed before them.
        std::unique_ptr<QObject> screen(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&placeholder)},
             {QStringLiteral("routeEntry"), QVariant::fromValue<QObject *>(nullptr)},
             {QStringLiteral("router"), QVariant::fromValue<QObject *>(nullptr)},
             {QStringLiteral("windowWidth"), width},
             {QStringLiteral("width"), width},
             {QStringLiteral("height"), 700}}));
        if (!screen)
            qWarning() << component.errors();
        QVERIFY(screen);
        auto *root = qobject_cast<QQuickItem *>(screen.get());
        // The app bar is expected to exist at every width and is judged by its visibility. The two
        // views are judged by whether they exist, so the one not in use must not have been
        // created.
        QCOMPARE(findItem(root, QStringLiteral("copilotAppBar"))->isVisible(), appBar);
        QCOMPARE(bool(findItem(root, QStringLiteral("copilotExpandedView"))), expanded);
        QCOMPARE(bool(findItem(root, QStringLiteral("copilotCompactView"))), !expanded);
        if (expanded) {
            // The shared page padding (28 left and right, 24 on top), the padded box at most
            // 1280 wide and centred.
            QQuickItem *content = findItem(root, QStringLiteral("copilotExpandedContent"));
            QVERIFY(content);
            // At 980 the box is as wide as the window, so the content starts at 28 and is 924
            // wide. At 1440 the box is 1280 with 80 on each side, so the content starts at 108 and
            // is 1224 wide.
            const double box = qMin(1280.0, double(width));
            const QPointF at = content->mapToItem(findItem(root, QStringLiteral("copilotExpandedView")), QPointF());
            QCOMPARE(at, QPointF((width - box) / 2 + 28, 24));
            QCOMPARE(content->width(), box - 56);
        }
    }

    // Each picker and sheet rendered in both languages, for a person to look at.
    void pictures_data()
    {
        QTest::addColumn<bool>("zh");
        QTest::addColumn<QString>("what"); // a popup's name, or a scene function that opens one
        QTest::addColumn<QSize>("window");
        const char *shown[] = {"speechPicker", "translationPicker", "tierPicker", "resumePicker",
                               "microphoneDialog", "edgePicker", "openHotwords", "instructions",
                               "newInstruction", "sessionSheet", "openJd", "preflight"};
        // Two languages, twelve subjects and three widths give 72 rows, named like "openJd en
        // 1000".
        for (bool zh : {true, false})
            for (const char *what : shown)
                for (int width : {600, 1000, 1440})
                    QTest::addRow("%s %s %d", what, zh ? "zh" : "en", width) << zh << QString::fromLatin1(what)
                                                                             << QSize(width, 860);
    }
    void pictures()
    {
        QFETCH(bool, zh);
        QFETCH(QString, what);
        QFETCH(QSize, window);
        QTranslator chinese;
        if (zh) {
            QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // The translator changes only the texts. The default locale decides how numbers and dates
        // are written, so it is switched as well, before the scene is built.
        QLocale::setDefault(QLocale(zh ? QLocale::Chinese : QLocale::English));
        // Both settings hold for the whole process, so they are put back even when a check ends
        // the test early. Being declared before the scene, this runs after the scene is gone.
        auto cleanup = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&chinese);
            QLocale::setDefault(QLocale::c());
        });
        Scene scene;
        QVERIFY(scene.load(window));
        scene.vm().setInterviewKnowledgeBaseEnabled(true);
        if (!scene.vm().interviewTranslationTargets().isEmpty())
            scene.vm().setTranslateToCode(scene.vm().interviewTranslationTargets().first().code);
        // The names starting with "open" are functions of the scene that return the popup they
        // opened. None of the popup names in the data begins that way, so the prefix is enough to
        // tell them apart.
        if (what.startsWith(QLatin1String("open"))) {
            QVariant made;
            QMetaObject::invokeMethod(scene.view.rootObject(), what.toLatin1().constData(), Q_RETURN_ARG(QVariant, made));
            QVERIFY(made.value<QObject *>());
            if (what == QLatin1String("openHotwords"))
                scene.inside(made.value<QObject *>(), QStringLiteral("hotwordField"))
                    ->setProperty("text", QStringLiteral("Kestrova\nGraphQL\nKubernetes\nPostgreSQL"));
        } else if (what == QLatin1String("preflight")) {
            // This one is shown through a property of the scene, so there is no popup here to wait
            // for. Its only wait is the fixed one below.
            scene.view.rootObject()->setProperty("preflightShown", true);
        } else if (what == QLatin1String("newInstruction")) {
            const InterviewAnswerInstruction first(QStringLiteral("STAR"), QStringLiteral("Situation, task, action, result; one line each."));
            QVERIFY(awaitTask(scene.vm().addInterviewAnswerInstruction(first)).isOk());
            // Three empty strings open the editor blank, as for a new prompt, with the one added
            // above already saved.
            QMetaObject::invokeMethod(scene.popup("instructions"), "openEditor", Q_ARG(QVariant, QString()),
                                      Q_ARG(QVariant, QString()), Q_ARG(QVariant, QString()));
        } else {
            if (what == QLatin1String("instructions")) {
                // Two prompts are added first so that the picture shows a filled list.
                for (const auto &[name, text] : {std::pair{"STAR", "Situation, task, action, result; one line each."},
                                                 std::pair{"Brief", "Short answers, one line per point"}})
                    QVERIFY(awaitTask(scene.vm().addInterviewAnswerInstruction(
                                          InterviewAnswerInstruction(QString::fromLatin1(name), QString::fromLatin1(text))))
                                .isOk());
            }
            scene.open(what.toLatin1().constData());
            // "instructions" is the flow, which has its list popup opened, so the wait has to look
            // at "instructionList". The other names are the popups themselves.
            const QByteArray shown = what == QLatin1String("instructions") ? QByteArray("instructionList") : what.toLatin1();
            QTRY_VERIFY(scene.opened(shown.constData()));
        }
        QTest::qWait(600); // entry animations, latency answers
        KESTROVA_VERIFY_LAYOUT(&scene.view, what);
        const QImage image = scene.view.grabWindow();
        QVERIFY(!image.isNull());
        // The pictures go below the directory the test is run from, and mkpath also succeeds when
        // the folder is already there.
        const QString dir = QDir::currentPath() + QStringLiteral("/interview_picker_pictures");
        QDir().mkpath(dir);
        // The row name becomes the file name, with blanks turned into underscores, such as
        // "openJd_en_1000.png". Rows have different names, so no picture overwrites another.
        QVERIFY(image.save(dir + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png")));
    }

    // The copilot page and the stand-in for pages this platform lacks, in both languages.
    void entryPictures_data()
    {
        QTest::addColumn<bool>("zh");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("window");
        for (bool zh : {true, false}) {
            const char *lang = zh ? "zh" : "en";
            for (int width : {600, 1000, 1440}) {
                // Qt Test stores a plain C string given to a data row as a QString, which is why
                // it fits the "screen" column. The name is later put into the QML file's address.
                QTest::addRow("copilot %s %d", lang, width) << zh << "CopilotMainScreen" << QSize(width, 760);
                QTest::addRow("unavailable %s %d", lang, width) << zh << "CopilotUnavailableScreen" << QSize(width, 760);
            }
        }
    }
    void entryPictures()
    {
        QFETCH(bool, zh);
        QFETCH(QString, screen);
        QFETCH(QSize, window);
        QTranslator chinese;
        if (zh) {
            QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // Declared before the view, so the translator is removed only after the view has been
        // destroyed.
        auto cleanup = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        PlaceholderViewModel placeholder(QStringLiteral("/copilot"));
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&placeholder)},
                                   {QStringLiteral("routeEntry"), QVariant::fromValue<QObject *>(nullptr)},
                                   {QStringLiteral("router"), QVariant::fromValue<QObject *>(nullptr)}});
        // Here the root object follows the window, so resizing the view is enough and the root
        // needs no size of its own.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/Kestrova/ui/interview/widgets/copilot/%1.qml").arg(screen)));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(window);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(200);
        KESTROVA_VERIFY_LAYOUT(&view, screen);
        const QImage image = view.grabWindow();
        // grabWindow returns device pixels, so this holds only at a scale factor of 1. At 2, a 600
        // by 760 window would give a picture of 1200 by 1520.
        QCOMPARE(image.size(), window);
        const QString dir = QDir::currentPath() + QStringLiteral("/interview_picker_pictures");
        QDir().mkpath(dir);
        QVERIFY(image.save(dir + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png")));
    }
};

// The class is declared in a .cpp with Q_OBJECT, so the moc output is included after it. Without
// that include its meta-object code would be missing at link time.
KESTROVA_GUI_TEST_MAIN(TstInterviewSettingsPickers)
#include "tst_interview_settings_pickers.moc"
