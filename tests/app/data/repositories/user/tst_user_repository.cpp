#include "account_routes.h"
#include "coro_wait.h"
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

namespace {

struct Fixture {
    LocalServiceFixture service;
    TemporaryPreferences file;
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(file.filePath());
    StandInApiClient apiStandIn{service};
    BaseApiClient &client = *apiStandIn.client;
    AnalyticsIdentityService identity{store, []() { return QStringLiteral("uuid"); }};
    UserApiImpl api{&client};
    UserRepositoryImpl users{&api, &identity};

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
    void profileWire_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("point");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<int>("type");
        const QByteArray base = R"("user_id":"7","phone":"","email":"a@b.c","pro_until":0,"has_successful_payment":false)";
        QTest::newRow("defaults") << "{" + base + R"(,"type":"free"})" << true << qint64(0) << qint64(0) << false
                                  << int(UserType::free);
        QTest::newRow("point truncated") << "{" + base + R"(,"type":"pro","point":1234.9,"extra_num_qa_pair_limit":3.7})"
                                         << true << qint64(1234) << qint64(3) << false << int(UserType::pro);
        QTest::newRow("super") << "{" + base + R"(,"type":"super","has_password":true})" << true << qint64(0) << qint64(0)
                               << true << int(UserType::superpro);
        QTest::newRow("empty type") << "{" + base + R"(,"type":""})" << true << qint64(0) << qint64(0) << false
                                    << int(UserType::unknown);
        QTest::newRow("other type") << "{" + base + R"(,"type":"gold"})" << true << qint64(0) << qint64(0) << false
                                    << int(UserType::unknown);
        QTest::newRow("id missing") << QByteArray(R"({"phone":"","email":"","type":"free","pro_until":0,"has_successful_payment":false})")
                                    << false << qint64(0) << qint64(0) << false << 0;
        QTest::newRow("point past 64 bits") << "{" + base + R"(,"type":"free","point":1e300})" << false << qint64(0)
                                            << qint64(0) << false << 0;
        QTest::newRow("point as text") << "{" + base + R"(,"type":"free","point":"12"})" << false << qint64(0) << qint64(0)
                                       << false << 0;
        QTest::newRow("payment flag null") << QByteArray(R"({"user_id":"7","phone":"","email":"","type":"free","pro_until":0,"has_successful_payment":null})")
                                           << false << qint64(0) << qint64(0) << false << 0;
    }
    void profileWire()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        QFETCH(qint64, point);
        QFETCH(qint64, limit);
        QFETCH(bool, hasPassword);
        QFETCH(int, type);
        const QJsonValue value = QJsonDocument::fromJson(data).object();
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(FormatException, UserProfileApiModel::fromJson(value));
            return;
        }
        const UserProfile profile = UserProfileApiModel::fromJson(value).toDomain();
        QCOMPARE(profile.point, point);
        QCOMPARE(profile.extraNumQaPairLimit, limit);
        QCOMPARE(profile.hasPassword, hasPassword);
        QCOMPARE(int(profile.type), type);
        QVERIFY(!profile.numImportCv);
    }

    void redeemResults_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("code");
        QTest::newRow("five hundred") << "five_hundred_points" << int(PromotionCode::fiveHundredPoints);
        QTest::newRow("group") << "one_hundred_points_for_group" << int(PromotionCode::oneHundredPointsForGroup);
        QTest::newRow("capitals") << "FIVE_HUNDRED_POINTS" << int(PromotionCode::unknown);
        QTest::newRow("new grant") << "ten_points" << int(PromotionCode::unknown);
    }
    void redeemResults()
    {
        QFETCH(QString, wire);
        QFETCH(int, code);
        QCOMPARE(int(promotionCodeFromWire(wire)), code);
    }

    void profileAgainstTheService()
    {
        Fixture f;
        const Result<UserProfile> first = testsupport::awaitTask(f.users.getUserProfile());
        QVERIFY2(first.isOk(), qPrintable(first.toString()));
        QCOMPARE(first.value().point, qint64(1000));
        QCOMPARE(toString(first.value().type), toString(UserType::free));
        QCOMPARE(f.identity.getAnalyticsDistinctId().value_or(QString()), QStringLiteral("user-1"));

        const Result<PromotionCode> redeemed = testsupport::awaitTask(f.users.redeemCode(QLatin1String(AccountStandIn::kRedeemCode)));
        QVERIFY2(redeemed.isOk(), qPrintable(redeemed.toString()));
        QCOMPARE(toString(redeemed.value()), toString(PromotionCode::fiveHundredPoints));
        const Result<PromotionCode> again = testsupport::awaitTask(f.users.redeemCode(QLatin1String(AccountStandIn::kRedeemCode)));
        QCOMPARE(again.errorAs<ApiError>()->businessCode, AccountStandIn::kRedeemUsed);

        const int before = int(f.service.service().requests().size());
        const Result<UserProfile> second = testsupport::awaitTask(f.users.getUserProfile());
        QCOMPARE(second.value().point, qint64(1500));
        QCOMPARE(int(f.service.service().requests().size()), before + 1); // never cached
    }
};

KESTROVA_TEST_MAIN(TestUserRepository)
#include "tst_user_repository.moc"
