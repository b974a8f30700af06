/*
 * Checks how user profiles and promotion codes travel from wire text to domain values, and what a
 * profile read leaves behind. The table tests call the parsing and mapping functions directly,
 * with no service. The others go through the repository to a service inside the test process;
 * there a successful read also updates a shared profile store and the analytics identity, and the
 * store's signal tells whether anything really changed. Balances in those tests build on one
 * another, so the order of reads and redemptions matters.
 */
#include "account_routes.h"
#include "coro_wait.h"
#include "data/repositories/user/user_mappers.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/model/user_profile_api_model.h"
#include "stand_in_api_client.h"
#include "data/services/api/user/user_api.h"
#include "data/services/preferences/preferences_store.h"
#include "local_service_fixture.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// Later members hold pointers or references to earlier ones, so the declaration order is also the
// order they need: the preferences file before the store that opens its path, the store before the
// identity, and all three collaborators before the repository.
struct Fixture {
    LocalServiceFixture service;
    TemporaryPreferences file;
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(file.filePath());
    StandInApiClient apiStandIn{service};
    BaseApiClient &client = *apiStandIn.client;
    // The id generator is fixed, so an id made during a test does not vary from run to run.
    AnalyticsIdentityService identity{store, []() { return QStringLiteral("uuid"); }};
    UserApiImpl api{&client};
    UserProfileStore profiles;
    UserRepositoryImpl users{&api, &identity, &profiles};

    Fixture()
    {
        apiStandIn.credentials.setToken(accountStandIn(service.service())->signIn(
            QStringLiteral("+8613800000000"), QStringLiteral("+8613800000000"), QString()));
    }
};

} // namespace

class TestUserRepository : public QObject {
    Q_OBJECT
private slots:
    // Every profile read lands in the profile store, which every screen showing the balance
    // follows; a read that began before a sign-out tells nothing about the next account.
    void readsLandInTheProfileStore()
    {
        Fixture f;
        QSignalSpy changed(&f.profiles, &UserProfileStore::changed);
        const Result<UserProfile> first = testsupport::awaitTask(f.users.getUserProfile());
        QVERIFY(first.isOk());
        // The store has to hold the same profile the caller received.
        QCOMPARE(f.profiles.profile(), std::optional<UserProfile>(first.value()));
        QCOMPARE(changed.count(), 1);
        (void)testsupport::awaitTask(f.users.getUserProfile()); // the same profile
        // Storing an equal profile raises no signal, so the count stays at 1 and followers are not
        // woken for nothing.
        QCOMPARE(changed.count(), 1);

        (void)testsupport::awaitTask(f.users.redeemCode(QLatin1String(AccountStandIn::kRedeemCode)));
        (void)testsupport::awaitTask(f.users.getUserProfile());
        // The code is worth 500 points: 1000 before, 1500 after. Redeeming and reading together
        // raise just one more signal, from 1 to 2.
        QCOMPARE(f.profiles.points(), std::optional<qint64>(first.value().point + 500));
        QCOMPARE(changed.count(), 2);

        // Kept without being awaited, so that clear() falls between the start of the read and its
        // answer.
        auto reading = f.users.getUserProfile();
        f.profiles.clear(); // signed out while it is read
        // Clearing a store that held a profile counts as a change, which takes the count from 2 to
        // 3.
        QCOMPARE(changed.count(), 3);
        // The caller still gets its result, although the store must ignore it. The task can only
        // be moved, hence std::move.
        QVERIFY(testsupport::awaitTask(std::move(reading)).isOk());
        QVERIFY(!f.profiles.profile());
        // The late answer neither fills the store nor raises a signal, so the count is still 3.
        QCOMPARE(changed.count(), 3);
    }

    void profileWire_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("point");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("member"); // the member an invalid profile names
        // A run of members without braces or a type; a row adds its own type and closes the
        // object. Rows that break one of these members spell out the whole object instead.
        const QByteArray base = R"("user_id":"7","phone":"","email":"a@b.c","pro_until":0,"has_successful_payment":false)";
        // Leaves out point, the pair limit and has_password, which then read as 0, 0 and false.
        QTest::newRow("defaults") << "{" + base + R"(,"type":"free"})" << true << qint64(0) << qint64(0) << false
                                  << int(UserType::free) << QString();
        // Fractions are cut, not rounded: 1234.9 gives 1234 and 3.7 gives 3.
        QTest::newRow("point truncated") << "{" + base + R"(,"type":"pro","point":1234.9,"extra_num_qa_pair_limit":3.7})"
                                         << true << qint64(1234) << qint64(3) << false << int(UserType::pro) << QString();
        QTest::newRow("super") << "{" + base + R"(,"type":"super","has_password":true})" << true << qint64(0) << qint64(0)
                               << true << int(UserType::superpro) << QString();
        // An empty or unfamiliar type is still a valid profile and maps to unknown.
        QTest::newRow("empty type") << "{" + base + R"(,"type":""})" << true << qint64(0) << qint64(0) << false
                                    << int(UserType::unknown) << QString();
        QTest::newRow("other type") << "{" + base + R"(,"type":"gold"})" << true << qint64(0) << qint64(0) << false
                                    << int(UserType::unknown) << QString();
        // In rows marked false the number, flag and type columns are fillers; the test returns
        // before reading them. Only the last column counts.
        QTest::newRow("id missing") << QByteArray(R"({"phone":"","email":"","type":"free","pro_until":0,"has_successful_payment":false})")
                                    << false << qint64(0) << qint64(0) << false << 0 << "user_id";
        // A qint64 ends near 9.2e18, so 1e300 cannot fit and is refused, not clamped.
        QTest::newRow("point past 64 bits") << "{" + base + R"(,"type":"free","point":1e300})" << false << qint64(0)
                                            << qint64(0) << false << 0 << "point";
        QTest::newRow("point as text") << "{" + base + R"(,"type":"free","point":"12"})" << false << qint64(0) << qint64(0)
                                       << false << 0 << "point";
        // Null counts as absent for this optional member. The payment flag is required, and null
        // there is an error, as the last row shows.
        QTest::newRow("password null") << "{" + base + R"(,"type":"free","has_password":null})" << true << qint64(0)
                                       << qint64(0) << false << int(UserType::free) << QString();
        QTest::newRow("password as text") << "{" + base + R"(,"type":"free","has_password":"true"})" << false
                                          << qint64(0) << qint64(0) << false << 0 << "has_password";
        QTest::newRow("distinct id as number") << "{" + base + R"(,"type":"free","analytics_distinct_id":7})" << false
                                               << qint64(0) << qint64(0) << false << 0 << "analytics_distinct_id";
        QTest::newRow("pro_until as text") << QByteArray(R"({"user_id":"7","phone":"","email":"","type":"free","pro_until":"0","has_successful_payment":false})")
                                           << false << qint64(0) << qint64(0) << false << 0 << "pro_until";
        QTest::newRow("payment flag null") << QByteArray(R"({"user_id":"7","phone":"","email":"","type":"free","pro_until":0,"has_successful_payment":null})")
                                           << false << qint64(0) << qint64(0) << false << 0 << "has_successful_payment";
    }
    void profileWire()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        QFETCH(qint64, point);
        QFETCH(qint64, limit);
        QFETCH(bool, hasPassword);
        QFETCH(int, type);
        QFETCH(QString, member);
        // object() gives an empty object when the text does not parse, so a mistyped row shows up
        // as missing members, not as a syntax error.
        const QJsonValue value = QJsonDocument::fromJson(data).object();
        if (!valid) {
            // The model reports bad input by throwing, unlike the repository, which returns a
            // Result. QFAIL leaves the function if nothing is thrown.
            try {
                UserProfileApiModel::fromJson(value);
                QFAIL("an invalid profile was read");
            } catch (const FormatException &e) {
                // The space after the member name makes it match as a whole, so a longer name with
                // the same beginning does not pass.
                QVERIFY2(e.message.startsWith(QStringLiteral("UserProfileApiModel.") + member + QLatin1Char(' ')),
                         qPrintable(e.message));
            }
            return;
        }
        // Two steps are covered at once: JSON to the API model, then the model to the domain type.
        const UserProfile profile = user_mappers::toDomain(UserProfileApiModel::fromJson(value));
        QCOMPARE(profile.point, point);
        QCOMPARE(profile.extraNumQaPairLimit, limit);
        QCOMPARE(profile.hasPassword, hasPassword);
        QCOMPARE(int(profile.type), type);
        QVERIFY(!profile.numImportCv);
    }

    // A row holds the text read, the enum value, the text written back by toJson() and the display
    // name. Wire text and enum name differ for one type: super on the wire is superpro in code.
    void userTypeTable_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("name");
        QTest::newRow("free") << "free" << int(UserType::free) << "free" << "UserType.free";
        QTest::newRow("pro") << "pro" << int(UserType::pro) << "pro" << "UserType.pro";
        QTest::newRow("super") << "super" << int(UserType::superpro) << "super" << "UserType.superpro";
        QTest::newRow("unknown") << "unknown" << int(UserType::unknown) << "unknown" << "UserType.unknown";
        // The enum's own name is not accepted as input. Such text is not kept either: superpro
        // goes in and unknown is written out.
        QTest::newRow("the name, not the wire text") << "superpro" << int(UserType::unknown) << "unknown"
                                                     << "UserType.unknown";
        // Matching is case sensitive.
        QTest::newRow("capitals") << "PRO" << int(UserType::unknown) << "unknown" << "UserType.unknown";
    }
    void userTypeTable()
    {
        QFETCH(QString, wire);
        QFETCH(int, type);
        QFETCH(QString, written);
        QFETCH(QString, name);
        UserProfile profile;
        profile.type = userTypeFromString(wire);
        QCOMPARE(int(profile.type), type);
        QCOMPARE(profile.toJson().value(QStringLiteral("type")).toString(), written);
        QCOMPARE(toString(profile.type), name);
    }

    void redeemResults_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("five hundred") << "five_hundred_points" << int(PromotionCode::fiveHundredPoints)
                                      << "PromotionCode.fiveHundredPoints";
        QTest::newRow("group") << "one_hundred_points_for_group" << int(PromotionCode::oneHundredPointsForGroup)
                               << "PromotionCode.oneHundredPointsForGroup";
        QTest::newRow("capitals") << "FIVE_HUNDRED_POINTS" << int(PromotionCode::unknown) << "PromotionCode.unknown";
        // A grant this code does not know reads as unknown and is not an error, so the redemption
        // can still be reported as done.
        QTest::newRow("new grant") << "ten_points" << int(PromotionCode::unknown) << "PromotionCode.unknown";
    }
    void redeemResults()
    {
        QFETCH(QString, wire);
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(int(promotionCodeFromWire(wire)), code);
        QCOMPARE(toString(promotionCodeFromWire(wire)), name);
    }

    void profileAgainstTheService()
    {
        Fixture f;
        const Result<UserProfile> first = testsupport::awaitTask(f.users.getUserProfile());
        QVERIFY2(first.isOk(), qPrintable(first.toString()));
        QCOMPARE(first.value().point, qint64(1000));
        QCOMPARE(toString(first.value().type), toString(UserType::free));
        // Nothing else in this test sets the id, so it comes from the profile read, which passes
        // it on to the identity service.
        QCOMPARE(f.identity.getAnalyticsDistinctId().value_or(QString()), QStringLiteral("user-1"));

        const Result<PromotionCode> redeemed = testsupport::awaitTask(f.users.redeemCode(QLatin1String(AccountStandIn::kRedeemCode)));
        QVERIFY2(redeemed.isOk(), qPrintable(redeemed.toString()));
        QCOMPARE(toString(redeemed.value()), toString(PromotionCode::fiveHundredPoints));
        // The same code a second time is refused with a business code that the caller can tell
        // apart from other failures.
        const Result<PromotionCode> again = testsupport::awaitTask(f.users.redeemCode(QLatin1String(AccountStandIn::kRedeemCode)));
        QCOMPARE(again.errorAs<ApiError>()->businessCode, AccountStandIn::kRedeemUsed);

        // Taken just before the read, so the difference counts that read alone.
        const int before = int(f.service.service().requests().size());
        const Result<UserProfile> second = testsupport::awaitTask(f.users.getUserProfile());
        // 1000 plus 500 once; the refused second attempt added nothing.
        QCOMPARE(second.value().point, qint64(1500));
        QCOMPARE(int(f.service.service().requests().size()), before + 1); // never cached
    }
};

KESTROVA_TEST_MAIN(TestUserRepository)
#include "tst_user_repository.moc"
