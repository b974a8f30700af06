/*
 * Loads the real LikelyQuestionsPanel.qml into a QML engine and checks it through the object names
 * of its items. Each run builds a new Scene, scripts the job attempts, loads the panel while the
 * view model is still loading, and then calls update() so that the bindings have to follow the
 * change. Clicks are invoked on the items and caught by signal spies on the panel. The checks come
 * straight after update() with no wait, so they depend on the fakes answering within that call.
 */
#include "home_fakes.h"

#include "fake_clock.h"
#include "kestrova_qml_module.h"
#include "test_environment.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace homefakes;

// The likely-questions panel over a real view model: what each state shows and which
// action its button asks for.
class TstLikelyQuestionsPanel : public QObject {
    Q_OBJECT

    struct Scene {
        FakeClock clock;
        FakeJobs jobs;
        FakeResumes resumes;
        // Takes the addresses of the three fakes, so they must be declared above it: members are
        // built in this order and destroyed in reverse.
        LikelyQuestionsViewModel vm{&jobs, &resumes, &clock};
        QQmlEngine engine;
        // Declared last so that the panel is destroyed first, while the engine and the view model
        // its bindings read still exist.
        std::unique_ptr<QQuickItem> panel;

        bool load()
        {
            engine.addImportPath(QStringLiteral("qrc:/"));
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/home/widgets/LikelyQuestionsPanel.qml")));
            // Initial properties are set before the bindings are first evaluated, so the panel
            // does not start with a null viewModel.
            QObject *made = component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(&vm)},
                                                                   {QStringLiteral("width"), 480}});
            if (!made)
                qWarning() << component.errors();
            // The panel takes ownership here. A failed creation leaves it empty and load() returns
            // false, which the tests check before they look up items.
            panel.reset(qobject_cast<QQuickItem *>(made));
            return bool(panel);
        }
        // Through the item tree: a repeater's delegates are not the panel's QObject children.
        static QQuickItem *find(QQuickItem *from, const QString &name)
        {
            // Depth first, and the starting item itself can match. The start must not be null,
            // because its name is read at once.
            if (from->objectName() == name)
                return from;
            for (QQuickItem *child : from->childItems()) {
                if (QQuickItem *found = find(child, name))
                    return found;
            }
            return nullptr;
        }
        QQuickItem *item(const char *name) const { return find(panel.get(), QLatin1String(name)); }
        // isVisible() also takes the ancestors into account, so an item inside a hidden parent
        // counts as not shown. A missing item counts as not shown too, which lets one check cover
        // both.
        bool shows(const char *name) const { return item(name) && item(name)->isVisible(); }
    };

private slots:
    // Qt Test runs this slot once, before the first test.
    void initTestCase() { testsupport::requireKestrovaQmlModule(); }

    void statesWithoutQuestions_data()
    {
        QTest::addColumn<qint64>("attemptId");  // 0: none
        QTest::addColumn<QString>("resumeId");  // empty: none
        QTest::addColumn<QString>("button");    // the action's label; empty: no button
        // Kept as the text made by SIGNAL(), which is the form the string constructor of
        // QSignalSpy expects.
        QTest::addColumn<QByteArray>("signal"); // what the button asks for
        QTest::newRow("no materials") << qint64(0) << "" << "Import resume" << QByteArray(SIGNAL(importResume()));
        QTest::newRow("resume not analyzed") << qint64(0) << "draft" << "Analyze resume"
                                             << QByteArray(SIGNAL(analyzeResume()));
        QTest::newRow("job failed") << qint64(2) << "" << "Add the job again" << QByteArray(SIGNAL(addJob()));
        QTest::newRow("old report") << qint64(4) << "" << "Add the job again" << QByteArray(SIGNAL(addJob()));
        QTest::newRow("no questions") << qint64(5) << "" << "See the full analysis"
                                      << QByteArray(SIGNAL(openFullAnalysis()));
        // The one row without a button: the loading skeleton stays and the analyzing note joins
        // it.
        QTest::newRow("analyzing") << qint64(1) << "" << "" << QByteArray();
    }
    void statesWithoutQuestions()
    {
        QFETCH(qint64, attemptId);
        QFETCH(QString, resumeId);
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);
        Scene scene;
        scene.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::running);
        scene.jobs.attempts[2] = jdAttempt(2, JdAnalysisAttemptStatus::failed);
        scene.jobs.attempts[4] = jdAttempt(4, JdAnalysisAttemptStatus::succeeded);
        // A succeeded attempt without its reportV2 is what the old report row needs; the status
        // alone would count as a usable result.
        scene.jobs.attempts[4].reportV2.reset();
        // Two topics with no questions each: the analysis succeeded but there is nothing to list.
        scene.jobs.attempts[5] = jdAttempt(5, JdAnalysisAttemptStatus::succeeded, {0, 0});
        QVERIFY(scene.load());
        QVERIFY(scene.shows("likelySkeleton")); // loading
        scene.vm.update(attemptId ? std::optional<qint64>(attemptId) : std::nullopt,
                        resumeId.isEmpty() ? std::nullopt : std::optional<QString>(resumeId));

        QCOMPARE(scene.shows("likelyAction"), !button.isEmpty());
        QCOMPARE(scene.shows("likelyMessage"), !button.isEmpty());
        QCOMPARE(scene.shows("likelySkeleton"), button.isEmpty());
        QCOMPARE(scene.shows("likelyAnalyzing"), button.isEmpty());
        if (button.isEmpty())
            return;
        QCOMPARE(scene.item("likelyAction")->property("label").toString(), button);
        // The spy has to exist before the click, since it counts only what is emitted after it is
        // connected.
        QSignalSpy asked(scene.panel.get(), signal.constData());
        QMetaObject::invokeMethod(scene.item("likelyAction"), "clicked");
        QCOMPARE(asked.count(), 1);
    }

    void readyShowsQuestionsAndTheirAnswers()
    {
        Scene scene;
        scene.jobs.attempts[5] = jdAttempt(5, JdAnalysisAttemptStatus::succeeded, {2, 1, 1, 3});
        QVERIFY(scene.load());
        // Q1.0 is the text of the first question of topic 1, so only tile 1 should count as
        // answered.
        scene.panel->setProperty("savedAnswers", QStringList{QStringLiteral("Q1.0")});
        scene.vm.update(5, std::nullopt);
        QVERIFY(scene.shows("likelySource"));
        QVERIFY(!scene.shows("likelyAction"));
        QVERIFY(scene.shows("likelyQuestion2"));
        // Four topics have questions but three tiles are the limit. The fourth is not created at
        // all, rather than hidden.
        QVERIFY(!scene.item("likelyQuestion3"));
        // A saved answer shows its mark instead of the link.
        auto writeLink = [&](const char *tile) {
            return Scene::find(scene.item(tile), QStringLiteral("likelyWriteAnswer"))->isVisible();
        };
        QVERIFY(writeLink("likelyQuestion0"));
        QVERIFY(!writeLink("likelyQuestion1"));
        // The count covers the whole report and not just the three tiles: 2 + 1 + 1 + 3 = 7.
        QCOMPARE(scene.item("likelyFullAnalysis")->property("text").toString(),
                 QStringLiteral("See the full analysis \u00b7 7 questions in all"));

        // The first argument must be 2, the index of the topic whose tile was opened.
        QSignalSpy opened(scene.panel.get(), SIGNAL(openQuestion(int,QString)));
        QMetaObject::invokeMethod(Scene::find(scene.item("likelyQuestion2"), QStringLiteral("likelyQuestionOpen")),
                                  "clicked");
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toInt(), 2);
    }
};

// Quick items need a GUI application object, which the guiless variant does not create.
QTEST_MAIN(TstLikelyQuestionsPanel)
#include "tst_likely_questions_panel.moc"
