/*
 * Tests the sign-in life cycle against a local account service: the bytes sent to each endpoint,
 * storing and reading the token, signing requests, expiry, password change and sign-out. Fixture
 * joins the real repository, APIs and preferences, and replaces only the keychain, by a backend in
 * memory whose failures and read count the tests control. A sign-in saves the token there and
 * hands it to the shared credentials, from which later requests are signed. Spies on changed and
 * sessionExpired show how often the rest of the app would be told.
 */
#include "account_routes.h"
#include "coro_wait.h"
#include "data/repositories/auth/auth_repository_impl.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/session_credentials.h"
#include "stand_in_api_client.h"
#include "data/services/api/user/user_api.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "local_service_fixture.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// Secrets in memory; reads can be made to fail.
class MemorySecretBackend : public SecretBackend {
public:
    // Public, so that a test can look at the stored secrets or clear them behind the repository's
    // back.
    QHash<QString, QString> values;
    int reads = 0;
    bool failReads = false;
    bool failRemovals = false;
    // Takes the key by value: a coroutine may outlive the caller's argument, and a reference could
    // then dangle.
    QCoro::Task<SecretReply> read(QString key) override
    {
        // Counted before the outcome is decided, so failed and empty reads count too.
        ++reads;
        if (failReads)
            co_return SecretReply{SecretReply::Status::Failed, std::nullopt, QStringLiteral("locked")};
        // NotFound is kept apart from Failed because the repository treats them differently: the
        // first is final, the second is tried again.
        if (!values.contains(key))
            co_return SecretReply{SecretReply::Status::NotFound, std::nullopt, {}};
        co_return SecretReply{SecretReply::Status::Ok, values.value(key), {}};
    }
    QCoro::Task<SecretReply> write(QString key, QString value) override
    {
        values.insert(key, value);
        // A default-made reply stands for success.
        co_return SecretReply{};
    }
    QCoro::Task<SecretReply> remove(QString key) override
    {
        // Leaves the value in place, as a locked keychain would.
        if (failRemovals)
            co_return SecretReply{SecretReply::Status::Failed, std::nullopt, QStringLiteral("locked")};
        values.remove(key);
        co_return SecretReply{};
    }
};

struct Fixture {
    LocalServiceFixture service;
    TemporaryPreferences file;
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(file.filePath());
    // Owned by the unique_ptr handed to secretStore below. This pointer only observes it and must
    // not be deleted here.
    MemorySecretBackend *secrets = new MemorySecretBackend;
    // The second backend is a separate object, so its reads and values don't show up in secrets.
    std::shared_ptr<SecretStore> secretStore =
        std::make_shared<SecretStore>(std::unique_ptr<SecretBackend>(secrets), std::make_unique<MemorySecretBackend>());
    SharedPreferencesService preferences{store, secretStore};
    StandInApiClient apiStandIn{service};
    BaseApiClient &client = *apiStandIn.client;
    // Uses the same store as preferences, so both work on one file.
    AnalyticsIdentityService identity{store, []() { return QStringLiteral("uuid"); }};
    AuthApiImpl api{&client};
    UserApiImpl userApi{&client};
    // Shares the client and the credentials with userApi, which is why a sign-in here signs the
    // profile requests there.
    AuthRepositoryImpl auth{&api, &preferences, &apiStandIn.credentials, &client, &identity, nullptr};
    QSignalSpy changed{&auth, &AuthRepository::changed};
    QSignalSpy expired{&auth, &AuthRepository::sessionExpired};

    AccountStandIn *standIn() { return accountStandIn(service.service()); }
    void signIn()
    {
        const VoidResult result = testsupport::awaitTask(auth.smsLogin(QStringLiteral("+8613800000000"),
                                                            QLatin1String(AccountStandIn::kDevelopmentCode)));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
    }
    // Gives the header of the first request to the path, not the latest. An empty result means
    // sent without the header, while "<no request>" means that nothing was sent, so the two can't
    // be confused.
    QByteArray authorizationOf(const QString &path)
    {
        for (const auto &request : service.service().requests()) {
            if (request.path == path)
                return request.header("authorization");
        }
        return "<no request>";
    }
};

} // namespace

class TestAuthRepository : public QObject {
    Q_OBJECT
private slots:
    void loginResponseWire_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("distinctId");
        QTest::newRow("both") << QByteArray(R"({"token":"t","analytics_distinct_id":"u1"})") << true << "u1";
        // A missing and a null id both become the empty string; only the token is required, and it
        // must be a string.
        QTest::newRow("distinct id missing") << QByteArray(R"({"token":"t"})") << true << "";
        QTest::newRow("distinct id null") << QByteArray(R"({"token":"t","analytics_distinct_id":null})") << true << "";
        QTest::newRow("token missing") << QByteArray(R"({"analytics_distinct_id":"u1"})") << false << "";
        QTest::newRow("token not a text") << QByteArray(R"({"token":5})") << false << "";
    }
    void loginResponseWire()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, distinctId);
        const QJsonValue value = QJsonDocument::fromJson(json).object();
        // Invalid rows end here, as they have no id to compare.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(FormatException, LoginResponse::fromJson(value));
            return;
        }
        QCOMPARE(LoginResponse::fromJson(value).analyticsDistinctId, distinctId);
    }

    // Every endpoint's body, byte for byte: members in the documented order.
    void endpointBodiesOnTheWire_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // The space in the phone number must reach the service unchanged.
        QTest::newRow("sms code") << "requestSmsCode" << "/api/user/login_sms/request_code"
                                  << QByteArray(R"({"phone":"+86 138","ticket":"t","rand_string":"r"})");
        // Only the SMS and phone-auth sign-ins carry biz; the e-mail and password ones must not.
        QTest::newRow("sms login") << "smsLogin" << "/api/user/login_sms"
                                   << QByteArray(R"({"phone":"+86 138","code":"c","biz":"interview"})");
        QTest::newRow("e-mail code") << "requestEmailCode" << "/api/user/login_ses/request_code"
                                     << QByteArray(R"({"email":"a@b","ticket":"t","rand_string":"r"})");
        QTest::newRow("e-mail login") << "emailLogin" << "/api/user/login_ses"
                                      << QByteArray(R"({"email":"a@b","code":"c"})");
        // The password is p\w. JSON doubles the backslash, and the C++ literal doubles both again,
        // hence four in the source. A raw string is not used here.
        QTest::newRow("password login") << "passwordLogin" << "/api/user/login_password"
                                        << QByteArray("{\"phone\":\"+86 138\",\"password\":\"p\\\\w\"}");
        QTest::newRow("phone auth") << "phoneAuthLogin" << "/api/user/login_phone_auth"
                                    << QByteArray(R"({"access_token":"at","platform":"unsupported","biz":"interview"})");
        QTest::newRow("password code") << "requestPasswordCode" << "/api/user/password/request_code"
                                       << QByteArray(R"({"ticket":"t","rand_string":"r"})");
        QTest::newRow("set password") << "setPassword" << "/api/user/password"
                                      << QByteArray("{\"code\":\"c\",\"new_password\":\"p\\\\w\"}");
    }
    void endpointBodiesOnTheWire()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        Fixture f;
        // Shared by the three code requests; its two values appear as ticket and rand_string in
        // their bodies.
        const CaptchaRequestApiModel captcha{QStringLiteral("t"), QStringLiteral("r")};
        const QString phone = QStringLiteral("+86 138");
        const QString password = QStringLiteral("p\\w");
        // The replies are dropped on purpose: some of these calls are refused, but what counts is
        // what was sent.
        if (operation == QLatin1String("requestSmsCode"))
            (void)testsupport::awaitTask(f.api.requestSmsCode(phone, captcha));
        else if (operation == QLatin1String("smsLogin"))
            (void)testsupport::awaitTask(f.api.smsLogin(phone, QStringLiteral("c")));
        else if (operation == QLatin1String("requestEmailCode"))
            (void)testsupport::awaitTask(f.api.requestEmailCode(QStringLiteral("a@b"), captcha));
        else if (operation == QLatin1String("emailLogin"))
            (void)testsupport::awaitTask(f.api.emailLogin(QStringLiteral("a@b"), QStringLiteral("c")));
        else if (operation == QLatin1String("passwordLogin"))
            (void)testsupport::awaitTask(f.api.passwordLogin(phone, password));
        else if (operation == QLatin1String("phoneAuthLogin"))
            (void)testsupport::awaitTask(f.api.phoneAuthLogin(QStringLiteral("at"), QStringLiteral("unsupported")));
        else if (operation == QLatin1String("requestPasswordCode"))
            (void)testsupport::awaitTask(f.api.requestPasswordCode(captcha));
        else if (operation == QLatin1String("setPassword"))
            (void)testsupport::awaitTask(f.api.setPassword(QStringLiteral("c"), password));
        else
            QFAIL("unknown operation");
        const auto &requests = f.service.service().requests();
        // Guards constLast(), which must not be called on an empty list.
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.constLast().path, path);
        QCOMPARE(requests.constLast().body, body);
        QCOMPARE(requests.constLast().header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    }

    void noTokenIsReadOnce()
    {
        Fixture f;
        // Saved here once, then gone from the keychain (the user cleared it).
        QVERIFY(testsupport::awaitTask(f.preferences.saveToken(QStringLiteral("stored"))).isOk());
        f.secrets->values.clear();
        // The first question reads the backend and finds nothing; the second is answered from that
        // remembered result.
        QCOMPARE(QCoro::waitFor(f.auth.isAuthenticated()), false);
        QCOMPARE(QCoro::waitFor(f.auth.isAuthenticated()), false);
        // Saving the token is a write and doesn't count, so the single read belongs to the two
        // questions.
        QCOMPARE(f.secrets->reads, 1);
    }

    void failedReadIsTriedAgain()
    {
        Fixture f;
        QVERIFY(testsupport::awaitTask(f.preferences.saveToken(QStringLiteral("stored"))).isOk());
        f.secrets->failReads = true;
        // A failed read counts as signed out for now, but must not be remembered, or a keychain
        // that was locked for a moment would keep the user out.
        QCOMPARE(QCoro::waitFor(f.auth.isAuthenticated()), false);
        f.secrets->failReads = false;
        QCOMPARE(QCoro::waitFor(f.auth.isAuthenticated()), true);
        // One failed read and one successful one.
        QCOMPARE(f.secrets->reads, 2);
    }

    void signInStoresTokenAndSignsLaterRequests()
    {
        Fixture f;
        f.signIn();
        // One sign-in, one signal, although token and analytics id are both stored.
        QCOMPARE(f.changed.count(), 1);
        QVERIFY(QCoro::waitFor(f.auth.isAuthenticated()));
        // The id comes from the service's login reply and was passed on to the identity service.
        QCOMPARE(f.identity.getAnalyticsDistinctId().value_or(QString()), QStringLiteral("user-1"));
        const QString token = f.secrets->values.value(QStringLiteral("TOKEN"));
        QVERIFY(!token.isEmpty());
        QFile preferencesFile(f.file.filePath());
        if (preferencesFile.open(QIODevice::ReadOnly))
            QVERIFY(!preferencesFile.readAll().contains(token.toUtf8())); // the token lives in the keychain only

        // Goes through userApi, not auth, to show that the token reached the shared client.
        const Result<UserProfileApiModel> profile = testsupport::awaitTask(f.userApi.getProfile());
        QVERIFY2(profile.isOk(), qPrintable(profile.toString()));
        QCOMPARE(f.authorizationOf(QStringLiteral("/api/user/profile")), "Bearer " + token.toUtf8());
        // The empty value proves that the request was sent without the header; a path that was not
        // called would give "<no request>".
        QCOMPARE(f.authorizationOf(QStringLiteral("/api/user/login_sms")), QByteArray()); // sign-ins go unsigned
    }

    void wrongCodeIsAnErrorAndChangesNothing()
    {
        Fixture f;
        const VoidResult result = testsupport::awaitTask(f.auth.smsLogin(QStringLiteral("+8613800000000"), QStringLiteral("000000")));
        QVERIFY(result.isError());
        QCOMPARE(result.errorAs<ApiError>()->businessCode, AccountStandIn::kWrongCode);
        QCOMPARE(f.changed.count(), 0);
        // Nothing may be stored for a refused sign-in, or the next start would find a token.
        QVERIFY(!f.secrets->values.contains(QStringLiteral("TOKEN")));
        QCOMPARE(QCoro::waitFor(f.auth.isAuthenticated()), false);
    }

    void expiredTokenSignsOutOnce()
    {
        Fixture f;
        f.signIn();
        // Drops the signal of the sign-in, so the counts below belong to the expiry.
        f.changed.clear();
        f.standIn()->expireAllTokens();
        // The expiry is announced once the sign-out is complete, so that the sign-in guard
        // already sees the user signed out.
        int changesWhenExpired = -1;
        // Both start with the opposite of what is expected, so the checks fail if the slot doesn't
        // run.
        bool tokenWhenExpired = true;
        QObject::connect(&f.auth, &AuthRepository::sessionExpired, &f.auth, [&]() {
            changesWhenExpired = int(f.changed.count());
            tokenWhenExpired = f.apiStandIn.credentials.token().has_value();
        });

        // Three signed requests in flight when the session expires.
        auto a = f.userApi.getProfile();
        // QCoro tasks start running at the call, not at the wait, so all three are under way
        // before the first refusal is handled. Three refusals must still lead to a single
        // sign-out.
        auto b = f.userApi.getProfile();
        auto c = f.userApi.sendFeedback(QStringLiteral("hi"));
        QVERIFY(testsupport::awaitTask(std::move(a)).errorAs<ApiError>()->httpStatusCode == 401);
        (void)testsupport::awaitTask(std::move(b));
        (void)testsupport::awaitTask(std::move(c));
        // The sign-out may finish after the requests do, so this keeps the event loop running
        // until the signal has come.
        QTRY_COMPARE(f.expired.count(), 1);
        QCOMPARE(f.changed.count(), 1);
        // The spy connected to changed had already counted one when sessionExpired came, which
        // proves the order of the two signals.
        QCOMPARE(changesWhenExpired, 1);
        QVERIFY(!tokenWhenExpired);
        QCOMPARE(QCoro::waitFor(f.auth.isAuthenticated()), false);
        QVERIFY(!f.secrets->values.contains(QStringLiteral("TOKEN")));

        // A refusal that arrives after the sign-out changes nothing more.
        QVERIFY(testsupport::awaitTask(f.userApi.getProfile()).errorAs<ApiError>()->httpStatusCode == 401);
        // Gives a wrongly repeated signal time to arrive; without the wait the counts below could
        // pass too early.
        QTest::qWait(20);
        QCOMPARE(f.expired.count(), 1);
        QCOMPARE(f.changed.count(), 1);
    }

    void newPasswordReplacesTokenQuietly()
    {
        Fixture f;
        f.signIn();
        f.changed.clear();
        // Kept to compare with the new token and to find out which one signed the request.
        const QString before = f.secrets->values.value(QStringLiteral("TOKEN"));
        const VoidResult result = testsupport::awaitTask(f.auth.setPassword(QLatin1String(AccountStandIn::kDevelopmentCode),
                                                                 QStringLiteral("n3w-secret")));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        const QString after = f.secrets->values.value(QStringLiteral("TOKEN"));
        QVERIFY(after != before);
        // The password request itself still carries the old token; the new one arrives in its
        // reply.
        QCOMPARE(f.authorizationOf(QStringLiteral("/api/user/password")), "Bearer " + before.toUtf8());
        QVERIFY(testsupport::awaitTask(f.userApi.getProfile()).isOk()); // the old token no longer works
        // The user remains signed in throughout, so listeners are not told about the exchange.
        QCOMPARE(f.changed.count(), 0);

        // Shows that the service really took the new password, not just that a new token came
        // back.
        const VoidResult login = testsupport::awaitTask(f.auth.passwordLogin(QStringLiteral("+8613800000000"),
                                                                  QStringLiteral("n3w-secret")));
        QVERIFY(login.isOk());
    }

    void passwordCodeIsSigned()
    {
        Fixture f;
        f.signIn();
        const Result<QString> masked = testsupport::awaitTask(f.auth.requestPasswordCode({QStringLiteral("t"), QStringLiteral("r")}));
        QVERIFY2(masked.isOk(), qPrintable(masked.toString()));
        // The service returns the number masked, for the number that signIn() used.
        QCOMPARE(masked.value(), QStringLiteral("+86****0000"));
        QVERIFY(f.authorizationOf(QStringLiteral("/api/user/password/request_code")).startsWith("Bearer "));
        // The body has no phone number: the service knows the user from the signature, which is
        // why this request needs one.
        const QByteArray body = f.service.service().requests().constLast().body;
        QCOMPARE(body, QByteArray(R"({"ticket":"t","rand_string":"r"})"));
    }

    void logoutSignsOutEvenWhenTheStoredTokenStays()
    {
        Fixture f;
        f.signIn();
        f.changed.clear();
        // Set after the sign-in, so that only the removal during logout is hit.
        f.secrets->failRemovals = true;
        const VoidResult result = testsupport::awaitTask(f.auth.logout());
        // The error tells the caller that the token is still stored, but the sign-out is carried
        // out all the same.
        QVERIFY(result.isError());
        QCOMPARE(f.changed.count(), 1);
        // The backend still holds the token, so this must be answered from the repository's own
        // state and not by reading the keychain again.
        QCOMPARE(QCoro::waitFor(f.auth.isAuthenticated()), false);
        // With the credentials empty, later requests go out unsigned.
        QVERIFY(!f.apiStandIn.credentials.token());
    }
};

KESTROVA_TEST_MAIN(TestAuthRepository)
#include "tst_auth_repository.moc"
