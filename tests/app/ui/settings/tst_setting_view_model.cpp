/*
 * Runs the settings, account security and font size view models under Qt Test against in-memory
 * repositories that give the answers a test sets and record the calls they get. The settings and
 * account security tests build a Scene, set the answers on its fakes and then create the view
 * model, whose first profile read follows from construction alone. Answers come through
 * coroutines, so expected results are polled with the QTRY_ macros, while a short qWait gives an
 * unwanted late effect time to show before its absence is checked. The two fakes with a hold flag
 * can suspend a call, which lets a test act while it is still running.
 */
#include "application/updates/app_update_status.h"
#include "config/app_settings_provider.h"
#include "coro_wait.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/api/user/user_api.h"
#include "data/services/preferences/preferences_store.h"
#include "temp_preferences.h"
#include "test_environment.h"
#include "fake_clock.h"
#include "ui/settings/view_models/account_security_view_model.h"
#include "ui/settings/view_models/font_size_view_model.h"
#include "ui/settings/view_models/setting_view_model.h"
#include "ui/sign_in_test_support.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTranslator>

namespace {

// Fields not set here keep UserProfile's defaults. accountSecurityCode() relies on that for
// hasPassword being false, and accountSecuritySave() sets the flag itself.
UserProfile profileWith(const QString &phone, const QString &email, qint64 points)
{
    UserProfile profile;
    profile.id = QStringLiteral("7");
    profile.phone = phone;
    profile.email = email;
    profile.point = points;
    return profile;
}

// A repository whose answers the test sets; a held answer waits for release().
class FakeUsers : public QObject, public UserRepository {
    Q_OBJECT
public:
    // Empty means the read fails with a NetworkException. A test may replace it between reads to
    // change what the next one returns.
    std::optional<Result<UserProfile>> profile;
    // Unlike profile this has no fallback: redeemCode() dereferences it, so it must be set before
    // a code is let through to the end.
    std::optional<Result<PromotionCode>> redeemed;
    // Failed reads count too, since the counter moves before the answer is chosen.
    int profileReads = 0;
    QStringList codes;
    // Looked at when redeemCode() is called, so it must be set beforehand. Profile reads ignore it
    // and are answered at once.
    bool hold = false;
    UserProfileStore *profiles = nullptr; // where each read lands, as the real repository's do

    QCoro::Task<Result<UserProfile>> getUserProfile() override
    {
        ++profileReads;
        Result<UserProfile> read = profile.value_or(Result<UserProfile>::error(NetworkException(QStringLiteral("offline"))));
        // Records successful reads alone, and does so before returning, so the store already holds
        // the new balance when the caller resumes.
        if (profiles && read.isOk())
            profiles->record(read.value());
        co_return read;
    }
    QCoro::Task<Result<PromotionCode>> redeemCode(QString code) override
    {
        // Noted before any wait, exactly as received, so a test can see what trimming the view
        // model did.
        codes << code;
        // Waits for the next emission, so release() wakes a call that is already suspended here
        // and does nothing for one made later.
        if (hold)
            co_await qCoro(this, &FakeUsers::released);
        // Read after the wait, so a held call returns whatever is set at the time of release.
        co_return *redeemed;
    }
    void release() { emit released(); }

signals:
    void released();
};

// Answers update checks from decision, with the same hold and release arrangement as FakeUsers.
// The current app version is never held back, so it can arrive whatever the check does.
class FakeUpdates : public QObject, public AppUpdateRepository {
    Q_OBJECT
public:
    // Dereferenced without a fallback, so a test that starts a check must set it first.
    std::optional<Result<AppUpdateDecision>> decision;
    int checks = 0;
    bool hold = false;
    QCoro::Task<Result<AppUpdateDecision>> checkForUpdate(bool forceRefresh) override
    {
        // The count and the flag are taken before the wait, which lets updateCheck() examine both
        // while the check is still pending.
        ++checks;
        forced = forceRefresh;
        if (hold)
            co_await qCoro(this, &FakeUpdates::released);
        co_return *decision;
    }
    QCoro::Task<Result<AppInfoSnapshot>> getCurrentAppInfo() override
    {
        AppInfoSnapshot info;
        // The version that accountLine() and failedProfileKeepsDashes() expect to see on the page.
        info.version = QStringLiteral("2.3.4");
        co_return Result<AppInfoSnapshot>::ok(info);
    }
    void release() { emit released(); }
    // The forceRefresh argument of the latest check; an earlier check's value is overwritten.
    bool forced = false;

signals:
    void released();
};

// Answers without suspending, so there is nothing to release. The counters move before success or
// refusal is decided and therefore count attempts, not successes.
class FakeAuth : public AuthRepository {
public:
    // Empty means logging out succeeds.
    std::optional<VoidResult> logoutResult;
    int logouts = 0;
    std::optional<QString> maskedPhone; // none: the code request is refused
    int codeRequests = 0;
    bool refuseSave = false;
    int saves = 0;
    QCoro::Task<bool> isAuthenticated() override { co_return true; }
    QCoro::Task<Result<QString>> requestPasswordCode(CaptchaRequest) override
    {
        ++codeRequests;
        // The refusal is an ApiError rather than a NetworkException, so it reaches the page as an
        // answer from the service and not as a lost connection.
        if (!maskedPhone)
            co_return Result<QString>::error(ApiError(200, 400100, QStringLiteral("{}")));
        co_return Result<QString>::ok(*maskedPhone);
    }
    QCoro::Task<VoidResult> setPassword(QString, QString) override
    {
        // A refused save is counted as well, which is why accountSecuritySave() expects 1 for both
        // the refused and the saved row.
        ++saves;
        if (refuseSave)
            co_return VoidResult::error(ApiError(200, 400101, QStringLiteral("{}")));
        co_return VoidResult::ok();
    }
    QCoro::Task<VoidResult> logout() override
    {
        ++logouts;
        co_return logoutResult.value_or(VoidResult::ok());
    }
};

// Fills the accountApi slot of the services; no test here looks at the outcome of a deletion.
class FakeAccountApi : public AccountApi {
public:
    QCoro::Task<VoidResult> deleteAccount() override { co_return VoidResult::ok(); }
};

// Opened addresses land here instead of in a browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot: QDesktopServices calls the handler by the name given to setUrlHandler().
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// The settings, account security and font size pages' logic with fakes for the services
// they call.
class TestSettingViewModel : public QObject {
    Q_OBJECT

    struct Scene {
        // The order of these members matters. They are built from top to bottom, and store needs
        // the path from file just as updateStatus needs the address of updates. They are destroyed
        // in reverse, so vm, being last, goes before the fakes whose plain pointers it was given.
        TemporaryPreferences file;
        std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(file.filePath());
        // The lambda captures this, so the provider is tied to this Scene staying where it is.
        AppSettingsProvider settings{[this] { return store; }};
        FakeUsers users;
        FakeUpdates updates;
        AppUpdateStatus updateStatus{&updates};
        FakeAuth auth;
        FakeAccountApi account;
        RecordingNotifications notes;
        std::unique_ptr<SettingViewModel> vm;

        // Passing std::nullopt leaves users.profile empty, which makes the profile read fail.
        explicit Scene(std::optional<UserProfile> profile = profileWith("+8613812345678", "a@b.cn", 1234))
        {
            if (profile)
                users.profile = Result<UserProfile>::ok(*profile);
        }
        // Set the fakes' answers before calling this, because the view model begins loading
        // without a further call. The Scene keeps ownership: the returned pointer is good until vm
        // is reset or make() is called again.
        SettingViewModel *make(UserProfileStore *profiles = nullptr)
        {
            SettingViewModel::Services services;
            services.profiles = profiles;
            // The fake gets the same store as the view model, so a read made through the
            // repository shows up there. With the default null no store takes part.
            users.profiles = profiles;
            services.accountApi = &account;
            services.appUpdates = &updates;
            services.updateStatus = &updateStatus;
            services.auth = &auth;
            services.users = &users;
            services.settings = &settings;
            services.notifications = &notes;
            services.links = AppLinks{QStringLiteral("https://kestrova.example"), QStringLiteral("https://forms.example/delete"),
                                      QStringLiteral("https://chat.example/kf"), QStringLiteral("help@kestrova.example")};
            vm = std::make_unique<SettingViewModel>(services);
            return vm.get();
        }
    };

private slots:
    void accountLine_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shown");
        // The +86 prefix is dropped and the middle four of the eleven digits are hidden:
        // 13812345678 becomes 138****5678.
        QTest::newRow("phone and e-mail: the masked phone") << "+8613812345678" << "a@b.cn" << "138****5678";
        QTest::newRow("no phone: the e-mail") << "" << "a@b.cn" << "a@b.cn";
    }
    void accountLine()
    {
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(QString, shown);
        Scene s(profileWith(phone, email, 1234));
        SettingViewModel *vm = s.make();
        // Loading finishes later, so this line polls. Once the account line is there the remaining
        // values are expected to be there too and are compared directly.
        QTRY_COMPARE(vm->displayId(), shown);
        QCOMPARE(vm->pointsText(), QStringLiteral("1,234 Points"));
        QCOMPARE(vm->appVersion(), QStringLiteral("2.3.4"));
        QVERIFY(vm->load()->succeeded());
    }

    // The page shows the balance every screen shows: a read elsewhere (the sidebar after a
    // purchase, a live session's balance read) reaches it, its own read after a redeem reaches
    // the others through the profile store, and a language switch redraws it.
    void balanceFollowsTheStoreAndTheLanguage()
    {
        Scene s(profileWith("+8613812345678", "", 4000));
        UserProfileStore profiles;
        SettingViewModel *vm = s.make(&profiles);
        QTRY_COMPARE(vm->pointsText(), QStringLiteral("4,000 Points"));
        QSignalSpy changed(vm, &SettingViewModel::changed);

        // Stands for a balance read made by another screen. The page must follow within this call,
        // hence the plain compare, and must signal exactly once.
        profiles.recordPoints(4250);
        QCOMPARE(vm->pointsText(), QStringLiteral("4,250 Points"));
        QCOMPARE(changed.count(), 1);

        s.users.redeemed = Result<PromotionCode>::ok(PromotionCode::fiveHundredPoints);
        // Set before redeeming so that the read which follows the redeem finds it: 4,250 plus the
        // 500 granted gives 4,750.
        s.users.profile = Result<UserProfile>::ok(profileWith("+8613812345678", "", 4750));
        QVERIFY(vm->redeem(QStringLiteral("CODE-1")));
        // Polls the store and not the page, which shows that the page's own read was passed on to
        // the other screens.
        QTRY_COMPARE(profiles.points(), std::optional<qint64>(4750));
        QCOMPARE(vm->pointsText(), QStringLiteral("4,750 Points"));

        changed.clear();
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        // Installing a translator sends the language change event before it returns, so the single
        // signal and the new text can be checked at once. The spy was cleared above to leave out
        // the signals of the balance changes.
        QCoreApplication::installTranslator(&chinese);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(vm->pointsText(), QStringLiteral("4,750 \u70b9"));
        // Removing it sends the same event again, so the text must return to English; it also
        // keeps the Chinese texts out of later tests.
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(vm->pointsText(), QStringLiteral("4,750 Points"));
    }

    void failedProfileKeepsDashes()
    {
        Scene s(std::nullopt);
        SettingViewModel *vm = s.make();
        // A failed load has a result as well, so waiting for one ends in either case and the next
        // line tells which it was.
        QTRY_VERIFY(vm->load()->hasResult());
        QVERIFY(vm->load()->failed());
        QCOMPARE(vm->displayId(), QStringLiteral("-"));
        // The number alone gives way to a dash; the unit stays.
        QCOMPARE(vm->pointsText(), QStringLiteral("\u2014 Points"));
        QCOMPARE(vm->appVersion(), QStringLiteral("2.3.4")); // the version came anyway
        // On this page a failed profile read is silent, unlike on the account security page, where
        // accountSecurityProfileFailure() expects a message.
        QVERIFY(s.notes.errors.isEmpty());
    }

    // What a redeemed code tells the user, by its grant or by the service's refusal.
    void redeem_data()
    {
        QTest::addColumn<int>("grant");        // -1: refused
        QTest::addColumn<int>("businessCode"); // 0: not an ApiError
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("500 points") << int(PromotionCode::fiveHundredPoints) << 0
                                    << "Redeem success, you get 500 points" << QStringList{};
        QTest::newRow("100 points") << int(PromotionCode::oneHundredPointsForGroup) << 0
                                    << "Redeem success, you get 100 points" << QStringList{};
        QTest::newRow("a grant this app does not know") << int(PromotionCode::unknown) << 0
                                                       << "Redeem success, you get unknown points" << QStringList{};
        QTest::newRow("401001") << -1 << 401001 << ""
                                << QStringList{"Redeem failed, please confirm your code is correct and not expired"};
        for (const int code : {406001, 406002, 406003})
            QTest::addRow("%d", code) << -1 << code << ""
                                      << QStringList{"Redemption failed, please check if your code has been used"};
        // This refusal must produce neither a card nor an error, in contrast to the codes around
        // it.
        QTest::newRow("401002: nothing") << -1 << 401002 << "" << QStringList{};
        QTest::newRow("not a service refusal") << -1 << 0 << ""
                                               << QStringList{"An error occurred, please try again later."};
    }
    void redeem()
    {
        QFETCH(int, grant);
        QFETCH(int, businessCode);
        QFETCH(QString, card);
        QFETCH(QStringList, errors);
        Scene s;
        // The grant is looked at first, then the business code. The row "401001" has grant -1 and
        // code 401001 and so becomes an ApiError; -1 with 0 becomes a network failure. Since -1
        // marks a refusal, the enum values used in the rows must not be negative.
        if (grant >= 0)
            s.users.redeemed = Result<PromotionCode>::ok(PromotionCode(grant));
        else if (businessCode)
            s.users.redeemed = Result<PromotionCode>::error(ApiError(200, businessCode, QStringLiteral("{}")));
        else
            s.users.redeemed = Result<PromotionCode>::error(NetworkException(QStringLiteral("offline")));
        SettingViewModel *vm = s.make();
        // Lets the first load make its read, so that the counts of 1 and 2 below tell whether
        // redeeming caused another.
        QTRY_COMPARE(s.users.profileReads, 1);

        // A code of nothing but white space is turned down with false and never reaches the
        // repository.
        QVERIFY(!vm->redeem(QStringLiteral(" \t")));
        QVERIFY(s.users.codes.isEmpty());
        // The blanks around the code are removed before it is sent, as the recorded CODE-1 shows.
        QVERIFY(vm->redeem(QStringLiteral("  CODE-1 ")));
        QTRY_VERIFY(vm->redeemCode()->hasResult());
        QCOMPARE(s.users.codes, QStringList{"CODE-1"});
        QCOMPARE(s.notes.errors, errors);
        if (card.isEmpty()) {
            QCOMPARE(s.notes.cards.size(), 0);
            // A second read would come late, so the count is checked after a pause; comparing at
            // once could pass too early.
            QTest::qWait(20);
            QCOMPARE(s.users.profileReads, 1);
            return;
        }
        QCOMPARE(s.notes.cards.size(), 1);
        QCOMPARE(s.notes.cards.first().message, card);
        QCOMPARE(s.notes.cards.first().title, QStringLiteral("Redeem Code"));
        QCOMPARE(s.notes.cards.first().seconds, 5);
        QCOMPARE(s.notes.cards.first().tone, NotificationTone::success);
        QTRY_COMPARE(s.users.profileReads, 2); // the balance is read again
    }

    // Destroys the view model while its redeem is suspended in the repository, then lets the
    // answer arrive. The late answer must show no card and start no profile read, though the code
    // itself was accepted.
    void redeemAfterThePageIsGone()
    {
        Scene s;
        s.users.redeemed = Result<PromotionCode>::ok(PromotionCode::fiveHundredPoints);
        s.users.hold = true;
        SettingViewModel *vm = s.make();
        // The first read has to be over, or the final count of 1 could not be told apart from a
        // read after the redeem.
        QTRY_COMPARE(s.users.profileReads, 1);
        QVERIFY(vm->redeem(QStringLiteral("CODE-2")));
        // Must come before release(), since the case under test is an answer that finds its page
        // gone. The fake belongs to the Scene and outlives the page.
        s.vm.reset();
        s.users.release();
        QTest::qWait(50);
        QVERIFY(s.notes.cards.isEmpty());
        QCOMPARE(s.users.profileReads, 1);
    }

    void updateCheck_data()
    {
        QTest::addColumn<int>("action");  // -1: the check fails
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<QStringList>("infos");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("optional update") << int(AppUpdateAction::optionalUpdate) << "https://dl.example/2.4" << true
                                         << QStringList{} << QStringList{};
        QTest::newRow("forced update") << int(AppUpdateAction::forceUpdate) << "https://dl.example/2.4" << true
                                       << QStringList{} << QStringList{};
        // An update with nowhere to download it from is treated as no update: no prompt, just the
        // message that the version is the latest.
        QTest::newRow("optional update without an address")
            << int(AppUpdateAction::optionalUpdate) << "" << false << QStringList{"Already latest version"} << QStringList{};
        QTest::newRow("nothing to do") << int(AppUpdateAction::none) << "" << false << QStringList{"Already latest version"}
                                       << QStringList{};
        QTest::newRow("check failed") << -1 << "" << false << QStringList{} << QStringList{"Failed to check update"};
    }
    void updateCheck()
    {
        QFETCH(int, action);
        QFETCH(QString, url);
        QFETCH(bool, prompt);
        QFETCH(QStringList, infos);
        QFETCH(QStringList, errors);
        Scene s;
        if (action < 0)
            s.updates.decision = Result<AppUpdateDecision>::error(NetworkException(QStringLiteral("offline")));
        else {
            AppUpdateDecision decision;
            decision.action = AppUpdateAction(action);
            decision.target.version = QStringLiteral("2.4.0");
            decision.primaryUrl = url;
            s.updates.decision = Result<AppUpdateDecision>::ok(decision);
        }
        // Keeps the first check pending. Without this it could finish before the second call,
        // which would then be free to start a check of its own.
        s.updates.hold = true;
        SettingViewModel *vm = s.make();
        QSignalSpy prompted(vm, &SettingViewModel::updatePromptRequested);
        vm->checkForUpdate();
        vm->checkForUpdate(); // a tap while it runs starts nothing and shows nothing
        QCOMPARE(s.updates.checks, 1);
        // A check asked for by the user must pass forceRefresh as true.
        QVERIFY(s.updates.forced);
        s.updates.release();
        QTRY_VERIFY(vm->checkAppUpdate()->hasResult());
        // The prompt or message may follow the result, and this also leaves time for an unwanted
        // second one.
        QTest::qWait(20);
        QCOMPARE(prompted.size(), prompt ? 1 : 0);
        if (prompt) {
            // The signal carries the version, the address and whether the update is forced, in
            // that order.
            QCOMPARE(prompted.at(0).at(0).toString(), QStringLiteral("2.4.0"));
            QCOMPARE(prompted.at(0).at(1).toString(), url);
            QCOMPARE(prompted.at(0).at(2).toBool(), action == int(AppUpdateAction::forceUpdate));
        }
        QCOMPARE(s.notes.infos, infos);
        QCOMPARE(s.notes.errors, errors);
    }

    void failedLogoutSaysSo()
    {
        Scene s;
        s.auth.logoutResult = VoidResult::error(StorageException(QStringLiteral("locked")));
        SettingViewModel *vm = s.make();
        vm->logout()->trigger();
        QTRY_COMPARE(s.notes.errors, QStringList{"Error while logging out"});
        // If the result stayed, the failure could still be standing when the next logout is
        // triggered.
        QVERIFY(!vm->logout()->hasResult()); // cleared once told
        s.auth.logoutResult = VoidResult::ok();
        vm->logout()->trigger();
        QTRY_COMPARE(s.auth.logouts, 2);
        QTest::qWait(20);
        // Still the one error from the first attempt: the successful logout adds none.
        QCOMPARE(s.notes.errors.size(), 1);
    }

    // Chinese interface: the chat link outside the app; otherwise the address on the clipboard.
    void contact_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("opensChat");
        QTest::newRow("Chinese") << "zh" << "Customer Service" << true;
        QTest::newRow("English") << "en" << "help@kestrova.example" << false;
    }
    void contact()
    {
        QFETCH(QString, language);
        QFETCH(QString, value);
        QFETCH(bool, opensChat);
        Scene s;
        // Waits until the language is set, because both the contact line and what a tap does
        // depend on it.
        testsupport::awaitTask(s.settings.setLocale(parseStoredLocale(language)));
        OpenedUrls opened;
        // The handler holds for the whole process and not just for this test, so it is taken off
        // again right after contact().
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
        // A known text makes it possible to prove that the Chinese case leaves the clipboard
        // alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        SettingViewModel *vm = s.make();
        QCOMPARE(vm->contactValue(), value);
        vm->contact();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        if (opensChat) {
            QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://chat.example/kf"))});
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            QVERIFY(s.notes.infos.isEmpty());
        } else {
            QVERIFY(opened.urls.isEmpty());
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("help@kestrova.example"));
            QCOMPARE(s.notes.infos, QStringList{"Copied to clipboard"});
        }
    }

    // The language dialog's rows: code and own name, in the supported order.
    void languagesAreRowsWithRoles()
    {
        LanguageListModel model;
        // Attached while the model is still empty, so it also watches the change made by
        // setEntries() below; a broken model contract is reported as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Scene s;
        SettingViewModel *vm = s.make();
        // The rows are read through their roles, as a view would, and then fed into the separate
        // model to show that they come out the same.
        QList<LanguageListModel::Entry> entries;
        for (int row = 0; row < vm->languages()->rowCount(); ++row) {
            const QModelIndex index = vm->languages()->index(row);
            entries.append({index.data(LanguageListModel::CodeRole).toString(),
                            index.data(LanguageListModel::NameRole).toString()});
        }
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).code, QStringLiteral("en"));
        QCOMPARE(entries.at(0).name, QStringLiteral("English"));
        QCOMPARE(entries.at(1).code, QStringLiteral("zh"));
        QVERIFY(!entries.at(1).name.isEmpty());
        model.setEntries(entries);
        QCOMPARE(model.rowCount(), 2);
        // The role name is what a QML delegate uses to reach the value, so renaming it would break
        // such a delegate without a compile error.
        QCOMPARE(model.roleNames().value(LanguageListModel::CodeRole), QByteArray("code"));
        QCOMPARE(model.index(0).data(LanguageListModel::NameRole).toString(), QStringLiteral("English"));
    }

    void rowValuesFollowTheSettings()
    {
        Scene s;
        SettingViewModel *vm = s.make();
        QSignalSpy changed(vm, &SettingViewModel::settingsChanged);
        // Nothing has been chosen yet in this test, so these are the values the page starts with.
        QCOMPARE(vm->fontScaleText(), QStringLiteral("1.0x"));
        QCOMPARE(vm->languageCode(), QStringLiteral("zh"));
        QCOMPARE(vm->languages()->rowCount(), 2);
        vm->chooseLanguage(QStringLiteral("en"));
        QTRY_COMPARE(s.settings.locale(), QStringLiteral("en"));
        QCOMPARE(vm->languageName(), QStringLiteral("English"));
        // The choice must reach the preferences under this key and not just the provider in
        // memory.
        QCOMPARE(s.store->getString(QStringLiteral("app_locale")).value_or(QString()), QStringLiteral("en"));
        testsupport::awaitTask(s.settings.setFontScale(1.2));
        QCOMPARE(vm->fontScaleText(), QStringLiteral("1.2x"));
        // One signal for the language and one for the font scale at the least; further ones are
        // allowed.
        QVERIFY(changed.size() >= 2);
    }

    // The account security page: a code only behind a passed captcha, its countdown, and
    // what each failure says.
    void accountSecurityCode_data()
    {
        QTest::addColumn<QString>("captcha");  // the page's message; empty: the user closes it
        QTest::addColumn<bool>("serviceRefuses");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("infos");
        QTest::newRow("sent") << QString::fromLatin1(CaptchaPlayer::kPass) << false << 1 << QStringList{}
                              << QStringList{"Code sent"};
        QTest::newRow("captcha closed") << "" << false << 0 << QStringList{} << QStringList{};
        QTest::newRow("captcha failed: closed without a word") << R"({"ret": 9})" << false << 0 << QStringList{}
                                                               << QStringList{};
        QTest::newRow("refused by the service") << QString::fromLatin1(CaptchaPlayer::kPass) << true << 1
                                                << QStringList{"Failed to send verification code"} << QStringList{};
    }
    void accountSecurityCode()
    {
        QFETCH(QString, captcha);
        QFETCH(bool, serviceRefuses);
        QFETCH(int, requests);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, infos);
        Scene s(profileWith("+8613812345678", "", 0));
        // An empty optional makes FakeAuth refuse. The number differs from the profile's on
        // purpose, so that the page can be seen to switch to the one the service returned.
        s.auth.maskedPhone = serviceRefuses ? std::optional<QString>() : std::optional<QString>("186****0001");
        FakeClock clock;
        // The fake clock lets the countdown run through a full minute without any real waiting.
        AccountSecurityViewModel page(&s.users, &s.auth, new CaptchaPrompt(nullptr, {}), &s.notes, &clock);
        CaptchaPlayer player(page.captcha());
        // Set before the request is triggered, since the player answers the captcha with it once
        // that is shown.
        player.message = captcha;
        QTRY_VERIFY(!page.loading());
        QCOMPARE(page.maskedPhone(), QStringLiteral("138****5678"));
        QVERIFY(!page.hasPassword());
        page.requestCodeCommand()->trigger();
        // The order of these waits matters. In the rows that expect no request the count matches
        // at once and proves nothing, so the captcha must first have been shown and closed.
        QTRY_COMPARE(player.shown, 1);
        QTRY_VERIFY(!page.captcha()->current());
        QTRY_COMPARE(s.auth.codeRequests, requests);
        QTRY_COMPARE(s.notes.infos, infos);
        QCOMPARE(s.notes.errors, errors);
        QVERIFY(!page.requestCodeCommand()->running());
        // A row without an info message is one where no code was sent, so there must be no
        // countdown and the user may try again straight away.
        if (infos.isEmpty()) {
            QCOMPARE(page.countdown(), 0);
            QVERIFY(page.codeButtonEnabled());
            return;
        }
        QCOMPARE(page.maskedPhone(), QStringLiteral("186****0001")); // as the service gave it
        QCOMPARE(page.countdown(), 60);
        QVERIFY(!page.codeButtonEnabled());
        page.requestCodeCommand()->trigger(); // nothing while counting down
        // One second takes 60 to 59, and the remaining 59,000 ms take it to exactly 0, where the
        // button comes back.
        clock.advance(1000);
        QCOMPARE(page.countdown(), 59);
        clock.advance(59000);
        QCOMPARE(page.countdown(), 0);
        QVERIFY(page.codeButtonEnabled());
        // The countdown must stop its timer at zero and not keep ticking.
        QCOMPARE(clock.pendingTimers(), 0);
        // Still 1, so the trigger during the countdown sent nothing.
        QCOMPARE(s.auth.codeRequests, 1);
    }

    void accountSecuritySave_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("serviceRefuses");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("saved");
        // One character short of the minimum of eight.
        QTest::newRow("seven characters") << "246810" << "abcdefg" << "abcdefg" << false
                                          << QStringList{"Use 8–128 characters and no more than 512 bytes"} << false;
        QTest::newRow("confirmation differs") << "246810" << "abcdefgh" << "abcdefgX" << false
                                              << QStringList{"Passwords do not match"} << false;
        QTest::newRow("refused code") << "111111" << "abcdefgh" << "abcdefgh" << true
                                      << QStringList{"Could not save password. Check the code and try again."} << false;
        QTest::newRow("saved") << "246810" << "abcdefgh" << "abcdefgh" << false << QStringList{} << true;
    }
    void accountSecuritySave()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, serviceRefuses);
        QFETCH(QStringList, errors);
        QFETCH(bool, saved);
        Scene s(profileWith("+8613812345678", "", 0));
        s.auth.refuseSave = serviceRefuses;
        FakeClock clock;
        AccountSecurityViewModel page(&s.users, &s.auth, new CaptchaPrompt(nullptr, {}), &s.notes, &clock);
        QTRY_VERIFY(page.hasProfile());
        page.setCode(QStringLiteral("12345"));
        page.setNewPassword(password);
        page.setConfirmPassword(confirmation);
        // With both passwords filled in, the code of five digits is what keeps the button off.
        QVERIFY(!page.saveEnabled()); // five digits
        page.setCode(code);
        // Holds for the short and the differing passwords too: the button does not judge them, and
        // their messages appear when the save is triggered.
        QVERIFY(page.saveEnabled());
        // Swapped in after the first load, so hasPassword can turn true on the page solely through
        // a new read after the save.
        s.users.profile = Result<UserProfile>::ok([] {
            UserProfile p = profileWith("+8613812345678", "", 0);
            p.hasPassword = true;
            return p;
        }());
        page.savePasswordCommand()->trigger();
        QTRY_VERIFY(!page.savePasswordCommand()->running());
        QTest::qWait(20);
        QCOMPARE(s.notes.errors, errors);
        // Reads as (serviceRefuses || saved) ? 1 : 0. The two rows that fail on the password rules
        // must stop before the service is called.
        QCOMPARE(s.auth.saves, serviceRefuses || saved ? 1 : 0);
        if (saved) {
            QTRY_COMPARE(s.notes.infos,
                         QStringList{"Password saved. You can now log in with your phone and password."});
            QVERIFY(page.hasPassword()); // the profile was read again
            // A successful save empties the fields, whereas a failed one keeps them so that the
            // user can correct the entry.
            QCOMPARE(page.code(), QString());
            QCOMPARE(page.newPassword(), QString());
        } else {
            QCOMPARE(page.newPassword(), password); // the fields keep their contents
            QCOMPARE(page.code(), code);
        }
    }

    void accountSecurityProfileFailure()
    {
        Scene s(std::nullopt);
        FakeClock clock;
        AccountSecurityViewModel page(&s.users, &s.auth, new CaptchaPrompt(nullptr, {}), &s.notes, &clock);
        QTRY_VERIFY(!page.loading());
        // Compares the whole list, so a message shown twice would fail as well.
        QCOMPARE(s.notes.errors, QStringList{"Login failed"});
        QVERIFY(!page.hasProfile());
        page.requestCodeCommand()->trigger(); // no phone: nothing
        // Gives a captcha that should not open the time to do so.
        QTest::qWait(20);
        QVERIFY(!page.captcha()->current());
    }

    // The font size page previews its scale and stores it only when confirmed.
    void fontSize()
    {
        TemporaryPreferences file;
        auto store = std::make_shared<PreferencesStore>(file.filePath());
        // The lambda holds its own reference to the store, so the provider can ask for it at any
        // time in this test.
        AppSettingsProvider settings([store] { return store; });
        {
            // The inner block ends the page's life without confirm(). What follows checks that
            // neither the provider nor the stored preferences took over the previewed 1.5.
            FontSizeViewModel page(&settings);
            QCOMPARE(page.tempFontScale(), 1.0);
            // Positions count from 0. The values checked here fit steps of 0.1 starting at 0.8:
            // 0.8 is position 0, 1.0 is 2 and 1.5 is 7.
            QCOMPARE(page.position(), 2); // the third of eight
            QCOMPARE(page.scaleText(), QStringLiteral("1.0x"));
            page.setTempFontScale(1.5);
            QCOMPARE(page.position(), 7);
            QCOMPARE(page.scaleText(), QStringLiteral("1.5x"));
        } // left without confirming
        QCOMPARE(settings.fontScale(), 1.0);
        QVERIFY(!store->getDouble(QStringLiteral("app_font_scale")).has_value());

        FontSizeViewModel page(&settings);
        QSignalSpy closed(&page, &FontSizeViewModel::closeRequested);
        // Floating-point steps leave a tiny excess over 0.8, which must still be matched to the
        // first position.
        page.setTempFontScale(0.8000000000000002); // a slider's value
        QCOMPARE(page.position(), 0);
        page.confirm();
        // The request to close comes after confirm(), so it is awaited before the provider and the
        // store are checked.
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(settings.fontScale(), 0.8);
        // The fallback of 0 makes a missing entry fail the comparison.
        QCOMPARE(store->getDouble(QStringLiteral("app_font_scale")).value_or(0), 0.8);
    }
};

// Supplies the program's entry point. The moc include after it is needed because the classes with
// Q_OBJECT are defined in this source file and not in a header.
KESTROVA_GUI_TEST_MAIN(TestSettingViewModel)
#include "tst_setting_view_model.moc"
