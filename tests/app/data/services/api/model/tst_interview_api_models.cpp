/*
 * Checks how the interview API models turn service JSON into values and back into text. Tolerant
 * models fall back to defaults, convert loose types and skip foreign list elements, while the
 * language catalog refuses input that breaks its rules. Slots ending in _data fill the rows that
 * the slot of the same name fetches, and failureOf turns a failed read into a text, which is empty
 * when the read succeeds. Models that are written back are compared as bytes, so the order of
 * members counts as well as their values.
 */
#include "format_failure.h"
#include "data/services/api/model/interview_catalog_api_models.h"
#include "data/services/api/model/interview_languages_api_model.h"
#include "data/services/api/model/interview_session_api_models.h"
#include "utils/app_exception.h"

#include "test_environment.h"

// A QTest column stores its cells by meta type, so the settings model is declared as one before
// addColumn and QFETCH use it below.
Q_DECLARE_METATYPE(InterviewCopilotInSessionSettingsApiModel)

#include <QJsonDocument>

namespace {

// Text that does not parse gives a null document, whose object() is empty. A typo in a fixture
// therefore reaches the model as {} and shows up as a missing member, not as a parse error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Meets the catalog rules: the default source is among the sources, and the one translation target
// of zh-CN is listed under targets and is also its recommendation. The target entry carries a
// stray translation_targets list on purpose, which languageCatalogRoundTrip expects to vanish.
const char *kValidCatalog =
    "{\"node_id\":\"main\",\"revision\":\"r1\",\"default_source\":\"zh-CN\","
    "\"sources\":[{\"code\":\"zh-CN\",\"label\":\"中文\",\"translation_targets\":[\"en-US\"],\"recommended_translation_target\":\"en-US\"},"
    "{\"code\":\"en-US\",\"label\":\"English\",\"translation_targets\":[],\"recommended_translation_target\":\"\"}],"
    "\"targets\":[{\"code\":\"en-US\",\"label\":\"English\",\"translation_targets\":[\"x\"]}]}";

} // namespace

class TestInterviewApiModels : public QObject {
    Q_OBJECT
private slots:
    void modelTiers()
    {
        // The bare 7 between the two objects is skipped without a failure, so three elements give
        // two tiers.
        const auto m = InterviewModelTiersResponseApiModel::fromJson(
            object("{\"tiers\":[{\"id\":\"fast\"},7,{\"id\":\"pro\",\"label\":\"Pro\",\"enabled\":false,\"order\":2.9,\"is_default\":true}]}"));
        // The object has no default_tier, so the model supplies this value itself.
        QCOMPARE(m.defaultTier, QStringLiteral("speed"));
        QCOMPARE(m.tiers.size(), 2);
        // With only an id given, the id also fills the next two texts, and the tier counts as
        // enabled with order 0.
        QCOMPARE(m.tiers[0], (InterviewModelTierApiModel{"fast", "fast", "fast", "", true, 0, false}));
        // The order 2.9 is cut to 2, not rounded to 3.
        QCOMPARE(m.tiers[1], (InterviewModelTierApiModel{"pro", "Pro", "Pro", "", false, 2, true}));
        // A tiers member that is not an array reads as an empty list and does not fail.
        QVERIFY(InterviewModelTiersResponseApiModel::fromJson(object("{\"tiers\":{}}")).tiers.isEmpty());
    }

    // A list element of the wrong type is skipped, but a wrong type inside a tier object, or on
    // default_tier, breaks the read. No text is converted here: "1" is no order and "true" is no
    // boolean.
    void modelTierTypeMismatchIsAFormatFailure_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("numeric id") << QByteArray("{\"tiers\":[{\"id\":5}]}");
        QTest::newRow("enabled as text") << QByteArray("{\"tiers\":[{\"id\":\"a\",\"enabled\":\"true\"}]}");
        QTest::newRow("order as text") << QByteArray("{\"tiers\":[{\"id\":\"a\",\"order\":\"1\"}]}");
        QTest::newRow("default tier as number") << QByteArray("{\"default_tier\":1,\"tiers\":[]}");
    }
    void modelTierTypeMismatchIsAFormatFailure()
    {
        QFETCH(QByteArray, json);
        // Any message will do. The wording is not pinned, only that the read fails.
        QVERIFY(!failureOf([&] { InterviewModelTiersResponseApiModel::fromJson(object(json)); }).isEmpty());
    }

    void lenientModels()
    {
        // Flags count only as a JSON true: the text "true" and the number 1 both read as false.
        // Times may come as text in hexadecimal, so "0x10" gives 16, while "soon" gives no value.
        const auto node = InterviewEdgeNodeApiModel::fromJson(
            object("{\"id\":12,\"healthy\":\"true\",\"alive\":true,\"ready\":1,\"last_checked_at_ms\":\"0x10\","
                   "\"last_healthy_at_ms\":\"soon\",\"error\":\"  \"}"));
        // A numeric id becomes its text form here, where the tier model above would fail.
        QCOMPARE(node.id, QStringLiteral("12"));
        QCOMPARE(node.status, QStringLiteral("unknown"));
        QVERIFY(!node.healthy);
        QVERIFY(node.alive);
        QVERIFY(!node.ready);
        QCOMPARE(node.lastCheckedAtMs, std::optional<qint64>(16));
        QCOMPARE(node.lastHealthyAtMs, std::nullopt);
        // The error holds only blanks and is treated as no error at all.
        QCOMPARE(node.error, std::nullopt);

        // Numbers in text form are converted, so "3" counts as 3 and "-2" as -2. The element "x"
        // is skipped, a missing id becomes 0 and the number 5 becomes the text "5".
        const auto hotwords = InterviewHotwordGenerationApiModel::fromJson(
            object("{\"added_count\":\"3\",\"items\":[{\"id\":\"-2\",\"text\":\"Kafka\"},\"x\",{\"text\":5}]}"));
        QCOMPARE(hotwords.addedCount, 3);
        QCOMPARE(hotwords.items, (QList<InterviewHotwordApiModel>{{-2, "Kafka"}, {0, "5"}}));

        const auto prepare = InterviewEdgePrepareResponseApiModel::fromJson(
            object("{\"session_id\":\"9\",\"edge_ws_url\":\"wss://edge/ws\",\"edge_session_token\":null}"));
        QCOMPARE(prepare.sessionId, 9);
        QCOMPARE(prepare.edgeWsUrl, QStringLiteral("wss://edge/ws"));
        // A null token becomes an empty text, whereas the absent node id below stays without a
        // value, so the two members must not be handled alike.
        QCOMPARE(prepare.edgeSessionToken, QString());
        QCOMPARE(prepare.edgeNodeId, std::nullopt);
    }

    void inSessionSettingsKeepMemberOrder_data()
    {
        QTest::addColumn<InterviewCopilotInSessionSettingsApiModel>("model");
        QTest::addColumn<QByteArray>("json");
        // An unset knowledge base is written as null and not left out, which keeps it distinct
        // from the false in the next row.
        QTest::newRow("tier change") << InterviewCopilotInSessionSettingsApiModel{"", "", "pro", std::nullopt, ""}
            << QByteArray("{\"question\":\"\",\"cut\":\"\",\"model_tier\":\"pro\",\"knowledge_base\":null,\"answer_instruction\":\"\"}");
        QTest::newRow("knowledge base off") << InterviewCopilotInSessionSettingsApiModel{"", "", "", false, ""}
            << QByteArray("{\"question\":\"\",\"cut\":\"\",\"model_tier\":\"\",\"knowledge_base\":false,\"answer_instruction\":\"\"}");
    }
    void inSessionSettingsKeepMemberOrder()
    {
        QFETCH(InterviewCopilotInSessionSettingsApiModel, model);
        QFETCH(QByteArray, json);
        // The comparison is by bytes. A QJsonObject sorts its keys and would put
        // answer_instruction first, so the writer has to keep the members in their given order.
        QCOMPARE(model.toJson().toJson(), json);
    }

    void strictLanguageCatalog_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        // An empty failure text means that the catalog must be accepted.
        QTest::newRow("valid") << QByteArray(kValidCatalog) << "";
        // Without sources the default source has to be empty too; the row "no sources, default
        // set" is the opposite case.
        QTest::newRow("empty catalog is valid")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"\",\"sources\":[],\"targets\":[]}") << "";
        QTest::newRow("node id padded")
            << QByteArray("{\"node_id\":\" n\",\"revision\":\"1\",\"default_source\":\"\",\"sources\":[],\"targets\":[]}") << "invalid node_id";
        QTest::newRow("revision empty")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"\",\"default_source\":\"\",\"sources\":[],\"targets\":[]}") << "invalid revision";
        QTest::newRow("default source number")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":1,\"sources\":[],\"targets\":[]}") << "invalid default_source";
        QTest::newRow("sources not an array")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"\",\"sources\":{},\"targets\":[]}") << "sources must be an array";
        QTest::newRow("target entry not an object")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"\",\"sources\":[],\"targets\":[\"en\"]}") << "targets entry must be an object";
        QTest::newRow("duplicate source code")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"a\",\"sources\":[{\"code\":\"a\",\"label\":\"A\",\"translation_targets\":[],\"recommended_translation_target\":\"\"},"
                          "{\"code\":\"a\",\"label\":\"B\",\"translation_targets\":[],\"recommended_translation_target\":\"\"}],\"targets\":[]}") << "duplicate sources code";
        QTest::newRow("translation targets not a list")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"a\",\"sources\":[{\"code\":\"a\",\"label\":\"A\",\"translation_targets\":\"b\",\"recommended_translation_target\":\"\"}],\"targets\":[]}") << "invalid translation targets";
        // The code b is a listed target, so the reference itself holds and only the repetition can
        // cause the failure.
        QTest::newRow("repeated translation target")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"a\",\"sources\":[{\"code\":\"a\",\"label\":\"A\",\"translation_targets\":[\"b\",\"b\"],\"recommended_translation_target\":\"\"}],\"targets\":[{\"code\":\"b\",\"label\":\"B\"}]}") << "duplicate translation target";
        QTest::newRow("default source absent")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"z\",\"sources\":[{\"code\":\"a\",\"label\":\"A\",\"translation_targets\":[],\"recommended_translation_target\":\"\"}],\"targets\":[]}") << "default source is absent";
        QTest::newRow("no sources, default set")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"a\",\"sources\":[],\"targets\":[]}") << "invalid empty catalog";
        // Here a is a listed target, so the row fails only because a source may not translate into
        // itself.
        QTest::newRow("source is its own target")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"a\",\"sources\":[{\"code\":\"a\",\"label\":\"A\",\"translation_targets\":[\"a\"],\"recommended_translation_target\":\"\"}],\"targets\":[{\"code\":\"a\",\"label\":\"A\"}]}") << "invalid translation target reference";
        QTest::newRow("unknown target")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"a\",\"sources\":[{\"code\":\"a\",\"label\":\"A\",\"translation_targets\":[\"b\"],\"recommended_translation_target\":\"\"}],\"targets\":[]}") << "invalid translation target reference";
        // The code b is a listed target, but the source does not offer it. A recommendation must
        // come from the source's own translation targets, not just from the catalog's.
        QTest::newRow("recommendation outside targets")
            << QByteArray("{\"node_id\":\"n\",\"revision\":\"1\",\"default_source\":\"a\",\"sources\":[{\"code\":\"a\",\"label\":\"A\",\"translation_targets\":[],\"recommended_translation_target\":\"b\"}],\"targets\":[{\"code\":\"b\",\"label\":\"B\"}]}") << "invalid translation target reference";
    }
    void strictLanguageCatalog()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        // The whole message is compared, so rewording a failure in the model means changing its
        // row here.
        QCOMPARE(failureOf([&] { InterviewLanguagesApiModel::fromJson(object(json)); }), failure);
    }

    void languageCatalogRoundTrip()
    {
        const auto decoded = InterviewLanguagesApiModel::fromJson(object(kValidCatalog));
        // A target entry keeps no translation targets, whatever the object held.
        QVERIFY(decoded.targets[0].translationTargets.isEmpty());
        const QByteArray encoded = decoded.toJson().toJson();
        // Only the start and the end are compared as bytes. The second source in between is
        // covered by the equality check on the last line.
        QVERIFY(encoded.startsWith("{\"node_id\":\"main\",\"revision\":\"r1\",\"default_source\":\"zh-CN\",\"sources\":[{\"code\":\"zh-CN\",\"label\":\"中文\",\"translation_targets\":[\"en-US\"],\"recommended_translation_target\":\"en-US\"}"));
        QVERIFY(encoded.endsWith("\"targets\":[{\"code\":\"en-US\",\"label\":\"English\"}]}"));
        // The stray "x" was already lost in the first read, so writing and reading again must lose
        // nothing more.
        QCOMPARE(InterviewLanguagesApiModel::fromJson(QJsonDocument::fromJson(encoded).object()), decoded);
    }
};

KESTROVA_TEST_MAIN(TestInterviewApiModels)
#include "tst_interview_api_models.moc"
