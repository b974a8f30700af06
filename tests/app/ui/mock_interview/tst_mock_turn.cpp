/*
 * Checks how a mock interview's state becomes the turn shown to the candidate. First the static
 * turnOf() maps connection phase, turn phase and two flags to a turn; then a MockTurnIndicator
 * gets a turn, an answering time and an input level and must derive look, texts, bar heights and
 * ring scale. A QML scene with three items bound to one indicator then shows that those values
 * reach the screen. The last test reads the same texts through the Chinese translation.
 */
#include "ui/mock_interview/session/mock_turn.h"

#include "screen_checks.h"
#include "test_environment.h"
#include "ui/qml_text_scene.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTranslator>

// Needed to use these enums as QTest data columns; the macro has to stand at global scope, before
// the unnamed namespace.
Q_DECLARE_METATYPE(MockInterviewConnectionPhase)
Q_DECLARE_METATYPE(MockInterviewTurnPhase)

namespace {

using Turn = MockTurnIndicator::Turn;
using Look = MockTurnIndicator::Look;
using P = MockInterviewConnectionPhase;
using T = MockInterviewTurnPhase;

// All three items get the same indicator, so one setter call must update each of them. The
// property is required, so the scene cannot be created without the value that load() passes in.
// The object names let a test reach the items by role.
const char *kScene = "\n"
                     "import QtQuick\n"
                     "import Kestrova\n"
                     "Column {\n"
                     "    id: root\n"
                     "    width: 640\n"
                     "    required property MockTurnIndicator indicator\n"
                     "    MockTurnStage { objectName: \"stage\"; indicator: root.indicator }\n"
                     "    MockDesktopTurnStrip { objectName: \"strip\"; width: 500; indicator: root.indicator }\n"
                     "    MockPhoneTurnBar { objectName: \"bar\"; width: 400; indicator: root.indicator }\n"
                     "}\n";

// The view is declared last and so destroyed first, while the indicator its bindings read and the
// temporary directory still exist.
struct Scene {
    QTemporaryDir dir;
    MockTurnIndicator indicator;
    QQuickView view;

    bool load()
    {
        return showQmlTextScene(view, dir, kScene, {{QStringLiteral("indicator"), QVariant::fromValue(&indicator)}});
    }
    // Through the visual tree: a Repeater's rows are not QObject children of their parent.
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        // Depth first, starting with the item itself; the first match wins, and nullptr means that
        // no item below has the name.
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *item(const QString &name) const { return find(view.contentItem(), name); }
    // Uses the found item without a check, so the name must be one that the loaded scene contains.
    QString text(const char *name) const { return item(QLatin1String(name))->property("text").toString(); }
};

} // namespace

class TestMockTurn : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function, and for each data row again.
    void init() { testsupport::failOnQmlWarnings(); }

    void turnOfSession_data()
    {
        QTest::addColumn<P>("phase");
        QTest::addColumn<T>("turnPhase");
        QTest::addColumn<bool>("awaiting");
        QTest::addColumn<bool>("hasCards");
        QTest::addColumn<Turn>("turn");
        // The connection phase decides before the turn phase: even a speaking candidate with a
        // card gives Connecting while the connection is idle.
        QTest::newRow("idle") << P::idle << T::candidateSpeaking << false << true << Turn::Connecting;
        QTest::newRow("preparing audio") << P::preparingAudio << T::candidateReady << false << false << Turn::Connecting;
        QTest::newRow("connecting") << P::connecting << T::candidateReady << false << false << Turn::Connecting;
        QTest::newRow("reconnecting") << P::reconnecting << T::candidateReady << false << false << Turn::Reconnecting;
        // Four phases share one result. The other inputs are set to what would mean something else
        // in a live session, to show that they do not count here.
        for (P p : {P::stopping, P::ended, P::error, P::detached})
            QTest::addRow("ending %d", int(p)) << p << T::candidateSpeaking << true << true << Turn::Ending;
        QTest::newRow("first question") << P::live << T::interviewerSpeaking << false << false << Turn::Asking;
        // The card makes the difference: an interviewer's turn is Asking before the first card and
        // FollowingUp once there is one.
        QTest::newRow("follow-up after a card") << P::live << T::interviewerPreparing << false << true << Turn::FollowingUp;
        // The turn phase alone would make this YourTurn, but while a card is awaited the
        // interviewer's question is not complete for the candidate.
        QTest::newRow("waiting for the card counts as asking")
            << P::live << T::candidateReady << true << false << Turn::Asking;
        QTest::newRow("candidate speaking") << P::live << T::candidateSpeaking << false << true << Turn::Listening;
        QTest::newRow("candidate ready") << P::live << T::candidateReady << false << true << Turn::YourTurn;
    }
    void turnOfSession()
    {
        QFETCH(P, phase);
        QFETCH(T, turnPhase);
        QFETCH(bool, awaiting);
        QFETCH(bool, hasCards);
        QFETCH(Turn, turn);
        QCOMPARE(MockTurnIndicator::turnOf(phase, turnPhase, awaiting, hasCards), turn);
    }

    void answeringTimeAndWrapUp_data()
    {
        QTest::addColumn<Turn>("turn");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<Look>("look");
        QTest::addColumn<QString>("answered"); // empty: none shown
        // Together with the next row this fixes the limit at 50,000 ms. Seconds are cut off, not
        // rounded: 49,900 ms reads "0:49", while rounding would show "0:50" before the look
        // changes.
        QTest::newRow("49.9 s") << Turn::Listening << qint64(49'900) << Look::LookListening << "0:49";
        QTest::newRow("50.0 s") << Turn::Listening << qint64(50'000) << Look::LookWrapUp << "0:50";
        QTest::newRow("7 s") << Turn::Listening << qint64(7'400) << Look::LookListening << "0:07";
        // 750,000 ms are 750 s, which is 12 minutes and 30 seconds. The next row shows that no
        // hours are split off: 4,500 s read "75:00".
        QTest::newRow("12:30, minutes past 59 unpadded") << Turn::Listening << qint64(750'000) << Look::LookWrapUp << "12:30";
        QTest::newRow("75 min") << Turn::Listening << qint64(4'500'000) << Look::LookWrapUp << "75:00";
        // A negative time means that none is known; the look stays at listening and the text is
        // empty, not "0:00".
        QTest::newRow("listening without a time") << Turn::Listening << qint64(-1) << Look::LookListening << "";
        // Only while listening is there a time at all.
        QTest::newRow("your turn") << Turn::YourTurn << qint64(60'000) << Look::LookReady << "";
        QTest::newRow("asking") << Turn::Asking << qint64(60'000) << Look::LookInterviewer << "";
        QTest::newRow("reconnecting") << Turn::Reconnecting << qint64(-1) << Look::LookWaiting << "";
    }
    void answeringTimeAndWrapUp()
    {
        QFETCH(Turn, turn);
        QFETCH(qint64, ms);
        QFETCH(Look, look);
        QFETCH(QString, answered);
        MockTurnIndicator indicator;
        indicator.setTurn(turn);
        indicator.setAnsweringMs(ms);
        QCOMPARE(indicator.look(), look);
        QCOMPARE(indicator.answeredText(), answered);
        // The flags must agree with the look: wrapping up and being busy hold for exactly one look
        // each. The title follows the turn except when wrapping up, which has a text of its own
        // although the turn is still Listening.
        QCOMPARE(indicator.wrapUp(), look == Look::LookWrapUp);
        QCOMPARE(indicator.busy(), look == Look::LookWaiting);
        QCOMPARE(indicator.stageTitle(), look == Look::LookWrapUp ? QStringLiteral("Time to wrap up")
                                                              : MockTurnIndicator::turnText(turn));
    }

    void level_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<QList<qreal>>("bars");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("ring");
        // The heights fit 15 percent of the full bar with a minimum of 3. The tallest bar gives 22
        // * 0.15 = 3.3, while the next, 18 * 0.15 = 2.7, is raised to 3. So the fourth bar stands
        // out even in silence.
        QTest::newRow("silence") << 0.0 << QList<qreal>{3, 3, 3, 3.3, 3} << 0.0 << 1.0;
        QTest::newRow("a quarter is full") << 0.25 << QList<qreal>{8, 18, 12, 22, 10} << 1.0 << 1.1;
        QTest::newRow("loud") << 0.9 << QList<qreal>{8, 18, 12, 22, 10} << 1.0 << 1.1;
        // The fraction is four times the level, capped at 1: 0.125 gives 0.5, and 0.25 and 0.9
        // both give 1. The bars are then half their full height, and the ring grows by a tenth of
        // the fraction, to 1.05.
        QTest::newRow("half way") << 0.125 << QList<qreal>{4, 9, 6, 11, 5} << 0.5 << 1.05;
    }
    void level()
    {
        QFETCH(double, level);
        QFETCH(QList<qreal>, bars);
        QFETCH(double, fraction);
        QFETCH(double, ring);
        MockTurnIndicator indicator;
        indicator.setTurn(Turn::Listening);
        indicator.setInputLevel(level);
        const QList<qreal> heights = indicator.volumeBarHeights();
        // Checked first, so that reading heights.at(i) below stays in range.
        QCOMPARE(heights.size(), bars.size());
        for (int i = 0; i < bars.size(); ++i)
            QVERIFY2(qFuzzyCompare(heights.at(i), bars.at(i)), qPrintable(QStringLiteral("bar %1: %2").arg(i).arg(heights.at(i))));
        // qFuzzyCompare does not work when one value is 0, as in the silence row, so both sides
        // are shifted by 1.
        QVERIFY(qFuzzyCompare(indicator.levelFraction() + 1, fraction + 1));
        QVERIFY(qFuzzyCompare(indicator.ringScale(), ring));
        // The ring pulses only while the candidate speaks.
        indicator.setTurn(Turn::YourTurn);
        // The input level is still set from above, so in the loud rows the scale has to fall from
        // 1.1 back to 1.0 because of the turn alone.
        QCOMPARE(indicator.ringScale(), 1.0);
    }

    // The three indicators drawn: texts, level, bars and busy marks follow the indicator.
    void indicatorsShowTheTurn()
    {
        // Nothing is set on the indicator before the first checks, so they also fix its starting
        // state: Connecting, with the busy mark and without bars or level.
        Scene scene;
        QVERIFY(scene.load());
        QCOMPARE(scene.text("mock-turn-stage-title"), QStringLiteral("Connecting to the interviewer"));
        QVERIFY(scene.item(QStringLiteral("mock-turn-stage-busy"))->isVisible());
        QVERIFY(!scene.item(QStringLiteral("mock-turn-volume-bars"))->isVisible());
        QVERIFY(!scene.item(QStringLiteral("mock-turn-level-bar"))->isVisible());

        scene.indicator.setTurn(Turn::Listening);
        scene.indicator.setAnsweringMs(49'900);
        QCOMPARE(scene.text("mock-turn-stage-title"), QStringLiteral("Listening to your answer"));
        QCOMPARE(scene.text("mock-turn-stage-answered"), QStringLiteral("0:49"));
        QVERIFY(!scene.item(QStringLiteral("mock-turn-stage-busy"))->isVisible());
        QVERIFY(scene.item(QStringLiteral("mock-turn-volume-bars"))->isVisible());
        // Waits for the value, as a drawn size may reach its target gradually. No input level is
        // set yet, so these are the silence heights from level_data().
        QTRY_COMPARE(scene.item(QStringLiteral("mock-turn-volume-bar3"))->height(), 3.3);
        QCOMPARE(scene.item(QStringLiteral("mock-turn-volume-bar0"))->height(), 3.0);

        scene.indicator.setAnsweringMs(50'000);
        QCOMPARE(scene.text("mock-turn-stage-title"), QStringLiteral("Time to wrap up"));
        // Above a quarter the level counts as full, so the fill gets its whole width of 88 and the
        // ring its largest scale of 1.1.
        scene.indicator.setInputLevel(0.5);
        QTRY_COMPARE(scene.item(QStringLiteral("mock-turn-level-fill"))->width(), 88.0);
        QTRY_COMPARE(scene.item(QStringLiteral("mock-turn-stage-ring"))->scale(), 1.1);

        // The answering time is still 50,000 ms, yet its text must go: it belongs to listening
        // alone. The strip and the bar take their text from the same indicator.
        scene.indicator.setTurn(Turn::FollowingUp);
        QVERIFY(!scene.item(QStringLiteral("mock-turn-stage-answered"))->isVisible());
        QCOMPARE(scene.text("mock-turn-strip-text"), QStringLiteral("The interviewer is following up"));
        QCOMPARE(scene.text("mock-turn-bar-text"), QStringLiteral("The interviewer is following up"));
    }

    void readsInChinese()
    {
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        MockTurnIndicator indicator;
        indicator.setTurn(Turn::Listening);
        indicator.setAnsweringMs(50'000);
        // The texts have to be fetched while the translator is installed, since translation
        // happens at the call. The resulting strings keep their content after it is removed.
        const QString wrapUp = indicator.stageTitle();
        const QString turns = MockTurnIndicator::turnText(Turn::Connecting) + MockTurnIndicator::turnText(Turn::YourTurn);
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(wrapUp, QStringLiteral(u"\u8bf7\u51c6\u5907\u6536\u5c3e"));
        // Two turn texts joined into one string, so a single comparison covers both.
        QCOMPARE(turns, QStringLiteral(u"\u6b63\u5728\u8fde\u63a5\u9762\u8bd5\u5b98\u8f6e\u5230\u4f60\u56de\u7b54"));
    }
};

// QQuickView needs a GUI application object, so a main with just a core application would not do
// here.
KESTROVA_GUI_TEST_MAIN(TestMockTurn)
#include "tst_mock_turn.moc"
