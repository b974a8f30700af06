#include "data/repositories/resume_analysis/resume_analysis_mappers.h"
#include "data/services/api/model/resume_analysis/resume_analysis_api_models.h"
#include "utils/app_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Stops the whole run with qFatal when a literal is malformed, so that a typo in a test row cannot
// pass for a refusal by the reader under test.
QJsonObject object(const char *json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    // The isObject() half matters for input such as [1]: it parses without error, but
    // document.object() would then be an empty object and the reader would complain about missing
    // fields instead.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("test JSON does not parse: %s", json);
    return document.object();
}

// The reader's format error, or empty when it read.
template <typename Fn>
QString formatError(Fn read)
{
    // Only FormatException is turned into text; another exception type leaves this function and
    // fails the test. Since an empty result means success, a FormatException with an empty message
    // would look like a successful read.
    try {
        read();
    } catch (const FormatException &e) {
        return e.message;
    }
    return QString();
}

// Both characters are built from their code points because they would be invisible or look like a
// plain space in a literal.
const QString kBom = QString(QChar(0xFEFF));
const QString kIdeographicSpace = QString(QChar(0x3000));

} // namespace

class TestResumeAnalysisApiModels : public QObject {
    Q_OBJECT
private slots:
    // Identity: attempt id, status and (in lists) resume id are strict; the first failure
    // in reading order decides the message.
    void listItemIdentity_data()
    {
        // Each row must stream its values in the order and with the types of these columns. Rows
        // that expect an error carry 0 as attemptId, which the test does not look at.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("attemptId");
        QTest::newRow("plain") << QByteArray(R"({"attempt_id":12,"status":"queued","resume_id":7})") << "" << qint64(12);
        // The fraction is cut, not rounded: 12.7 gives 12, where rounding would give 13.
        QTest::newRow("12.7 truncates") << QByteArray(R"({"attempt_id":12.7,"status":"queued","resume_id":7})") << ""
                                        << qint64(12);
        QTest::newRow("id as text") << QByteArray(R"({"attempt_id":"12","status":"queued","resume_id":7})")
                                    << "Expected attempt_id to be a number" << qint64(0);
        // Both members are wrong here, so the message shows which is read first: attempt_id is
        // reported and the empty status is not reached.
        QTest::newRow("id first, before a bad status") << QByteArray(R"({"attempt_id":null,"status":"","resume_id":7})")
                                                       << "Expected attempt_id to be a number" << qint64(0);
        // Null and a missing key, in this row and the next, end in the same message, so a caller
        // cannot tell them apart.
        QTest::newRow("resume id null") << QByteArray(R"({"attempt_id":1,"status":"queued","resume_id":null})")
                                        << "Expected resume_id to be a number" << qint64(0);
        QTest::newRow("resume id missing") << QByteArray(R"({"attempt_id":1,"status":"queued"})")
                                           << "Expected resume_id to be a number" << qint64(0);
        QTest::newRow("empty status") << QByteArray(R"({"attempt_id":1,"status":"","resume_id":7})")
                                      << "Expected status to be a non-empty string" << qint64(0);
        QTest::newRow("status a number") << QByteArray(R"({"attempt_id":1,"status":3,"resume_id":7})")
                                         << "Expected status to be a non-empty string" << qint64(0);
        // Status names are matched with their case, and the refused text is put at the end of the
        // message unchanged.
        QTest::newRow("capitalised status") << QByteArray(R"({"attempt_id":1,"status":"Running","resume_id":7})")
                                            << "Unsupported resume analysis attempt status: Running" << qint64(0);
        // The status is not trimmed before the emptiness check. The expected message therefore
        // ends in two spaces, one after the colon and one that is the status itself.
        QTest::newRow("a space is a status text, not a status")
            << QByteArray(R"({"attempt_id":1,"status":" ","resume_id":7})")
            << "Unsupported resume analysis attempt status:  " << qint64(0);
        // The rows above leave created_at out and still read, so the member is optional; once
        // present it has to be a number.
        QTest::newRow("created_at as text is refused")
            << QByteArray(R"({"attempt_id":1,"status":"queued","resume_id":7,"created_at":"x"})")
            << "Expected created_at to be a number" << qint64(0);
    }
    void listItemIdentity()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(qint64, attemptId);
        ResumeAnalysisAttemptListItemApiModel item;
        // The lambda assigns to the outer item so that it can be inspected after the call. When
        // the reader throws, the assignment does not happen and item keeps its default values,
        // hence the check on error below.
        QCOMPARE(formatError([&] { item = ResumeAnalysisAttemptListItemApiModel::fromJson(object(json.constData())); }),
                 error);
        if (error.isEmpty())
            QCOMPARE(item.attemptId, attemptId);
    }

    // One bad item fails the whole page; total_pages truncates and defaults to one.
    void listPages_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("totalPages");
        QTest::addColumn<int>("items");
        QTest::newRow("no total_pages") << QByteArray(R"({"attempts":[]})") << "" << qint64(1) << 0;
        QTest::newRow("2.9 pages") << QByteArray(R"({"attempts":[],"total_pages":2.9})") << "" << qint64(2) << 0;
        // The number and the text are passed over and only the third element is read, so three
        // elements give one item.
        QTest::newRow("non-objects skipped")
            << QByteArray(R"({"attempts":[1,"x",{"attempt_id":3,"status":"failed","resume_id":4}],"total_pages":1})")
            << "" << qint64(1) << 1;
        // Skipping applies to elements that are not objects. An object with a wrong attempt_id
        // throws, and the good first item is lost with it.
        QTest::newRow("one bad item fails the page")
            << QByteArray(R"({"attempts":[{"attempt_id":3,"status":"failed","resume_id":4},{"attempt_id":"12","status":"failed","resume_id":4}]})")
            << "Expected attempt_id to be a number" << qint64(0) << 0;
        // An object in place of the array reads as an empty list without an error, and the absent
        // total_pages falls back to 1.
        QTest::newRow("attempts not an array") << QByteArray(R"({"attempts":{}})") << "" << qint64(1) << 0;
    }
    void listPages()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        ResumeAnalysisAttemptListResponseApiModel list;
        QCOMPARE(formatError([&] { list = ResumeAnalysisAttemptListResponseApiModel::fromJson(object(json.constData())); }),
                 error);
        // Failing rows hold only filler in the last two columns, and list was not assigned, so
        // nothing is left to compare.
        if (!error.isEmpty())
            return;
        QFETCH(qint64, totalPages);
        QFETCH(int, items);
        QCOMPARE(list.totalPages, totalPages);
        QCOMPARE(list.attempts.size(), items);
    }

    // The reader is checked for both members first, which shows that it is the mapper that leaves
    // them out. The summary's last value is 100, the created_at, and not the 200 of updated_at.
    void summaryDropsUpdatedAtAndErrorCode()
    {
        const auto item = ResumeAnalysisAttemptListItemApiModel::fromJson(
            object(R"({"attempt_id":3,"status":"failed","title":"T","resume_id":4,"created_at":100,"updated_at":200,"error_code":"boom"})"));
        QCOMPARE(item.updatedAt, 200);
        QCOMPARE(item.errorCode, std::optional<QString>(QStringLiteral("boom")));
        const ResumeAnalysisAttemptSummary summary = resume_analysis_mappers::toDomain(item);
        QVERIFY(summary == (ResumeAnalysisAttemptSummary{3, ResumeAnalysisAttemptStatus::failed, QStringLiteral("T"), 4, 100}));
    }

    // The config: lenient, service order, bools only from JSON booleans.
    void config()
    {
        // Of three elements the 7 is skipped, leaving two tiers in the order sent. 60.9 points
        // become 60, and the text "true" leaves freeQuota false. The second tier names no points
        // and gets 0.
        const auto config = ResumeAnalysisConfigApiModel::fromJson(object(
            R"({"tiers":[{"id":"good","label":"G","points":60.9,"free_quota":"true"},7,{"id":"free","free_quota":true}]})"));
        QCOMPARE(config.tiers.size(), 2);
        QCOMPARE(config.tiers.at(0).id, QStringLiteral("good"));
        QCOMPARE(config.tiers.at(0).points, 60);
        QVERIFY(!config.tiers.at(0).freeQuota);
        QVERIFY(config.tiers.at(1).freeQuota);
        QCOMPARE(config.tiers.at(1).points, 0);
        // The input has no member for this at the top level, so the flag stays false.
        QVERIFY(!config.freeQuotaUsed);
        // Leniency covers absent members, not wrong types: points missing gives 0, but points as
        // the text "5" fails the whole config.
        QCOMPARE(formatError([] { ResumeAnalysisConfigApiModel::fromJson(object(R"({"tiers":[{"id":"x","points":"5"}]})")); }),
                 QStringLiteral("Expected points to be a number"));
    }

    // Which schema the one "report" member is read as, and what a report failure leaves.
    void detailReportSchema_data()
    {
        // The two flags say which of the two optional reports is filled. No row sets both, and a
        // row with neither means the report was dropped while the attempt itself still reads.
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<bool>("v5");
        QTest::addColumn<bool>("legacy");
        // A fragment without its braces, so that rows can place a schema_version in front of it or
        // use it alone.
        const QByteArray legacyBody = R"("hero":{"title":"H"},"next_step":{"title":"N"})";
        QTest::newRow("5") << QByteArray(R"({"schema_version":5})") << true << false;
        // JSON has a single number type, so 5.0 and 5 are the same value to the reader.
        QTest::newRow("5.0 is five") << QByteArray(R"({"schema_version":5.0})") << true << false;
        // The version has to be the number 5. The text "5" does not select the newer schema and
        // does not fail either; the body is then read as legacy and succeeds because hero and
        // next_step are there.
        QTest::newRow("\"5\" is legacy") << QByteArray("{\"schema_version\":\"5\"," + legacyBody + "}") << false << true;
        QTest::newRow("4 is legacy") << QByteArray("{\"schema_version\":4," + legacyBody + "}") << false << true;
        QTest::newRow("no version is legacy") << QByteArray("{" + legacyBody + "}") << false << true;
        // In this row and the next two, a legacy report needs both hero and next_step as objects;
        // if one is missing or is a text, no report is produced.
        QTest::newRow("legacy without hero") << QByteArray(R"({"next_step":{}})") << false << false;
        QTest::newRow("legacy with a text hero") << QByteArray(R"({"hero":"x","next_step":{}})") << false << false;
        QTest::newRow("legacy without next step") << QByteArray(R"({"hero":{}})") << false << false;
        QTest::newRow("an array") << QByteArray("[1]") << false << false;
        QTest::newRow("a text") << QByteArray(R"("report")") << false << false;
        QTest::newRow("null") << QByteArray("null") << false << false;
    }
    void detailReportSchema()
    {
        QFETCH(QByteArray, report);
        QFETCH(bool, v5);
        QFETCH(bool, legacy);
        // The report is spliced in as raw JSON, which lets rows use values such as null or a bare
        // text that object() would refuse as a whole document.
        const QByteArray json = R"({"attempt_id":9,"status":"succeeded","is_stale":true,"error_code":"e","report":)" + report + "}";
        const auto detail = ResumeAnalysisAttemptDetailApiModel::fromJson(object(json.constData()));
        QCOMPARE(detail.reportV5.has_value(), v5);
        QCOMPARE(detail.report.has_value(), legacy);
        // These members are checked in every row to show that an unusable report does not disturb
        // the fields around it.
        QCOMPARE(detail.attemptId, 9);
        QCOMPARE(detail.status, ResumeAnalysisAttemptStatus::succeeded);
        QVERIFY(detail.isStale);
        QCOMPARE(detail.errorCode, std::optional<QString>(QStringLiteral("e")));
        QVERIFY(!detail.resumeId); // a detail may leave its resume out

        // The mapper must carry over the same choice, without filling the other report or losing
        // the one that was read.
        const ResumeAnalysisAttemptDetail domain = resume_analysis_mappers::toDomain(detail);
        QCOMPARE(domain.reportV5.has_value(), v5);
        QCOMPARE(domain.report.has_value(), legacy);
    }

    void detailFields()
    {
        QCOMPARE(formatError([] {
                     ResumeAnalysisAttemptDetailApiModel::fromJson(object(R"({"attempt_id":1,"status":"Running"})"));
                 }),
                 QStringLiteral("Unsupported resume analysis attempt status: Running"));
        // Leaving resume_id out is fine for a detail, as the schema test shows, but sending it as
        // text is refused rather than treated as absent.
        QCOMPARE(formatError([] {
                     ResumeAnalysisAttemptDetailApiModel::fromJson(
                         object(R"({"attempt_id":1,"status":"running","resume_id":"7"})"));
                 }),
                 QStringLiteral("Expected resume_id to be a number"));
        // Covers three rules at once: 7.5 is cut to 7, a text is not a boolean, and an empty
        // tier_id is still a value.
        const auto d = ResumeAnalysisAttemptDetailApiModel::fromJson(
            object(R"({"attempt_id":1,"status":"running","resume_id":7.5,"is_stale":"true","tier_id":""})"));
        QCOMPARE(d.resumeId, std::optional<qint64>(7));
        QVERIFY(!d.isStale); // only a JSON boolean counts
        QCOMPARE(d.tierId, std::optional<QString>(QString())); // an empty text stays empty, not absent
    }

    // Schema 5 trims every text (U+FEFF and U+3000 included) and drops what is empty.
    void reportV5TrimsAndDrops()
    {
        // QString::trimmed() removes U+3000 but not U+FEFF, because QChar::isSpace() is false for
        // the latter. Starting with U+FEFF also means that trimming which stops there would leave
        // the spaces behind it in place.
        const QString pad = kBom + QStringLiteral(" \t") + kIdeographicSpace;
        // Its title is only padding and trims to nothing, so the whole topic has to go.
        QJsonObject topicBlank{{QStringLiteral("title"), pad}};
        QJsonObject topic{
            {QStringLiteral("title"), pad + QStringLiteral("Title") + pad},
            {QStringLiteral("why"), kIdeographicSpace + QStringLiteral("why")},
            {QStringLiteral("questions"),
             QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("   ")}},
                        QJsonObject{{QStringLiteral("text"), pad + QStringLiteral("Q?")}, {QStringLiteral("type"), pad}},
                        42}},
            {QStringLiteral("answer_points"), QJsonArray{pad + QStringLiteral("a"), QString(), 3, QStringLiteral("b")}},
            {QStringLiteral("evidence"),
             QJsonArray{QJsonObject{{QStringLiteral("source"), QStringLiteral("S")}, {QStringLiteral("quote"), pad}},
                        QJsonObject{{QStringLiteral("quote"), QStringLiteral("q")}}}}};
        const QJsonObject report{
            {QStringLiteral("schema_version"), 5},
            {QStringLiteral("impression"), kBom + QStringLiteral("Impression") + kIdeographicSpace},
            {QStringLiteral("topics"), QJsonArray{topicBlank, topic, QStringLiteral("not a topic")}},
            {QStringLiteral("knowledge_checklist"),
             QJsonArray{QStringLiteral("  padded  "), QString(), 5, QStringLiteral("plain")}}};
        // The reader returns an optional result. QVERIFY leaves the test when it is empty, so the
        // dereference below is not reached without a value.
        const auto read = ResumeAnalysisReportV5ApiModel::fromJson(report);
        QVERIFY(read);
        const ResumeAnalysisReportV5 &r = read->value;
        QCOMPARE(r.impression, QStringLiteral("Impression"));
        QCOMPARE(r.knowledgeChecklist, (QStringList{QStringLiteral("padded"), QStringLiteral("plain")}));
        // Three elements give one topic: the blank title and the text are dropped. The size is
        // compared before first(), which requires a list that is not empty.
        QCOMPARE(r.topics.size(), 1);
        const ResumeAnalysisTopic &t = r.topics.first();
        QCOMPARE(t.title, QStringLiteral("Title"));
        QCOMPARE(t.why, QStringLiteral("why"));
        // The question with blank text and the 42 are dropped. The kept one has a type of pure
        // padding, which becomes empty but does not cost the question its place; its text decides.
        QCOMPARE(t.questions.size(), 1);
        QCOMPARE(t.questions.first().text, QStringLiteral("Q?"));
        QCOMPARE(t.questions.first().type, QString());
        // From a padded "a", an empty text, a 3 and "b", only the two real texts remain, in their
        // order.
        QCOMPARE(t.answerPoints, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(t.avoid, QString());
        // A quote is what keeps an evidence entry: the one with source "S" and a blank quote goes,
        // the one with a quote and no source stays.
        QCOMPARE(t.evidence.size(), 1);
        QCOMPARE(t.evidence.first().quote, QStringLiteral("q"));
    }

    // The legacy schema keeps texts as sent and drops nothing for being empty.
    void legacyReportKeepsTexts()
    {
        // Much the same kinds of input as in the schema 5 test, padded, empty and wrongly typed,
        // so the two readers' differences can be compared.
        const QJsonObject report{
            {QStringLiteral("hero"), QJsonObject{{QStringLiteral("title"), QStringLiteral(" H ")}}},
            {QStringLiteral("probe_map"),
             QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("p")},
                                    {QStringLiteral("likely_questions"),
                                     QJsonArray{QStringLiteral("  padded  "), QString(), 5, QStringLiteral("plain")}}},
                        QJsonObject{}}},
            {QStringLiteral("next_step"), QJsonObject{{QStringLiteral("primary_action"), QStringLiteral("go")}}}};
        const auto read = ResumeAnalysisReportApiModel::fromJson(report);
        QVERIFY(read);
        const ResumeAnalysisReport &r = read->value;
        QCOMPARE(r.hero.title, QStringLiteral(" H "));
        // The empty object counts as an entry, whereas schema 5 drops a topic without a title.
        QCOMPARE(r.probeMap.size(), 2);
        // Of four elements only the 5 is left out, for its type. The padding and the empty text
        // survive.
        QCOMPARE(r.probeMap.at(0).likelyQuestions,
                 (QStringList{QStringLiteral("  padded  "), QString(), QStringLiteral("plain")}));
        QVERIFY(r.probeMap.at(1).likelyQuestions.isEmpty());
        QVERIFY(r.realityCheck.isEmpty());
        QCOMPARE(r.nextStep.primaryAction, QStringLiteral("go"));
    }

    // The create response needs no resume_id. Comparing the mapped result as a whole covers both
    // the id and the status.
    void createResponse()
    {
        const auto created =
            ResumeAnalysisCreateResponseApiModel::fromJson(object(R"({"attempt_id":701,"status":"queued"})"));
        QVERIFY(resume_analysis_mappers::toDomain(created) == (ResumeAnalysisCreateResult{701, ResumeAnalysisAttemptStatus::queued}));
        QCOMPARE(formatError([] { ResumeAnalysisCreateResponseApiModel::fromJson(object(R"({"status":"queued"})")); }),
                 QStringLiteral("Expected attempt_id to be a number"));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestResumeAnalysisApiModels)
#include "tst_resume_analysis_api_models.moc"
