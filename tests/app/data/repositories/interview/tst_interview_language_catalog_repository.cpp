/*
 * Drives the interview language catalog repository against a local service and checks both what a
 * load serves and what it leaves in the preferences store. A test picks how the service answers
 * through state.languagesMode before it starts a load, awaits the load, then compares the catalog,
 * the failure beside it and the stored JSON. In the Hold mode answers wait in state.heldLanguages
 * until the test releases them by index, which is how the order and lateness of answers are
 * controlled. Answers carry revisions r1, r2, r3 in order of request, so a revision tells which
 * one was kept.
 */
#include "data/repositories/interview/interview_language_catalog_repository.h"
#include "data/services/api/interview_api.h"
#include "data/services/preferences/preferences_store.h"
#include "fake_clock.h"
#include "interview_routes.h"
#include "stand_in_api_client.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QJsonDocument>
#include <QTcpServer>

using LanguagesMode = InterviewRoutesState::LanguagesMode;
using Load = Result<InterviewLanguageCatalogLoad>;

namespace {

// Each fixture listens on a new port, so its base address (and every catalog key) is its own:
// the process-wide tables never leak between tests.
struct Setup {
    // The order of the members matters: C++ initialises them as declared, and each of api,
    // interviewApi, store, base and repository is built from members above it. Destruction runs in
    // reverse, so the repository goes before the API object it points to.
    LocalServiceFixture fixture;
    StandInApiClient api{fixture};
    InterviewApiImpl interviewApi{api.client.get()};
    TemporaryPreferences prefs;
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(prefs.filePath());
    QString base = api.client->origin().text();
    InterviewLanguageCatalogRepository repository{&interviewApi, base, store};
    InterviewRoutesState &state = interviewRoutesState(fixture.service());

    // The defaults match the loads in these tests, which ask for zh-CN and mostly for the main
    // node, so key() names the entry such a load writes.
    QString key(const QString &node = QStringLiteral("main"), const QString &locale = QStringLiteral("zh-CN")) const
    {
        return InterviewLanguageCatalogRepository::catalogKey(base, node, locale);
    }
    // Reads the store directly, not through the repository. A missing entry, broken JSON or an
    // absent revision all give an empty string, which then fails the comparison with "r1" and the
    // like.
    QString storedRevision(const QString &node = QStringLiteral("main")) const
    {
        const auto text = store->getString(key(node));
        return text ? QJsonDocument::fromJson(text->toUtf8()).object().value(QStringLiteral("revision")).toString() : QString();
    }
    // Stores a catalog for the main node straight into the preferences file.
    void storeCatalog(const QByteArray &json) { QVERIFY(store->setString(key(), QString::fromUtf8(json))); }
};

// The default source is ja-JP on purpose: the fallback for zh-CN has zh-CN there, so the two
// catalogs can be told apart by that one field.
const QByteArray kStoredFull =
    "{\"node_id\":\"main\",\"revision\":\"stored\",\"default_source\":\"ja-JP\",\"sources\":[{\"code\":\"ja-JP\",\"label\":"
    "\"日本語\",\"translation_targets\":[],\"recommended_translation_target\":\"\"}],\"targets\":[]}";
// Well-formed but without languages, which a 404 treats differently from a stored catalog that has
// some.
const QByteArray kStoredEmpty =
    "{\"node_id\":\"main\",\"revision\":\"stored\",\"default_source\":\"\",\"sources\":[],\"targets\":[]}";

} // namespace

// Lets the mode be a test data column: addColumn and QFETCH pass values by their meta type.
Q_DECLARE_METATYPE(InterviewRoutesState::LanguagesMode)

class TestInterviewLanguageCatalogRepository : public QObject {
    Q_OBJECT
private slots:
    void freshCatalogIsServedAndStored()
    {
        Setup s;
        const Load load = awaitTask(s.repository.load(QStringLiteral("zh-CN"), std::nullopt));
        QVERIFY2(load.isOk(), qPrintable(load.toString()));
        // An ok result is not enough to show a fresh catalog, since a load that fell back is ok as
        // well and differs by carrying a failure.
        QVERIFY(!load.value().failure);
        QCOMPARE(load.value().catalog.nodeId, QStringLiteral("main"));
        QVERIFY(load.value().catalog.allows(QStringLiteral("zh-CN"), QStringLiteral("en-US")));
        QCOMPARE(s.storedRevision(), QStringLiteral("r1"));
    }

    // An empty node id must act like no node id. Neither request sends edge_node_id and both write
    // to the main entry, so the second answer, r2, replaces r1 there.
    void emptyAndAbsentNodeShareTheMainKey()
    {
        Setup s;
        (void)awaitTask(s.repository.load(QStringLiteral("zh-CN"), QString()));
        (void)awaitTask(s.repository.load(QStringLiteral("zh-CN"), std::nullopt));
        // Held by reference, so the edge request made further down appears here too, as the last
        // element.
        const auto &requests = s.fixture.service().requests();
        QCOMPARE(requests.size(), 2);
        for (const auto &r : requests)
            QVERIFY(!r.query.hasQueryItem(QStringLiteral("edge_node_id")));
        QCOMPARE(s.storedRevision(), QStringLiteral("r2"));
        // An edge node has a catalog of its own, asked for by its (escaped) id.
        const Load edge = awaitTask(s.repository.load(QStringLiteral("zh-CN"), QStringLiteral("edge a&b")));
        QCOMPARE(edge.value().catalog.nodeId, QStringLiteral("edge a&b"));
        // Decoded fully because the default decoding leaves an escaped "&" as "%26". Had the id
        // been sent unescaped, the query would split at the "&" and this item would end at "edge
        // a".
        QCOMPARE(requests.constLast().query.queryItemValue(QStringLiteral("edge_node_id"), QUrl::FullyDecoded),
                 QStringLiteral("edge a&b"));
        QCOMPARE(s.storedRevision(QStringLiteral("edge a&b")), QStringLiteral("r3"));
    }

    void answersInReverseOrder()
    {
        Setup s;
        s.state.languagesMode = LanguagesMode::Hold;
        std::optional<Load> first, second;
        // The captures live in the lambda object and not in the coroutine's own frame, so run must
        // stay a named local that outlives both tasks. Calling a temporary lambda here would leave
        // the coroutine with dangling references after its first suspension.
        auto run = [&](std::optional<Load> &out) -> QCoro::Task<> {
            out = co_await s.repository.load(QStringLiteral("zh-CN"), std::nullopt);
        };
        // One at a time, so the held answers line up with the loads.
        auto a = run(first);
        QTRY_COMPARE(s.state.heldLanguages.size(), 1);
        auto b = run(second);
        QTRY_COMPARE(s.state.heldLanguages.size(), 2);
        s.state.releaseLanguages(1); // the second load's answer, revision r2, arrives first
        QTRY_VERIFY(second.has_value());
        s.state.releaseLanguages(0);
        QTRY_VERIFY(first.has_value());
        // Both loads serve the newer catalog: the first finds itself overtaken and answers from memory.
        QVERIFY(second->isOk() && first->isOk());
        // The source x-r2 appears in the answer with revision r2, so it shows which of the two
        // answers this catalog came from.
        QVERIFY(second->value().catalog.source(QStringLiteral("x-r2")));
        QCOMPARE(first->value().catalog, second->value().catalog);
        QVERIFY(!first->value().failure);
        // The late r1 answer must not overwrite the newer entry, or the next start would read an
        // older catalog.
        QCOMPARE(s.storedRevision(), QStringLiteral("r2"));
    }

    void offlineOnFirstUseServesTheFallback_data()
    {
        // The fallback follows the requested locale in two ways: it sets the default source, and
        // it chooses the language the labels are written in.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("defaultSource");
        QTest::addColumn<QString>("chineseLabel");
        QTest::newRow("zh-CN") << "zh-CN" << "zh-CN" << "中文";
        QTest::newRow("en-US") << "en-US" << "en-US" << "Chinese";
    }
    void offlineOnFirstUseServesTheFallback()
    {
        QFETCH(QString, locale);
        QFETCH(QString, defaultSource);
        QFETCH(QString, chineseLabel);
        // A port that nothing listens on any more.
        quint16 closedPort = 0;
        {
            // Listening without a port number lets the system pick a free one. The probe closes at
            // the end of the block, so connecting to that port is then refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        LocalServiceFixture fixture;
        // Setup does not fit here, because its client talks to the fixture's live port; this
        // client is given the closed one instead.
        StandInApiClient offline(fixture, ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), closedPort});
        InterviewApiImpl api(offline.client.get());
        TemporaryPreferences prefs;
        InterviewLanguageCatalogRepository repository(&api, offline.client->origin().text(),
                                                      std::make_shared<PreferencesStore>(prefs.filePath()));
        const Load load = awaitTask(repository.load(locale, std::nullopt));
        QVERIFY2(load.isOk(), qPrintable(load.toString()));
        QVERIFY(load.value().failure);
        const auto &c = load.value().catalog;
        QCOMPARE(c.nodeId, QStringLiteral("main"));
        QCOMPARE(c.defaultSource, defaultSource);
        // QCOMPARE leaves the test function on a mismatch, so the element access below runs only
        // when there are two sources.
        QCOMPARE(c.sources.size(), 2);
        QCOMPARE(c.sources[0].label, chineseLabel);
        QVERIFY(c.targets.isEmpty());
    }

    // What a failed fetch serves, by failure and by what the store holds.
    void failures_data()
    {
        QTest::addColumn<LanguagesMode>("mode");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("served"); // "error", "fallback" or "stored"
        QTest::newRow("server error, nothing stored") << LanguagesMode::ServerError << QByteArray() << "fallback";
        QTest::newRow("server error, stored catalog") << LanguagesMode::ServerError << kStoredFull << "stored";
        // A 404 overrides stored languages: they are not served, although the same entry is served
        // after a server error.
        QTest::newRow("404 with stored languages") << LanguagesMode::NotFound << kStoredFull << "fallback";
        QTest::newRow("404 with a stored empty catalog") << LanguagesMode::NotFound << kStoredEmpty << "stored";
        QTest::newRow("contract violation, stored catalog") << LanguagesMode::ContractViolation << kStoredFull << "stored";
        QTest::newRow("contract violation, corrupt cache") << LanguagesMode::ContractViolation << QByteArray("{not json") << "fallback";
        QTest::newRow("answer for another node, stored catalog") << LanguagesMode::WrongNode << kStoredFull << "stored";
        // The entry sits under the main key but names edge-1 inside, so it must be refused. The
        // copy is needed because replace() edits in place and the other rows share the constant.
        QTest::newRow("cache of another node") << LanguagesMode::ServerError
            << QByteArray(kStoredFull).replace("\"main\"", "\"edge-1\"") << "fallback";
        // A refusal or a business error reaches the caller even though a usable catalog is stored.
        QTest::newRow("403 is an error") << LanguagesMode::Forbidden << kStoredFull << "error";
        QTest::newRow("business code is an error") << LanguagesMode::BusinessError << kStoredFull << "error";
    }
    void failures()
    {
        QFETCH(LanguagesMode, mode);
        QFETCH(QByteArray, stored);
        QFETCH(QString, served);
        Setup s;
        // An empty column means no entry at all, which is not the same case as a stored catalog
        // without languages.
        if (!stored.isEmpty())
            s.storeCatalog(stored);
        s.state.languagesMode = mode;
        const Load load = awaitTask(s.repository.load(QStringLiteral("zh-CN"), std::nullopt));
        // An error result has no value, so the checks below must not run for these rows.
        if (served == QLatin1String("error")) {
            QVERIFY(load.errorAs<ApiError>());
            return;
        }
        QVERIFY2(load.isOk(), qPrintable(load.toString()));
        QVERIFY(load.value().failure);
        // An answer for another node counts as malformed, just like one that breaks the contract.
        if (mode == LanguagesMode::ContractViolation || mode == LanguagesMode::WrongNode)
            QVERIFY(dynamic_cast<const FormatException *>(load.value().failure.get()));
        const auto &c = load.value().catalog;
        // The stored empty catalog has no default source to compare, so both sides turn into
        // "empty" for it. For the full one the expected ja-JP rules out the zh-CN fallback.
        if (served == QLatin1String("stored"))
            QCOMPARE(c.sources.isEmpty() ? QStringLiteral("empty") : c.defaultSource,
                     stored == kStoredEmpty ? QStringLiteral("empty") : QStringLiteral("ja-JP"));
        else
            QCOMPARE(c, InterviewLanguageCatalog::fallback(QStringLiteral("zh-CN"), QStringLiteral("main")));
        // A bad entry is left where it is.
        if (!stored.isEmpty())
            QCOMPARE(s.store->getString(s.key()).value_or(QString()).toUtf8(), stored);
    }

    void slowAnswerTimesOutIntoTheFallback()
    {
        Setup s;
        FakeClock clock;
        // Built anew to take the fake clock, yet on the same base and store, so s.key() still
        // names its entry. The clock is declared first and so outlives the repository that points
        // to it.
        InterviewLanguageCatalogRepository repository(&s.interviewApi, s.base, s.store,
                                                      InterviewLanguageCatalogRepository::kFetchTimeLimitMs, &clock);
        s.state.languagesMode = LanguagesMode::Hold;
        std::optional<Load> load;
        auto run = [&]() -> QCoro::Task<> { load = co_await repository.load(QStringLiteral("zh-CN"), std::nullopt); };
        auto task = run();
        // The clock moves only once the request has reached the service, so the load is known to
        // be waiting for its answer.
        QTRY_COMPARE(s.state.heldLanguages.size(), 1);
        // Probes both sides of the limit: at 4999 ms the load still waits, and one more
        // millisecond makes 5000 and ends it.
        clock.advance(4999);
        QVERIFY(!load.has_value());
        clock.advance(1);
        QTRY_VERIFY(load.has_value());
        QVERIFY(dynamic_cast<const TimeoutException *>(load->value().failure.get()));
        QCOMPARE(load->value().catalog, InterviewLanguageCatalog::fallback(QStringLiteral("zh-CN"), QStringLiteral("main")));
        // The late answer changes nothing: this load was the newest, but it already gave up.
        s.state.releaseLanguages(0);
        // There is no event to wait for when nothing should happen, so the loop runs for a short
        // real time to let the released answer arrive.
        QTest::qWait(50);
        // An absent entry proves two things: the late answer was not stored, and neither was the
        // fallback served before it.
        QVERIFY(!s.store->getString(s.key()).has_value());
    }
};

KESTROVA_TEST_MAIN(TestInterviewLanguageCatalogRepository)
#include "tst_interview_language_catalog_repository.moc"
