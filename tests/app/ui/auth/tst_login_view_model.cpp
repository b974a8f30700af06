/*
 * Runs the sign-in view models through whole user flows and checks three outcomes: which request
 * bodies reached the service, which notices were shown, and which signals asked for navigation or
 * focus. A test builds a Scene, types into the view model, triggers a command and waits with QTRY
 * macros, because captcha, request and answer arrive through the event loop. A request for a code
 * passes the agreement, the captcha and the service in that order, and then leads to a code step
 * in a wide window or a pushed page in a compact one. Countdown time moves when a test advances
 * the fake clock, while waits for the network use real time.
 */
#include "account_routes.h"
#include "config/providers_remote.h"
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/auth/country_code_repository.h"
#include "data/services/captcha/html_loader.h"
#include "event_wait.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "routing/app_router.h"
#include "routing/account_route_extras.h"
#include "ui/sign_in_test_support.h"
#include "test_environment.h"
#include "ui/auth/view_models/login_code_view_model.h"
#include "ui/auth/view_models/login_view_model.h"
#include "ui/auth/view_models/sms_login_view_model.h"

#include <QSignalSpy>

// The login page's and the code entry page's logic against the local stand-in of the
// service, with a fake clock for the resend countdowns and a played captcha.
class TestLoginViewModel : public QObject {
    Q_OBJECT

    static constexpr auto kPhone = "13800000000";
    // kPhone with the +86 of the initially selected country in front. Requests and
    // codeTargetPhone() carry this form, while the input field holds the bare digits.
    static constexpr auto kFullPhone = "+8613800000000";
    // The two request_code paths ask for a code and the three after them submit a sign-in. Tests
    // count the bodies received at a path to prove that a request was sent once or not at all.
    static constexpr auto kSmsRequest = "/api/user/login_sms/request_code";
    static constexpr auto kEmailRequest = "/api/user/login_ses/request_code";
    static constexpr auto kSmsLogin = "/api/user/login_sms";
    static constexpr auto kEmailLogin = "/api/user/login_ses";
    static constexpr auto kPasswordLogin = "/api/user/login_password";

    // Member order matters here. The service comes first because its port is needed to set up the
    // container, and members are destroyed in reverse order, so it goes last. The view model keeps
    // the addresses of notes and clock, which is why it is deleted in the destructor body, while
    // both still exist.
    struct Scene {
        LocalServiceFixture service;
        ServiceContainer container;
        FakeClock clock;
        RecordingNotifications notes;
        LoginViewModel *vm = nullptr;
        std::unique_ptr<CaptchaPlayer> captcha;

        // The defaults give a ticked agreement and a wide window, so a test names these arguments
        // when it needs something else.
        explicit Scene(bool agreementAccepted = true, bool compact = false)
        {
            // Points the container at the fixture's own port on the loopback address. This comes
            // before the read calls below, which fetch the repositories and the client from the
            // container.
            providersRemote(container, ServiceEnvironment{nullptr, ApiOrigin{QStringLiteral("http"),
                                                                             QStringLiteral("127.0.0.1"), service.port()}});
            keepSecretsPrivate(container);
            LoginViewModel::Services services;
            services.countries = container.read<CountryCodeRepository>();
            services.notifications = &notes;
            services.clock = &clock;
            // A fixed language code keeps the result independent of the locale of the machine that
            // runs the test.
            services.languageCode = [] { return QStringLiteral("en"); };
            auto *sms = new SmsLoginViewModel(container.read<AuthRepository>(), container.read<PhoneAuthClient>());
            vm = new LoginViewModel(sms, new CaptchaPrompt(container.read<HtmlLoader>(), {}), std::move(services),
                                    agreementAccepted);
            vm->setCompact(compact);
            captcha = std::make_unique<CaptchaPlayer>(vm->captcha());
        }
        ~Scene()
        {
            // Runs before the members are destroyed. A test may delete vm itself if it then sets
            // the pointer to null, because deleting a null pointer does nothing.
            captcha.reset();
            delete vm;
        }
        // Returns the JSON bodies the service received at the path, so the list's size is the
        // number of requests and an empty list means that nothing arrived.
        QList<QJsonObject> bodies(const char *path) { return bodiesTo(service.service(), QLatin1String(path)); }
        // Whole seconds on the fake clock; each tick's loop resumes before the next second.
        void seconds(int count)
        {
            for (int i = 0; i < count; ++i) {
                clock.advance(1000);
                QCoreApplication::processEvents();
            }
        }
        // Sends a code the way the active mode does and waits for the code step.
        bool reachCodeStep()
        {
            // Works in a wide scene. In a compact one codeStep() stays false, so the wait would
            // run into its timeout and return false. Callers wrap the call in QVERIFY so that a
            // step that never came ends the test there.
            vm->requestCodeCommand()->trigger();
            return QTest::qWaitFor([this] { return vm->codeStep(); }, testsupport::kEventWaitMs);
        }
    };

private slots:
    // QtTest calls init before each test function and data row, and a failOnWarning pattern lasts
    // until the end of the running test. Registering it once in initTestCase would therefore not
    // cover the tests.
    void init()
    {
        // Every view model's own log lines are welcome; a QML or type warning is not.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|QObject::connect")));
    }

    // A narrow window: a sent code opens the code entry page with what it needs.
    void compactFlowPushesTheCodePage_data()
    {
        // The mode travels as an int and is cast back to LoginViewModel::Mode in the test. The
        // address column is the normalized form, expected both in the route extra and in the
        // request body.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("forgot");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("passwordReset");
        QTest::addColumn<QString>("requestPath");
        QTest::newRow("SMS") << int(LoginViewModel::Sms) << false << QString::fromLatin1(kPhone)
                             << QString::fromLatin1(kFullPhone) << false << QString::fromLatin1(kSmsRequest);
        // Same input as the row above, but the forgot flag has to come out as
        // passwordResetAfterSms in the extra, so that the code page knows where to go after the
        // sign-in.
        QTest::newRow("SMS after forgot password")
            << int(LoginViewModel::Sms) << true << QString::fromLatin1(kPhone) << QString::fromLatin1(kFullPhone)
            << true << QString::fromLatin1(kSmsRequest);
        QTest::newRow("e-mail, trimmed and lower-cased")
            << int(LoginViewModel::Email) << false << " Jane.Doe@Example.COM "
            << QStringLiteral("jane.doe@example.com") << false << QString::fromLatin1(kEmailRequest);
    }
    void compactFlowPushesTheCodePage()
    {
        QFETCH(int, mode);
        QFETCH(bool, forgot);
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(bool, passwordReset);
        QFETCH(QString, requestPath);
        Scene s(true, true);
        // The flag goes in with the mode because choosing a mode without it clears an earlier
        // forgot-password state.
        s.vm->selectLoginMode(LoginViewModel::Mode(mode), forgot);
        QSignalSpy pushed(s.vm, &LoginViewModel::pushRequested);
        if (mode == LoginViewModel::Email)
            s.vm->setEmail(typed);
        else
            s.vm->setPhone(typed);
        s.vm->requestCodeCommand()->trigger();
        QTRY_COMPARE(pushed.size(), 1);
        QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/login/code"));
        const QVariant pushedExtra = pushed.at(0).at(1);
        // The type is checked before value<>() is called, since a QVariant holding another type
        // would yield a default-constructed extra and hide the mistake behind less clear failures.
        QCOMPARE(pushedExtra.metaType(), QMetaType::fromType<LoginCodeRouteExtra>());
        const auto sent = pushedExtra.value<LoginCodeRouteExtra>();
        // Both pages have to share one SmsLoginViewModel, so this compares the object's address
        // and not its contents.
        QCOMPARE(sent.sms.data(), s.vm->smsLoginViewModel());
        QCOMPARE(sent.channel, mode == LoginViewModel::Email ? LoginCodeRouteExtra::Channel::email
                                                             : LoginCodeRouteExtra::Channel::phone);
        QCOMPARE(sent.address, address);
        QCOMPARE(sent.passwordResetAfterSms, passwordReset);
        QVERIFY(!s.vm->codeStep()); // the narrow page keeps no code step of its own

        const QList<QJsonObject> bodies = s.bodies(qPrintable(requestPath));
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(mode == LoginViewModel::Email ? "email" : "phone").toString(),
                 address);
        // The captcha's ticket and randstr values reach the service under the names ticket and
        // rand_string.
        QCOMPARE(bodies.first().value("ticket").toString(), QStringLiteral("t"));
        QCOMPARE(bodies.first().value("rand_string").toString(), QStringLiteral("r"));

        // The route takes the extra as it was pushed.
        const RoutePage page = AppRouter::buildPage(QStringLiteral("/login/code"), pushed.at(0).at(1));
        QCOMPARE(page.screen, QStringLiteral("LoginCodeScreen"));
    }

    // The agreement comes before the captcha: nothing is asked and nothing is sent.
    void untickedAgreementOpensNoCaptcha()
    {
        Scene s(false);
        s.vm->setPhone(QString::fromLatin1(kPhone));
        // A missing agreement does not disable the request. The press is accepted and answered
        // with the agreement error, which tells the user what is missing.
        QVERIFY(s.vm->codeRequestEnabled());
        s.vm->requestCodeCommand()->trigger();
        QTRY_VERIFY(s.vm->showAgreementError());
        QCOMPARE(s.captcha->shown, 0);
        // The password way has no captcha in front of it, so it needs its own proof that the
        // agreement is checked before anything is sent.
        s.vm->selectLoginMode(LoginViewModel::Password);
        s.vm->setPassword(QStringLiteral("secret-1"));
        s.vm->passwordLoginCommand()->trigger();
        // Gives a wrongly sent request time to arrive. Without the wait the lists below would be
        // empty even if a request were on its way.
        QTest::qWait(50);
        QVERIFY(s.bodies(kSmsRequest).isEmpty() && s.bodies(kPasswordLogin).isEmpty());
        s.vm->setAgreementChecked(true);
        QVERIFY(!s.vm->showAgreementError());
    }

    void failedCaptchaSendsNothing_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("errors");
        // An empty message plays the user closing the captcha, which ends without a notice. The
        // other two rows carry a non-zero ret and end with one.
        QTest::newRow("closed by the user") << "" << QStringList{};
        QTest::newRow("failed") << R"({"ret": 9, "errorCode": 3})" << QStringList{"Failed to prove you are human"};
        QTest::newRow("cancelled in the page") << R"({"ret": 4})" << QStringList{"Failed to prove you are human"};
    }
    void failedCaptchaSendsNothing()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, errors);
        Scene s;
        s.captcha->message = message;
        s.vm->setPhone(QString::fromLatin1(kPhone));
        s.vm->requestCodeCommand()->trigger();
        QTRY_COMPARE(s.captcha->shown, 1);
        // The prompt has to be finished before the pause starts. Otherwise the empty request list
        // would merely show that the captcha was still open.
        QTRY_VERIFY(!s.vm->captcha()->current());
        QTest::qWait(50);
        QVERIFY(s.bodies(kSmsRequest).isEmpty());
        QVERIFY(!s.vm->codeStep());
        QCOMPARE(s.notes.errors, errors);
    }

    // Here the captcha itself passes, since ret is 0, but its ticket is empty. The refusal thus
    // comes from the service, and the notice must be the one for a failed code request, not the
    // one for a failed captcha.
    void refusedCodeRequestShowsItsNotice()
    {
        Scene s;
        // The stand-in refuses a request without a captcha ticket.
        s.captcha->message = R"({"ret": 0, "ticket": "", "randstr": "r"})";
        s.vm->setPhone(QString::fromLatin1(kPhone));
        s.vm->requestCodeCommand()->trigger();
        QTRY_COMPARE(s.notes.errors, QStringList{"Failed to send verification code"});
        QVERIFY(!s.vm->codeStep());
        // The notes keep what was recorded earlier, so the e-mail refusal is expected as the
        // second error.
        s.vm->selectLoginMode(LoginViewModel::Email);
        s.vm->setEmail(QStringLiteral("a@b.cn"));
        s.vm->requestCodeCommand()->trigger();
        QTRY_COMPARE(s.notes.errors.size(), 2);
        QCOMPARE(s.notes.errors.last(), QStringLiteral("Failed to send email verification code"));
    }

    // The wide flow's countdown: 60 at the code step, one a second, resend unlocked at 0.
    void wideFlowCountsDownAndResends()
    {
        Scene s;
        QSignalSpy focus(s.vm, &LoginViewModel::focusRequested);
        s.vm->setPhone(QString::fromLatin1(kPhone));
        QVERIFY(s.reachCodeStep());
        QCOMPARE(s.vm->codeTargetPhone(), QString::fromLatin1(kFullPhone));
        QCOMPARE(s.vm->resendSeconds(), 60);
        // Looks at the last focus request, so earlier ones do not matter.
        QCOMPARE(focus.last().at(0).value<LoginViewModel::Field>(), LoginViewModel::CodeField);
        QVERIFY(!s.vm->resendEnabled());
        s.seconds(1);
        QCOMPARE(s.vm->resendSeconds(), 59);
        // Together with the second above this makes 60 ticks, which takes the countdown from 60
        // through 59 to 0.
        s.seconds(59);
        QCOMPARE(s.vm->resendSeconds(), 0);
        QVERIFY(s.vm->resendEnabled());
        QCOMPARE(s.clock.pendingTimers(), 0); // the loop has ended

        // Two digits are too few to start a sign-in, so the field can be filled without disturbing
        // the resend.
        s.vm->setCode(QStringLiteral("12"));
        s.vm->resendCodeCommand()->trigger();
        // The resend takes the same way as the first request, captcha included, which is why the
        // captcha count below is 2 as well.
        QTRY_COMPARE(s.bodies(kSmsRequest).size(), 2);
        QTRY_COMPARE(s.vm->resendSeconds(), 60);
        QCOMPARE(s.vm->code(), QStringLiteral("12")); // the typed code stays
        QCOMPARE(s.captcha->shown, 2);
    }

    // "Change phone" ends the step; a new code restarts at 60 and one loop counts it down,
    // however close the old loop was to its next tick.
    void newCodeAfterChangePhoneRestartsTheCountdown()
    {
        Scene s;
        QSignalSpy focus(s.vm, &LoginViewModel::focusRequested);
        s.vm->setPhone(QString::fromLatin1(kPhone));
        QVERIFY(s.reachCodeStep());
        s.seconds(10);
        QCOMPARE(s.vm->resendSeconds(), 50);
        s.vm->setCode(QStringLiteral("123"));
        // Stops 400 ms into a second, so the timer of the running countdown is due in another 600
        // ms when the step is left.
        s.clock.advance(400);
        s.vm->returnToExpandedIdentifier();
        QVERIFY(!s.vm->codeStep());
        // Leaving the step resets the countdown and the typed code but keeps the phone number, so
        // a new code can be asked for at once.
        QCOMPARE(s.vm->resendSeconds(), 0);
        QCOMPARE(s.vm->code(), QString());
        QCOMPARE(s.vm->phone(), QString::fromLatin1(kPhone));
        QCOMPARE(focus.last().at(0).value<LoginViewModel::Field>(), LoginViewModel::PhoneField);
        QVERIFY(s.vm->codeRequestEnabled());

        QVERIFY(s.reachCodeStep());
        QCOMPARE(s.vm->resendSeconds(), 60);
        // A second pending timer would mean that the new code had started a loop beside the old
        // one.
        QCOMPARE(s.clock.pendingTimers(), 1);
        // 400 + 600 ms complete the second that began before the number was changed. The first
        // tick after the new code therefore comes after 600 ms and takes the countdown from 60 to
        // 59.
        s.clock.advance(600); // the running loop's tick
        QCoreApplication::processEvents();
        QCOMPARE(s.vm->resendSeconds(), 59);
        // Three seconds take 59 to 56. Two loops counting side by side would have reached 53.
        s.seconds(3);
        QCOMPARE(s.vm->resendSeconds(), 56);
        QCOMPARE(s.clock.pendingTimers(), 1);
    }

    // Typing or pasting the sixth digit signs in, exactly once.
    void sixthDigitSignsInOnce_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("forgot");
        QTest::addColumn<QString>("loginPath");
        QTest::addColumn<QString>("destination");
        // No destination: the router's guard leaves the sign-in pages on its own.
        QTest::newRow("SMS") << int(LoginViewModel::Sms) << false << QString::fromLatin1(kSmsLogin) << "";
        // The one row with a destination: a sign-in that began with a forgotten password continues
        // to the page where the password can be reset.
        QTest::newRow("SMS after forgot password")
            << int(LoginViewModel::Sms) << true << QString::fromLatin1(kSmsLogin) << "/settings/account-security";
        QTest::newRow("e-mail") << int(LoginViewModel::Email) << false << QString::fromLatin1(kEmailLogin) << "";
    }
    void sixthDigitSignsInOnce()
    {
        QFETCH(int, mode);
        QFETCH(bool, forgot);
        QFETCH(QString, loginPath);
        QFETCH(QString, destination);
        Scene s;
        s.vm->selectLoginMode(LoginViewModel::Mode(mode), forgot);
        // Both fields are filled for each row, and the active mode decides which one is used.
        s.vm->setPhone(QString::fromLatin1(kPhone));
        s.vm->setEmail(QStringLiteral("a@b.cn"));
        QVERIFY(s.reachCodeStep());
        QSignalSpy went(s.vm, &LoginViewModel::goRequested);
        // Pasted among other characters: "246810" is the stand-in's code.
        s.vm->setCode(QStringLiteral("a2b4c6d8e1f0g7"));
        // The pasted digits are 2468107. The field keeps the first six, giving 246810, and the
        // sixth starts the sign-in without a press.
        QCOMPARE(s.vm->code(), QStringLiteral("246810"));
        s.vm->codeLoginCommand()->trigger(); // a press while it runs does nothing
        // The seventh digit is cut off, which leaves the same 246810, so this must not start
        // another sign-in.
        s.vm->setCode(QStringLiteral("2468101"));
        // Waits until the command has stopped as well. A request has already been received while
        // its answer is still being handled, and the navigation comes after that.
        QTRY_VERIFY(s.bodies(qPrintable(loginPath)).size() == 1 && !s.vm->codeLoginCommand()->running());
        QTRY_COMPARE(went.size(), destination.isEmpty() ? 0 : 1);
        if (!destination.isEmpty())
            QCOMPARE(went.at(0).at(0).toString(), destination);
        // Counted again after the command has ended, to catch a duplicate that arrived late.
        QCOMPARE(s.bodies(qPrintable(loginPath)).size(), 1);
        QVERIFY(s.notes.errors.isEmpty());
    }

    void wrongCodeKeepsTheStep_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("notice");
        // The notice depends on the mode although the mistake is the same.
        QTest::newRow("SMS") << int(LoginViewModel::Sms) << "Login failed";
        QTest::newRow("e-mail") << int(LoginViewModel::Email) << "Email or verification code is incorrect";
    }
    void wrongCodeKeepsTheStep()
    {
        QFETCH(int, mode);
        QFETCH(QString, notice);
        Scene s;
        s.vm->selectLoginMode(LoginViewModel::Mode(mode));
        s.vm->setPhone(QString::fromLatin1(kPhone));
        s.vm->setEmail(QStringLiteral("a@b.cn"));
        QVERIFY(s.reachCodeStep());
        // Moves the countdown off its starting value. A restart would show 60 afterwards, while an
        // undisturbed countdown shows 58.
        s.seconds(2);
        s.vm->setCode(QStringLiteral("111111"));
        QTRY_COMPARE(s.notes.errors, QStringList{notice});
        QVERIFY(s.vm->codeStep());
        QCOMPARE(s.vm->code(), QStringLiteral("111111"));
        QCOMPARE(s.vm->resendSeconds(), 58);
        // The rejected code stays in the field with the button enabled, so the user can correct it
        // or press again.
        QVERIFY(s.vm->codeLoginEnabled());
    }

    // The sixth digit signs in; a press while that sign-in runs sends nothing more, so a wrong
    // code gives one request and one toast.
    void pressWhileTheSixthDigitSignsIn()
    {
        Scene s;
        s.vm->setPhone(QString::fromLatin1(kPhone));
        QVERIFY(s.reachCodeStep());
        s.vm->setCode(QStringLiteral("111111"));
        // No event loop has run since setCode, so this proves that the sixth digit starts the
        // command within the call itself. That leaves no gap in which a press could start a second
        // one.
        QVERIFY(s.vm->codeLoginCommand()->running());
        QVERIFY(!s.vm->codeLoginEnabled());
        s.vm->codeLoginCommand()->trigger();
        QTRY_COMPARE(s.notes.errors, QStringList{QStringLiteral("Login failed")});
        // Leaves time for a second request or toast to turn up before they are counted.
        QTest::qWait(50);
        QCOMPARE(s.bodies("/api/user/login_sms").size(), 1);
        QCOMPARE(s.notes.errors.size(), 1);
    }

    void passwordSignIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("right password") << "open-sesame" << true;
        // Differs from the stored password by one added character, so a comparison of the
        // beginning alone would let it through.
        QTest::newRow("wrong password") << "open-sesame!" << false;
    }
    void passwordSignIn()
    {
        QFETCH(QString, password);
        QFETCH(bool, signsIn);
        Scene s;
        AccountStandIn *accounts = accountStandIn(s.service.service());
        // Signing in comes first because the next line dereferences the account found under the
        // same number. The key is the full number, as that is what the view model sends.
        accounts->signIn(QString::fromLatin1(kFullPhone), QString::fromLatin1(kFullPhone), QString());
        accounts->account(QString::fromLatin1(kFullPhone))->password = QStringLiteral("open-sesame");
        s.vm->selectLoginMode(LoginViewModel::Password);
        s.vm->setPhone(QString::fromLatin1(kPhone));
        QVERIFY(!s.vm->passwordLoginEnabled()); // no password yet
        s.vm->setPassword(password);
        QVERIFY(s.vm->passwordLoginEnabled());
        QSignalSpy went(s.vm, &LoginViewModel::goRequested);
        s.vm->passwordLoginCommand()->trigger();
        QTRY_COMPARE(s.bodies(kPasswordLogin).size(), 1);
        if (signsIn) {
            // Signed in; the router's guard, not the page, leaves the sign-in pages.
            QTRY_VERIFY(!s.vm->passwordLoginCommand()->running());
            QVERIFY(s.notes.errors.isEmpty());
            QCOMPARE(went.size(), 0);
        } else {
            QTRY_COMPARE(s.notes.errors,
                         QStringList{"Phone number or password is incorrect. You can use an SMS code."});
            QCOMPARE(went.size(), 0);
            // A refused password stays in the field for correction.
            QCOMPARE(s.vm->password(), password);
        }
        QCOMPARE(s.captcha->shown, 0); // the password needs no captcha
        QCOMPARE(s.bodies(kPasswordLogin).first().value("phone").toString(), QString::fromLatin1(kFullPhone));
    }

    // Mode tabs keep the agreement, the number and the dial code, and drop a sent code step
    // and the forgot-password flag, the active tab included.
    void modeTabs()
    {
        Scene s;
        s.vm->openCountrySelector();
        QVERIFY(s.vm->countryPicker());
        s.vm->countryPicker()->search(QStringLiteral("+1"));
        // The index counts rows of the filtered list. Searching for +1 leaves the USA in row 0 and
        // Canada in row 1, so this picks Canada, which shares its dial code and can be told apart
        // by the ISO code alone.
        s.vm->chooseCountry(1);
        QCOMPARE(s.vm->countryIsoCode(), QStringLiteral("CA"));
        QVERIFY(!s.vm->countryPicker());
        s.vm->setPhone(QStringLiteral("4165550100"));
        s.vm->forgotPassword();
        QCOMPARE(s.notes.infos,
                 QStringList{"Log in with an SMS code, then reset your password in Account & security."});
        QVERIFY(s.vm->passwordResetAfterSms());
        // A code step is reached first, so that the tab press below has a step, a countdown and a
        // flag to drop.
        QVERIFY(s.reachCodeStep());
        QCOMPARE(s.vm->codeTargetPhone(), QStringLiteral("+14165550100"));

        // Choosing the tab that is already active must not be skipped as a change to the same
        // value, because it is also the way out of the code step.
        s.vm->selectLoginMode(LoginViewModel::Sms); // the active tab
        QVERIFY(!s.vm->codeStep());
        QVERIFY(!s.vm->passwordResetAfterSms());
        QCOMPARE(s.vm->resendSeconds(), 0);
        // Goes through another mode and back, to show that the number and the country survive a
        // real change of tab too.
        s.vm->selectLoginMode(LoginViewModel::Password);
        s.vm->selectLoginMode(LoginViewModel::Sms);
        QCOMPARE(s.vm->phone(), QStringLiteral("4165550100"));
        QCOMPARE(s.vm->dialCode(), QStringLiteral("+1"));
        QCOMPARE(s.vm->countryIsoCode(), QStringLiteral("CA"));
        QVERIFY(s.vm->agreementChecked());
    }

    // During the wide code step the country button leads back to the number.
    void countryButtonInTheCodeStep()
    {
        Scene s;
        s.vm->setPhone(QString::fromLatin1(kPhone));
        QVERIFY(s.reachCodeStep());
        // The same button has two meanings. During the code step the first press just returns to
        // the number, and the picker opens on the next press.
        s.vm->countryButtonPressed();
        QVERIFY(!s.vm->countryPicker());
        QVERIFY(!s.vm->codeStep());
        s.vm->countryButtonPressed();
        QVERIFY(s.vm->countryPicker());
        QCOMPARE(s.vm->countryPicker()->rowCount(), 56);
        s.vm->closeCountrySelector();
        QVERIFY(!s.vm->countryPicker());
        // Closing the picker without a choice leaves the initial country in place.
        QCOMPARE(s.vm->countryIsoCode(), QStringLiteral("CN"));
    }

    void phoneErrorsShowOnlyForTypedText()
    {
        Scene s;
        QVERIFY(!s.vm->showPhoneError());
        // Seven digits, one short of the minimum of eight.
        s.vm->setPhone(QStringLiteral("1380000"));
        QVERIFY(s.vm->showPhoneError());
        QVERIFY(!s.vm->codeRequestEnabled());
        // Dashes and the space are dropped, leaving twelve digits. That is within the allowed
        // eight to thirteen, so no error shows.
        s.vm->setPhone(QStringLiteral("138-0000-0000 9"));
        QCOMPARE(s.vm->phone(), QStringLiteral("138000000009"));
        QVERIFY(!s.vm->showPhoneError());
        s.vm->setPhone(QStringLiteral("13800000000123"));
        QCOMPARE(s.vm->phone(), QStringLiteral("1380000000012")); // a fourteenth digit cannot be typed
        s.vm->selectLoginMode(LoginViewModel::Email);
        // An address made of spaces counts as empty, so it gets no error, while the domain without
        // a dot below does.
        s.vm->setEmail(QStringLiteral("   "));
        QVERIFY(!s.vm->showEmailError());
        s.vm->setEmail(QStringLiteral("a@b"));
        QVERIFY(s.vm->showEmailError());
        // Created after the mode switch, so the single signal counted below comes from the
        // command. With an invalid address the command asks for focus on the field instead of
        // opening the captcha.
        QSignalSpy focus(s.vm, &LoginViewModel::focusRequested);
        s.vm->requestCodeCommand()->trigger();
        QTRY_COMPARE(focus.size(), 1);
        QCOMPARE(focus.at(0).at(0).value<LoginViewModel::Field>(), LoginViewModel::EmailField);
        QCOMPARE(s.captcha->shown, 0);
    }

    // No one-tap phone authentication exists here: the command fails without asking the service.
    void phoneAuthLoginFailsAtHome()
    {
        Scene s;
        SmsLoginViewModel *sms = s.vm->smsLoginViewModel();
        sms->phoneAuthLogin()->trigger();
        QTRY_VERIFY(sms->phoneAuthLogin()->hasResult());
        // The command finishes with a result that carries the error. The QVERIFY after this ends
        // the test before the pointer is dereferenced if the error is of another type.
        const auto *failure = sms->phoneAuthLogin()->result()->errorAs<PhoneAuthFailure>();
        QVERIFY(failure);
        QCOMPARE(failure->code, QStringLiteral("unsupported"));
        QTest::qWait(20);
        QVERIFY(s.bodies("/api/user/login_phone_auth").isEmpty());
        QVERIFY(s.bodies("/api/share").isEmpty()); // and no sign-in event
    }

    // The code entry page: its own countdown and resend, and sign-in by the sixth digit.
    void codePage_data()
    {
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("destination");
        QTest::newRow("SMS") << false << false << "";
        QTest::newRow("SMS after forgot password") << false << true << "/settings/account-security";
        QTest::newRow("e-mail") << true << false << "";
    }
    void codePage()
    {
        QFETCH(bool, email);
        QFETCH(bool, reset);
        QFETCH(QString, destination);
        Scene s;
        // One of phone and e-mail is filled and the other left empty, and this decides the
        // channel. The login page sends no code in this test, so the requests counted below come
        // from the page alone.
        auto *page = new LoginCodeViewModel(s.vm->smsLoginViewModel(), email ? QString() : QString::fromLatin1(kFullPhone),
                                            email ? QStringLiteral("a@b.cn") : QString(), reset,
                                            new CaptchaPrompt(s.container.read<HtmlLoader>(), {}), &s.notes, &s.clock);
        // The page has a captcha prompt of its own, so the scene's player does not answer it.
        CaptchaPlayer player(page->captcha());
        // The countdown runs from construction, because the page opens after a code has been sent.
        QCOMPARE(page->resendSeconds(), 60);
        QVERIFY(!page->resendEnabled());
        s.seconds(1);
        QCOMPARE(page->resendSeconds(), 59);
        s.seconds(59);
        QCOMPARE(page->resendSeconds(), 0);
        QVERIFY(page->resendEnabled());

        // A failed resend leaves the countdown at 0.
        player.message = R"({"ret": 0, "ticket": "", "randstr": "r"})";
        page->resendCommand()->trigger();
        QTRY_COMPARE(s.notes.errors.size(), 1);
        QCOMPARE(s.notes.errors.first(), email ? QStringLiteral("Failed to send email verification code")
                                                : QStringLiteral("Failed to send verification code"));
        QCOMPARE(page->resendSeconds(), 0);

        // Five digits start no sign-in. They are still there after the successful resend below,
        // which shows that a new code does not clear the field.
        page->setCode(QStringLiteral("11111"));
        QVERIFY(!page->loginEnabled());
        player.message = QString::fromLatin1(CaptchaPlayer::kPass);
        page->resendCommand()->trigger();
        QTRY_COMPARE(page->resendSeconds(), 60);
        QCOMPARE(page->code(), QStringLiteral("11111"));

        // Six digits but the wrong code: this sends the first of the two sign-in requests counted
        // at the end and adds the second error, after the one from the failed resend.
        page->setCode(QStringLiteral("111112"));
        QTRY_COMPARE(s.notes.errors.size(), 2);
        QCOMPARE(s.notes.errors.last(), email ? QStringLiteral("Email or verification code is incorrect")
                                               : QStringLiteral("Login failed"));
        QCOMPARE(page->code(), QStringLiteral("111112"));

        QSignalSpy went(page, &LoginCodeViewModel::goRequested);
        page->setCode(QStringLiteral("a2b4c6d8e1f0g7"));
        QCOMPARE(page->code(), QStringLiteral("246810"));
        page->loginCommand()->trigger(); // while it runs: nothing more
        // Two requests are expected, the rejected code and the right one. A third would mean that
        // the extra press had been let through.
        QTRY_VERIFY(s.bodies(email ? kEmailLogin : kSmsLogin).size() == 2 && !page->loginCommand()->running());
        QTRY_COMPARE(went.size(), destination.isEmpty() ? 0 : 1);
        if (!destination.isEmpty())
            QCOMPARE(went.at(0).at(0).toString(), destination);
        QCOMPARE(s.bodies(email ? kEmailLogin : kSmsLogin).size(), 2);
        // Deleted before the scene goes out of scope, since the page was given pointers to the
        // scene's notes and clock.
        delete page;
    }

    // A code page whose login page has gone does nothing.
    void codePageWithoutItsLoginPage()
    {
        Scene s;
        auto *page = new LoginCodeViewModel(s.vm->smsLoginViewModel(), QString::fromLatin1(kFullPhone), QString(),
                                            false, new CaptchaPrompt(s.container.read<HtmlLoader>(), {}), &s.notes,
                                            &s.clock);
        // From here on the page outlives the login view model that supplied its SmsLoginViewModel.
        delete s.vm;
        // Keeps the scene's destructor from deleting the view model a second time.
        s.vm = nullptr;
        s.captcha.reset();
        // Six digits would start a sign-in on a working page. Here they must neither enable the
        // button nor send a request.
        page->setCode(QStringLiteral("246810"));
        QVERIFY(!page->loginEnabled());
        QTest::qWait(50);
        QVERIFY(s.bodies(kSmsLogin).isEmpty());
        delete page;
    }
};

// Q_OBJECT is used in a .cpp file, so the code that moc generates for the class has to be included
// below for the test to link.
KESTROVA_TEST_MAIN(TestLoginViewModel)
#include "tst_login_view_model.moc"
