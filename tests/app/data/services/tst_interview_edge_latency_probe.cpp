/*
 * Tests how an HTTP probe turns four pings, a warm-up and three samples, into one round-trip time
 * or none. Tests against the local service build a Setup, may script its answer under the key
 * main, run measure, and read the recorded queries to see how many pings arrived. Timeouts follow
 * a fake clock that the test advances by hand. The choice of the fastest sample is tested without
 * a network, through a subclass that replaces the single ping.
 */
#include "data/services/interview_edge_latency_probe.h"
#include "domain/models/interview/interview_edge_latency.h"
#include "coro_wait.h"
#include "fake_clock.h"
#include "interview_routes.h"
#include "local_service_fixture.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono;
using testsupport::awaitTask;
// Test data columns and QFETCH pass values through Qt's meta-type system. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::optional<std::chrono::microseconds>)

namespace {

// A probe whose pings answer from a fixed list of samples, to check how measure picks.
class ScriptedProbe : public HttpInterviewEdgeLatencyProbe {
public:
    using HttpInterviewEdgeLatencyProbe::HttpInterviewEdgeLatencyProbe;
    QList<std::optional<microseconds>> samples;
    int pings = 0;

protected:
    // Each call takes the next sample in order, the warm-up getting the first. Past the end of the
    // list, value() returns an empty optional, which reads as a failed ping.
    QCoro::Task<std::optional<microseconds>> pingOnce(QUrl) override { co_return samples.value(pings++); }
};

// Member order matters: state refers into fixture, and probe holds pointers to network and clock,
// so it is built after them and destroyed before them.
struct Setup {
    LocalServiceFixture fixture;
    InterviewRoutesState &state = interviewRoutesState(fixture.service());
    QNetworkAccessManager network;
    FakeClock clock{1'700'000'000'000};
    HttpInterviewEdgeLatencyProbe probe{&network, &clock};
    QUrl url(const QString &path) const { return QUrl(fixture.baseUrl() + path); }
};

} // namespace

class TestInterviewEdgeLatencyProbe : public QObject {
    Q_OBJECT
private slots:
    void statusDoesNotMatterAndHeadIsTimed_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("404") << 404;
        QTest::newRow("503") << 503;
    }
    void statusDoesNotMatterAndHeadIsTimed()
    {
        QFETCH(int, status);
        Setup s;
        s.state.pings[QStringLiteral("main")] = {40, status, false};
        const auto rtt = awaitTask(s.probe.measure(s.url("/ping")));
        QVERIFY(rtt.has_value());
        // The head is delayed by 40 ms; the bound leaves 5 ms of slack for timer inaccuracy.
        QVERIFY2(*rtt >= milliseconds(35), qPrintable(QString::number(rtt->count())));
        QCOMPARE(s.state.pingQueries.size(), 4); // one warm-up and three samples
    }

    void cacheBusterShape()
    {
        Setup s;
        // The value is the clock's milliseconds in microseconds, then a dash and a counter that
        // starts at 0.
        QCOMPARE(s.probe.withCacheBuster(QUrl("https://edge.example/ping")).toString(),
                 QString("https://edge.example/ping?_=1700000000000000-0"));
        s.clock.advance(2);
        // An existing query is kept and the parameter joins it with an ampersand. FullyEncoded is
        // needed because the default toString would show %20 as a space.
        QCOMPARE(s.probe.withCacheBuster(QUrl("https://edge.example/ping?a=1&b=x%20y")).toString(QUrl::FullyEncoded),
                 QString("https://edge.example/ping?a=1&b=x%20y&_=1700000000002000-1"));
        // Every ping of a measure counts, the warm-up included.
        awaitTask(s.probe.measure(s.url("/edge/ping/edge-sh-1?region=sh")));
        QCOMPARE(s.state.pingQueries.size(), 4);
        static const QRegularExpression shape(QStringLiteral("^region=sh&_=1700000000002000-(\\d+)$"));
        for (int i = 0; i < 4; ++i) {
            const auto match = shape.match(s.state.pingQueries.at(i));
            QVERIFY2(match.hasMatch(), qPrintable(s.state.pingQueries.at(i)));
            // The two direct calls above used counters 0 and 1, so the four pings carry 2 to 5.
            QCOMPARE(match.captured(1).toInt(), i + 2);
        }
    }

    void endlessBodyDoesNotHoldTheConnection()
    {
        Setup s;
        s.state.pings[QStringLiteral("main")] = {0, 200, true};
        const auto rtt = awaitTask(s.probe.measure(s.url("/ping")));
        QVERIFY(rtt.has_value());
        QCOMPARE(s.state.pingQueries.size(), 4);
        // Every endless answer was abandoned at its head: the stand-in sees each connection go.
        QTRY_COMPARE(s.state.openPingBodies, 0);
    }

    void slowHeadTimesOut()
    {
        Setup s;
        s.state.pings[QStringLiteral("main")] = {60'000, 200, false};
        bool done = false;
        // Starts with a value, so the empty result checked at the end must have been assigned by
        // the coroutine.
        std::optional<microseconds> result = microseconds(1);
        // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
        // named variable that outlives the run instead of being called as a temporary.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await s.probe.measure(s.url("/ping"));
            done = true;
        };
        auto task = run();
        // Each of the four pings waits its 3 s limit on the (fake) clock, one after the other.
        for (int i = 1; i <= 4; ++i) {
            // Waits until ping i has reached the service before moving the clock, so that the
            // advance counts against this ping's limit. A timed-out ping, even the warm-up, does
            // not stop the next one.
            QTRY_COMPARE(s.state.pingQueries.size(), i);
            QVERIFY(!done);
            s.clock.advance(2999);
            QVERIFY(!done && s.state.pingQueries.size() == i);
            s.clock.advance(1);
        }
        QTRY_VERIFY(done);
        QCOMPARE(result, std::nullopt);
    }

    void unreachableGivesNone()
    {
        QNetworkAccessManager network;
        HttpInterviewEdgeLatencyProbe probe(&network);
        // A failed connection ends as an empty result, not as an exception.
        QCOMPARE(awaitTask(probe.measure(QUrl("http://127.0.0.1:1/ping"))), std::nullopt);
    }

    void closedProbeRefuses()
    {
        Setup s;
        s.probe.close();
        s.probe.close(); // a second close does nothing
        // After close, measure throws instead of returning an empty result, and no ping goes out.
        QVERIFY_THROWS_EXCEPTION(InterviewEdgeLatencyProbeClosedError, awaitTask(s.probe.measure(s.url("/ping"))));
        QCOMPARE(s.state.pingQueries.size(), 0);
    }

    void closeAbandonsAPingInFlight()
    {
        Setup s;
        s.state.pings[QStringLiteral("main")] = {60'000, 200, false};
        bool done = false;
        std::optional<microseconds> result = microseconds(1);
        auto run = [&]() -> QCoro::Task<> {
            result = co_await s.probe.measure(s.url("/ping"));
            done = true;
        };
        auto task = run();
        QTRY_COMPARE(s.state.pingQueries.size(), 1);
        // The clock is not advanced and the answer is 60 s away, so only close can end this ping.
        // The running measure then finishes with no value, and the count of 1 below shows that the
        // remaining pings are skipped.
        s.probe.close();
        QTRY_VERIFY(done);
        QCOMPARE(result, std::nullopt);
        QCOMPARE(s.state.pingQueries.size(), 1);
    }

    void fastestSampleCounts_data()
    {
        using S = std::optional<microseconds>;
        QTest::addColumn<QList<S>>("samples"); // warm-up first
        QTest::addColumn<S>("expected");
        QTest::newRow("40 / none / 35") << QList<S>{milliseconds(1), milliseconds(40), S(), milliseconds(35)}
                                        << S(milliseconds(35));
        // The 1 ms warm-up would win if it counted; the expected result is 50 ms, the smaller of
        // the two successful samples.
        QTest::newRow("warm-up does not count") << QList<S>{milliseconds(1), milliseconds(50), milliseconds(60), S()}
                                                << S(milliseconds(50));
        QTest::newRow("all fail") << QList<S>{milliseconds(1), S(), S(), S()} << S();
    }
    void fastestSampleCounts()
    {
        using S = std::optional<microseconds>;
        QFETCH(QList<S>, samples);
        QFETCH(S, expected);
        QNetworkAccessManager network;
        ScriptedProbe probe(&network);
        probe.samples = samples;
        QCOMPARE(awaitTask(probe.measure(QUrl("https://edge.example/ping"))), expected);
        // Failed samples are neither retried nor cut the run short.
        QCOMPARE(probe.pings, 4);
    }

    void latencyValue()
    {
        QVERIFY(!InterviewEdgeLatency::idle().isUnreachable());
        QVERIFY(!(InterviewEdgeLatency{InterviewEdgeLatencyPhase::measured, 35}).isUnreachable());
        // Only a finished measurement without a value is unreachable; idle is not. The parentheses
        // keep the macro from splitting the braced list at its comma.
        QVERIFY((InterviewEdgeLatency{InterviewEdgeLatencyPhase::measured, std::nullopt}).isUnreachable());
        QCOMPARE(toString(InterviewEdgeLatencyPhase::measuring), QString("InterviewEdgeLatencyPhase.measuring"));
    }
};

// The tests need an event loop for network and coroutines, but no GUI. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestInterviewEdgeLatencyProbe)
#include "tst_interview_edge_latency_probe.moc"
