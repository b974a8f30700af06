/*
 * Each test opens its own App, sends the router to /login, waits for loginScreen and then types
 * and clicks by object name. The outcome is read from two sides: the items, location and toasts of
 * the scene, and the request bodies the stub service has received. Because each data row builds a
 * fresh App, the expected request counts start from zero. Page changes, the captcha and requests
 * arrive asynchronously, so they are awaited with the QTRY macros, and checks that nothing was
 * sent come after such a wait.
 */
#include "account_routes.h"
#include "config/app_settings_provider.h"
#include "data/repositories/auth/auth_repository.h"
#include "routing/account_route_extras.h"
#include "ui/auth/view_models/login_view_model.h"
#include "ui/app_scene.h"

#include <QDir>

// The sign-in screens as a user meets them: the whole app against the local stand-in of the
// service, its captcha test page in the web view, in a narrow and a wide window.
class TestSignInScreens : public QObject {
    Q_OBJECT

    static constexpr auto kPhone = "13800000000";
    using App = AppScene;

private slots:
    // Qt Test calls this once before the first test, so accessibility is already on when an App
    // builds its scene.
    void initTestCase() { QAccessible::setActive(true); }

    // Runs before each data row, not just once per test function, so the warning check is set up
    // again for each row.
    void init()
    {
        testsupport::failOnQmlWarnings();
    }

    // Sign-in by SMS code, e-mail code and password, in both flows and both languages.
    void signIn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("mode");
        // The text expected on the submit button before it is pressed. In the password rows that
        // is the login label, as no code is requested there.
        QTest::addColumn<QString>("getCodeLabel");
        // 600 and 1200 lie on either side of the 700 limit that signIn() also tests, so the five
        // rows below run once per flow, ten in all.
        for (const int width : {600, 1200}) {
            const char *flow = width < 700 ? "narrow" : "wide";
            QTest::addRow("%s, SMS, Chinese", flow) << width << "zh" << int(LoginViewModel::Sms) << "获取验证码";
            QTest::addRow("%s, SMS, English", flow) << width << "en" << int(LoginViewModel::Sms) << "Get code";
            QTest::addRow("%s, e-mail, English", flow) << width << "en" << int(LoginViewModel::Email) << "Get code";
            QTest::addRow("%s, e-mail, Chinese", flow) << width << "zh" << int(LoginViewModel::Email) << "获取验证码";
            QTest::addRow("%s, password, Chinese", flow) << width << "zh" << int(LoginViewModel::Password) << "登录";
        }
    }
    // Follows one row from the login form to the start page. Password rows go there straight from
    // the submit button; the code rows first pass the captcha and then enter the code, on a page
    // of its own when narrow and in a step of the same screen when wide.
    void signIn()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(int, mode);
        QFETCH(QString, getCodeLabel);
        App app(QSize(width, 820), language);
        QVERIFY(app.start());
        if (mode == LoginViewModel::Password) {
            AccountStandIn *accounts = accountStandIn(app.stub());
            accounts->signIn(QStringLiteral("+8613800000000"), QStringLiteral("+8613800000000"), QString());
            accounts->account(QStringLiteral("+8613800000000"))->password = QStringLiteral("open-sesame");
        }
        app.mainApp->router()->go(QStringLiteral("/login"));
        QTRY_VERIFY(app.page(QStringLiteral("loginScreen")));
        // The app bar belongs to the narrow layout only; a wide window must not have one, so the
        // comparison checks both directions.
        QCOMPARE(bool(app.item(QStringLiteral("loginAppBar"))), width < 700);
        // The enum value is part of the tab's object name, so renumbering the modes in
        // LoginViewModel would break this lookup and the literal numbers used further down.
        QVERIFY(app.clickNamed(QStringLiteral("modeTab%1").arg(mode)));

        if (mode == LoginViewModel::Email) {
            // Typed with a leading space and capitals on purpose: the narrow flow below expects
            // the address back in lower case.
            QVERIFY(app.type(QStringLiteral("emailField"), QStringLiteral(" Jane@Example.com")));
        } else {
            QVERIFY(app.type(QStringLiteral("phoneField"), QString::fromLatin1(kPhone)));
        }
        if (mode == LoginViewModel::Password)
            QVERIFY(app.type(QStringLiteral("passwordField"), QStringLiteral("open-sesame")));
        // Read before the click, while the button still shows its first label.
        QCOMPARE(app.text(QStringLiteral("submitButton")), getCodeLabel);
        QVERIFY(app.clickNamed(QStringLiteral("submitButton")));

        if (mode != LoginViewModel::Password) {
            // The captcha page answers by itself; then the code goes out once.
            const char *request = mode == LoginViewModel::Email ? "/api/user/login_ses/request_code"
                                                                : "/api/user/login_sms/request_code";
            // The long timeout covers loading the captcha page in the web view. Waiting for
            // exactly one body also makes the first() on the next line valid.
            QTRY_COMPARE_WITH_TIMEOUT(app.bodies(request).size(), 1, 20000);
            // The expected ticket depends on the language, so this shows that the captcha ran in
            // the app's language and that its result reached the request.
            QCOMPARE(app.bodies(request).first().value("ticket").toString(), CaptchaStandIn::ticketFor(language));
            if (width < 700) {
                QTRY_COMPARE(app.location(), QStringLiteral("/login/code"));
                QTRY_VERIFY(app.page(QStringLiteral("loginCodeScreen")));
                // text() is read once without a retry, so the line has to exist before it is asked
                // for.
                QTRY_VERIFY(app.item(QStringLiteral("sentToLine")));
                const QString sentTo = app.text(QStringLiteral("sentToLine"));
                // The leading space makes the match start at a word, so a longer address or number
                // that merely ends the same way fails. The phone number must appear with its dial
                // code.
                QVERIFY2(sentTo.endsWith(mode == LoginViewModel::Email ? QStringLiteral(" jane@example.com")
                                                                      : QStringLiteral(" +8613800000000")),
                         qPrintable(sentTo));
                // The code input has the focus when the page opens; a paste keeps its digits.
                QTRY_VERIFY(app.item(QStringLiteral("codeInput")) && app.item(QStringLiteral("codeInput"))->hasActiveFocus());
                // The digits in order are 2, 4, 6, 8, 1, 0 and 7. The first six give 246810, the
                // code the wide branch enters too, and the 7 is one too many. No button is pressed
                // here, so filling the code must start the login by itself.
                app.keys(QStringLiteral("a2b4c6d8e1f0g7"));
            } else {
                QTRY_VERIFY(app.item(QStringLiteral("codeStep")));
                // Five digits leave the login button disabled. The sixth, sent by keys() to
                // whatever has the focus, completes the code and starts the login without a click.
                QVERIFY(app.type(QStringLiteral("codeField"), QStringLiteral("24681")));
                QVERIFY(!app.item(QStringLiteral("codeLoginButton"))->isEnabled());
                app.keys(QStringLiteral("0"));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QStringLiteral("/"), 10000);
        const char *login = mode == LoginViewModel::Email ? "/api/user/login_ses"
                            : mode == LoginViewModel::Sms ? "/api/user/login_sms"
                                                          : "/api/user/login_password";
        // Exactly one login request: a code that submits itself must not be sent twice, not even
        // when a surplus digit follows as in the narrow flow.
        QCOMPARE(app.bodies(login).size(), 1);
        QVERIFY(app.toasts().isEmpty());
    }

    // Unticked agreement: no captcha, the inline error, nothing sent.
    void untickedAgreement_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("width");
        QTest::newRow("Chinese") << "zh" << "请先同意用户协议和隐私政策" << 1200;
        QTest::newRow("English") << "en" << "Please agree to the terms and privacy policy first" << 1200;
        QTest::newRow("Chinese, narrow") << "zh" << "请先同意用户协议和隐私政策" << 600;
        QTest::newRow("English, wide") << "en" << "Please agree to the terms and privacy policy first" << 1440;
    }
    // Submits with the agreement unticked and checks the inline error, then that neither the
    // captcha nor the code request was started.
    void untickedAgreement()
    {
        QFETCH(QString, language);
        QFETCH(QString, error);
        QFETCH(int, width);
        App app(QSize(width, 820), language);
        QVERIFY(app.start());
        // The extra opens the form with the box unticked. The other tests pass no extra and never
        // touch the box, yet their forms can be submitted, so they do not cover this state.
        app.mainApp->router()->go(QStringLiteral("/login"), QVariant::fromValue(LoginRouteExtra{.agreementAccepted = false}));
        QTRY_VERIFY(app.page(QStringLiteral("loginScreen")));
        // Opening the page unticked must not show the error yet; only the submit brings it up.
        QVERIFY(!app.item(QStringLiteral("agreementError")));
        QVERIFY(app.type(QStringLiteral("phoneField"), QString::fromLatin1(kPhone)));
        QVERIFY(app.clickNamed(QStringLiteral("submitButton")));
        QTRY_VERIFY(app.item(QStringLiteral("agreementError")));
        QCOMPARE(app.text(QStringLiteral("agreementError")), error);
        QTest::qWait(200); // the error has faded in
        const QImage shown = app.picture(); // and the form around it is laid out for it
        QVERIFY(!shown.isNull());
        // The row name becomes the file name, with the comma and space turned into a hyphen:
        // "Chinese, narrow" is saved as unticked-Chinese-narrow. Row names therefore have to stay
        // unique and usable in file names.
        QVERIFY(testsupport::savePicture(shown, QStringLiteral("sign_in_pictures"),
                                         QStringLiteral("unticked-%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                                .replace(QLatin1String(", "), QLatin1String("-")))));
        QCOMPARE(captchaStandIn(app.stub())->pagesServed(), 0);
        QVERIFY(!app.item(QStringLiteral("captchaTitle")));
        QVERIFY(app.bodies("/api/user/login_sms/request_code").isEmpty());
        QVERIFY(app.clickNamed(QStringLiteral("agreementCheckBox"))); // ticking hides the error
        QTRY_VERIFY(!app.item(QStringLiteral("agreementError")));
    }

    // A captcha closed by the user sends nothing and says nothing; a failed one says so.
    void captchaThatDoesNotPass_data()
    {
        // The enum travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("toasts");
        // The manual answer leaves the page open until the test closes it. An empty list means
        // that closing must not raise a toast.
        QTest::newRow("closed") << int(CaptchaStandIn::Answer::manual) << "zh" << QStringList{};
        QTest::newRow("failed, Chinese") << int(CaptchaStandIn::Answer::fail) << "zh" << QStringList{"验证失败"};
        QTest::newRow("cancelled, English") << int(CaptchaStandIn::Answer::cancel) << "en"
                                            << QStringList{"Failed to prove you are human"};
    }
    void captchaThatDoesNotPass()
    {
        QFETCH(int, answer);
        QFETCH(QString, language);
        QFETCH(QStringList, toasts);
        App app(QSize(600, 820), language, CaptchaStandIn::Answer(answer));
        QVERIFY(app.start());
        app.mainApp->router()->go(QStringLiteral("/login"));
        QTRY_VERIFY(app.page(QStringLiteral("loginScreen")));
        QVERIFY(app.type(QStringLiteral("phoneField"), QString::fromLatin1(kPhone)));
        QVERIFY(app.clickNamed(QStringLiteral("submitButton")));
        QTRY_VERIFY(app.item(QStringLiteral("captchaTitle")));
        QCOMPARE(app.text(QStringLiteral("captchaTitle")), language == QLatin1String("zh") ? QStringLiteral("安全验证")
                                                                                          : QStringLiteral("Security check"));
        // Waits until the page was really fetched, so the manual row closes a loaded captcha and
        // not one still on its way.
        QTRY_COMPARE_WITH_TIMEOUT(captchaStandIn(app.stub())->pagesServed(), 1, 20000);
        if (CaptchaStandIn::Answer(answer) == CaptchaStandIn::Answer::manual) {
            // Gives a captcha that wrongly closes by itself the time to do so before its title is
            // checked again.
            QTest::qWait(300);
            QVERIFY(app.item(QStringLiteral("captchaTitle"))); // the page waits for the user
            QVERIFY(app.clickNamed(QStringLiteral("captchaClose")));
        }
        // In the failed and cancelled rows nothing was clicked, so there the captcha has to go
        // away on its own.
        QTRY_VERIFY(!app.item(QStringLiteral("captchaTitle")));
        // The whole list is compared, so a second toast fails as well as a wrong one.
        QTRY_COMPARE(app.toasts(), toasts);
        // An absent request would pass at once, so a late one gets a moment to arrive first.
        QTest::qWait(100);
        QVERIFY(app.bodies("/api/user/login_sms/request_code").isEmpty());
        QCOMPARE(app.location(), QStringLiteral("/login"));
    }

    // The wide code step: its countdown label, "Change phone", and a fresh code.
    void wideCodeStep_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("countdown"); // pattern of the resend label while counting
        QTest::addColumn<QString>("change");
        // The pattern takes 60, 59 or 58, so a slow machine may lose up to two seconds before the
        // label is read.
        QTest::newRow("Chinese") << "zh" << "^(60|59|58)秒后重新发送$" << "修改手机号";
        QTest::newRow("English") << "en" << "^Resend code in (60|59|58) seconds$" << "Change phone";
    }
    // Requests a code, goes back to the number, and requests another. The second round must behave
    // like a new one, with a restarted countdown and an empty code field.
    void wideCodeStep()
    {
        QFETCH(QString, language);
        QFETCH(QString, countdown);
        QFETCH(QString, change);
        App app(QSize(1200, 820), language);
        QVERIFY(app.start());
        app.mainApp->router()->go(QStringLiteral("/login"));
        QTRY_VERIFY(app.page(QStringLiteral("loginScreen")));
        QVERIFY(app.type(QStringLiteral("phoneField"), QString::fromLatin1(kPhone)));
        QVERIFY(app.clickNamed(QStringLiteral("submitButton")));
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("codeStep")), 20000);
        QVERIFY(QRegularExpression(countdown).match(app.text(QStringLiteral("resendButton"))).hasMatch());
        // Resending stays blocked while the countdown runs.
        QVERIFY(!app.item(QStringLiteral("resendButton"))->isEnabled());
        QCOMPARE(app.text(QStringLiteral("changeIdentifier")), change);
        // The focus sits on the inner authTextInput, not on the codeField item around it, so the
        // test has to look inside. The step is already shown at this point, so codeField can be
        // used directly.
        QTRY_VERIFY(app.item(QStringLiteral("codeField"))->findChild<QQuickItem *>(QStringLiteral("authTextInput"))->hasActiveFocus());
        // Two digits are too few to start a login, but enough to show at the end that the old
        // input was dropped.
        app.keys(QStringLiteral("12"));

        // Back to the number: kept and editable, the code gone, "Get code" ready at once.
        QVERIFY(app.clickNamed(QStringLiteral("changeIdentifier")));
        QTRY_VERIFY(!app.item(QStringLiteral("codeStep")));
        QQuickItem *phoneInput = app.item(QStringLiteral("phoneField"))->findChild<QQuickItem *>(QStringLiteral("authTextInput"));
        QTRY_VERIFY(phoneInput->hasActiveFocus());
        QCOMPARE(phoneInput->property("text").toString(), QString::fromLatin1(kPhone));
        QVERIFY(!phoneInput->property("readOnly").toBool());
        // The first countdown has hardly begun here, so it must not hold back a request made from
        // the number form.
        QVERIFY(app.item(QStringLiteral("submitButton"))->isEnabled());
        QVERIFY(app.clickNamed(QStringLiteral("submitButton")));
        // The stub keeps the bodies of the whole run, so the second request makes the count 2, not
        // 1.
        QTRY_COMPARE_WITH_TIMEOUT(app.bodies("/api/user/login_sms/request_code").size(), 2, 20000);
        QTRY_VERIFY(app.item(QStringLiteral("codeStep")));
        // Seeing 58 to 60 again shows that the countdown started afresh and did not go on from the
        // first code.
        QVERIFY(QRegularExpression(countdown).match(app.text(QStringLiteral("resendButton"))).hasMatch());
        // The "12" typed before going back must be gone.
        QCOMPARE(app.item(QStringLiteral("codeField"))->findChild<QQuickItem *>(QStringLiteral("authTextInput"))
                     ->property("text").toString(),
                 QString());
    }

    // The pages rendered to PNG files for a person to look at (sign_in_pictures/ in the
    // test's working folder); each must at least show something in several colours.
    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("step");
        // Two languages at three widths give six rows, named like login-600-zh. The row names
        // become the picture file names, so two rows with the same name would overwrite each
        // other.
        for (const char *language : {"zh", "en"})
            for (int width : {600, 1000, 1440})
                QTest::addRow("login-%d-%s", width, language) << width << QString::fromLatin1(language) << "login";
        QTest::newRow("login-wide-email-en") << 1200 << "en" << "email";
        QTest::newRow("login-wide-password-zh") << 1200 << "zh" << "password";
        // The same step is taken at 1200 and at 600 because the two widths show different screens
        // for it.
        QTest::newRow("login-wide-code-zh") << 1200 << "zh" << "code";
        QTest::newRow("code-page-narrow-zh") << 600 << "zh" << "code";
        QTest::newRow("captcha-narrow-en") << 600 << "en" << "captcha";
    }
    // Brings the form to the row's step, lets it settle and saves one picture. A row whose step is
    // "login" skips both branches and is drawn as first opened.
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(QString, step);
        // The captcha picture needs a page that stays open, hence the manual answer. The other
        // rows let the captcha pass so that the code step can be reached.
        App app(QSize(width, 820), language,
                step == QLatin1String("captcha") ? CaptchaStandIn::Answer::manual : CaptchaStandIn::Answer::pass);
        QVERIFY(app.start());
        app.mainApp->router()->go(QStringLiteral("/login"));
        QTRY_VERIFY(app.page(QStringLiteral("loginScreen")));
        // Tab 1 is e-mail and tab 2 is password.
        if (step == QLatin1String("email") || step == QLatin1String("password"))
            QVERIFY(app.clickNamed(QStringLiteral("modeTab%1").arg(step == QLatin1String("email") ? 1 : 2)));
        if (step == QLatin1String("code") || step == QLatin1String("captcha")) {
            QVERIFY(app.type(QStringLiteral("phoneField"), QString::fromLatin1(kPhone)));
            QVERIFY(app.clickNamed(QStringLiteral("submitButton")));
            // Each case waits for its own sign of arrival: the page having been served, the
            // focused input of the narrow code page, or the code step of the wide form.
            if (step == QLatin1String("captcha"))
                QTRY_COMPARE_WITH_TIMEOUT(captchaStandIn(app.stub())->pagesServed(), 1, 20000);
            else if (width < 700)
                QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("codeInput")) && app.item(QStringLiteral("codeInput"))->hasActiveFocus(), 20000);
            else
                QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("codeStep")), 20000);
            // Two digits show a partly filled code; a full one would start the login and leave the
            // page.
            app.keys(QStringLiteral("24"));
        }
        QTest::qWait(step == QLatin1String("captcha") ? 1500 : 400); // transitions and the page's own drawing
        const QImage image = app.picture();
        // A null image stands for a picture with too little in it, as the failure message says.
        QVERIFY2(!image.isNull(), "the page drew next to nothing");
        QVERIFY(testsupport::savePicture(image, QStringLiteral("sign_in_pictures"), QString::fromLatin1(QTest::currentDataTag())));
    }

    // The agreement's links open the terms and the privacy policy inside the app.
    void agreementLinksOpenThePages_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::newRow("terms") << "termsLink" << "《用户协议》" << "/agreement";
        QTest::newRow("privacy") << "privacyLink" << "《隐私政策》" << "/agreement_privacy";
    }
    // Clicks a link in the agreement line and checks the route's arguments as well as the title
    // that is drawn.
    void agreementLinksOpenThePages()
    {
        QFETCH(QString, link);
        QFETCH(QString, title);
        QFETCH(QString, path);
        App app(QSize(1200, 820), QStringLiteral("zh"));
        QVERIFY(app.start());
        app.mainApp->router()->go(QStringLiteral("/login"));
        QTRY_VERIFY(app.page(QStringLiteral("loginScreen")));
        QVERIFY(app.clickNamed(link));
        // The router's visible entry changes only once the new page is up, so its arguments are
        // read after this wait.
        QTRY_COMPARE(app.mainApp->router()->visibleEntry()->screen(), QStringLiteral("webPage"));
        const QVariantMap arguments = app.mainApp->router()->visibleEntry()->arguments();
        QCOMPARE(arguments.value(QStringLiteral("title")).toString(), title);
        // The address is built from the running service's base URL, so the link has to follow the
        // configured service and not a fixed host.
        QCOMPARE(arguments.value(QStringLiteral("url")).toUrl(), QUrl(app.service.baseUrl() + path));
        QTRY_COMPARE(app.text(QStringLiteral("appBarTitle")), title);
    }

    // Every control a user can press has a name, in every mode and on the code page.
    void everyControlHasAName()
    {
        App app(QSize(600, 820), QStringLiteral("en"));
        QVERIFY(app.start());
        app.mainApp->router()->go(QStringLiteral("/login"));
        QTRY_VERIFY(app.page(QStringLiteral("loginScreen")));
        QStringList seen;
        // Mode 0 comes last because the phone field is needed again after the loop.
        for (const int mode : {1, 2, 0}) {
            QVERIFY(app.clickNamed(QStringLiteral("modeTab%1").arg(mode)));
            const QStringList names = app.pressableNames();
            // An empty string in the list means a control without a name. The joined list in the
            // message shows its neighbours, which helps to find it.
            QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
            // Names are gathered over the three modes, since an expected control need only exist
            // in one of them.
            seen << names;
        }
        for (const char *expected : {"SMS code", "Email code", "Password login", "Select country/region +86",
                                     "Show password", "Forgot password?", "Terms of Service", "Privacy Policy",
                                     "Get code", "Login"})
            QVERIFY2(seen.contains(QLatin1String(expected)), expected);

        QVERIFY(app.type(QStringLiteral("phoneField"), QString::fromLatin1(kPhone)));
        QVERIFY(app.clickNamed(QStringLiteral("submitButton")));
        QTRY_VERIFY_WITH_TIMEOUT(app.page(QStringLiteral("loginCodeScreen")), 20000);
        // The names are read once without a retry, so the page gets time to settle first.
        QTest::qWait(400);
        const QStringList names = app.pressableNames();
        QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
        for (const char *expected : {"Back", "Change phone", "Login"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
    }

    // The country selector marks the chosen entry by its ISO code and hands its dial code back.
    void countrySelector()
    {
        App app(QSize(1200, 820), QStringLiteral("zh"));
        QVERIFY(app.start());
        app.mainApp->router()->go(QStringLiteral("/login"));
        QTRY_VERIFY(app.page(QStringLiteral("loginScreen")));
        QVERIFY(app.clickNamed(QStringLiteral("countryCodeButton")));
        QTRY_VERIFY(app.item(QStringLiteral("countryPickerTitle")));
        QCOMPARE(app.text(QStringLiteral("countryPickerTitle")), QStringLiteral("选择国家/地区"));
        QTRY_VERIFY(app.item(QStringLiteral("countrySearch"))->hasActiveFocus());
        // Typed without naming a field, so it relies on the search box having the focus, as just
        // checked.
        app.keys(QStringLiteral("+1"));
        QQuickItem *list = app.item(QStringLiteral("countryList"));
        // The United States and Canada share +1, so the search leaves two rows that only their ISO
        // codes tell apart.
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QVERIFY(app.item(QStringLiteral("countryRow_US")));
        QVERIFY(app.clickNamed(QStringLiteral("countryRow_CA")));
        QTRY_VERIFY(!app.item(QStringLiteral("countryPickerTitle")));
        QTRY_COMPARE(app.text(QStringLiteral("dialCodeText")), QStringLiteral("+1"));
        // The dial code would read +1 for either country; only the ISO code proves that Canada was
        // the one chosen.
        QCOMPARE(app.mainApp->router()->visibleEntry()->viewModel()->property("countryIsoCode").toString(),
                 QStringLiteral("CA"));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without that its signal and slot tables would not be linked in.
KESTROVA_WEB_VIEW_TEST_MAIN(TestSignInScreens)
#include "tst_sign_in_screens.moc"
