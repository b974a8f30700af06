/*
 * Checks the preference-backed stores of the interview feature: the exact text they write, how
 * they read older or damaged entries, and how some keys depend on the account. Many tests put a
 * raw entry into a temporary file, open a store on it afterwards, read through the class under
 * test, and look at the file again to see what was migrated, kept or removed. Round trips write
 * through one store and read through another on the same file. For per-account entries the scope
 * comes from the analytics distinct id, or else from the user profile, and its encoded form ends
 * the key.
 */
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "coro_wait.h"
#include "temp_preferences.h"
#include "refusing_preferences_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSet>
#include <QJsonObject>
#include <QTest>

using testsupport::awaitTask;
using Repo = InterviewSharedPreferencesRepository;
using Home = SharedPreferencesInterviewHomePrefsStore;

namespace {

// Plays the signed-in or signed-out user, switched by profileId at any time, and counts profile
// reads so that a test can prove none was made.
class FakeUsers : public UserRepository {
public:
    std::optional<QString> profileId; // none: signed out
    int reads = 0;
    QCoro::Task<Result<UserProfile>> getUserProfile() override
    {
        // Counted before the sign-in check, so a read that ends in the 401 counts as well.
        ++reads;
        if (!profileId)
            co_return Result<UserProfile>::error(ApiError(401, 0, QString()));
        UserProfile profile;
        profile.id = *profileId;
        co_return Result<UserProfile>::ok(profile);
    }
    QCoro::Task<Result<PromotionCode>> redeemCode(QString) override
    {
        co_return Result<PromotionCode>::ok(PromotionCode::unknown);
    }
};

// Writes go through one store, reads through a store re-opened on the same file, so every
// value crosses the INI text form.
struct Prefs {
    TemporaryPreferences file;
    // Declared after file because its initialiser needs the path.
    std::shared_ptr<PreferencesStore> writer = std::make_shared<PreferencesStore>(file.filePath());
    std::shared_ptr<PreferencesStore> reopen() const { return std::make_shared<PreferencesStore>(file.filePath()); }
    void put(const QString &key, const QVariant &value) const
    {
        // Goes around the stores, so a test can plant values of a kind they would not write
        // themselves. The sync() pushes the entry to disk before a store opens the file.
        auto settings = file.open();
        settings->setValue(key, value);
        settings->sync();
    }
    // Both this and raw() open the file for every call, so they report what has reached the file
    // and not what some store holds in memory.
    bool has(const QString &key) const { return file.open()->contains(key); }
    QVariant raw(const QString &key) const { return file.open()->value(key); }
};

// The scope provider keeps the addresses of identity and users, so it is declared after them and
// destroyed before them. Copying or moving this struct would leave those pointers aimed at the old
// object.
struct Accounts {
    explicit Accounts(std::shared_ptr<PreferencesStore> store) : identity(std::move(store)) {}
    AnalyticsIdentityService identity;
    FakeUsers users;
    AnalyticsResumeImportAccountScopeProvider scopes{&identity, &users};
};

// Works out the key suffix apart from the code under test, so the expected keys do not simply
// repeat its result. Base64 text is plain ASCII, which makes the Latin-1 conversion exact.
QString suffixOf(const QString &scope)
{
    return QString::fromLatin1(scope.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

// Needed for the data columns of this type, where an empty optional stands for "no value
// expected".
Q_DECLARE_METATYPE(std::optional<QString>)

class TestInterviewPreferenceStores : public QObject {
    Q_OBJECT
private slots:
    void legacySpeechLanguage_data()
    {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("type prefix") << "InterviewLanguage.cnCantonese" << std::optional<QString>("zh-HK");
        // The name is what follows the last dot, so "a.b." is dropped whole. With a split at the
        // first dot the lookup would get "b.cnInformationTechnology" and find nothing.
        QTest::newRow("last dot counts") << "a.b.cnInformationTechnology" << std::optional<QString>("zh-CN");
        // Without a dot the whole text is the name.
        QTest::newRow("no dot") << "nbNorwegian" << std::optional<QString>("nb-NO");
        QTest::newRow("filipino") << "X.filFilipino" << std::optional<QString>("fil-PH");
        // The lookup is case-sensitive: ukEnglish is a known name, ukenglish is not.
        QTest::newRow("wrong case") << "InterviewLanguage.ukenglish" << std::optional<QString>();
        QTest::newRow("unknown") << "InterviewLanguage.klingon" << std::optional<QString>();
    }
    void legacySpeechLanguage()
    {
        QFETCH(QString, legacy);
        QFETCH(std::optional<QString>, expected);
        Prefs p;
        p.put(Repo::kLegacySpeechLanguageKey, legacy);
        Repo repo(p.reopen());
        const auto read = awaitTask(repo.getSpeechLanguageCode());
        // A name that is not in the table is an ok result without a value, not an error.
        QVERIFY(read.isOk());
        QCOMPARE(read.value(), expected);
        // Migrated once, written beside the legacy key, which stays.
        QCOMPARE(p.has(Repo::kSpeechLanguageCodeKey), expected.has_value());
        if (expected)
            QCOMPARE(p.raw(Repo::kSpeechLanguageCodeKey).toString(), *expected);
        QCOMPARE(p.raw(Repo::kLegacySpeechLanguageKey).toString(), legacy);
    }

    // Guards the table that old settings depend on: a name dropped from it would silently lose
    // that user's speech language.
    void legacyTableHasEveryName()
    {
        static const char *names[] = {"cnMandarin", "cnInformationTechnology", "cnCantonese", "cnTaiwanese", "usEnglish",
                                      "ukEnglish", "auEnglish", "nzEnglish", "ieEnglish", "hkEnglish", "sgEnglish",
                                      "idIndonesian", "filFilipino", "thThai", "loLao", "viVietnamese", "msMalay",
                                      "esSpanish", "frFrench", "deGerman", "jaJapanese", "koKorean", "itItalian",
                                      "nlDutch", "ptPortuguese", "ruRussian", "trTurkish", "plPolish", "svSwedish",
                                      "daDanish", "fiFinnish", "nbNorwegian", "elGreek"};
        QSet<QString> codes;
        for (const char *name : names) {
            const auto code = Repo::legacySpeechLanguageCode(QLatin1String(name));
            // The name is the failure message, so a missing entry is reported by name. The check
            // also comes before the optional is dereferenced below.
            QVERIFY2(code, name);
            codes.insert(*code);
        }
        QCOMPARE(std::size(names), size_t(33));
        // One fewer than the 33 names, so exactly one pair shares a code. A second shared code,
        // such as one from a copied table row, would bring the count down to 31.
        QCOMPARE(codes.size(), 32);
    }

    // The two entries disagree, ja-JP against the zh-HK that cnCantonese would give, so the result
    // shows that the newer key is preferred.
    void storedCodeWinsOverLegacy()
    {
        Prefs p;
        p.put(Repo::kSpeechLanguageCodeKey, "ja-JP");
        p.put(Repo::kLegacySpeechLanguageKey, "L.cnCantonese");
        Repo repo(p.reopen());
        QCOMPARE(awaitTask(repo.getSpeechLanguageCode()).value(), std::optional<QString>("ja-JP"));
    }

    // Three states have to stay apart. With no entry the read gives no value; a saved nullopt is
    // stored as a marker and reads back as an empty string; a real id reads back as itself.
    // Removing the key for nullopt would merge the first two.
    void currentInstructionMarkerRoundTrip()
    {
        Prefs p;
        Repo writer(p.writer);
        QVERIFY(awaitTask(Repo(p.reopen()).getCurrentInterviewAnswerInstructionId()).value() == std::nullopt);
        QVERIFY(awaitTask(writer.saveCurrentInterviewAnswerInstructionId(std::nullopt)).isOk());
        QCOMPARE(p.raw(Repo::kCurrentAnswerInstructionIdKey).toString(), QString(Repo::kDefaultAnswerInstructionMarker));
        QCOMPARE(awaitTask(Repo(p.reopen()).getCurrentInterviewAnswerInstructionId()).value(),
                 std::optional<QString>(QString("")));
        QVERIFY(awaitTask(writer.saveCurrentInterviewAnswerInstructionId(QString("abc"))).isOk());
        QCOMPARE(awaitTask(Repo(p.reopen()).getCurrentInterviewAnswerInstructionId()).value(),
                 std::optional<QString>("abc"));
    }

    void instructionsReadWithLegacyIds()
    {
        Prefs p;
        const QString noId = R"({"name":"Short","description":"Keep it brief"})";
        // The same element without an id appears twice so that only its position can tell the two
        // apart. The last element is valid JSON but no object, and is skipped like the one that is
        // not JSON.
        p.put(Repo::kAnswerInstructionsKey,
              QStringList{noId, noId, R"({"id":"  spaced  ","name":"N","description":null})", "not json", "[1]"});
        Repo repo(p.reopen());
        const auto read = awaitTask(repo.getInterviewAnswerInstructions());
        QVERIFY(read.isOk());
        const auto &list = read.value();
        // The two corrupt elements are skipped; the others keep their order.
        QCOMPARE(list.size(), 3);
        QVERIFY(list[0].id().startsWith("legacy-"));
        // Seven characters of "legacy-" and twenty hex digits of the digest.
        QCOMPARE(list[0].id().size(), 27);
        QCOMPARE(list[0].id(), Repo::legacyInstructionId(0, "Short", "Keep it brief"));
        QVERIFY(list[1].id() != list[0].id()); // the index is part of the digest
        QCOMPARE(list[1].name(), QString("Short"));
        // Surrounding spaces are trimmed from a stored id, and the null description below reads as
        // empty text without costing the element its place.
        QCOMPARE(list[2].id(), QString("spaced"));
        QCOMPARE(list[2].description(), QString());
        // The digest's known value: SHA-256 of "0\0Short\0Keep it brief".
        QByteArray bytes("0");
        // Built piece by piece because a C string literal would end at the first NUL. The NUL
        // between the parts keeps name and description distinct: "ab" with "c" must not hash like
        // "a" with "bc".
        bytes.append('\0').append("Short").append('\0').append("Keep it brief");
        QCOMPARE(list[0].id(), "legacy-" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(20));
    }

    void instructionsSaveRoundTripInOrder()
    {
        Prefs p;
        Repo writer(p.writer);
        // The arguments are name, description, id, while the stored JSON begins with the id. B
        // stands before A so that sorting by name or by id would be noticed.
        const QList<InterviewAnswerInstruction> list{{"B", "second", QString("id-b")}, {"A", "first", QString("id-a")}};
        QVERIFY(awaitTask(writer.saveInterviewAnswerInstructions(list)).isOk());
        const QStringList stored = p.raw(Repo::kAnswerInstructionsKey).toStringList();
        // Compares the text itself, including the key order. QJsonObject keeps its keys sorted and
        // would put description first, so building the text from one would fail here.
        QCOMPARE(stored.first(), QString(R"({"id":"id-b","name":"B","description":"second"})"));
        QCOMPARE(awaitTask(Repo(p.reopen()).getInterviewAnswerInstructions()).value(), list);
        // A one-element list survives the INI text form too.
        QVERIFY(awaitTask(writer.saveInterviewAnswerInstructions({list.first()})).isOk());
        // In INI form QSettings writes a list of one string as a plain string, so the reader must
        // take a single string as a list of one.
        QCOMPARE(awaitTask(Repo(p.reopen()).getInterviewAnswerInstructions()).value(), QList{list.first()});
    }

    void refusedWritesReportOnlyWhereTheyShould()
    {
        TemporaryPreferences file;
        Repo repo(std::make_shared<RefusingStore>(file.filePath()));
        // Even an empty list has to go through the store, so the refusal shows up here too and is
        // not skipped as nothing to save.
        const auto instructions = awaitTask(repo.saveInterviewAnswerInstructions({}));
        QVERIFY(instructions.isError());
        QVERIFY(instructions.error().toString().contains("Failed to save interview answer instructions"));
        const auto current = awaitTask(repo.saveCurrentInterviewAnswerInstructionId(QString("x")));
        QVERIFY(current.isError());
        QVERIFY(current.error().toString().contains("Failed to save current interview answer instruction id"));
        QVERIFY(awaitTask(repo.saveModelTier("pro")).isOk()); // other writers ignore the refusal
    }

    // In the INI file numbers and booleans are text, so the reader has to turn them back into
    // their types. A stored false must come back as a value holding false, which is not the same
    // as no value.
    void typedValuesAndGarbage()
    {
        Prefs p;
        Repo writer(p.writer);
        QVERIFY(awaitTask(writer.saveKnowledgeBaseEnabled(false)).isOk());
        QVERIFY(awaitTask(writer.saveSilenceTimeout(1200)).isOk());
        QVERIFY(awaitTask(writer.saveAutoJumpToNewQuestion(true)).isOk());
        QVERIFY(awaitTask(writer.saveLocalNetworkConnectionUrl(QUrl("http://192.168.1.4:8765"))).isOk());
        Repo reader(p.reopen());
        QCOMPARE(awaitTask(reader.getKnowledgeBaseEnabled()).value(), std::optional<bool>(false));
        QCOMPARE(awaitTask(reader.getSilenceTimeout()).value(), std::optional<qint64>(1200));
        QCOMPARE(awaitTask(reader.getAutoJumpToNewQuestion()).value(), std::optional<bool>(true));
        QCOMPARE(awaitTask(reader.getLocalNetworkConnectionUrl()).value(), std::optional<QUrl>(QUrl("http://192.168.1.4:8765")));
        // The damaged values go in after the first reader was opened, so a new repository on a new
        // store reads them.
        p.put(Repo::kSilenceTimeoutKey, "soon");
        p.put(Repo::kKnowledgeBaseEnabledKey, "maybe");
        // The bracket opens an IPv6 host and is never closed, which makes the address invalid for
        // QUrl.
        p.put(Repo::kLocalNetworkConnectionUrlKey, "http://[bad");
        Repo garbage(p.reopen());
        QCOMPARE(awaitTask(garbage.getSilenceTimeout()).value(), std::nullopt);
        QCOMPARE(awaitTask(garbage.getKnowledgeBaseEnabled()).value(), std::nullopt);
        // Unlike the timeout and the switch, which read as unset when damaged, a bad address is
        // reported as an error.
        QVERIFY(awaitTask(garbage.getLocalNetworkConnectionUrl()).isError());
    }

    // The node id is required and must be text that is not empty, while the region is optional. A
    // wrong region therefore costs only the region, and a wrong node id costs the entire entry.
    void edgeChoiceRepair_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<QString>>("node");
        QTest::addColumn<std::optional<QString>>("region");
        using O = std::optional<QString>;
        QTest::newRow("node and region") << R"({"node_id":"hk-1","region":"hk"})" << O("hk-1") << O("hk");
        QTest::newRow("numeric region") << R"({"node_id":"hk-1","region":7})" << O("hk-1") << O();
        QTest::newRow("empty node id") << R"({"node_id":"","region":"hk"})" << O() << O();
        QTest::newRow("numeric node id") << R"({"node_id":3})" << O() << O();
        QTest::newRow("array") << R"(["hk-1"])" << O() << O();
        QTest::newRow("not json") << "hk-1" << O() << O();
    }
    void edgeChoiceRepair()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, node);
        QFETCH(std::optional<QString>, region);
        Prefs p;
        p.put(Home::kEdgeKey, stored);
        // The edge choice is shared by all accounts, so no scope provider is needed; the same
        // holds for the mode, the answer surface and the sound checks below.
        Home home(p.reopen(), nullptr);
        const auto choice = awaitTask(home.readEdgeChoice());
        QCOMPARE(choice.has_value(), node.has_value());
        if (choice) {
            QCOMPARE(choice->nodeId, *node);
            QCOMPARE(choice->region, region);
        }
        QCOMPARE(p.has(Home::kEdgeKey), node.has_value()); // a bad entry is removed
    }

    void edgeChoiceWriteRoundTrip()
    {
        Prefs p;
        Home writer(p.writer, nullptr);
        awaitTask(writer.writeEdgeChoice(InterviewEdgeChoice{"sg-2", std::nullopt}));
        // A missing region is written as an explicit null and the key is kept. Reading it back
        // gives no region again.
        QCOMPARE(p.raw(Home::kEdgeKey).toString(), QString(R"({"node_id":"sg-2","region":null})"));
        QCOMPARE(awaitTask(Home(p.reopen(), nullptr).readEdgeChoice()), std::optional(InterviewEdgeChoice{"sg-2", {}}));
        // Writing no choice removes the entry, so the next read starts from nothing.
        awaitTask(writer.writeEdgeChoice(std::nullopt));
        QVERIFY(!p.has(Home::kEdgeKey));
    }

    void modeAndSurfaceNamesAreCaseSensitive()
    {
        Prefs p;
        // Only the capital letter differs from the name the store uses, as the "advanced" at the
        // end of the sound-check key shows.
        p.put(Home::kModeKey, "Advanced");
        p.put(Home::kAnswerSurfaceKey, "Phone");
        Home home(p.reopen(), nullptr);
        QCOMPARE(awaitTask(home.readMode()), std::nullopt);
        QCOMPARE(awaitTask(home.readAnswerSurface()), std::nullopt);
        // An unknown mode name stays in the file, in contrast to a bad edge choice, which is
        // removed on reading.
        QVERIFY(p.has(Home::kModeKey)); // left alone
        Home writer(p.writer, nullptr);
        awaitTask(writer.writeMode(HomeInterviewMode::automatic));
        awaitTask(writer.writeAnswerSurface(DesktopAnswerSurface::phone));
        // Sound checks are kept per mode, with the mode's name at the end of the key. Marking
        // advanced leaves automatic unchecked, and an absent entry reads as false.
        awaitTask(writer.writeSoundChecked(HomeInterviewMode::advanced));
        Home reader(p.reopen(), nullptr);
        QCOMPARE(awaitTask(reader.readMode()), std::optional(HomeInterviewMode::automatic));
        QCOMPARE(awaitTask(reader.readAnswerSurface()), std::optional(DesktopAnswerSurface::phone));
        QVERIFY(awaitTask(reader.readSoundChecked(HomeInterviewMode::advanced)));
        QVERIFY(!awaitTask(reader.readSoundChecked(HomeInterviewMode::automatic)));
        QVERIFY(p.has(QString(Home::kSoundCheckedPrefix) + "advanced"));
    }

    void accountScopeAndSuffix()
    {
        Prefs p;
        Accounts a(p.reopen());
        // The spaces must go: " 42 " and "42" have to give the same scope, or one account would
        // end up with two sets of keys.
        a.users.profileId = QStringLiteral(" 42 ");
        const auto scope = awaitTask(a.scopes.currentAccountScope());
        QVERIFY(scope.isOk());
        QCOMPARE(scope.value(), QString("account:42"));
        // Once set, the distinct id takes precedence over the profile id and is trimmed the same
        // way. The count of one below is the read made by the first call.
        a.identity.setAnalyticsDistinctId(QStringLiteral("  u>?~  "));
        QCOMPARE(awaitTask(a.scopes.currentAccountScope()).value(), QString("account:u>?~"));
        QCOMPARE(a.users.reads, 1); // the distinct id answers without a profile read
        // Base64 of "account:u>?~" has "-"/"_" only in the URL-safe alphabet, and no "=".
        const QString suffix = ResumeImportAccountScopeProvider::accountSuffix("account:u>?~");
        // The last three bytes, ">?~", encode to "Pj9-", where the ordinary alphabet would give
        // "Pj9+". The id was picked to bring out that difference.
        QCOMPARE(suffix, suffixOf("account:u>?~"));
        QVERIFY(!suffix.contains('=') && !suffix.contains('+') && !suffix.contains('/'));
        // A literal result, so the stored key format stays fixed even if both encoders were
        // changed together. A different suffix would orphan the entries users already have.
        QCOMPARE(ResumeImportAccountScopeProvider::accountSuffix("account:1"), QString("YWNjb3VudDox"));
    }

    void perAccountKeys()
    {
        Prefs p;
        Accounts a(p.reopen());
        // No distinct id is set here, so the scope comes from the profile.
        a.users.profileId = QStringLiteral("42");
        Home home(p.writer, &a.scopes);
        awaitTask(home.writeResumeId(QString("r-7")));
        // "account:42" is ten bytes long, so padded Base64 would end in "=="; the key leaves that
        // out.
        const QString key = QString(Home::kResumePrefix) + suffixOf("account:42");
        QCOMPARE(p.raw(key).toString(), QString("r-7"));
        QCOMPARE(awaitTask(Home(p.reopen(), &a.scopes).readResumeId()), std::optional<QString>("r-7"));
        // An empty stored id counts as no resume, so callers do not have to test for empty text.
        p.put(key, "");
        QCOMPARE(awaitTask(Home(p.reopen(), &a.scopes).readResumeId()), std::nullopt);

        // Signed out: reads give none and writes change nothing.
        a.users.profileId.reset();
        // Restores a value under the account's key, so the signed-out read has something it must
        // not return and the signed-out write something it must not touch.
        p.put(key, "r-7");
        QCOMPARE(awaitTask(Home(p.reopen(), &a.scopes).readResumeId()), std::nullopt);
        // The same object wrote r-7 while signed in. Its write has no effect now because it asks
        // for the scope again and does not keep the earlier one.
        awaitTask(home.writeResumeId(std::nullopt));
        QCOMPARE(p.raw(key).toString(), QString("r-7"));
    }

    // An entry counts only if the attempt id is a whole number above zero and the title is text.
    // Anything else gives no value and is deleted, which the column marks with 0.
    void defaultJdValidation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("attempt"); // 0: removed
        QTest::newRow("valid") << R"({"attempt_id":12,"title":"Backend"})" << qint64(12);
        QTest::newRow("zero") << R"({"attempt_id":0,"title":"Backend"})" << qint64(0);
        QTest::newRow("negative") << R"({"attempt_id":-3,"title":"Backend"})" << qint64(0);
        QTest::newRow("number as text") << R"({"attempt_id":"12","title":"Backend"})" << qint64(0);
        // Rejected although it equals 12, so the check has to look at how the number is written
        // and not only at its value.
        QTest::newRow("fraction") << R"({"attempt_id":12.0,"title":"Backend"})" << qint64(0);
        QTest::newRow("title not text") << R"({"attempt_id":12,"title":5})" << qint64(0);
        QTest::newRow("not json") << "12" << qint64(0);
    }
    void defaultJdValidation()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, attempt);
        Prefs p;
        Accounts a(p.reopen());
        a.identity.setAnalyticsDistinctId("7");
        // The prefix is spelled out here, so renaming the key in the code under test fails instead
        // of quietly losing saved entries.
        const QString key = "INTERVIEW_DEFAULT_JD_V1_" + suffixOf("account:7");
        p.put(key, stored);
        SharedPreferencesService service(p.reopen(), nullptr);
        SharedPreferencesInterviewDefaultJdStore jd(&service, &a.scopes);
        const auto read = awaitTask(jd.read());
        QCOMPARE(read.has_value(), attempt > 0);
        // Every valid row has the title Backend, so only the attempt id needs a column.
        if (read)
            QCOMPARE(*read, (InterviewJdAttachment{attempt, "Backend"}));
        QCOMPARE(p.has(key), attempt > 0);
    }

    void defaultJdWriteRoundTrip()
    {
        Prefs p;
        Accounts a(p.reopen());
        a.identity.setAnalyticsDistinctId("7");
        SharedPreferencesService service(p.writer, nullptr);
        SharedPreferencesInterviewDefaultJdStore jd(&service, &a.scopes);
        awaitTask(jd.write(InterviewJdAttachment{5, "Data"}));
        const QString key = "INTERVIEW_DEFAULT_JD_V1_" + suffixOf("account:7");
        // The exact text matters, with attempt_id written as a bare integer: the validation above
        // would refuse and delete 5.0 or "5".
        QCOMPARE(p.raw(key).toString(), QString(R"({"attempt_id":5,"title":"Data"})"));
        SharedPreferencesService reopened(p.reopen(), nullptr);
        // The store is a temporary that lives until the end of the full expression, and awaitTask
        // finishes the read within it.
        QCOMPARE(awaitTask(SharedPreferencesInterviewDefaultJdStore(&reopened, &a.scopes).read()),
                 std::optional(InterviewJdAttachment{5, "Data"}));
        // As with the edge choice, writing no value deletes the entry and leaves no null behind.
        awaitTask(jd.write(std::nullopt));
        QVERIFY(!p.has(key));
    }
};

// Runs the tests under a QCoreApplication, which provides an event loop without needing a display.
QTEST_GUILESS_MAIN(TestInterviewPreferenceStores)
#include "tst_interview_preference_stores.moc"
