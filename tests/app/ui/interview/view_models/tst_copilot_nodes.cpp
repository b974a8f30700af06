/*
 * Checks how the copilot view model selects processing nodes and measures their latency. The
 * selection tests compare the stored choice and the number of catalogues served before and after a
 * pick, so a refused pick must cause no reload. The latency tests install a probe that suspends
 * each measurement until the test answers it, which makes the states during a pass visible and
 * fixes the order in which passes finish. Its factory has to be set before the first pass starts.
 */
#include "copilot_fixture.h"
#include "data/services/interview_edge_latency_probe.h"

using Node = std::pair<QString, QString>;
using LatencyPhase = InterviewEdgeLatencyPhase;

namespace {

const Node kShanghai{QStringLiteral("edge-sh-1"), QStringLiteral("cn-shanghai")};
// Listed by the service but not ready, and without a ping address, so it can be neither selected
// nor measured.
const Node kHongKong{QStringLiteral("edge-hk-1"), QStringLiteral("hk")};

// A probe whose answers the test hands out one by one.
class HeldProbe : public InterviewEdgeLatencyProbe {
public:
    // One suspended measurement, shared by the list and the waiting coroutine so that it outlives
    // either. An empty result reports a failed ping.
    struct Ping {
        QUrl address;
        std::shared_ptr<Completion> answer = Completion::create();
        std::optional<std::chrono::microseconds> result;
    };
    QList<std::shared_ptr<Ping>> pings;
    bool closed = false;

    // A QCoro task runs at once up to its first suspension, so the ping is in the list as soon as
    // the call returns, and list order is call order.
    QCoro::Task<std::optional<std::chrono::microseconds>> measure(QUrl address) override
    {
        auto ping = std::make_shared<Ping>();
        ping->address = address;
        pings.append(ping);
        co_await *ping->answer;
        co_return ping->result;
    }
    void close() override { closed = true; }

    // Answers the ping at the given call index, which must exist. The result is stored before
    // completing, because completion can resume the coroutine that reads it.
    void answer(int index, std::optional<qint64> microseconds)
    {
        auto ping = pings.at(index);
        if (microseconds)
            ping->result = std::chrono::microseconds(*microseconds);
        ping->answer->complete();
    }
    // The query is left out so that it cannot spoil a comparison with the address the service
    // lists.
    QStringList addresses() const
    {
        QStringList out;
        for (const auto &p : pings)
            out << p->address.toString(QUrl::RemoveQuery);
        return out;
    }
};

// Both id and region must match. With no match a default node comes back, so a caller that misses
// gets an empty id rather than a failure.
InterviewEdgeNode listed(const CopilotViewModel &vm, const Node &node)
{
    for (const auto &n : vm.interviewEdgeNodes())
        if (n.id == node.first && n.region == node.second)
            return n;
    return {};
}

} // namespace

class TestCopilotNodes : public QObject {
    Q_OBJECT
private slots:
    // A pick counts as a change only if it differs from the current choice, names a listed and
    // ready node, and no session is live. The other rows break one of these conditions each.
    void selection_data()
    {
        QTest::addColumn<QString>("before"); // "main" or a node id
        QTest::addColumn<QString>("choice"); // "main", a node id, or "unlisted"
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("changed");
        QTest::newRow("usable node") << "main" << "edge-sh-1" << false << true;
        QTest::newRow("the same node") << "edge-sh-1" << "edge-sh-1" << false << false;
        QTest::newRow("the main server again") << "main" << "main" << false << false;
        QTest::newRow("back to the main server") << "edge-sh-1" << "main" << false << true;
        QTest::newRow("not ready") << "main" << "edge-hk-1" << false << false;
        QTest::newRow("unlisted") << "main" << "unlisted" << false << false;
        QTest::newRow("during a session") << "main" << "edge-sh-1" << true << false;
    }
    void selection()
    {
        QFETCH(QString, before);
        QFETCH(QString, choice);
        QFETCH(bool, live);
        QFETCH(bool, changed);
        Copilot c;
        QVERIFY(c.waitForLoad());
        // Turns a row's name into the argument for the view model; the main server is the empty
        // optional.
        auto pick = [](const QString &name) -> std::optional<Node> {
            if (name == QLatin1String("main"))
                return std::nullopt;
            // A real id paired with another node's region, which shows that matching the id alone
            // is not enough.
            if (name == QLatin1String("unlisted"))
                return Node{QStringLiteral("edge-sh-1"), QStringLiteral("hk")};
            return name == kShanghai.first ? kShanghai : kHongKong;
        };
        if (before != QLatin1String("main")) {
            QVERIFY(c.vm->selectInterviewEdgeNode(pick(before)));
            // Lets the reload caused by this first pick finish, so that it is not counted against
            // the pick under test.
            QTRY_VERIFY(c.vm->interviewLanguageCatalog());
        }
        if (live)
            QVERIFY(c.start().isOk());
        const auto selectedBefore = c.vm->sessionSettings().selectedEdgeNodeId;
        const int catalogues = c.h.service.languagesServed;
        QCOMPARE(c.vm->selectInterviewEdgeNode(pick(choice)), changed);
        if (!changed) {
            QCOMPARE(c.vm->sessionSettings().selectedEdgeNodeId, selectedBefore);
            // A reload would arrive through the event loop, so the loop has to run for a while
            // before the unchanged count means anything.
            QTest::qWait(50);
            QCOMPARE(c.h.service.languagesServed, catalogues); // no language reload
            return;
        }
        const auto expected = choice == QLatin1String("main") ? std::nullopt : std::optional<QString>(choice);
        QCOMPARE(c.vm->sessionSettings().selectedEdgeNodeId, expected);
        QTRY_VERIFY(c.vm->interviewLanguageCatalog());
        // The catalogue names the main server "main", whereas the selection stores it as an empty
        // optional.
        QCOMPARE(c.vm->interviewLanguageCatalog()->nodeId, expected.value_or(QStringLiteral("main")));
        QVERIFY(c.vm->isSelectedInterviewEdgeNodeAvailable());
    }

    // When a node list shows the chosen node under a new region, the stored region follows, but a
    // live session keeps the one it started with: cn-hangzhou is taken over while idle, and the
    // later cn-beijing is not.
    void aMovedNodeFollowsItsRegionOnlyWhileIdle()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QVERIFY(c.vm->selectInterviewEdgeNode(kShanghai));
        c.h.service.edgeNodeRegions.insert(kShanghai.first, QStringLiteral("cn-hangzhou"));
        QVERIFY(awaitTask(c.vm->reloadInterviewEdgeNodes()).isOk());
        QCOMPARE(c.vm->sessionSettings().selectedEdgeRegion, std::optional<QString>("cn-hangzhou"));
        QTRY_VERIFY(c.vm->interviewLanguageCatalog());
        QVERIFY(c.start().isOk());
        c.h.service.edgeNodeRegions.insert(kShanghai.first, QStringLiteral("cn-beijing"));
        QVERIFY(awaitTask(c.vm->reloadInterviewEdgeNodes()).isOk());
        QCOMPARE(c.vm->sessionSettings().selectedEdgeRegion, std::optional<QString>("cn-hangzhou"));
    }

    void unusablePingAddressesAreUnreachableWithoutARequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("asked");
        QTest::newRow("ftp") << "ftp://edge.example.com/ping" << false;
        QTest::newRow("no host") << "http:///ping" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a url") << "::::" << false;
        QTest::newRow("https") << "https://edge.example.com/ping" << true;
    }
    // An address that is not http or https with a host must be marked unreachable at once, without
    // calling the probe.
    void unusablePingAddressesAreUnreachableWithoutARequest()
    {
        QFETCH(QString, address);
        QFETCH(bool, asked);
        Copilot c;
        auto probe = std::make_shared<HeldProbe>();
        // The lambda returns the same shared probe each time, so the test can inspect and answer
        // what the view model asks.
        c.vm->setEdgeLatencyProbeFactory([probe] { return probe; });
        // Set before the load is awaited, so that the loaded node list already carries this
        // address.
        c.h.service.edgePingUrls.insert(kShanghai.first, address);
        QVERIFY(c.waitForLoad());
        // Left running, because it cannot finish until the pings are answered. The checks below
        // look at the state in between, with no event loop turn needed.
        detach(c.vm->measureInterviewEdgeLatencies(), c.vm.get(), "latency pass");
        const InterviewEdgeLatency latency = c.vm->interviewEdgeLatencyForNode(listed(*c.vm, kShanghai));
        QCOMPARE(toString(c.vm->mainServerLatency().phase), toString(LatencyPhase::measuring));
        QCOMPARE(probe->addresses().contains(address), asked);
        if (asked) {
            QCOMPARE(toString(latency.phase), toString(LatencyPhase::measuring));
        } else {
            QVERIFY(latency.isUnreachable());
        }
        QVERIFY(c.vm->interviewEdgeLatencyForNode(listed(*c.vm, kHongKong)).isUnreachable()); // lists no address
        // With a usable address the count is two, the main server and Shanghai; Hong Kong never
        // adds one.
        QCOMPARE(probe->pings.size(), asked ? 2 : 1); // the main server always
        for (int i = 0; i < probe->pings.size(); ++i)
            probe->answer(i, 12'500); // 12.5 ms rounds away from zero
        QTRY_VERIFY(!c.vm->edgeLatenciesMeasuring());
        QCOMPARE(c.vm->mainServerLatency().milliseconds, std::optional<qint64>(13));
    }

    // Of two overlapping passes only the newer stores results and clears the mark.
    void anOlderPassIsStale_data()
    {
        QTest::addColumn<bool>("olderFinishesFirst");
        QTest::newRow("older first") << true;
        QTest::newRow("newer first") << false;
    }
    // Both orders must end with the newer pass's 20 ms; the 10 ms of the older pass is never
    // stored, even when it comes in last.
    void anOlderPassIsStale()
    {
        QFETCH(bool, olderFinishesFirst);
        Copilot c;
        auto probe = std::make_shared<HeldProbe>();
        c.vm->setEdgeLatencyProbeFactory([probe] { return probe; });
        QVERIFY(c.waitForLoad());
        detach(c.vm->measureInterviewEdgeLatencies(), c.vm.get(), "older pass");
        detach(c.vm->measureInterviewEdgeLatencies(), c.vm.get(), "newer pass");
        // The order is main and Shanghai of the older pass at 0 and 1, then the same pair of the
        // newer pass at 2 and 3.
        QCOMPARE(probe->pings.size(), 4); // main and Shanghai, twice
        // Answers both pings of a pass: finish(1, 20) completes indexes 2 and 3 with 20,000
        // microseconds.
        auto finish = [&](int pass, qint64 ms) {
            probe->answer(pass * 2, ms * 1000);
            probe->answer(pass * 2 + 1, ms * 1000);
        };
        if (olderFinishesFirst) {
            finish(0, 10);
            // The older pass is complete, but the newer one still owns the mark and the measuring
            // phase.
            QVERIFY(c.vm->edgeLatenciesMeasuring());
            QCOMPARE(toString(c.vm->mainServerLatency().phase), toString(LatencyPhase::measuring));
            finish(1, 20);
        } else {
            finish(1, 20);
            // Checked without polling: the mark falls while the newer pass's last answer is
            // handled, although the older pings are still open.
            QVERIFY(!c.vm->edgeLatenciesMeasuring());
            finish(0, 10);
        }
        QTRY_VERIFY(!c.vm->edgeLatenciesMeasuring());
        QCOMPARE(c.vm->mainServerLatency().milliseconds, std::optional<qint64>(20));
        QCOMPARE(c.vm->interviewEdgeLatencyForNode(listed(*c.vm, kShanghai)).milliseconds, std::optional<qint64>(20));
        // Disposal has to close the probe it was given, and awaiting it makes the flag readable
        // straight away.
        awaitTask(c.vm->dispose());
        QVERIFY(probe->closed);
    }
};

// The tests need an event loop for coroutines and timers but no GUI application.
QTEST_GUILESS_MAIN(TestCopilotNodes)
#include "tst_copilot_nodes.moc"
