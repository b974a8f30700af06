/*
 * Tests the home screen's relay controller and the view model texts, countdown and network rows
 * shown beside it. Controller tests go through HomeRig, where the controller obtains its view
 * model from a factory and ScriptedPromptHost stands in for the person answering a prompt; the
 * remaining tests use a bare Rig or static functions. Starting and stopping are coroutines, so
 * awaitTask drives them to their end before the state is checked, and effects that arrive through
 * the event loop are polled with QTRY_VERIFY.
 */
#include "coro_wait.h"
#include "pc_relay_rig.h"
#include "test_environment.h"
#include "ui/relay/view_models/home_relay_controller.h"

#include <QAbstractItemModelTester>
#include <QWebSocket>
#include <QtTest>

using testsupport::awaitTask;
using namespace pcrelaytest;

namespace {

// A controller whose view model is the rig's, as the container makes it for the home.
struct HomeRig {
    // Has to come before controller: members are destroyed in reverse, so the controller goes
    // first, while the clock and capture its view model points to still exist.
    Rig rig{PcRelayPurpose::interview, true};
    int made = 0;
    HomeRelayController controller{true, [this]() -> PcRelayViewModel * {
                                       ++made;
                                       // Hands ownership over and empties rig.viewModel, so a
                                       // second call would return null; made lets a test check
                                       // that there was no second call.
                                       return rig.viewModel.release();
                                   }};
};

// Stands where the window's dialog host would, answering every prompt as told.
class ScriptedPromptHost : public QObject {
public:
    // An answer of nullopt records the prompt but leaves it open, so that a test can answer it by
    // hand.
    ScriptedPromptHost(HomeRelayController *controller, std::optional<bool> answer) : m_controller(controller)
    {
        controller->registerPromptHost(this);
        connect(controller, &HomeRelayController::promptRequested, this, [this, answer] {
            messages << m_controller->promptMessage();
            titles << m_controller->promptTitle();
            // Answers on a later turn of the event loop, after promptRequested has returned, as a
            // real click would. With the controller as context, the answer is dropped if the
            // controller is destroyed first.
            if (answer)
                QTimer::singleShot(0, m_controller, [controller = m_controller, proceed = *answer] {
                    controller->answerPrompt(proceed);
                });
        });
    }
    QStringList messages;
    QStringList titles;

private:
    HomeRelayController *m_controller;
};

} // namespace

// Each slot ending in _data supplies the rows for the test it is named after. Because Q_OBJECT
// stands in a source file, the moc output has to be included at the end.
class TestHomeRelayController : public QObject {
    Q_OBJECT
private slots:
    void viewModelLivesWithTheController();
    void stopRelayWaitsForAStartInProgress();
    void guards_data();
    void guards();
    void guardMessagesFollowThePhone();
    void pairingCodeCountsDown();
    void pairingTexts_data();
    void pairingTexts();
    void networkRowsChangeInPlace();
};

void TestHomeRelayController::viewModelLivesWithTheController()
{
    HomeRig home;
    QVERIFY(!home.controller.isRelaying());
    PcRelayViewModel *viewModel = home.controller.viewModel();
    QVERIFY(viewModel);
    QCOMPARE(home.controller.viewModel(), viewModel);
    QCOMPARE(home.made, 1);
    QCOMPARE(viewModel->purpose(), PcRelayPurpose::interview);

    awaitTask(viewModel->start());
    QVERIFY(home.controller.isRelaying());
    QVERIFY(!home.controller.phoneConnected());
    QVERIFY(home.rig.server->endpoint());

    // Disposal stops the relay with its view model; nothing is made again.
    QPointer<PcRelayServer> server = home.rig.server;
    home.controller.dispose();
    QVERIFY(!home.controller.viewModel());
    QCOMPARE(home.made, 1);
    // Disposal may finish the stop in the event loop, so this polls. Either outcome will do: the
    // server is already deleted, which nulls the QPointer, or it lives on without an endpoint.
    QTRY_VERIFY(!server || !server->endpoint());

    // With no view model at all, isRelaying must still answer, and answer false.
    HomeRelayController off(false, [] { return nullptr; });
    QVERIFY(!off.viewModel());
    QVERIFY(!off.isRelaying());
}

void TestHomeRelayController::stopRelayWaitsForAStartInProgress()
{
    HomeRig home;
    PcRelayViewModel *viewModel = home.controller.viewModel();
    // Asked to stop while the start is under way: it waits for the start, then stops.
    std::optional<QCoro::Task<>> stopping;
    // The starting state passes while start is being awaited, so the stop is launched from inside
    // the changed signal. Checking stopping first keeps a further changed in the same state from
    // replacing the task already under way.
    const auto connection = connect(viewModel, &PcRelayViewModel::changed, viewModel, [&] {
        if (!stopping && viewModel->state() == PcRelayViewModel::State::starting)
            stopping.emplace(home.controller.stopRelay());
    });
    awaitTask(viewModel->start());
    // The lambda refers to locals that are destroyed before home, so it must not stay connected
    // until teardown.
    disconnect(connection);
    QVERIFY(stopping);
    awaitTask(std::move(*stopping));
    QCOMPARE(viewModel->state(), PcRelayViewModel::State::idle);
    QVERIFY(!home.rig.server->endpoint());

    // A failed relay stays as it is.
    home.rig.candidates = {};
    // The service now finds no address to bind, which makes this start end in failed.
    awaitTask(viewModel->start());
    QCOMPARE(viewModel->state(), PcRelayViewModel::State::failed);
    awaitTask(home.controller.stopRelay());
    QCOMPARE(viewModel->state(), PcRelayViewModel::State::failed);
}

void TestHomeRelayController::guards_data()
{
    QTest::addColumn<bool>("relaying");
    QTest::addColumn<bool>("hasHost");
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("stillRelaying");
    QTest::addColumn<int>("prompts");

    // The host would refuse if asked, so going on with 0 prompts proves that an idle relay raises
    // no question.
    QTest::newRow("idle: no question") << false << true << std::optional<bool>(false) << true << false << 0;
    QTest::newRow("cancelled") << true << true << std::optional<bool>(false) << false << true << 1;
    QTest::newRow("stop and continue") << true << true << std::optional<bool>(true) << true << false << 1;
    // Without a host nobody can agree to the stop, so the guard refuses and the relay keeps
    // running.
    QTest::newRow("no window to ask") << true << false << std::optional<bool>() << false << true << 0;
}

void TestHomeRelayController::guards()
{
    QFETCH(bool, relaying);
    QFETCH(bool, hasHost);
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, goesOn);
    QFETCH(bool, stillRelaying);
    QFETCH(int, prompts);

    // Both guards must meet the same expectations. Each pass builds a new HomeRig, since the first
    // may have stopped the relay, and host is declared after home so that it is destroyed before
    // the controller it points to.
    for (const bool beforeInterview : {true, false}) {
        HomeRig home;
        std::unique_ptr<ScriptedPromptHost> host;
        if (hasHost)
            host = std::make_unique<ScriptedPromptHost>(&home.controller, answer);
        if (relaying)
            awaitTask(home.controller.viewModel()->start());
        const QPointer<HomeRelayController> controller(&home.controller);
        const bool result = awaitTask(beforeInterview ? ensureHomeRelayStoppedBeforeLocalInterview(controller)
                                                      : ensureHomeRelayStoppedBeforeRelay(controller));
        QCOMPARE(result, goesOn);
        QCOMPARE(home.controller.isRelaying(), stillRelaying);
        QCOMPARE(host ? int(host->messages.size()) : 0, prompts);
        if (prompts)
            QCOMPARE(host->titles.first(), QStringLiteral("Relaying to the phone"));
        // A settled question must leave no message behind, and neither must a guard that never
        // asked.
        QVERIFY(home.controller.promptMessage().isEmpty());
    }
}

void TestHomeRelayController::guardMessagesFollowThePhone()
{
    HomeRig home;
    // Refusing each time keeps the relay running, so all three guard calls below have something to
    // ask about.
    ScriptedPromptHost host(&home.controller, false);
    PcRelayViewModel *viewModel = home.controller.viewModel();
    awaitTask(viewModel->start());
    const QPointer<HomeRelayController> controller(&home.controller);
    QVERIFY(!awaitTask(ensureHomeRelayStoppedBeforeLocalInterview(controller)));

    QWebSocket phone;
    phone.open(QUrl(QStringLiteral("ws://") + viewModel->address()));
    // The socket connects through the event loop, so the controller learns of the phone some time
    // after open returns.
    QTRY_VERIFY(home.controller.phoneConnected());
    QVERIFY(!awaitTask(ensureHomeRelayStoppedBeforeLocalInterview(controller)));
    QVERIFY(!awaitTask(ensureHomeRelayStoppedBeforeRelay(controller)));
    // One message per guard call, in call order: the first was asked before the phone connected,
    // the other two after. This is compared before the next question, which host could record as
    // well.
    QCOMPARE(host.messages,
             QStringList({HomeRelayController::collisionMessage(HomeRelayCollision::localInterview, false),
                          HomeRelayController::collisionMessage(HomeRelayCollision::localInterview, true),
                          HomeRelayController::collisionMessage(HomeRelayCollision::writtenTestRelay, true)}));
    QVERIFY(host.messages.at(1).endsWith(QStringLiteral("the interview running on the phone disconnects.")));
    QVERIFY(host.messages.at(0) != host.messages.at(1));

    // A second caller while the question is open shares its answer.
    ScriptedPromptHost silent(&home.controller, std::nullopt);
    // A QCoro task starts running when it is called, so the prompt for "a" is already out before
    // anything is awaited. The call with "b" joins that question and raises no prompt of its own.
    auto first = home.controller.confirmStop(QStringLiteral("a"));
    auto second = home.controller.confirmStop(QStringLiteral("b"));
    QCOMPARE(silent.messages, QStringList{QStringLiteral("a")});
    // Nothing here disconnects host, which may have queued a refusal for the next turn of the
    // event loop. This answer therefore has to come before the first awaitTask.
    home.controller.answerPrompt(true);
    QVERIFY(awaitTask(std::move(first)));
    QVERIFY(awaitTask(std::move(second)));
    phone.close();
}

void TestHomeRelayController::pairingCodeCountsDown()
{
    Rig rig(PcRelayPurpose::writtenTest);
    PcRelayViewModel *viewModel = rig.viewModel.get();
    QCOMPARE(viewModel->pairingRemaining(), QStringLiteral("Short-lived"));
    awaitTask(viewModel->start());
    QCOMPARE(viewModel->state(), PcRelayViewModel::State::running);
    // A new code lasts 300,000 ms. The steps below use it up exactly: 1,000 leaves 299 s or 04:59,
    // another 298,000 leaves 00:01, and the last 1,000 brings it to Expired.
    QCOMPARE(viewModel->pairingRemaining(), QStringLiteral("05:00"));
    QSignalSpy ticks(viewModel, &PcRelayViewModel::pairingClockChanged);
    rig.clock.advance(1'000);
    QCOMPARE(viewModel->pairingRemaining(), QStringLiteral("04:59"));
    QCOMPARE(ticks.size(), 1);
    rig.clock.advance(298'000);
    QCOMPARE(viewModel->pairingRemaining(), QStringLiteral("00:01"));
    QVERIFY(!viewModel->pairingExpired());
    rig.clock.advance(1'000);
    QVERIFY(viewModel->pairingExpired());
    QCOMPARE(viewModel->pairingRemaining(), QStringLiteral("Expired"));
    // Taken after expiry, so that any tick during the next five seconds would show up as a
    // difference.
    const qsizetype atExpiry = ticks.size();
    rig.clock.advance(5'000); // the countdown has stopped
    QCOMPARE(ticks.size(), atExpiry);

    // A new code counts from the start again.
    awaitTask(viewModel->stop());
    awaitTask(viewModel->start());
    QCOMPARE(viewModel->pairingRemaining(), QStringLiteral("05:00"));
    QVERIFY(!viewModel->pairingExpired());
    awaitTask(viewModel->stop());
}

void TestHomeRelayController::pairingTexts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("redacted");
    // Scheme, host and port stay readable, while everything after the slash, token included,
    // becomes an ellipsis.
    QTest::newRow("pairing uri") << "ws://192.168.1.20:1213/relay?v=2&purpose=written_test&token=secret"
                                 << QStringLiteral("ws://192.168.1.20:1213/\u2026");
    QTest::newRow("no port") << "ws://host.local/x?token=t" << QStringLiteral("ws://host.local/\u2026");
    // Without a scheme nothing of the address is shown, not even the host; a fixed text takes its
    // place.
    QTest::newRow("no scheme") << "192.168.1.20:1212" << "Pairing address hidden";
    QTest::newRow("empty") << "" << "Pairing address hidden";
}

void TestHomeRelayController::pairingTexts()
{
    QFETCH(QString, address);
    QFETCH(QString, redacted);
    QCOMPARE(PcRelayViewModel::redactedPairingEndpoint(address), redacted);
    QCOMPARE(PcRelayViewModel::remainingLabel(300'000), QStringLiteral("05:00"));
    // Part seconds round up, so 1 ms still reads 00:01 and 61,001 ms counts as 62 s, or 01:02.
    // Expired is thus kept for when no time is left.
    QCOMPARE(PcRelayViewModel::remainingLabel(1), QStringLiteral("00:01"));
    QCOMPARE(PcRelayViewModel::remainingLabel(61'001), QStringLiteral("01:02"));
    QCOMPARE(PcRelayViewModel::remainingLabel(0), QStringLiteral("Expired"));
}

void TestHomeRelayController::networkRowsChangeInPlace()
{
    const PcRelayBindCandidate en1{QStringLiteral("en1"), QHostAddress(QStringLiteral("10.0.0.5"))};
    const PcRelayBindCandidate en0{QStringLiteral("en0"), QHostAddress(QStringLiteral("192.168.1.20"))};
    Rig rig(PcRelayPurpose::writtenTest);
    rig.candidates = {en1, en0};
    RowListModel *rows = rig.viewModel->networks();
    // Checks the model's signals and indexes at every change from here on, and reports a breach as
    // a test failure.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    awaitTask(rig.viewModel->refreshNetworkCandidates());
    QCOMPARE(rows->count(), 2);
    QCOMPARE(rows->value(1, "label").toString(), QStringLiteral("192.168.1.20 \u00b7 en0"));
    // This rig leaves preselect at false, so refreshing lists both networks without choosing one.
    QCOMPARE(rig.viewModel->selectedNetworkIndex(), -1);

    // The spies start after the refresh, so they count only what the selection causes.
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    rig.viewModel->selectNetworkAt(1);
    QCOMPARE(rig.viewModel->selectedNetworkIndex(), 1);
    // Nothing was selected before, so row 1 is the only row whose data changes. A view can then
    // update that row in place, where a model reset would make it rebuild them all.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
    QVERIFY(rows->value(1, "selected").toBool());
    QCOMPARE(rig.viewModel->selectedNetworkLabel(), QStringLiteral("192.168.1.20 \u00b7 en0"));
    QCOMPARE(reset.size(), 0);
}

KESTROVA_TEST_MAIN(TestHomeRelayController)
#include "tst_home_relay_controller.moc"
