/*
 * Checks the job description analysis models from wire JSON to domain values, along with the start
 * request body and the upload cancellation. A report comes in one of two layouts: the strict
 * reader gives no report after any type error, while the lenient one cleans texts and drops what
 * it cannot use. Wire values are mostly passed on through jd_analysis_mappers, and the checks then
 * look at domain members or at a part of the text form. Fixtures are built from JSON fragments, so
 * the helpers at the top must put commas and braces in the right places.
 */
#include "data/repositories/jd_analysis/jd_analysis_mappers.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/services/api/jd_analysis_api.h"
#include "data/services/api/model/jd_analysis_api_models.h"

#include <QJsonDocument>
#include <QTest>

// The tier column of createBody_data holds an optional text, and a QTest column needs a meta type
// for what it stores.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A broken fixture aborts the whole run. Several rows expect a read to fail, and a typo in their
// JSON could otherwise pass for the rejection they look for.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad fixture: %s", json.constData());
    return document.object();
}

// QJsonDocument takes an object or an array at the top, so the fragment is wrapped as the member
// v. This lets rows pass a bare text or null as well.
QJsonValue value(const QByteArray &json)
{
    return object("{\"v\":" + json + "}").value(QStringLiteral("v"));
}

// A readable first-layout report with the given extra members.
QByteArray v1Report(const QByteArray &extra = {})
{
    // The extra members come without a leading comma or braces: "limits":null is appended after
    // next_step as ,"limits":null before the closing brace. Hero and next_step are both present,
    // so a row fails only because of what it adds.
    return R"({"hero":{"title":"Backend","subtitle":"Go"},"next_step":{"title":"Practise"})"
        + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

// An empty result means that nothing was thrown. Only FormatException is caught, so another
// exception type leaves this helper and is not mistaken for a refused format.
QString thrownMessage(const std::function<void()> &read)
{
    try {
        read();
    } catch (const FormatException &e) {
        return e.message;
    }
    return {};
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs its partner once for each row; a slot
// without such a partner runs once. The column names in addColumn and QFETCH must match exactly,
// as must their types.
class TestJdAnalysisApiModels : public QObject {
    Q_OBJECT
private slots:
    void reportLayoutSelection_data();
    void reportLayoutSelection();

    void firstLayoutStrictness_data();
    void firstLayoutStrictness();

    void firstLayoutKeepsTextsAndOrder();

    void secondLayoutCleaning_data();
    void secondLayoutCleaning();

    void plainTrimsUnicodeWhiteSpaceOnly();

    void requirementLevels();

    void endpointRecords_data();
    void endpointRecords();

    void createBody_data();
    void createBody();

    void uploadCancellation();
};

// Which reader takes a "report" value: at most one of the two ever does.
void TestJdAnalysisApiModels::reportLayoutSelection_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("v1");
    QTest::addColumn<bool>("v2");
    QTest::newRow("version 2") << QByteArray(R"({"schema_version":2})") << false << true;
    // JSON has a single number type, so 2.0 is the same version as 2.
    QTest::newRow("version 2.0") << QByteArray(R"({"schema_version":2.0})") << false << true;
    // mid(1) cuts the opening brace off the first-layout report, so its members follow the version
    // inside one object. The version decides here, although the first layout's members are all
    // present.
    QTest::newRow("version 2 with v1 members") << "{\"schema_version\":2," + v1Report().mid(1) << false << true;
    // The text "2" is not version 2. The value goes to the first reader, which accepts it because
    // hero and next_step are there; the next row lacks them and gets no report from either reader.
    QTest::newRow("version text 2, readable v1") << "{\"schema_version\":\"2\"," + v1Report().mid(1) << true << false;
    QTest::newRow("version text 2, not v1") << QByteArray(R"({"schema_version":"2"})") << false << false;
    QTest::newRow("version 1") << "{\"schema_version\":1," + v1Report().mid(1) << true << false;
    // The version is not cut to a whole number, so 2.5 does not become 2, unlike the counts and
    // times in endpointRecords_data.
    QTest::newRow("version 2.5") << "{\"schema_version\":2.5," + v1Report().mid(1) << true << false;
    QTest::newRow("version true") << "{\"schema_version\":true," + v1Report().mid(1) << true << false;
    QTest::newRow("no version") << v1Report() << true << false;
    QTest::newRow("string") << QByteArray(R"("report")") << false << false;
    // An array is refused as a whole, even when its first element would be a readable
    // second-layout report.
    QTest::newRow("array") << QByteArray(R"([{"schema_version":2}])") << false << false;
    QTest::newRow("null") << QByteArray("null") << false << false;
}

void TestJdAnalysisApiModels::reportLayoutSelection()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, v1);
    QFETCH(bool, v2);
    // Both readers get the same value, and the result is empty when a layout does not apply.
    QCOMPARE(_reportFromJson(value(report)).has_value(), v1);
    QCOMPARE(_reportV2FromJson(value(report)).has_value(), v2);

    // The attempt detail reads both from the one member, and the attempt itself always reads.
    const auto detail = JdAnalysisAttemptDetailApiModel::fromJson(
        object(R"({"attempt_id":7,"status":"succeeded","raw_jd_text":"jd","report":)" + report + "}"));
    // An unreadable report leaves both members empty but does not break the attempt around it,
    // whose status and raw text are still read.
    QCOMPARE(detail.report.has_value(), v1);
    QCOMPARE(detail.reportV2.has_value(), v2);
    QCOMPARE(detail.rawJdText, std::optional<QString>(QStringLiteral("jd")));
    // The mapper must carry each optional over as it is, so an absent report stays absent in the
    // domain value.
    const JdAnalysisAttemptDetail domain = jd_analysis_mappers::toDomain(detail);
    QCOMPARE(domain.report.has_value(), v1);
    QCOMPARE(domain.reportV2.has_value(), v2);
}

// The first layout is strict: any failure, however deep, leaves no report at all.
void TestJdAnalysisApiModels::firstLayoutStrictness_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("readable");
    QTest::newRow("minimal") << v1Report() << true;
    QTest::newRow("no hero") << QByteArray(R"({"next_step":{},"limits":[]})") << false;
    QTest::newRow("null hero") << QByteArray(R"({"hero":null,"next_step":{}})") << false;
    QTest::newRow("hero is text") << QByteArray(R"({"hero":"x","next_step":{}})") << false;
    QTest::newRow("no next step") << QByteArray(R"({"hero":{}})") << false;
    // Hero and next_step must be there as objects, but their own members may be missing. The rows
    // above show that a null, a text or an absent member is refused.
    QTest::newRow("empty hero and next step") << QByteArray(R"({"hero":{},"next_step":{}})") << true;
    // Null counts as an absent list, while an object or a text in its place spoils the report.
    QTest::newRow("limits null") << v1Report(R"("limits":null)") << true;
    QTest::newRow("limits object") << v1Report(R"("limits":{})") << false;
    QTest::newRow("limits text") << v1Report(R"("limits":"none")") << false;
    QTest::newRow("number title") << v1Report(R"("limits":[{"title":3}])") << false;
    QTest::newRow("number in texts") << v1Report(R"("validation_points":[{"evidence":["a",1]}])") << false;
    // The strict reader does not skip a foreign element: one text among the records costs the
    // whole report. The second layout drops such elements instead.
    QTest::newRow("text among records") << v1Report(R"("limits":[{"title":"a"},"b"])") << false;
    // The wrong type sits three levels down, in why inside items inside capability_map, and still
    // has to reach the top.
    QTest::newRow("deep failure") << v1Report(R"("capability_map":[{"items":[{"why":false}]}])") << false;
    QTest::newRow("hero subtitle null") << QByteArray(R"({"hero":{"subtitle":null},"next_step":{}})") << true;
}

void TestJdAnalysisApiModels::firstLayoutStrictness()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, readable);
    QCOMPARE(_reportFromJson(value(report)).has_value(), readable);
}

void TestJdAnalysisApiModels::firstLayoutKeepsTextsAndOrder()
{
    // The three raw strings join into one list of members, so the first two have to end with a
    // comma.
    const auto wire = _reportFromJson(value(v1Report(
        R"("question_families":[{"priority":"P0","title":" `spaced` ","possible_questions":["q1","","q2"]},{"title":"second"}],)"
        R"("capability_map":[{"title":"c","items":[{"name":"n1"},{"name":"n2"}],"evidence":["e"]}],)"
        R"("preparation_cases":[{"proof_points":["p"]}],"limits":[{"title":"l1"},{"title":"l2"}])")));
    // Ends the test here when no report was read, before the optional is dereferenced below.
    QVERIFY(wire);
    const JdAnalysisReport report = jd_analysis_mappers::toDomain(*wire);
    QCOMPARE(report.hero, (JdAnalysisHero{QStringLiteral("Backend"), QStringLiteral("Go")}));
    QCOMPARE(report.nextStep.title, QStringLiteral("Practise"));
    // The fixture gives next_step a title only, so its other texts read as empty.
    QCOMPARE(report.nextStep.primaryAction, QString());
    QCOMPARE(report.questionFamilies.size(), 2);
    // Blanks and backticks survive, since this layout passes texts on unchanged. The empty
    // question in the middle of the next check is kept for the same reason.
    QCOMPARE(report.questionFamilies.at(0).title, QStringLiteral(" `spaced` "));
    QCOMPARE(report.questionFamilies.at(0).possibleQuestions,
             QStringList({QStringLiteral("q1"), QString(), QStringLiteral("q2")}));
    QCOMPARE(report.questionFamilies.at(1).title, QStringLiteral("second"));
    QCOMPARE(report.capabilityMap.at(0).items.size(), 2);
    QCOMPARE(report.capabilityMap.at(0).items.at(1).name, QStringLiteral("n2"));
    QCOMPARE(report.limits.size(), 2);
    QCOMPARE(report.limits.at(1).title, QStringLiteral("l2"));

    // Written back and read again, the report is the same value.
    const auto again = JdAnalysisReportApiModel::fromJson(wire->toJson());
    QCOMPARE(again, *wire);
    // Equal values must give equal hashes, or sets and hash maps would keep both copies.
    QCOMPARE(qHash(again), qHash(*wire));
    QVERIFY(wire->toString().startsWith(QStringLiteral("JdAnalysisReportApiModel(hero: JdAnalysisHeroApiModel(")));
}

// The second layout is lenient: cleaning, drops and skipped elements.
void TestJdAnalysisApiModels::secondLayoutCleaning_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("expected"); // the text form of the domain report, in part
    QTest::addColumn<QString>("displayTitle");
    // With no role name, topic or conclusion there is nothing to take a title from, so the display
    // title is empty.
    QTest::newRow("only the version")
        << QByteArray() << QStringLiteral("jdTranscript: , conclusion: , roleName: , requirements: [], topics: [], "
                                          "knowledgeChecklist: [], askEmployer: []")
        << QString();
    // The role name is made of backticks, blanks, a no-break space and a byte order mark, so
    // cleaning leaves nothing. The display title then falls back to the title of the first topic.
    QTest::newRow("backticks and blanks in the role")
        << QByteArray(R"("role_name":" ` `\u00a0\ufeff","topics":[{"title":"First"},{"title":"Second"}])")
        << QStringLiteral("roleName: ,") << QStringLiteral("First");
    QTest::newRow("inline code becomes words")
        << QByteArray(R"("role_name":"  Uses `Go` and `gRPC`\u3000")") << QStringLiteral("roleName: Uses Go and gRPC,")
        << QStringLiteral("Uses Go and gRPC");
    // Only the tab in front and the blank at the end go. The line break inside stays, in the
    // display title as well.
    QTest::newRow("inner white space stays")
        << QByteArray(R"("conclusion":"\tline one\nline two ")") << QStringLiteral("conclusion: line one\nline two,")
        << QStringLiteral("line one\nline two");
    // Each of these types would break the first layout; here each one just reads as empty.
    QTest::newRow("wrong types become empty")
        << QByteArray(R"("role_name":5,"conclusion":["x"],"requirements":{"text":"t"},"ask_employer":"why")")
        << QStringLiteral("conclusion: , roleName: , requirements: [], topics: [], knowledgeChecklist: [], askEmployer: []")
        << QString();
    // Two of the four elements survive. The first has a level but a blank text and is dropped, the
    // level 7 becomes empty while its text Go is kept, the bare text is skipped, and the last one
    // loses its backticks.
    QTest::newRow("requirement drops")
        << QByteArray(R"("requirements":[{"level":"加分","text":"  "},{"level":7,"text":"Go"},"text",{"text":"`SQL`"}])")
        << QStringLiteral("requirements: [JdAnalysisRequirement(level: , text: Go), JdAnalysisRequirement(level: , text: SQL)]")
        << QString();
    // A question cannot outlive its topic, so "lost" goes with the topic that has no title. Inside
    // the kept topic the blank question and the number 3 go, which leaves one question.
    QTest::newRow("topic without title dropped with its questions")
        << QByteArray(R"("topics":[{"questions":[{"text":"lost"}]},{"title":"Kept","questions":[{"text":" "},{"text":"q","type":"情景应对"},3]}])")
        << QStringLiteral("topics: [JdAnalysisTopic(title: Kept, why: , questions: [JdAnalysisTopicQuestion(text: q, type: 情景应对)], "
                          "preparePoints: [], evidence: [])]")
        << QStringLiteral("Kept");
    // The checklist takes texts only, so 1 and ["b"] are skipped, the blank is dropped and `c`
    // becomes c. Evidence takes objects with a quote: "plain" is skipped, " q " is trimmed, and
    // the empty and the numeric quotes are dropped.
    QTest::newRow("text lists skip and drop")
        << QByteArray(R"("knowledge_checklist":["a",1,["b"]," ","`c`"],"topics":[{"title":"T","prepare_points":[null,"p"],)"
                      R"("evidence":["plain",{"quote":" q "},{"quote":""},{"quote":2}]}])")
        << QStringLiteral("preparePoints: [p], evidence: [q])], knowledgeChecklist: [a, c],") << QStringLiteral("T");
    // Neither a role name nor a topic is given, so the title comes from the conclusion, cut after
    // 30 characters.
    QTest::newRow("conclusion title, 30 of 40 characters")
        << QByteArray(R"("conclusion":"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十")")
        << QStringLiteral("roleName: ,") << QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十");
    // The limit counts characters and not UTF-16 units: the emoji, 26 letters and 123 make 30.
    // Counting units would charge two for the emoji and stop after 12, and a careless cut could
    // split its surrogate pair.
    QTest::newRow("conclusion title keeps the emoji whole")
        << QByteArray(R"("conclusion":"\ud83d\ude00abcdefghijklmnopqrstuvwxyz1234")") << QStringLiteral("roleName: ,")
        << QStringLiteral("\U0001F600abcdefghijklmnopqrstuvwxyz123");
}

void TestJdAnalysisApiModels::secondLayoutCleaning()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, expected);
    QFETCH(QString, displayTitle);
    // The comma is added only when there are members, since a trailing one would not parse and
    // object() would abort the run.
    const QByteArray json = "{\"schema_version\":2" + (members.isEmpty() ? QByteArray() : "," + members) + "}";
    const auto wire = _reportV2FromJson(value(json));
    QVERIFY(wire);
    const JdAnalysisReportV2 report = jd_analysis_mappers::toDomain(*wire);
    // The expected text covers only the part a row is about, so the whole text form is printed on
    // a mismatch.
    QVERIFY2(report.toString().contains(expected), qPrintable(report.toString()));
    QCOMPARE(report.displayTitle(), displayTitle);
}

void TestJdAnalysisApiModels::plainTrimsUnicodeWhiteSpaceOnly()
{
    // Trimming from the right removes the byte order mark and the ideographic space, then stops at
    // the zero width space, which is not Unicode white space. The result therefore keeps it after
    // b.
    QCOMPARE(_plain(QStringLiteral("\u2028\u205f`a` b\u200b\u3000\ufeff")), QStringLiteral("a b\u200b"));
    QCOMPARE(_plain(QStringLiteral("``")), QString());
}

void TestJdAnalysisApiModels::requirementLevels()
{
    QVERIFY((JdAnalysisRequirement{QStringLiteral("加分"), QStringLiteral("x")}.isBonus()));
    QVERIFY(!(JdAnalysisRequirement{QString(), QStringLiteral("x")}.isBonus()));
    // The level is matched exactly, so one blank after the word is enough to make it an ordinary
    // requirement.
    QVERIFY(!(JdAnalysisRequirement{QStringLiteral("加分 "), QStringLiteral("x")}.isBonus()));
}

// The strict records of the endpoints: defaults, truncation and what breaks the format.
void TestJdAnalysisApiModels::endpointRecords_data()
{
    // The kind selects the model in endpointRecords, and exactly one of text and failure is filled
    // in each row.
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");    // the domain or wire text form, in part; empty when it fails
    QTest::addColumn<QString>("failure"); // the FormatException, in part
    QTest::newRow("empty list") << QByteArray("list") << QByteArray(R"({"attempts":[]})")
                                << QStringLiteral("JdAnalysisAttemptList(attempts: [], totalPages: 1)") << QString();
    // The id and the status are given and the other members take defaults. A missing error code
    // stays null and does not become an empty text, and the null total_pages does not fail the
    // read.
    QTest::newRow("list item defaults")
        << QByteArray("list") << QByteArray(R"({"attempts":[{"attempt_id":3,"status":"queued"}],"total_pages":null})")
        << QStringLiteral("attemptId: 3, status: JdAnalysisAttemptStatus.queued, title: , createdAt: 0, updatedAt: 0, "
                          "errorCode: null")
        << QString();
    // Whole numbers may arrive with a fraction: 3.9 is cut to 3 and the page count 2.7 to 2, never
    // rounded up.
    QTest::newRow("created_at 3.0 and 3.9")
        << QByteArray("list")
        << QByteArray(R"({"attempts":[{"attempt_id":3.0,"status":"failed","created_at":1700000000000.0,"updated_at":3.9,"error_code":"x"}],"total_pages":2.7})")
        << QStringLiteral("createdAt: 1700000000000, updatedAt: 3, errorCode: x)], totalPages: 2)") << QString();
    // The status must match in case as well; the message quotes the value as it was received.
    QTest::newRow("status with a capital")
        << QByteArray("list") << QByteArray(R"({"attempts":[{"attempt_id":3,"status":"Queued"}]})") << QString()
        << QStringLiteral("Unsupported JD analysis attempt status: \"Queued\"");
    QTest::newRow("status outside the table")
        << QByteArray("detail") << QByteArray(R"({"attempt_id":3,"status":"cancelled"})") << QString()
        << QStringLiteral("Unsupported JD analysis attempt status");
    // Unlike the title or the times, the attempt id has no default, as a made-up 0 would look like
    // a real attempt.
    QTest::newRow("attempt id missing") << QByteArray("detail") << QByteArray(R"({"status":"running"})") << QString()
                                        << QStringLiteral("attempt.attempt_id is missing");
    QTest::newRow("list element not an object")
        << QByteArray("list") << QByteArray(R"({"attempts":[3]})") << QString() << QStringLiteral("attempts must hold objects");
    QTest::newRow("title of another type")
        << QByteArray("list") << QByteArray(R"({"attempts":[{"attempt_id":3,"status":"queued","title":4}]})") << QString()
        << QStringLiteral("title must be a text");
    QTest::newRow("tier_id of another type")
        << QByteArray("detail") << QByteArray(R"({"attempt_id":3,"status":"running","tier_id":1})") << QString()
        << QStringLiteral("tier_id must be a text");
    QTest::newRow("config defaults") << QByteArray("config") << QByteArray("{}")
                                     << QStringLiteral("JdAnalysisConfig(tiers: [], maxImages: 0, maxImageBytes: 0, freeQuotaUsed: false)")
                                     << QString();
    // The points 80.5 are cut to 80, and the second tier has no free_quota member, which reads as
    // false.
    QTest::newRow("config tiers")
        << QByteArray("config")
        << QByteArray(R"({"tiers":[{"id":"free","label":"Free","points":0,"free_quota":true},{"id":"best","label":"Best","points":80.5}],"max_images":3,"max_image_bytes":1024,"free_quota_used":true})")
        << QStringLiteral("tiers: [JdAnalysisTier(id: free, label: Free, points: 0, freeQuota: true), JdAnalysisTier(id: best, "
                          "label: Best, points: 80, freeQuota: false)], maxImages: 3, maxImageBytes: 1024, freeQuotaUsed: true")
        << QString();
    // Points have no default, so a tier without them is refused and cannot be taken for one that
    // costs 0.
    QTest::newRow("tier without points")
        << QByteArray("config") << QByteArray(R"({"tiers":[{"id":"free","label":"Free"}]})") << QString()
        << QStringLiteral("tiers[].points is missing");
    QTest::newRow("free quota as text")
        << QByteArray("config") << QByteArray(R"({"free_quota_used":"true"})") << QString()
        << QStringLiteral("free_quota_used must be a boolean");
    // Without a method the target uses PUT, and without headers the list of names is empty. The
    // key, the address and the expiry have to be given in this fixture's form: the row without an
    // expiry below fails.
    QTest::newRow("target defaults")
        << QByteArray("target") << QByteArray(R"({"key":"k","url":"https://x/y","expires_at":1})")
        << QStringLiteral("key: k, method: PUT, headerNames: [], expiresAt: 1") << QString();
    QTest::newRow("target header not text")
        << QByteArray("target") << QByteArray(R"({"key":"k","url":"https://x/y","expires_at":1,"headers":{"a":1}})")
        << QString() << QStringLiteral("headers must hold texts only");
    QTest::newRow("target without expiry")
        << QByteArray("target") << QByteArray(R"({"key":"k","url":"https://x/y"})") << QString()
        << QStringLiteral("expires_at is missing");
    QTest::newRow("create") << QByteArray("create") << QByteArray(R"({"attempt_id":9,"status":"queued"})")
                            << QStringLiteral("JdAnalysisCreateResponseApiModel(attemptId: 9, status: JdAnalysisAttemptStatus.queued)")
                            << QString();
}

void TestJdAnalysisApiModels::endpointRecords()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QFETCH(QString, failure);
    QString produced;
    // A QCOMPARE that fails in here returns from the lambda only. The test then goes on with
    // produced still empty, so a second failure may follow the first.
    const QString thrown = thrownMessage([&]() {
        const QJsonObject o = object(json);
        if (kind == "list") {
            const auto wire = JdAnalysisAttemptListResponseApiModel::fromJson(o);
            // Writing the wire value and reading it again must give the same value, with the
            // defaults and the cut numbers already settled by the first read.
            QCOMPARE(JdAnalysisAttemptListResponseApiModel::fromJson(wire.toJson()), wire);
            produced = jd_analysis_mappers::toDomain(wire).toString();
        } else if (kind == "detail") {
            const auto wire = JdAnalysisAttemptDetailApiModel::fromJson(o);
            QCOMPARE(JdAnalysisAttemptDetailApiModel::fromJson(wire.toJson()), wire);
            produced = jd_analysis_mappers::toDomain(wire).toString();
        } else if (kind == "config") {
            const auto wire = JdAnalysisConfigApiModel::fromJson(o);
            QCOMPARE(JdAnalysisConfigApiModel::fromJson(wire.toJson()), wire);
            produced = jd_analysis_mappers::toDomain(wire).toString();
        } else if (kind == "target") {
            const auto wire = JdAnalysisImageUploadTargetApiModel::fromJson(o);
            QCOMPARE(JdAnalysisImageUploadTargetApiModel::fromJson(wire.toJson()), wire);
            // The upload target is checked in its wire form and is not mapped to a domain value
            // here.
            produced = wire.toString();
        } else {
            // Takes every kind not named above, so a new kind needs its own branch or it will be
            // read as a create response.
            produced = JdAnalysisCreateResponseApiModel::fromJson(o).toString();
        }
    });
    if (failure.isEmpty()) {
        QVERIFY2(thrown.isEmpty(), qPrintable(thrown));
        QVERIFY2(produced.contains(text), qPrintable(produced));
    } else {
        // When the read succeeds against expectation, thrown is empty and cannot contain the
        // failure text, so the check still fails.
        QVERIFY2(thrown.contains(failure), qPrintable(thrown));
    }
}

// The start body: fixed members first, the tier only when not blank (sent as given), keys last.
void TestJdAnalysisApiModels::createBody_data()
{
    QTest::addColumn<QString>("jdText");
    QTest::addColumn<std::optional<QString>>("tier");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QByteArray>("body");
    // A tier of blanks only is left out of the body, and so is an empty list of keys.
    QTest::newRow("blank tier, no keys") << QStringLiteral("jd") << std::optional<QString>(QStringLiteral("  "))
                                         << QStringList() << QByteArray(R"({"jd_text":"jd","request_id":"r"})");
    // The text is a fixed member, so it is sent even when it is empty.
    QTest::newRow("no tier") << QString() << std::optional<QString>() << QStringList{QStringLiteral("k1")}
                             << QByteArray(R"({"jd_text":"","request_id":"r","image_keys":["k1"]})");
    // Blanks decide only whether the tier is sent; the value itself goes out untrimmed as " best
    // ".
    QTest::newRow("tier with blanks, keys")
        << QStringLiteral(" jd ") << std::optional<QString>(QStringLiteral(" best "))
        << QStringList{QStringLiteral("k1"), QStringLiteral("k2")}
        << QByteArray(R"({"jd_text":" jd ","request_id":"r","tier":" best ","image_keys":["k1","k2"]})");
}

void TestJdAnalysisApiModels::createBody()
{
    QFETCH(QString, jdText);
    QFETCH(std::optional<QString>, tier);
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, body);
    // Compared as bytes, so the order matters: a QJsonObject would sort the keys and put
    // image_keys in front of jd_text.
    QCOMPARE(jdAnalysisCreateBody(jdText, QStringLiteral("r"), tier, keys), body);
}

// Cancel is once and for good; a client handed over after it is aborted at once.
void TestJdAnalysisApiModels::uploadCancellation()
{
    JdAnalysisUploadCancellation cancellation;
    QVERIFY(!cancellation.isCancelled());
    // Before the cancel, the request cancellation handed out must not be set either, or a request
    // using it would stop too early.
    QVERIFY(!cancellation.requestCancellation()->isCancelled());
    cancellation.cancel();
    // The second call is intended: cancelling again must change nothing.
    cancellation.cancel();
    QVERIFY(cancellation.isCancelled());
    // Asked for after the cancel, it is already cancelled, so a request that starts late cannot
    // miss the signal.
    QVERIFY(cancellation.requestCancellation()->isCancelled());
}


// Runs on a QCoreApplication, since nothing here needs a window system.
QTEST_GUILESS_MAIN(TestJdAnalysisApiModels)
#include "tst_jd_analysis_api_models.moc"
