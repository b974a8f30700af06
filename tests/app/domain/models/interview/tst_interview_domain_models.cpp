/*
 * Checks the value types behind an interview: model tiers, session settings, answer instructions,
 * language catalogs and copilot messages. Tiers and settings go through interview_mappers, which
 * turns service replies into a catalog and settings into query pairs. The remaining tests build
 * the domain values directly and check their rules for ids, lengths, allowed language pairs and
 * required JSON members. The tests share helper functions but no state, so each can run alone.
 */
#include "data/repositories/interview/interview_mappers.h"
#include "domain/models/interview/interview_answer_instruction.h"
#include "domain/models/interview/interview_copilot_message.h"
#include "domain/models/interview/interview_language_catalog.h"

#include "test_environment.h"
#include "utils/app_exception.h"

#include <QJsonDocument>
#include <QUuid>

using Failure = InterviewAnswerInstructionValidationFailure;
// Lets the rule table hold an optional failure, where an empty one means that the instruction is
// valid.
Q_DECLARE_METATYPE(std::optional<Failure>)

namespace {

// Uses the id for the first three texts as well, so a test has to vary only the id, the order and
// the two flags.
InterviewModelTierApiModel tier(const QString &id, qint64 order, bool enabled = true, bool isDefault = false)
{
    return {id, id, id, QString(), enabled, order, isDefault};
}

// Keeps the catalog's own order, so one comparison checks both which tiers are left and how they
// are sorted.
QStringList tierIds(const InterviewModelTierCatalog &catalog)
{
    QStringList out;
    for (const auto &t : catalog.tiers)
        out.append(t->id);
    return out;
}

// Takes a string rather than a QChar as its unit, because an emoji needs two UTF-16 units and
// would not fit into one QChar.
QString repeated(const QString &unit, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Chinese may be translated into Japanese or English, while English has no targets. The two target
// lists are in different order on purpose of the lookup test: the source names ja-JP first, the
// catalog's list en-US.
InterviewLanguageCatalog sampleCatalog()
{
    return {QStringLiteral("main"), QStringLiteral("zh-CN"),
            {{"zh-CN", "中文", {"ja-JP", "en-US"}, "en-US"}, {"en-US", "English", {}, ""}},
            {{"en-US", "English", {}, ""}, {"ja-JP", "日本語", {}, ""}}};
}

} // namespace

class TestInterviewDomainModels : public QObject {
    Q_OBJECT
private slots:
    void tiersToCatalog()
    {
        // The disabled tier and the one with a blank id are dropped although their order of 0
        // would put them first. The rest are sorted by order, and "b" and "b2", which share order
        // 2, stay as they arrived.
        const auto catalog = interview_mappers::toDomain(InterviewModelTiersResponseApiModel{
            "speed", {tier("c", 3), tier("off", 0, false), tier("", 0), tier("a", 1), tier("b", 2), tier("b2", 2)}});
        QCOMPARE(tierIds(catalog), (QStringList{"a", "b", "b2", "c"}));
    }

    void defaultTier_data()
    {
        QTest::addColumn<QString>("defaultTierId");
        QTest::addColumn<QList<InterviewModelTierApiModel>>("tiers");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("expected"); // "" for none
        // Only "b" carries the default mark, and it is not first in the list. That keeps the three
        // steps of the fallback apart: named by the service, marked as default, first in order.
        const QList<InterviewModelTierApiModel> tiers{tier("a", 1), tier("b", 2, true, true), tier("c", 3)};
        QTest::newRow("the service's default") << "c" << tiers << "" << "c";
        QTest::newRow("else the one marked default") << "gone" << tiers << "" << "b";
        QTest::newRow("else the first") << "gone" << QList{tier("a", 1), tier("c", 3)} << "" << "a";
        QTest::newRow("known id") << "c" << tiers << "a" << "a";
        // A tier id that is not in the catalog is not an error; it gives the same answer as an
        // empty request.
        QTest::newRow("unknown id gives the default") << "c" << tiers << "zzz" << "c";
        // With an empty catalog there is nothing to fall back to, so even a requested id yields no
        // tier.
        QTest::newRow("no tiers") << "speed" << QList<InterviewModelTierApiModel>{} << "a" << "";
    }
    void defaultTier()
    {
        QFETCH(QString, defaultTierId);
        QFETCH(QList<InterviewModelTierApiModel>, tiers);
        QFETCH(QString, requested);
        QFETCH(QString, expected);
        const auto catalog = interview_mappers::toDomain(InterviewModelTiersResponseApiModel{defaultTierId, tiers});
        const auto found = catalog.tierForId(requested);
        // The lookup may find nothing, so the result is tested before its id is read; none shows
        // up as an empty string.
        QCOMPARE(found ? found->id : QString(), expected);
    }

    void settingsToSessionQueryModel()
    {
        InterviewCopilotSessionSettings settings;
        // Fresh settings have no model tier, and the mapper throws rather than sending a request
        // without one.
        QVERIFY_THROWS_EXCEPTION(InterviewModelTierNotLoadedException, interview_mappers::toApi(settings));

        settings = settings.copyWith({.jdAttachment = InterviewJdAttachment{42, "Engineer"},
                                      .mode = InterviewCopilotSessionMode::doubleStream,
                                      .modelTier = std::make_shared<const InterviewModelTier>(InterviewModelTier{"pro"}),
                                      .knowledgeBaseEnabled = false});
        const auto m = interview_mappers::toApi(settings);
        // The result is a list of pairs, so the order of the parameters is checked along with
        // their values. Numbers and flags become text, the attachment contributes its id 42 but
        // not its title, and the silence timeout of 800 comes from the defaults.
        QCOMPARE(m.toJson(), (QList<QPair<QString, QString>>{{"type", "zh-CN"}, {"mode", "doubleStream"},
                                                             {"model_tier", "pro"}, {"silenceTimeout", "800"},
                                                             {"knowledgeBase", "false"}, {"jd_attempt_id", "42"}}));
    }

    void settingsCopyClearsOnlyWhenAsked()
    {
        const auto tierA = std::make_shared<const InterviewModelTier>(InterviewModelTier{"a"});
        const InterviewCopilotSessionSettings base = InterviewCopilotSessionSettings().copyWith(
            {.modelTier = tierA, .translateToCode = QStringLiteral("en-US"), .selectedEdgeNodeId = QStringLiteral("n1")});
        // A member left out of the changes keeps its old value, so changing the timeout must not
        // touch the translation target or the edge node.
        const auto kept = base.copyWith({.silenceTimeout = 1200});
        QCOMPARE(kept.translateToCode, std::optional<QString>("en-US"));
        QCOMPARE(kept.selectedEdgeNodeId, std::optional<QString>("n1"));
        // An empty optional that is passed explicitly means clear. It has to stay distinct from a
        // member that is left out, or a translation target could never be switched off again.
        const auto cleared = base.copyWith({.translateToCode = std::optional<QString>()});
        QCOMPARE(cleared.translateToCode, std::nullopt);
        QCOMPARE(cleared.selectedEdgeNodeId, std::optional<QString>("n1"));
        // Tiers compare by identity: an equal-looking copy is another tier.
        QVERIFY(base.copyWith({}) == base);
        QVERIFY(base.copyWith({.modelTier = std::make_shared<const InterviewModelTier>(*tierA)}) != base);
    }

    void answerInstructionIds()
    {
        // An id of blanks counts as missing, so a random UUID is made up. Its 36 characters are
        // the form with hyphens but without braces.
        const InterviewAnswerInstruction fresh(QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("  "));
        const QUuid uuid(fresh.id());
        QCOMPARE(fresh.id().size(), 36);
        QCOMPARE(uuid.version(), QUuid::Random);
        // A given id is kept, but trimmed.
        QCOMPARE(InterviewAnswerInstruction("n", "d", QStringLiteral(" a1 ")).id(), QStringLiteral("a1"));
        const InterviewAnswerInstruction edited = InterviewAnswerInstruction(" n ", " d ", QStringLiteral("x")).normalized();
        QCOMPARE(edited, InterviewAnswerInstruction("n", "d", QStringLiteral("x")));
        // Editing a text must not change the id, since the id is what ties the edited instruction
        // to the stored one.
        QCOMPARE(edited.copyWith(std::nullopt, QStringLiteral("m")).id(), QStringLiteral("x"));
    }

    void answerInstructionRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<std::optional<Failure>>("failure");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one code point, two UTF-16 units
        QTest::newRow("blank name") << "   " << "d" << std::optional(Failure::emptyName);
        QTest::newRow("33 Chinese characters") << repeated("字", 33) << "d" << std::optional(Failure::nameTooLong);
        // Lengths count code points, not UTF-16 units: 32 emoji take 64 units and still fit the
        // limit of 32. In the same way 500 emoji, or 1000 units, fit the description.
        QTest::newRow("32 emoji") << repeated(emoji, 32) << "d" << std::optional<Failure>();
        QTest::newRow("blank description") << "n" << " \n" << std::optional(Failure::emptyDescription);
        QTest::newRow("500 code points") << "n" << repeated(emoji, 500) << std::optional<Failure>();
        QTest::newRow("501 code points") << "n" << repeated("a", 501) << std::optional(Failure::descriptionTooLong);
        // The raw name has 34 characters; without its outer blanks it has exactly 32 and passes.
        QTest::newRow("trimmed before counting") << " " + repeated("a", 32) + " " << "d" << std::optional<Failure>();
    }
    void answerInstructionRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(std::optional<Failure>, failure);
        QCOMPARE(InterviewAnswerInstruction(name, description).validationFailure(), failure);
    }

    void duplicateIdOnlyWhenAdding()
    {
        const InterviewAnswerInstruction i("n", "d", QStringLiteral("x"));
        // The id is already taken in both calls. It is a failure when the flag is true, but an
        // instruction being edited naturally finds its own id in the list.
        QCOMPARE(i.validationFailure(true, {"x"}), std::optional(Failure::duplicateId));
        QCOMPARE(i.validationFailure(false, {"x"}), std::nullopt);
    }

    void languageCatalog()
    {
        const auto c = sampleCatalog();
        // Without a target only the source has to be known.
        QVERIFY(c.allows("zh-CN", std::nullopt));
        QVERIFY(c.allows("zh-CN", QStringLiteral("ja-JP")));
        // The pair works in one direction only: the sample lets zh-CN go to en-US, but en-US lists
        // no targets.
        QVERIFY(!c.allows("en-US", QStringLiteral("zh-CN")));
        QVERIFY(!c.allows("fr-FR", std::nullopt));
        QCOMPARE(c.targetsFor("zh-CN").size(), 2);
        // The order follows the source's own target list, where ja-JP comes first, while the label
        // is looked up in the catalog's targets.
        QCOMPARE(c.targetsFor("zh-CN").first().label, QStringLiteral("日本語"));
        QVERIFY(c.targetsFor("fr-FR").isEmpty());
    }

    void fallbackCatalog_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("defaultSource");
        QTest::addColumn<QString>("chineseLabel");
        QTest::newRow("Chinese interface") << "zh-CN" << "zh-CN" << "中文";
        QTest::newRow("English interface") << "en-US" << "en-US" << "Chinese";
    }
    void fallbackCatalog()
    {
        QFETCH(QString, locale);
        QFETCH(QString, defaultSource);
        QFETCH(QString, chineseLabel);
        // The locale picks the default source and the label for Chinese. The order of the two
        // sources stays the same, so the checks below can use fixed positions.
        const auto c = InterviewLanguageCatalog::fallback(locale, "main");
        QCOMPARE(c.nodeId, QStringLiteral("main"));
        QCOMPARE(c.defaultSource, defaultSource);
        QCOMPARE(c.sources.size(), 2);
        QCOMPARE(c.sources[0].label, chineseLabel);
        QCOMPARE(c.sources[1], (InterviewLanguageOption{"en-US", "English (US)", {}, ""}));
        QVERIFY(c.targets.isEmpty());
        // Both languages are known as sources, yet the pair is refused because the fallback offers
        // no targets.
        QVERIFY(!c.allows("zh-CN", QStringLiteral("en-US")));
    }

    void rejectionReasons()
    {
        for (const char *reason : {"unsupported_source_language", "unsupported_translation_target",
                                   "unsupported_translation_pair", "language_route_unavailable"})
            QVERIFY2(isInterviewLanguageRejectionReason(QString::fromLatin1(reason)), reason);
        // The match is exact: a capital letter is enough to fail, and so is an empty reason.
        for (const char *reason : {"insufficient_points", "", "Unsupported_source_language"})
            QVERIFY2(!isInterviewLanguageRejectionReason(QString::fromLatin1(reason)), reason);
    }

    void copilotMessageJson()
    {
        // Seven different texts, so members mixed up on one side of the round trip would show.
        const InterviewCopilotMessage message{"m1", "Why us?", "Because", "heard", "said", "heard (fr)", "Why us? (fr)"};
        QCOMPARE(InterviewCopilotMessage::fromJson(QJsonDocument::fromJson(message.toJsonText()).object()), message);

        // Every member is required and a text; the failure names the member.
        const QJsonObject whole = message.toJson();
        // Walks the keys that toJson wrote, so a member added there is covered without a change
        // here.
        for (const QString &key : whole.keys()) {
            QJsonObject missing = whole;
            missing.remove(key);
            QJsonObject number = whole;
            number.insert(key, 5);
            for (const QJsonObject &broken : {missing, number}) {
                try {
                    InterviewCopilotMessage::fromJson(broken);
                    QFAIL(qPrintable(key + QStringLiteral(" was not required to be a text")));
                } catch (const FormatException &e) {
                    // The space after the key matters: without it, a message about a member whose
                    // name merely begins with this key would pass as well.
                    QVERIFY2(e.message.startsWith(QStringLiteral("InterviewCopilotMessage.") + key + QLatin1Char(' ')),
                             qPrintable(e.message));
                }
            }
        }
    }
};

KESTROVA_TEST_MAIN(TestInterviewDomainModels)
#include "tst_interview_domain_models.moc"
