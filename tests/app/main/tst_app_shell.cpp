#include "account_routes.h"
#include "coro_wait.h"
#include "config/app_settings_provider.h"
#include "config/providers_remote.h"
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "engine.h"
#include "local_service_fixture.h"
#include "main/app_main.h"
#include "main/main_app.h"
#include "test_environment.h"
#include "ui/core/notifications/notification_manager.h"

#include <algorithm>
#include <functional>
#include <QQuickItem>

// The application as it starts: container, root view, router and settings, against the
// local stand-in of the service.
class TestAppShell : public QObject {
    Q_OBJECT

    struct App {
        LocalServiceFixture service;
        Engine engine{QStringLiteral("main")};
        ServiceContainer *container = new ServiceContainer(&engine);
        MainApp *mainApp = nullptr;

        // beforeStart runs once the stand-in is up, before the application starts.
        explicit App(const std::function<void(LocalService &)> &beforeStart = {})
        {
            if (beforeStart)
                beforeStart(service.service());
            providersRemote(*container, ServiceEnvironment{
                                            engine.appMessenger(),
                                            ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), service.port()}});
            mainApp = runMainApp(engine, container);
            // The size a window gives the root: pages make the layout of their size class.
            qobject_cast<QQuickItem *>(engine.rootObject())->setSize(QSizeF(1000, 760));
            engine.notifyFrameRendered(); // the first frame: settings load, hooks go in
        }
        QString location() const { return mainApp->router()->location(); }
        // The label of the landing page's Start button, in the language the page shows.
        QString landingStart() const
        {
            const auto starts = engine.rootObject()->findChildren<QObject *>(QStringLiteral("landing-start"));
            return starts.isEmpty() ? QString() : starts.last()->property("label").toString();
        }
        QString homeTitle() const
        {
            const auto titles = engine.rootObject()->findChildren<QObject *>(QStringLiteral("homeTitle"));
            return titles.isEmpty() ? QString() : titles.last()->property("text").toString();
        }
        ToastModel *toasts() const { return mainApp->notifications()->toasts(); }
    };

    static void store(const QString &locale, const std::optional<QString> &token)
    {
        PreferencesStore::shared()->setString(QStringLiteral("app_locale"), locale);
        SharedPreferencesService preferences(PreferencesStore::shared(), SecretStore::shared());
        QVERIFY(testsupport::awaitTask(preferences.saveToken(token)).isOk());
    }

private slots:
    void init()
    {
        PreferencesStore::shared()->remove(QStringLiteral("app_locale"));
        store(QStringLiteral("zh"), std::nullopt);
        PreferencesStore::shared()->remove(QStringLiteral("app_locale"));
    }

    void signInThenSessionExpiry()
    {
        App app;
        QTRY_COMPARE(app.location(), QStringLiteral("/landing"));
        QCOMPARE(PreferencesStore::shared()->getString(QStringLiteral("app_locale")).value_or(QString()),
                 QStringLiteral("zh")); // a fresh start writes Chinese
        QTRY_COMPARE(app.landingStart(), QStringLiteral("开始使用"));

        auto *auth = app.container->read<AuthRepository>();
        const VoidResult signedIn = testsupport::awaitTask(
            auth->smsLogin(QStringLiteral("+8613800000000"), QLatin1String(AccountStandIn::kDevelopmentCode)));
        QVERIFY2(signedIn.isOk(), qPrintable(signedIn.toString()));
        QTRY_COMPARE(app.location(), QStringLiteral("/")); // the router leaves the sign-in pages
        SharedPreferencesService preferences(PreferencesStore::shared(), SecretStore::shared());
        const Result<std::optional<QString>> token = testsupport::awaitTask(preferences.fetchToken());
        QVERIFY(token.isOk() && token.value());

        QVERIFY(testsupport::awaitTask(app.container->read<UserRepository>()->getUserProfile()).isOk());
        // Other start-up calls (the update check) may land after it, so look for the profile read itself.
        const auto &requests = app.service.service().requests();
        const auto profile = std::find_if(requests.crbegin(), requests.crend(), [](const LocalService::Request &r) {
            return r.path == QLatin1String("/api/user/profile");
        });
        QVERIFY(profile != requests.crend());
        QCOMPARE(profile->header("authorization"), "Bearer " + token.value()->toUtf8());

        accountStandIn(app.service.service())->expireAllTokens();
        QVERIFY(testsupport::awaitTask(app.container->read<UserRepository>()->getUserProfile()).isError());
        QTRY_COMPARE(app.location(), QStringLiteral("/login"));
        QCOMPARE(app.toasts()->rowCount(), 1);
        QCOMPARE(app.toasts()->messageAt(0), QStringLiteral("登录已过期，请重新登录"));
    }

    void storedLanguageAppliesAfterTheFirstFrame_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("name");
        QTest::newRow("en") << "en" << "en" << "English";
        QTest::newRow("fr") << "fr" << "en" << "Unknown";
        QTest::newRow("zh_TW") << "zh_TW" << "zh" << "中文";
    }
    void storedLanguageAppliesAfterTheFirstFrame()
    {
        QFETCH(QString, stored);
        QFETCH(QString, interface);
        QFETCH(QString, name);
        // Start-up asks the service where to land, so the stored token must be a live one.
        App app([&](LocalService &service) {
            const QString phone = QStringLiteral("+8613800000007");
            store(stored, accountStandIn(service)->signIn(phone, phone, QString()));
        });
        QTRY_COMPARE(app.mainApp->localeName(), interface);
        QCOMPARE(app.mainApp->settings()->getCurrentLocaleName(), name);
        QTRY_COMPARE(app.location(), QStringLiteral("/")); // a stored token opens the home shell
        QVERIFY(app.mainApp->router()->stack().first()->isShell());
        QTRY_COMPARE(app.homeTitle(), interface == QLatin1String("en") ? QStringLiteral("Next interview")
                                                                        : QStringLiteral("下一场面试"));

        // The stand-in no longer knows the token: a signed request gets 401. The notice is in
        // the interface's language.
        accountStandIn(app.service.service())->expireAllTokens();
        (void)testsupport::awaitTask(app.container->read<UserRepository>()->getUserProfile());
        QTRY_COMPARE(app.location(), QStringLiteral("/login"));
        QCOMPARE(app.toasts()->rowCount(), 1);
        QCOMPARE(app.toasts()->messageAt(0), interface == QLatin1String("en")
                                                 ? QStringLiteral("Your session has expired. Please sign in again.")
                                                 : QStringLiteral("登录已过期，请重新登录"));
    }
};

KESTROVA_GUI_TEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
