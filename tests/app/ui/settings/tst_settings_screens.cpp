/*
 * Runs the app in a window of a chosen size and language, presses its controls by name, and checks
 * what the pages show, what reaches the service and what the app's settings end up holding. Every
 * test builds its own AppScene; most then call openSettings, which starts the app, signs in and
 * waits for the settings page. Pages, dialogs and account data arrive asynchronously, so a step
 * that depends on them polls with a QTRY_ macro, while checks that something did not happen wait a
 * fixed time or make a round trip first. Tests that change the account or make it fail do so
 * through the service's own account object.
 */
#include "account_routes.h"
#include "config/app_settings_provider.h"
#include "data/repositories/user/user_repository.h"
#include "ui/settings/view_models/setting_view_model.h"
#include "ui/app_scene.h"

// The settings, account security and font size pages as a signed-in user meets them, against
// the local stand-in of the service.
class TestSettingsScreens : public QObject {
    Q_OBJECT

    // Signed in and on the settings page.
    static bool openSettings(AppScene &app)
    {
        // Failures come back as false rather than through QVERIFY, which would only leave this
        // helper and let the calling test run on. Sign-in is tried only if the start succeeded.
        if (!app.start() || !app.signIn())
            return false;
        // Signing in ends at "/", so the move to the settings waits for that location instead of
        // competing with it.
        if (!QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs))
            return false;
        app.mainApp->router()->go(QStringLiteral("/settings"));
        // True means only that the page's item exists. Phone and points may still be loading, so
        // callers poll for those texts.
        return QTest::qWaitFor([&] { return app.item(QStringLiteral("settingScreen")) != nullptr; }, testsupport::kEventWaitMs);
    }
    static QString rowValue(AppScene &app, const QString &row)
    {
        // Looks for the row first and then for "rowValue" inside it, so rows can share that inner
        // name. A missing row or value gives an empty string, and the caller's comparison then
        // fails with a readable message instead of a null dereference.
        QQuickItem *found = app.item(row);
        QQuickItem *value = found ? AppScene::find(found, QStringLiteral("rowValue")) : nullptr;
        return value ? value->property("text").toString() : QString();
    }
    static void save(const QImage &image, const QString &name)
    {
        // QVERIFY returns from this function only: a picture that can't be saved marks the test as
        // failed, but the test goes on with its next line.
        QVERIFY(testsupport::savePicture(image, QStringLiteral("settings_pictures"), name));
    }

private slots:
    // Runs once before the tests, so accessibility is already on when the first scene is built.
    // The font size test later sets the slider through its accessible interface.
    void initTestCase() { QAccessible::setActive(true); }

    void init()
    {
        // QTest calls init before each test function and again for each data row, so the check on
        // QML warnings is in force for every run.
        testsupport::failOnQmlWarnings();
    }

    void settingsPage_data()
    {
        // Rows are streamed in the order of these columns and with their types, so a new column
        // needs a value at the same place in every row and a matching QFETCH in settingsPage.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("languageName");
        QTest::addColumn<QString>("contact");
        // Sets the window only; no check reads it. The 600 wide rows use 1000, the others 1330.
        QTest::addColumn<int>("height");
        QTest::newRow("wide-zh") << 1200 << "zh" << "1,000 点" << "中文" << "微信客服" << 1330;
        QTest::newRow("wide-en") << 1200 << "en" << "1,000 Points" << "English" << "support@kestrova.example" << 1330;
        QTest::newRow("narrow-zh") << 600 << "zh" << "1,000 点" << "中文" << "微信客服" << 1000;
        QTest::newRow("narrow-en") << 600 << "en" << "1,000 Points" << "English" << "support@kestrova.example" << 1000;
        // These two rows take the layout with the sidebar at further widths: 1000 and 1440 are
        // both above the 700 that settingsPage uses to expect an app bar.
        QTest::newRow("medium-zh") << 1000 << "zh" << "1,000 点" << "中文" << "微信客服" << 1330;
        QTest::newRow("1440-en") << 1440 << "en" << "1,000 Points" << "English" << "support@kestrova.example" << 1330;
    }
    void settingsPage()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(QString, points);
        QFETCH(QString, languageName);
        QFETCH(QString, contact);
        QFETCH(int, height);
        AppScene app(QSize(width, height), language);
        QVERIFY(openSettings(app));
        // The account arrives after the page, so its two texts are polled, and the rows below are
        // then read once. The account's number is +8613800000000: the country code is left out and
        // the four middle digits are masked, giving 138****0000.
        QTRY_COMPARE(app.text(QStringLiteral("displayId")), QStringLiteral("138****0000"));
        QTRY_COMPARE(app.text(QStringLiteral("pointsText")), points);
        // The sidebar shell's pages have no app bar; narrow ones have theirs.
        QCOMPARE(bool(app.item(QStringLiteral("appBarTitle"))), width < 700);
        QCOMPARE(rowValue(app, QStringLiteral("languageRow")), languageName);
        // A new scene is expected to start at the default scale of 1.0.
        QCOMPARE(rowValue(app, QStringLiteral("fontSizeRow")), QStringLiteral("1.0x"));
        QCOMPARE(rowValue(app, QStringLiteral("checkUpdateRow")), QStringLiteral("1.0.0"));
        QCOMPARE(rowValue(app, QStringLiteral("contactRow")), contact);
        // Gives the page time to finish drawing, since the picture is taken once and not polled.
        QTest::qWait(300);
        const QImage image = app.picture();
        QVERIFY2(!image.isNull(), "the page drew next to nothing");
        // The data tag becomes part of the name, so the rows don't overwrite one another:
        // "wide-zh" is saved as settings-wide-zh.
        save(image, QStringLiteral("settings-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // Every control a user can press on the three pages has a name.
    void everyControlHasAName()
    {
        AppScene app(QSize(1200, 1330), QStringLiteral("en"));
        QVERIFY(openSettings(app));
        QTest::qWait(300);
        QStringList names = app.pressableNames();
        // A control without a name appears in the list as an empty string, which compares equal to
        // QString(). On failure the whole list is printed, and the gap between two separators
        // shows which neighbours the nameless control has.
        QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
        for (const char *expected : {"Buy Now", "Account & security", "Language", "Font size", "Terms of use",
                                     "Privacy policy", "Check for updates", "Redeem Code", "Contact us",
                                     "Delete account", "Logout"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);

        QVERIFY(app.clickNamed(QStringLiteral("accountSecurityRow")));
        QTRY_VERIFY(app.item(QStringLiteral("passwordForm")));
        // The form can exist while the page is still coming in. Names are collected once, so the
        // page gets time to settle first.
        QTest::qWait(400);
        names = app.pressableNames();
        QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
        for (const char *expected : {"Back", "Get code", "Show password", "Set password"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);

        QVERIFY(app.clickNamed(QStringLiteral("appBarBack")));
        // The next row is on the settings page, so the way back has to be complete before it is
        // pressed.
        QTRY_COMPARE(app.location(), QStringLiteral("/settings"));
        QTest::qWait(400);
        QVERIFY(app.clickNamed(QStringLiteral("fontSizeRow")));
        QTRY_VERIFY(app.item(QStringLiteral("fontSizeScreen")));
        QTest::qWait(400);
        names = app.pressableNames();
        QVERIFY2(!names.contains(QString()), qPrintable(names.join(QStringLiteral(" | "))));
        QVERIFY(names.contains(QStringLiteral("Confirm")));
    }

    // The legal pages and the deletion form open inside the app, titled like their rows.
    void rowsOpenTheirPages_data()
    {
        // Row is the item to press, title the text expected in the app bar, and path the part
        // added to the service's base address.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::newRow("terms") << "termsRow" << "使用条款" << "/agreement";
        QTest::newRow("privacy") << "privacyRow" << "隐私政策" << "/agreement_privacy";
        QTest::newRow("delete account") << "deleteAccountRow" << "注销账号" << "/forms/account-deletion";
    }
    void rowsOpenTheirPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(QString, path);
        AppScene app(QSize(1200, 1330), QStringLiteral("zh"));
        QVERIFY(openSettings(app));
        QVERIFY(app.clickNamed(row));
        QTRY_COMPARE(app.mainApp->router()->visibleEntry()->screen(), QStringLiteral("webPage"));
        // Compares the address handed to the route, so this shows which page was asked for, not
        // that its content loaded. The terms and privacy rows share the screen "webPage" and
        // differ here only in path and title.
        QCOMPARE(app.mainApp->router()->visibleEntry()->arguments().value(QStringLiteral("url")).toUrl(),
                 QUrl(app.service.baseUrl() + path));
        QTRY_COMPARE(app.text(QStringLiteral("appBarTitle")), title);
        QVERIFY(app.clickNamed(QStringLiteral("appBarBack")));
        QTRY_COMPARE(app.location(), QStringLiteral("/settings"));
    }

    void languageDialogSwitchesTheInterface()
    {
        // Starts in Chinese so that choosing English is a real change.
        AppScene app(QSize(1200, 1000), QStringLiteral("zh"));
        QVERIFY(openSettings(app));
        QVERIFY(app.clickNamed(QStringLiteral("languageRow")));
        QTRY_VERIFY(app.item(QStringLiteral("language_en")));
        QVERIFY(app.clickNamed(QStringLiteral("language_en")));
        // The choice is checked in three places: the settings object, the texts of the page
        // already open, and the stored preference. Row value and title are polled because the page
        // translates itself in place, without being reopened.
        QTRY_COMPARE(app.mainApp->settings()->locale(), QStringLiteral("en"));
        QTRY_COMPARE(rowValue(app, QStringLiteral("languageRow")), QStringLiteral("English"));
        QTRY_COMPARE(app.item(QStringLiteral("languageRow"))->property("title").toString(), QStringLiteral("Language"));
        // A key that was never written becomes an empty string here, so the comparison fails
        // instead of reading an empty optional.
        QCOMPARE(PreferencesStore::shared()->getString(QStringLiteral("app_locale")).value_or(QString()),
                 QStringLiteral("en"));
    }

    void logoutAsksFirst()
    {
        AppScene app(QSize(1200, 1000), QStringLiteral("zh"));
        QVERIFY(openSettings(app));
        QVERIFY(app.clickNamed(QStringLiteral("logoutRow")));
        QTRY_VERIFY(app.item(QStringLiteral("logoutCancel")));
        QVERIFY(app.clickNamed(QStringLiteral("logoutCancel")));
        QTRY_VERIFY(!app.item(QStringLiteral("logoutCancel")));
        // The location is already "/settings", so polling would pass at once. The pause gives a
        // logout started by mistake time to show.
        QTest::qWait(100);
        QCOMPARE(app.location(), QStringLiteral("/settings"));

        QVERIFY(app.clickNamed(QStringLiteral("logoutRow")));
        QVERIFY(app.clickNamed(QStringLiteral("logoutConfirm")));
        QTRY_COMPARE(app.location(), QStringLiteral("/landing"));
        // Logging out is expected to be silent. The list keeps earlier messages too, so this
        // covers the cancelled attempt as well.
        QVERIFY(app.toasts().isEmpty());
    }

    void redeemCodeAddsPoints()
    {
        AppScene app(QSize(1200, 1000), QStringLiteral("zh"));
        QVERIFY(openSettings(app));
        QTRY_COMPARE(app.text(QStringLiteral("pointsText")), QStringLiteral("1,000 点"));
        QVERIFY(app.clickNamed(QStringLiteral("redeemRow")));
        QTRY_VERIFY(app.item(QStringLiteral("redeemConfirm")));
        QVERIFY(app.clickNamed(QStringLiteral("redeemConfirm"))); // empty: the dialog stays
        // The dialog is open already, so only a pause can show that the empty code did not close
        // it.
        QTest::qWait(100);
        QVERIFY(app.item(QStringLiteral("redeemConfirm")));
        QVERIFY(app.type(QStringLiteral("redeemField"), QString::fromLatin1(AccountStandIn::kRedeemCode)));
        QVERIFY(app.clickNamed(QStringLiteral("redeemConfirm")));
        QTRY_VERIFY(!app.item(QStringLiteral("redeemConfirm")));
        // Success is reported on a notification card, not as a toast. The card is awaited first
        // because the next lines dereference it.
        QTRY_VERIFY(app.mainApp->notifications()->currentCard());
        QCOMPARE(app.mainApp->notifications()->currentCard()->title(), QStringLiteral("兑换码"));
        QCOMPARE(app.mainApp->notifications()->currentCard()->message(), QStringLiteral("兑换成功，您获得了 500 点数"));
        // The balance on the page follows without a reload by the test: 1,000 and the 500 from the
        // code make 1,500.
        QTRY_COMPARE(app.text(QStringLiteral("pointsText")), QStringLiteral("1,500 点"));

        // The same code again: the service says it was used.
        QVERIFY(app.clickNamed(QStringLiteral("redeemRow")));
        QVERIFY(app.type(QStringLiteral("redeemField"), QString::fromLatin1(AccountStandIn::kRedeemCode)));
        QVERIFY(app.clickNamed(QStringLiteral("redeemConfirm")));
        // The list holds exactly this one message, which also confirms that the first, successful
        // redemption raised no toast.
        QTRY_COMPARE(app.toasts(), QStringList{"兑换失败，请确认您的兑换码是否已使用"});
    }

    // The scale is previewed on the page; only Confirm gives it to the app.
    void fontSizePage()
    {
        AppScene app(QSize(1200, 1000), QStringLiteral("zh"));
        QVERIFY(openSettings(app));
        QVERIFY(app.clickNamed(QStringLiteral("fontSizeRow")));
        QTRY_VERIFY(app.item(QStringLiteral("fontSizeScreen")));
        QCOMPARE(app.item(QStringLiteral("scaleBadge"))->property("label").toString(), QStringLiteral("1.0x"));
        QQuickItem *slider = app.item(QStringLiteral("fontScaleSlider"));
        QCOMPARE(slider->property("value").toDouble(), 1.0);
        // Position counts the slider's steps from its low end: 1.0 is position 2, and the two
        // presses to the left further down reach 0.8.
        QCOMPARE(app.mainApp->router()->visibleEntry()->viewModel()->property("position").toInt(), 2);
        // The sample text is the preview: 16 pixels at 1.0, and 24 at 1.5 below, since 16 times
        // 1.5 is 24.
        const double sampleSize = app.item(QStringLiteral("fontSample"))->property("font").value<QFont>().pixelSize();
        QCOMPARE(sampleSize, 16);
        // A screen reader sets the value itself, without moving the handle.
        QAccessibleInterface *scale = QAccessible::queryAccessibleInterface(slider);
        QVERIFY(scale && scale->valueInterface());
        scale->valueInterface()->setCurrentValue(1.2);
        QTRY_COMPARE(app.item(QStringLiteral("scaleBadge"))->property("label").toString(), QStringLiteral("1.2x"));
        // Key events go to the item that has the focus, so the slider must take it before the
        // presses.
        slider->forceActiveFocus();
        // Two presses move 1.0 to 0.8 further down, a step of 0.1. Five such steps from 1.2 would
        // lead to 1.7, so the expected 1.5 also checks that the slider stops at its upper end.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&app.window, Qt::Key_Right);
        QTRY_COMPARE(app.item(QStringLiteral("scaleBadge"))->property("label").toString(), QStringLiteral("1.5x"));
        QCOMPARE(app.item(QStringLiteral("fontSample"))->property("font").value<QFont>().pixelSize(), 24);
        QTest::qWait(300);
        const QImage preview = app.picture();
        QVERIFY(!preview.isNull());
        save(preview, QStringLiteral("font-size-zh"));
        QVERIFY(app.clickNamed(QStringLiteral("appBarBack")));
        QTRY_COMPARE(app.location(), QStringLiteral("/settings"));
        QCOMPARE(app.mainApp->settings()->fontScale(), 1.0); // going back drops it

        QVERIFY(testsupport::waitUntilStill(&app.window)); // the page that went back is gone
        QVERIFY(app.clickNamed(QStringLiteral("fontSizeRow")));
        QTRY_VERIFY(app.item(QStringLiteral("fontScaleSlider")));
        QVERIFY(testsupport::waitUntilStill(&app.window)); // in place: the focus stays where it is put
        app.item(QStringLiteral("fontScaleSlider"))->forceActiveFocus();
        // The dropped preview of 1.5 must not come back: the slider starts again from the app's
        // 1.0, and two steps down give 0.8.
        QTest::keyClick(&app.window, Qt::Key_Left);
        QTest::keyClick(&app.window, Qt::Key_Left);
        QVERIFY(app.clickNamed(QStringLiteral("confirmFontSize")));
        QTRY_COMPARE(app.location(), QStringLiteral("/settings"));
        // Unlike the way back, Confirm writes the scale to the app's settings, and the row on the
        // settings page then shows it.
        QCOMPARE(app.mainApp->settings()->fontScale(), 0.8);
        QTRY_COMPARE(rowValue(app, QStringLiteral("fontSizeRow")), QStringLiteral("0.8x"));
    }

    // Setting a first password: the form's checks, the code behind the captcha, the save.
    void accountSecuritySetsAPassword()
    {
        AppScene app(QSize(1200, 1000), QStringLiteral("zh"));
        QVERIFY(openSettings(app));
        QVERIFY(app.clickNamed(QStringLiteral("accountSecurityRow")));
        QTRY_VERIFY(app.item(QStringLiteral("accountSecurityScreen")));
        QTRY_COMPARE(app.text(QStringLiteral("phoneLine")), QStringLiteral("138****0000"));
        QCOMPARE(app.text(QStringLiteral("passwordStatus")), QStringLiteral("未设置密码"));
        QCOMPARE(app.text(QStringLiteral("passwordFormHeading")), QStringLiteral("设置密码"));
        QCOMPARE(app.text(QStringLiteral("codeButton")), QStringLiteral("获取验证码"));
        QTest::qWait(300);
        const QImage image = app.picture();
        QVERIFY(!image.isNull());
        save(image, QStringLiteral("account-security-zh"));

        // type() adds to what a field holds, and the steps below build on that: "24681" plus "0"
        // becomes the six digits 246810, and "short12" plus "x" becomes "short12x".
        QVERIFY(app.type(QStringLiteral("codeField"), QStringLiteral("24681")));
        QVERIFY(app.type(QStringLiteral("newPasswordField"), QStringLiteral("short12")));
        QVERIFY(app.type(QStringLiteral("confirmPasswordField"), QStringLiteral("short12")));
        QVERIFY(!app.item(QStringLiteral("saveButton"))->isEnabled()); // five digits
        QVERIFY(app.type(QStringLiteral("codeField"), QStringLiteral("0")));
        QTRY_VERIFY(app.item(QStringLiteral("saveButton"))->isEnabled());
        QVERIFY(app.clickNamed(QStringLiteral("saveButton")));
        // Both password fields hold the same seven characters, so the length rule is the only one
        // broken, one short of the minimum of eight.
        QTRY_COMPARE(app.toasts(), QStringList{"密码需为 8–128 个字符，且不超过 512 字节"});
        // The new password now has eight characters and passes the length rule, while the
        // confirmation still has seven, so the mismatch is what gets reported.
        QVERIFY(app.type(QStringLiteral("newPasswordField"), QStringLiteral("x")));
        QVERIFY(app.clickNamed(QStringLiteral("saveButton")));
        // Toasts add up over the scene. Waiting for the second one makes sure that last() is not
        // still the message about the length.
        QTRY_COMPARE(app.toasts().size(), 2);
        QCOMPARE(app.toasts().last(), QStringLiteral("两次输入的密码不一致"));
        // Both refusals came from the form itself: no password request has reached the service
        // yet.
        QVERIFY(bodiesTo(app.stub(), QStringLiteral("/api/user/password")).isEmpty());

        QVERIFY(app.clickNamed(QStringLiteral("codeButton")));
        // The captcha comes before the request, so this step gets 20 seconds instead of the
        // default wait.
        QTRY_COMPARE_WITH_TIMEOUT(bodiesTo(app.stub(), QStringLiteral("/api/user/password/request_code")).size(), 1, 20000);
        QTRY_VERIFY(app.toasts().contains(QStringLiteral("验证码已发送")));
        // The countdown may already have ticked once when the text is read, so 59 is accepted
        // beside 60.
        QVERIFY(QRegularExpression(QStringLiteral("^(60|59)秒后重新发送$")).match(app.text(QStringLiteral("codeButton"))).hasMatch());
        QVERIFY(!app.item(QStringLiteral("codeButton"))->isEnabled());

        // The confirmation becomes "short12x" as well, and the save can go through.
        QVERIFY(app.type(QStringLiteral("confirmPasswordField"), QStringLiteral("x")));
        QVERIFY(app.clickNamed(QStringLiteral("saveButton")));
        QTRY_VERIFY(app.toasts().contains(QStringLiteral("密码已设置，可以使用手机号和密码登录")));
        QTRY_COMPARE(app.text(QStringLiteral("passwordFormHeading")), QStringLiteral("修改密码"));
        QCOMPARE(app.text(QStringLiteral("passwordStatus")), QStringLiteral("已设置密码"));
        // Reads the password from the service's own account, which shows that the typed value
        // arrived there and not just that the page reported success.
        QCOMPARE(accountStandIn(app.stub())->account(QStringLiteral("+8613800000000"))->password,
                 QStringLiteral("short12x"));
    }

    // The settings tab is kept between visits: after a failed account read it reads the account
    // again when it comes back, and an account it shows is not read again.
    void settingsReadTheAccountAgainOnReturn()
    {
        AppScene app(QSize(1200, 1000), QStringLiteral("zh"));
        QVERIFY(app.start());
        AccountStandIn *accounts = accountStandIn(app.stub());
        // Set between start and sign-in, so that no profile read after signing in can succeed. The
        // number only has to exceed the reads that happen before it is put back to 0. This is why
        // the test doesn't use openSettings.
        accounts->failingProfileReads = 1000;
        QVERIFY(app.signIn());
        QTRY_COMPARE(app.location(), QStringLiteral("/"));
        app.mainApp->router()->goToTabRoot(QStringLiteral("/settings"));
        QTRY_VERIFY(app.item(QStringLiteral("settingScreen")));
        auto *settings = qobject_cast<SettingViewModel *>(app.mainApp->router()->visibleEntry()->viewModel());
        QVERIFY(settings);
        QTRY_VERIFY(settings->loadCommand()->failed());
        // A failed read leaves a dash in place of the masked phone number.
        QCOMPARE(app.text(QStringLiteral("displayId")), QStringLiteral("-"));

        // Nothing on the page is pressed after this. Leaving the tab and coming back must be
        // enough to start the new read.
        accounts->failingProfileReads = 0;
        app.mainApp->router()->goToTabRoot(QStringLiteral("/"));
        QTRY_COMPARE(app.location(), QStringLiteral("/"));
        app.mainApp->router()->goToTabRoot(QStringLiteral("/settings"));
        QTRY_COMPARE(app.text(QStringLiteral("displayId")), QStringLiteral("138****0000"));
        QTRY_COMPARE(app.text(QStringLiteral("pointsText")), QStringLiteral("1,000 点"));
        // The same view model object shows that the tab was kept, so the account appeared through
        // a new read and not through a rebuilt page.
        QCOMPARE(app.mainApp->router()->visibleEntry()->viewModel(), settings);

        // The read from the last return must be over before the spy is attached, or its end would
        // be counted as a new one.
        QTRY_VERIFY(!settings->fetchUserProfileCommand()->running());
        QSignalSpy reads(settings->fetchUserProfileCommand(), &CommandBase::changed);
        app.mainApp->router()->goToTabRoot(QStringLiteral("/"));
        QTRY_COMPARE(app.location(), QStringLiteral("/"));
        app.mainApp->router()->goToTabRoot(QStringLiteral("/settings"));
        QTRY_VERIFY(app.item(QStringLiteral("settingScreen")));
        // A read that never starts can't be waited for, so the test makes a profile request of its
        // own, giving one started by the page time to show. It goes straight to the repository and
        // not through the command, so the spy doesn't count it.
        QVERIFY(testsupport::awaitTask(app.container->read<UserRepository>()->getUserProfile()).isOk()); // a round trip
        QCOMPARE(reads.count(), 0);
    }

    // A profile read that fails once says so, with its retry, and never that the account has no
    // phone; the retry, or coming back to the page, shows the phone and the password form.
    void accountSecurityAfterAFailedRead_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("retry"); // else: back to the settings and in again
        QTest::addColumn<QString>("failure");
        const QString zh = QStringLiteral("无法加载账号信息，请检查网络后重试。");
        const QString en = QStringLiteral("Couldn't load your account details. Check the network and try again.");
        // Three widths are crossed with both ways to recover, and the languages alternate so that
        // each width is seen in both: 600 has zh with retry and en with re-entry.
        QTest::newRow("retry-600-zh") << 600 << "zh" << true << zh;
        QTest::newRow("retry-1000-en") << 1000 << "en" << true << en;
        QTest::newRow("retry-1440-zh") << 1440 << "zh" << true << zh;
        QTest::newRow("reentry-600-en") << 600 << "en" << false << en;
        QTest::newRow("reentry-1000-zh") << 1000 << "zh" << false << zh;
        QTest::newRow("reentry-1440-en") << 1440 << "en" << false << en;
    }
    void accountSecurityAfterAFailedRead()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(bool, retry);
        QFETCH(QString, failure);
        AppScene app(QSize(width, 1000), language);
        QVERIFY(openSettings(app));
        // The settings page's own read is in: the next profile read is the account page's.
        auto *settings = qobject_cast<SettingViewModel *>(app.mainApp->router()->visibleEntry()->viewModel());
        QVERIFY(settings);
        QTRY_VERIFY(settings->loadCommand()->succeeded());
        // Exactly one read fails. The account page uses that up when it opens, and the next read,
        // by retry or by coming in again, succeeds.
        accountStandIn(app.stub())->failingProfileReads = 1;
        QVERIFY(app.clickNamed(QStringLiteral("accountSecurityRow")));
        QTRY_VERIFY(app.item(QStringLiteral("accountSecurityScreen")));
        QTRY_COMPARE(app.text(QStringLiteral("phoneLine")), failure);
        // After a failed read the password's state is unknown, so the page shows a dash and claims
        // neither "set" nor "not set". The form is held back for the same reason.
        QCOMPARE(app.text(QStringLiteral("passwordStatus")), QStringLiteral("—"));
        QVERIFY(!app.item(QStringLiteral("passwordForm")));
        QVERIFY(app.item(QStringLiteral("profileRetry")));
        const QString retryName = language == QLatin1String("zh") ? QStringLiteral("重试") : QStringLiteral("Retry");
        QVERIFY(app.pressableNames().contains(retryName));
        QTest::qWait(300);
        const QImage image = app.picture();
        QVERIFY(!image.isNull());
        save(image, QStringLiteral("account-security-failed-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

        if (retry) {
            QVERIFY(app.clickNamed(QStringLiteral("profileRetry")));
        } else {
            QVERIFY(app.clickNamed(QStringLiteral("appBarBack")));
            QTRY_COMPARE(app.location(), QStringLiteral("/settings"));
            QVERIFY(app.clickNamed(QStringLiteral("accountSecurityRow")));
        }
        QTRY_COMPARE(app.text(QStringLiteral("phoneLine")), QStringLiteral("138****0000"));
        QTRY_VERIFY(app.item(QStringLiteral("passwordForm")));
        // With the account loaded, the retry has to go away along with the failure text.
        QVERIFY(!app.item(QStringLiteral("profileRetry")));
        QCOMPARE(app.text(QStringLiteral("passwordFormHeading")), language == QLatin1String("zh")
                                                                       ? QStringLiteral("设置密码")
                                                                       : QStringLiteral("Set password"));
    }

    void accountWithoutAPhone()
    {
        AppScene app(QSize(600, 1000), QStringLiteral("en"));
        QVERIFY(app.start());
        // Signs in by email instead of through signIn(), which gives an account without a phone
        // number. awaitTask holds the test until the login has its result.
        QVERIFY(testsupport::awaitTask(app.container->read<AuthRepository>()->emailLogin(
                                           QStringLiteral("a@b.cn"), QStringLiteral("246810")))
                    .isOk());
        QTRY_COMPARE(app.location(), QStringLiteral("/"));
        app.mainApp->router()->go(QStringLiteral("/settings/account-security"));
        QTRY_COMPARE(app.text(QStringLiteral("phoneLine")), QStringLiteral("Link a phone number to this account first."));
        // The read succeeded here, so the state is given as "not set", unlike the dash after a
        // failed read. The form stays away because the phone number is missing.
        QCOMPARE(app.text(QStringLiteral("passwordStatus")), QStringLiteral("Password not set"));
        QVERIFY(!app.item(QStringLiteral("passwordForm")));
        // Reached without a page beneath: back goes to the settings page.
        QVERIFY(app.clickNamed(QStringLiteral("appBarBack")));
        QTRY_COMPARE(app.location(), QStringLiteral("/settings"));
    }
};

// The macro provides the program's entry point. The moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
KESTROVA_WEB_VIEW_TEST_MAIN(TestSettingsScreens)
#include "tst_settings_screens.moc"
