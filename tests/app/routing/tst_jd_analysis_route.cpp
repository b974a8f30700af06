/*
 * Checks, through data tables, how a JD analysis location is built, parsed and turned into page
 * arguments, and how the cost text is worded. Each *_data() slot fills rows that Qt Test feeds one
 * by one to the slot of the same name, so columns and QFETCH names must match. In the tables an
 * invalid QVariant stands for "no value", which the tests turn into an empty optional or compare
 * as it is. The slots share no state and can run alone.
 */
#include "routing/jd_analysis_route_factories.h"
#include "routing/route_extras.h"
#include "routing/route_table.h"
#include "ui/jd_analysis/view_models/jd_analysis_page.h"

#include <QJSEngine>
#include <QTest>
#include <QUrl>

// How a JD analysis location is written and read back: the query members and their order,
// the compact mode from the location or the extra, pick mode, the back action; and the cost
// line of the create form.
class TestJdAnalysisRoute : public QObject {
    Q_OBJECT

    static RouteRequest request(const QString &location, const QVariant &extra = {})
    {
        // Path and query are both taken from the one location string, so a row cannot hand the
        // parser a query that disagrees with its path. Without an extra, the request carries an
        // invalid QVariant.
        const QUrl url(location);
        return {location, url.path(), QUrlQuery(url), extra};
    }

private slots:
    void location_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariant>("attemptId");
        QTest::addColumn<QVariant>("topic");
        QTest::addColumn<QString>("expected");
        const QVariant none;
        QTest::newRow("dashboard alone") << int(JdAnalysisCompactMode::dashboard) << none << none << "/jd-analysis";
        QTest::newRow("detail, attempt and topic")
            << int(JdAnalysisCompactMode::detail) << QVariant(42) << QVariant(3)
            << "/jd-analysis?view=detail&attempt_id=42&topic=3";
        // The topic only has meaning inside an attempt, so the writer leaves it out when there is
        // no attempt id: create with topic 3 gives just view=create.
        QTest::newRow("topic without attempt dropped")
            << int(JdAnalysisCompactMode::create) << none << QVariant(3) << "/jd-analysis?view=create";
        // The dashboard is the default mode and is written without a view member, so attempt_id
        // becomes the first query member here.
        QTest::newRow("dashboard with attempt") << int(JdAnalysisCompactMode::dashboard) << QVariant(7) << none
                                                << "/jd-analysis?attempt_id=7";
        // Guards against testing the topic by truth instead of presence: 0 is a value and must
        // reach the location, while an absent topic writes nothing.
        QTest::newRow("topic 0 is written") << int(JdAnalysisCompactMode::dashboard) << QVariant(7) << QVariant(0)
                                            << "/jd-analysis?attempt_id=7&topic=0";
    }
    void location()
    {
        QFETCH(int, mode);
        QFETCH(QVariant, attemptId);
        QFETCH(QVariant, topic);
        QFETCH(QString, expected);
        // Validity decides, not the number: QVariant(0) becomes an optional holding 0, an invalid
        // QVariant becomes nullopt. Calling toLongLong() alone would turn both into 0.
        const auto optional = [](const QVariant &v) {
            return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        };
        QCOMPARE(jdAnalysisLocation(JdAnalysisCompactMode(mode), optional(attemptId), optional(topic)), expected);
    }

    // Pins the accepted spellings: "new" is a second word for create and "report" for detail.
    // Matching is exact, with no trimming or case folding, and whatever is not recognised ends at
    // the dashboard instead of failing.
    void modeFromObject_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        const int dashboard = int(JdAnalysisCompactMode::dashboard);
        const int create = int(JdAnalysisCompactMode::create);
        const int detail = int(JdAnalysisCompactMode::detail);
        QTest::newRow("the value itself") << QVariant::fromValue(JdAnalysisCompactMode::detail) << detail;
        QTest::newRow("create") << QVariant(QStringLiteral("create")) << create;
        QTest::newRow("new") << QVariant(QStringLiteral("new")) << create;
        QTest::newRow("detail") << QVariant(QStringLiteral("detail")) << detail;
        QTest::newRow("report") << QVariant(QStringLiteral("report")) << detail;
        QTest::newRow("history") << QVariant(QStringLiteral("history")) << dashboard;
        QTest::newRow("capital letter") << QVariant(QStringLiteral("Create")) << dashboard;
        QTest::newRow("padded") << QVariant(QStringLiteral(" create")) << dashboard;
        // A plain integer is not recognised as a mode and takes the dashboard fallback; only the
        // enum type itself or a known word selects another mode.
        QTest::newRow("a number") << QVariant(1) << dashboard;
        QTest::newRow("nothing") << QVariant() << dashboard;
    }
    void modeFromObject()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        // Both sides are compared as int, the type of the column, so a failure prints the two
        // numbers.
        QCOMPARE(int(jdAnalysisCompactModeFromObject(value)), expected);
    }

    void extraFromExtra_data()
    {
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("backOnDashboard");
        // All three fields differ from what the "none" row expects (false, dashboard, false), so a
        // field lost on the way through would show.
        const JdAnalysisRouteExtra typed{true, JdAnalysisCompactMode::detail, true};
        QTest::newRow("typed, unchanged") << QVariant::fromValue(typed) << true << int(JdAnalysisCompactMode::detail)
                                          << true;
        QTest::newRow("none") << QVariant() << false << int(JdAnalysisCompactMode::dashboard) << false;
        // A bare string is not read as a mode at this level, although the same word inside a map's
        // compactMode is.
        QTest::newRow("text") << QVariant(QStringLiteral("create")) << false << int(JdAnalysisCompactMode::dashboard)
                              << false;
        QTest::newRow("map asking to pick")
            << QVariant(QVariantMap{{"pickForCurrentInterviewSettings", true}, {"compactMode", "new"}}) << true
            << int(JdAnalysisCompactMode::create) << false;
        // Pick needs a real bool. QVariant("true").toBool() would give true, so a reader that
        // merely converts the value would fail this row.
        QTest::newRow("map with pick as text")
            << QVariant(QVariantMap{{"pickForCurrentInterviewSettings", "true"}}) << false
            << int(JdAnalysisCompactMode::dashboard) << false;
        // The back flag is honoured only in the typed extra; the map's mode is still read, so
        // "report" gives detail while the flag stays false.
        QTest::newRow("map cannot ask for the back action")
            << QVariant(QVariantMap{{"showBackOnDashboard", true}, {"compactMode", "report"}}) << false
            << int(JdAnalysisCompactMode::detail) << false;
    }
    void extraFromExtra()
    {
        QFETCH(QVariant, extra);
        QFETCH(bool, pick);
        QFETCH(int, mode);
        QFETCH(bool, backOnDashboard);
        const JdAnalysisRouteExtra read = jdAnalysisRouteExtraFromExtra(extra);
        QCOMPARE(read.pickForCurrentInterviewSettings, pick);
        QCOMPARE(int(read.compactMode), mode);
        QCOMPARE(read.showBackOnDashboard, backOnDashboard);
    }

    // What one navigation hands the page.
    void arguments_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QVariant>("attemptId");
        QTest::addColumn<QVariant>("topic");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("pick");
        const QVariant none;
        // Wraps the typed extra, as opposed to the QVariantMap form that the last two rows use.
        const auto extra = [](bool pick, JdAnalysisCompactMode mode, bool back) {
            return QVariant::fromValue(JdAnalysisRouteExtra{pick, mode, back});
        };
        QTest::newRow("bare location: dashboard without back")
            << "/jd-analysis" << none << "dashboard" << none << none << false << false;
        // With the dashboard, back depends on the extra's flag; the rows that end in create or
        // detail expect back without it.
        QTest::newRow("materials push of the dashboard has back")
            << "/jd-analysis" << extra(false, JdAnalysisCompactMode::dashboard, true) << "dashboard" << none << none
            << true << false;
        QTest::newRow("report opens detail") << "/jd-analysis?view=report&attempt_id=5&topic=2" << none << "detail"
                                             << QVariant(5) << QVariant(2) << true << false;
        QTest::newRow("capital Create opens the dashboard")
            << "/jd-analysis?view=Create" << none << "dashboard" << none << none << false << false;
        // A view member that is present but empty still counts as given: it is an unknown word, so
        // it yields the dashboard, and the extra's create is not consulted. Testing the value for
        // emptiness instead of the member for presence would break this.
        QTest::newRow("empty view wins over the extra")
            << "/jd-analysis?view=" << extra(false, JdAnalysisCompactMode::create, false) << "dashboard" << none
            << none << false << false;
        QTest::newRow("no view: the extra's mode")
            << "/jd-analysis" << extra(true, JdAnalysisCompactMode::create, false) << "create" << none << none << true
            << true;
        // A malformed id is treated as absent, not as 0 and not as a failed navigation: the page
        // still opens in detail, with no attempt.
        QTest::newRow("attempt id not an integer")
            << "/jd-analysis?view=detail&attempt_id=x7" << none << "detail" << none << none << true << false;
        // Reading is looser than writing: the topic reaches the page here, yet
        // jdAnalysisLocation() drops it when there is no attempt, so this location does not
        // survive a round trip.
        QTest::newRow("topic without attempt is read but not kept")
            << "/jd-analysis?topic=3" << none << "dashboard" << none << QVariant(3) << false << false;
        QTest::newRow("pick from a map")
            << "/jd-analysis" << QVariant(QVariantMap{{"pickForCurrentInterviewSettings", true}, {"compactMode", "new"}})
            << "create" << none << none << true << true;
        QTest::newRow("pick as text is not pick mode")
            << "/jd-analysis" << QVariant(QVariantMap{{"pickForCurrentInterviewSettings", "yes"}}) << "dashboard"
            << none << none << false << false;
    }
    void arguments()
    {
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QString, mode);
        QFETCH(QVariant, attemptId);
        QFETCH(QVariant, topic);
        QFETCH(bool, back);
        QFETCH(bool, pick);
        const auto read = jdAnalysisArguments(request(location, extra));
        // Checked before any dereference, since the result is optional. No row expects a refusal;
        // odd input falls back to defaults.
        QVERIFY(read.has_value());
        QCOMPARE(read->value("compactMode").toString(), mode);
        // The row's int is widened to qint64 before comparing. An absent id must come back as an
        // invalid QVariant, because 0 would look like a real id to the page.
        QCOMPARE(read->value("attemptId"), attemptId.isValid() ? QVariant(attemptId.toLongLong()) : QVariant());
        QCOMPARE(read->value("topic"), topic.isValid() ? QVariant(topic.toLongLong()) : QVariant());
        QCOMPARE(read->value("hasBack").toBool(), back);
        QCOMPARE(read->value("pickForCurrentInterviewSettings").toBool(), pick);
        // Attachment choice and cancel exist only for picking, so both must follow the pick flag
        // in each row.
        QCOMPARE(read->value("hasAttachmentChosen").toBool(), pick);
        QCOMPARE(read->value("hasCancel").toBool(), pick);
    }

    // The interview's picker: the create page, picking, back pops and nothing opens pages.
    void pickerArguments()
    {
        // The request has neither a query nor an extra, so create mode and picking must come from
        // jdPickerArguments() itself.
        const auto read = jdPickerArguments(request(QStringLiteral("/copilot/interview/jd-picker")));
        QVERIFY(read.has_value());
        QCOMPARE(read->value("compactMode").toString(), QStringLiteral("create"));
        QVERIFY(read->value("pickForCurrentInterviewSettings").toBool());
        QVERIFY(read->value("backPopsOnly").toBool());
        // toBool() on an invalid QVariant is false, so this holds whether the argument is set to
        // false or left out.
        QVERIFY(!read->value("hasCreate").toBool());
        QVERIFY(!read->value("hasOpenAttempt").toBool());
    }

    // Separates three cases of points: none hides the line, 0 is the free tier, and a positive
    // cost is set against the balance. Numbers are grouped by thousands, as in 1,200.
    void costLine_data()
    {
        QTest::addColumn<QVariant>("points");
        QTest::addColumn<QVariant>("balance");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("insufficient");
        const QVariant none;
        QTest::newRow("no tier") << none << QVariant(800) << false << "" << false;
        QTest::newRow("paid, not enough") << QVariant(1200) << QVariant(800) << true
                                          << "Costs 1,200 points \u00b7 Balance 800, not enough" << true;
        QTest::newRow("paid, enough") << QVariant(30) << QVariant(1200) << true
                                      << "Costs 30 points \u00b7 Balance 1,200" << false;
        // The boundary: a cost of 30 with a balance of 30 is enough, so only a balance strictly
        // below the cost is insufficient.
        QTest::newRow("paid, exactly enough") << QVariant(30) << QVariant(30) << true
                                              << "Costs 30 points \u00b7 Balance 30" << false;
        QTest::newRow("free") << QVariant(0) << QVariant(800) << true << "Free tier \u00b7 Balance 800 points" << false;
        // A balance of 0 still covers a cost of 0, and the line is shown with the balance, so 0
        // points must not be mistaken for "no tier".
        QTest::newRow("free with no balance left") << QVariant(0) << QVariant(0) << true
                                                   << "Free tier \u00b7 Balance 0 points" << false;
        // An unread balance is not a balance of 0. Were it read as 0, the cost of 1,200 would be
        // reported as not enough; instead the balance part is left out.
        QTest::newRow("balance not read yet") << QVariant(1200) << none << true << "Costs 1,200 points" << false;
    }
    void costLine()
    {
        QFETCH(QVariant, points);
        QFETCH(QVariant, balance);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        QFETCH(bool, insufficient);
        const auto optional = [](const QVariant &v) {
            return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        };
        const JdCostLine line = jdCostLine(optional(points), optional(balance));
        QCOMPARE(line.shown, shown);
        QCOMPARE(line.text, text);
        QCOMPARE(line.insufficient, insufficient);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included at the end, after the
// class definition.
QTEST_MAIN(TestJdAnalysisRoute)
#include "tst_jd_analysis_route.moc"
