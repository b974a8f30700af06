/*
 * Checks how the home controller restores stored choices, applies a hand-off, remembers later
 * choices and follows the points balance, with the session, preferences and services faked. A test
 * fills the rig's fields first and then calls start(), because the controller is built there and
 * begins restoring at once. From then on the test drives it by changing the fake session and
 * emitting its changed signal, or by writing to the profile store and hand-off that both share.
 * Results are read back from the write lists and counters of the fakes. Closed gates hold a
 * coroutine midway, so the state in between can be checked too.
 */
#include "home_fakes.h"

#include "coro_wait.h"
#include "domain/models/interview/interview_billing.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/home/view_models/interview_home_handoff.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace homefakes;

// Test data columns are identified by metatype, so the optional type is declared here for
// addColumn and QFETCH in the balance test.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

Thread resume(const QString &id)
{
    Thread thread;
    thread.id = id;
    thread.title = QStringLiteral("Resume ") + id;
    return thread;
}

// The one flag sets both healthy and ready, so a node made with usable = false fails on both
// counts at once.
InterviewEdgeNode node(const QString &id, const QString &region, bool usable = true)
{
    InterviewEdgeNode n;
    n.id = id;
    n.region = region;
    n.healthy = usable;
    n.ready = usable;
    return n;
}

// One controller over fakes; the session is handed over, the rest stays with the rig.
struct Rig {
    // Both stores append to this one list, which is what lets a test compare the order of reads
    // across the preferences and the default JD.
    QStringList log;
    FakePrefs prefs;
    FakeDefaultJd defaultJd;
    FakeUsers users;
    FakeAnalytics analytics;
    UserProfileStore profiles;
    InterviewHomeHandoff handoff;
    // start() passes this to the controller; the tests go on driving the session through the same
    // pointer afterwards.
    FakeSession *session = new FakeSession;
    // Declared last so that it is destroyed first, while the stores and fakes it was given by
    // address still exist.
    std::unique_ptr<HomeInterviewController> controller;

    Rig()
    {
        prefs.log = &log;
        defaultJd.log = &log;
    }
    // Call it once, after the stored values are in place: the controller takes over the session
    // here, and the returned pointer stays owned by the rig.
    HomeInterviewController *start()
    {
        // The fake users and the controller get the same store, so a balance that one side records
        // is the balance the other side sees.
        users.profiles = &profiles;
        HomeInterviewController::Services services{&analytics, &users, &prefs, &defaultJd, &profiles, &handoff};
        controller = std::make_unique<HomeInterviewController>(services, session);
        return controller.get();
    }
};

} // namespace

class TstHomeInterviewController : public QObject {
    Q_OBJECT
private slots:
    void handoffKeepsWhatIsNotGiven();
    void restoresInOrderAndAppliesRememberedChoices();
    void handoffBeforeRestoreIsAppliedOnceAfterIt();
    void offPageResumeIsFetched_data();
    void offPageResumeIsFetched();
    void firstEdgeKeyIsBaselineAndClearingRemovesIt();
    void rememberedEdgeNeedsAUsableNode_data();
    void rememberedEdgeNeedsAUsableNode();
    void balanceFollowsEveryRead_data();
    void balanceFollowsEveryRead();
    void unknownBalanceNeverBlocks();
    void resumePickerSelectsByIdFromTheList();
    void lastComputerAddress_data();
    void lastComputerAddress();
    void disposeStopsEverything();
};

void TstHomeInterviewController::handoffKeepsWhatIsNotGiven()
{
    InterviewHomeHandoff handoff;
    QSignalSpy changed(&handoff, &InterviewHomeHandoff::changed);
    InterviewHomeHandoff::Pending empty = handoff.take();
    QVERIFY(!empty.jdAttachment && !empty.resumeId);

    // Each call gives one half and leaves the other unset. An unset half must not erase what is
    // already pending, so a single take() below returns attempt 1 and resume "r" together.
    handoff.hand(InterviewJdAttachment{1, QStringLiteral("JD")}, std::nullopt);
    handoff.hand(std::nullopt, QStringLiteral("r"));
    QCOMPARE(changed.count(), 2);
    InterviewHomeHandoff::Pending both = handoff.take();
    QCOMPARE(both.jdAttachment->attemptId, 1);
    QCOMPARE(*both.resumeId, QStringLiteral("r"));
    // Taking empties the hand-off, which keeps the same values from being applied a second time.
    QVERIFY(handoff.isEmpty());
    QCOMPARE(changed.count(), 2); // taking does not notify
}

void TstHomeInterviewController::restoresInOrderAndAppliesRememberedChoices()
{
    Rig rig;
    rig.prefs.mode = HomeInterviewMode::automatic;
    rig.prefs.surface = DesktopAnswerSurface::phone;
    rig.prefs.resumeId = QStringLiteral("7");
    rig.defaultJd.stored = InterviewJdAttachment{42, QStringLiteral("Backend")};
    auto *controller = rig.start();

    // No gate is closed here, so restoring has run to its end inside start() and the log is
    // complete without waiting. The default JD comes last, after the four preference reads.
    QCOMPARE(rig.log, (QStringList{"mode", "surface", "edge", "resume", "defaultJd"}));
    QVERIFY(controller->isRestored());
    QCOMPARE(controller->mode(), HomeInterviewMode::automatic);
    QCOMPARE(controller->answerSurface(), DesktopAnswerSurface::phone);
    // The desktop default first, then the remembered mode's session mode.
    QVERIFY(rig.session->modes
            == (QList{InterviewCopilotSessionMode::doubleStream, InterviewCopilotSessionMode::singleStream}));
    QCOMPARE(rig.session->current.jdAttachment->attemptId, 42);
    // Restoring the default JD is not a change to store again.
    QVERIFY(rig.defaultJd.writes.isEmpty());

    // The remembered resume waits for the resume list.
    QVERIFY(!rig.session->current.resume);
    // Resume 7 is in the settled list, so it is picked from there without a fetch, and the applied
    // choice is written back exactly once.
    rig.session->settle({resume("3"), resume("7")});
    QCOMPARE(rig.session->current.resume->id, QStringLiteral("7"));
    QVERIFY(rig.session->fetched.isEmpty());
    QCOMPARE(rig.prefs.resumeWrites, (QList<std::optional<QString>>{QStringLiteral("7")}));
    // A user change of JD is stored.
    controller->selectJob(InterviewJdAttachment{43, QStringLiteral("Frontend")});
    QCOMPARE(rig.defaultJd.writes.size(), 1);
    QCOMPARE(rig.defaultJd.writes.first()->attemptId, 43);
}

void TstHomeInterviewController::handoffBeforeRestoreIsAppliedOnceAfterIt()
{
    Rig rig;
    // Holds the preference reads, so the hand-off below arrives while restoring is still under
    // way.
    rig.prefs.gate.close();
    rig.prefs.resumeId = QStringLiteral("1");
    auto *controller = rig.start();
    rig.session->settle({resume("1"), resume("2")});

    rig.handoff.hand(InterviewJdAttachment{9, QStringLiteral("Handed")}, QStringLiteral("2"));
    // The resume list has already settled and holds both resumes, yet neither the remembered "1"
    // nor the handed "2" may reach the session before restoring ends.
    QVERIFY(!controller->isRestored());
    QVERIFY(!rig.session->current.jdAttachment);
    QVERIFY(!rig.session->current.resume);

    rig.prefs.gate.open();
    // Polled, so the test does not depend on whether the held reads resume at once or through the
    // event loop.
    QTRY_VERIFY(controller->isRestored());
    QCOMPARE(rig.session->current.jdAttachment->attemptId, 9);
    // The hand-off replaces the remembered resume.
    QCOMPARE(rig.session->current.resume->id, QStringLiteral("2"));
    QVERIFY(rig.handoff.isEmpty());
    QCOMPARE(rig.analytics.actions().count(QStringLiteral("job_handed_off")), 1);
    QCOMPARE(rig.analytics.actions().count(QStringLiteral("resume_handed_off")), 1);
    // A handed-off JD is a change: it becomes the new default.
    QCOMPARE(rig.defaultJd.writes.size(), 1);

    // Later changes of the session do not apply it again.
    emit rig.session->changed();
    QCOMPARE(rig.analytics.actions().count(QStringLiteral("job_handed_off")), 1);

    // An empty hand does nothing at all.
    QSignalSpy handed(&rig.handoff, &InterviewHomeHandoff::changed);
    rig.handoff.hand(std::nullopt, std::nullopt);
    QCOMPARE(handed.count(), 0);
}

void TstHomeInterviewController::offPageResumeIsFetched_data()
{
    QTest::addColumn<bool>("found");
    QTest::newRow("fetched by id") << true;
    // In this row the fake has no fetch answer, so the remembered id leads to nothing.
    QTest::newRow("gone: falls back to the copilot's choice") << false;
}

void TstHomeInterviewController::offPageResumeIsFetched()
{
    QFETCH(bool, found);
    Rig rig;
    rig.prefs.resumeId = QStringLiteral("99");
    rig.session->fetchGate.close();
    if (found)
        rig.session->fetchAnswer = resume("99");
    rig.start();
    rig.session->current.resume = resume("1"); // the copilot's own first choice
    rig.session->settle({resume("1"), resume("2")});

    // Resume 99 is not among the listed 1 and 2, so it has to be asked for by id.
    QCOMPARE(rig.session->fetched, QStringList{"99"});
    // Nothing is remembered while the fetch is pending.
    emit rig.session->changed();
    // Writing now would replace the remembered "99" with the copilot's own "1" before the fetch
    // has answered.
    QVERIFY(rig.prefs.resumeWrites.isEmpty());
    // The extra change signal must not start a second fetch while the first is pending.
    QCOMPARE(rig.session->fetched.size(), 1);

    rig.session->fetchGate.open();
    if (found) {
        QTRY_COMPARE(rig.session->current.resume->id, QStringLiteral("99"));
        QCOMPARE(rig.prefs.resumeWrites, (QList<std::optional<QString>>{QStringLiteral("99")}));
    } else {
        QTest::qWait(0); // the fetch's end is delivered through the event loop
        QCOMPARE(rig.session->current.resume->id, QStringLiteral("1"));
        QVERIFY(rig.prefs.resumeWrites.isEmpty());
        // At the next change the copilot's own choice becomes the remembered one.
        emit rig.session->changed();
        QCOMPARE(rig.prefs.resumeWrites, (QList<std::optional<QString>>{QStringLiteral("1")}));
        // A fetch that found nothing is not tried again at later changes.
        QCOMPARE(rig.session->fetched.size(), 1);
    }
}

// The controller compares each edge key with the last one it saw. The first key, "a" in "sg", only
// sets the starting point; a later different key is a user's choice and is stored.
void TstHomeInterviewController::firstEdgeKeyIsBaselineAndClearingRemovesIt()
{
    Rig rig;
    rig.session->current.selectedEdgeNodeId = QStringLiteral("a");
    rig.session->current.selectedEdgeRegion = QStringLiteral("sg");
    rig.start();
    emit rig.session->changed();
    QVERIFY(rig.prefs.edgeWrites.isEmpty());

    rig.session->selectInterviewEdgeNode(std::make_pair(QStringLiteral("b"), QStringLiteral("jp")));
    QCOMPARE(rig.prefs.edgeWrites.size(), 1);
    QCOMPARE(*rig.prefs.edgeWrites.at(0), (InterviewEdgeChoice{QStringLiteral("b"), QStringLiteral("jp")}));
    emit rig.session->changed(); // same key: nothing new
    QCOMPARE(rig.prefs.edgeWrites.size(), 1);

    // Clearing the node counts as a change as well and is written as an empty optional, so the
    // earlier choice "b" does not stay remembered.
    rig.session->selectInterviewEdgeNode(std::nullopt);
    QCOMPARE(rig.prefs.edgeWrites.size(), 2);
    QVERIFY(!rig.prefs.edgeWrites.at(1).has_value());
}

void TstHomeInterviewController::rememberedEdgeNeedsAUsableNode_data()
{
    QTest::addColumn<QList<InterviewEdgeNode>>("nodes");
    QTest::addColumn<QString>("selected");
    // The remembered choice is node "a" in region "sg". Id and region must both match and the node
    // must be usable; the extra node "x" shows that the match is not simply the first entry. An
    // empty second column means that no node gets selected.
    QTest::newRow("usable") << QList{node("x", "us"), node("a", "sg")} << "a";
    QTest::newRow("other region") << QList{node("a", "us")} << "";
    QTest::newRow("not ready") << QList{node("a", "sg", false)} << "";
    QTest::newRow("missing") << QList{node("b", "sg")} << "";
}

void TstHomeInterviewController::rememberedEdgeNeedsAUsableNode()
{
    QFETCH(QList<InterviewEdgeNode>, nodes);
    QFETCH(QString, selected);
    Rig rig;
    rig.prefs.edge = InterviewEdgeChoice{QStringLiteral("a"), QStringLiteral("sg")};
    rig.session->nodesLoading = true;
    rig.start();
    // The nodes are already in place while the loading flag is still set, so it is the flag alone
    // that holds the choice back.
    rig.session->nodes = nodes;
    emit rig.session->changed(); // still loading: waits
    QVERIFY(!rig.session->current.selectedEdgeNodeId);

    rig.session->nodesLoading = false;
    emit rig.session->changed();
    QCOMPARE(rig.session->current.selectedEdgeNodeId.value_or(QString()), selected);
    // Applying the remembered node is the baseline, and a refused one keeps the store.
    QVERIFY(rig.prefs.edgeWrites.isEmpty());
}

// The home shows the one balance every screen shows: its own reads land in the profile store,
// and a read elsewhere (a redeem code on the settings page, a live session) reaches it without
// a read of its own; a failed read keeps what it had.
void TstHomeInterviewController::balanceFollowsEveryRead_data()
{
    // An unset ownRead is a read that failed, an unset elsewhere means that no other read
    // happened, and an unset shown means that the balance is still unknown.
    QTest::addColumn<std::optional<qint64>>("ownRead");
    QTest::addColumn<std::optional<qint64>>("elsewhere");
    QTest::addColumn<std::optional<qint64>>("shown");
    QTest::newRow("own read only") << std::optional<qint64>(50) << std::optional<qint64>() << std::optional<qint64>(50);
    QTest::newRow("a read elsewhere") << std::optional<qint64>(50) << std::optional<qint64>(20)
                                      << std::optional<qint64>(20);
    QTest::newRow("own read failed, read elsewhere") << std::optional<qint64>() << std::optional<qint64>(20)
                                                     << std::optional<qint64>(20);
    QTest::newRow("nothing read") << std::optional<qint64>() << std::optional<qint64>() << std::optional<qint64>();
}

void TstHomeInterviewController::balanceFollowsEveryRead()
{
    QFETCH(std::optional<qint64>, ownRead);
    QFETCH(std::optional<qint64>, elsewhere);
    QFETCH(std::optional<qint64>, shown);
    Rig rig;
    rig.users.balances = {ownRead};
    auto *controller = rig.start();
    QTRY_COMPARE(rig.users.inFlight, 0);
    // The controller's own read must land in the shared store; after a failed read the store stays
    // without points.
    QCOMPARE(rig.profiles.points(), ownRead);

    QSignalSpy changed(controller, &HomeInterviewController::changed);
    if (elsewhere) {
        UserProfile read;
        read.point = *elsewhere;
        rig.profiles.record(read);
        // One record in the store gives one change signal from the controller, not one for each
        // place that holds the profile.
        QCOMPARE(changed.count(), 1);
    }
    QCOMPARE(controller->profile() ? std::optional<qint64>(controller->profile()->point) : std::nullopt, shown);
    QCOMPARE(controller->hasPointsBalance(), shown.has_value());
    // Only the read made at the start counts. The balance recorded elsewhere arrived without
    // asking the service again.
    QCOMPARE(rig.users.reads, 1);
}

void TstHomeInterviewController::unknownBalanceNeverBlocks()
{
    Rig rig;
    // One answer for each read in turn: the read at the start fails, and the refreshPoints() call
    // below gets a real balance of 0.
    rig.users.balances = {std::nullopt, 0};
    auto *controller = rig.start();
    QVERIFY(!controller->profile());
    // The cost must be above zero, otherwise the next check would hold for a known balance of 0
    // too and prove nothing.
    QVERIFY(controller->requiredStartPoints() > 0);
    QVERIFY(controller->hasEnoughPoints());

    testsupport::awaitTask(controller->refreshPoints());
    QVERIFY(!controller->hasEnoughPoints());

    // Edge node and translation both count in the start cost.
    rig.session->current.selectedEdgeNodeId = QStringLiteral("a");
    rig.session->current.translateToCode = QStringLiteral("en");
    // The two fields were set without a change signal, so the cost has to be worked out from the
    // session's current state at the call.
    QCOMPARE(controller->requiredStartPoints(), PointCosts::interviewRequiredStartPoints(true, true));
}

void TstHomeInterviewController::disposeStopsEverything()
{
    Rig rig;
    rig.users.gate.close();
    auto *controller = rig.start();
    QSignalSpy changed(controller, &HomeInterviewController::changed);
    controller->dispose();
    QVERIFY(rig.session->disposed);
    // The read begun in start() is still held by the gate. Opening it lets that read finish after
    // the disposal, when its answer must no longer count.
    rig.users.balances = {5};
    rig.users.gate.open();
    rig.profiles.recordPoints(9);
    UserProfile elsewhere;
    elsewhere.point = 9;
    rig.profiles.record(elsewhere);
    rig.handoff.hand(std::nullopt, QStringLiteral("3"));
    // Lets queued work run first, so that the checks below would catch a late reaction.
    QTest::qWait(0);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!controller->profile());
    // A disposed controller does not take the hand-off, so what was handed stays pending.
    QVERIFY(!rig.handoff.isEmpty());
}

QTEST_GUILESS_MAIN(TstHomeInterviewController)
void TstHomeInterviewController::resumePickerSelectsByIdFromTheList()
{
    Rig rig;
    // The list is filled and marked as settled before the start, so the picker has entries to
    // search from the first call.
    rig.session->loadedResumes = {resume(QStringLiteral("1")), resume(QStringLiteral("2"))};
    rig.session->settled = true;
    auto *controller = rig.start();
    controller->selectResumeById(QStringLiteral("2"));
    QCOMPARE(rig.session->current.resume->id, QStringLiteral("2"));
    controller->selectResumeById(QStringLiteral("9")); // not listed: the choice stays
    QCOMPARE(rig.session->current.resume->id, QStringLiteral("2"));
}

// The scanner's prefill: the copilot's own address first, then a stored one with an explicit port.
void TstHomeInterviewController::lastComputerAddress_data()
{
    QTest::addColumn<QString>("host"); // empty: none on the copilot
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected"); // empty: none
    // Both addresses are present and the copilot's wins. Its port 8123 is the fixed one that the
    // test passes to useComputerAddress().
    QTest::newRow("the copilot's") << "10.0.0.2" << "http://10.0.0.9:9000" << "10.0.0.2:8123";
    QTest::newRow("stored") << "" << "http://10.0.0.9:9000" << "10.0.0.9:9000";
    // A stored address needs a host and an explicit port. If either is missing nothing is offered,
    // and no default port is filled in.
    QTest::newRow("stored without a port") << "" << "http://10.0.0.9" << "";
    QTest::newRow("stored without a host") << "" << "http://:9000" << "";
    QTest::newRow("nothing") << "" << "" << "";
}

void TstHomeInterviewController::lastComputerAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    Rig rig;
    auto *controller = rig.start();
    if (!host.isEmpty())
        controller->useComputerAddress(host, 8123);
    // Set only after the controller exists, so lastComputerAddress() has to pick up a stored
    // address that was not there at construction.
    if (!stored.isEmpty())
        rig.session->storedUrl = QUrl(stored);
    const std::optional<QString> address = testsupport::awaitTask(controller->lastComputerAddress());
    QCOMPARE(address.value_or(QString()), expected);
}

#include "tst_home_interview_controller.moc"
