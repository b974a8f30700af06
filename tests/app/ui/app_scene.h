#pragma once

#include "captcha_routes.h"
#include "config/providers_remote.h"
#include "coro_wait.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/resume/resume_import_pending_store.h"
#include "config/service_container.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "engine.h"
#include "local_service_fixture.h"
#include "main/app_main.h"
#include "main/main_app.h"
#include "quick_item_search.h"
#include "screen_checks.h"
#include "test_environment.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/utils/web_page.h"
#include "ui/sign_in_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QFile>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <optional>

// The whole app in a window against the local stand-in of the service, as a user meets it:
// its root view, router and services, with the captcha test page of the stand-in.
struct AppScene {
    // The QML files the engine has resolved, by file name: what the window has compiled.
    struct LoadedFiles : QQmlAbstractUrlInterceptor {
        QStringList names;
        QUrl intercept(const QUrl &url, DataType type) override
        {
            if (type == QmlFile)
                names << url.fileName();
            return url;
        }
    };
    LoadedFiles loaded;
    LocalServiceFixture service;
    Engine engine{QStringLiteral("main")};
    ServiceContainer *container = new ServiceContainer(&engine);
    MainApp *mainApp = nullptr;
    QQuickWindow window;

    AppScene(QSize size, const QString &language, CaptchaStandIn::Answer captcha = CaptchaStandIn::Answer::pass)
    {
        testsupport::failOnQmlWarnings();
        PreferencesStore::shared()->setString(QStringLiteral("app_locale"), language);
        QFile::remove(QDir::homePath() + QStringLiteral("/test-secrets.json"));
        captchaStandIn(service.service())->setAnswer(captcha);
        providersRemote(*container, ServiceEnvironment{engine.appMessenger(),
                                                       ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                                                 service.port()}});
        keepSecretsPrivate(*container);
        engine.qmlEngine()->addUrlInterceptor(&loaded);
        mainApp = runMainApp(engine, container);
        auto *root = qobject_cast<QQuickItem *>(engine.rootObject());
        root->setParentItem(window.contentItem());
        window.resize(size);
        root->setSize(size);
        window.show();
    }
    bool start()
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        engine.notifyFrameRendered(); // the stored language applies after the first frame
        return QTest::qWaitFor([this] { return location() == QLatin1String("/landing"); }, testsupport::kEventWaitMs);
    }
    QString location() const { return mainApp->router()->location(); }
    // Fails the running test when what the window shows has a layout fault.
    bool checkLayout()
    {
        settle();
        return testsupport::verifyLayout(&window, location(), __FILE__, __LINE__);
    }
    LocalService &stub() { return service.service(); }
    QQuickItem *root() const { return qobject_cast<QQuickItem *>(engine.rootObject()); }
    // The showing item of that name on the page the router shows.
    // In the scene as drawn (popups included) and not hidden.
    static QQuickItem *find(QQuickItem *from, const QString &name) { return testsupport::findShownItem(from, name); }
    QQuickItem *item(const QString &name) const { return find(window.contentItem(), name); }
    QQuickItem *page(const QString &name) const { return item(name); }
    // Laid out as the next frame shows it.
    void settle() { QQuickTest::qWaitForPolish(&window); }
    // Scrolls the pages that hold the item until it shows in full.
    void reveal(QQuickItem *item)
    {
        for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            const QRectF box = item->mapRectToItem(parent, QRectF(0, 0, item->width(), item->height()));
            const double contentY = parent->property("contentY").toDouble();
            if (box.bottom() > parent->height())
                parent->setProperty("contentY", contentY + box.bottom() - parent->height() + 16);
            else if (box.top() < 0)
                parent->setProperty("contentY", contentY + box.top() - 16);
            settle();
        }
    }
    // Until the item has stopped moving (a page's push transition). Each look lasts long enough
    // for an animation tick to come due, so two still looks in a row mean it has stopped.
    void waitUntilStill(QQuickItem *item)
    {
        QPointF last = item->mapToScene(QPointF());
        QDeadlineTimer limit(testsupport::kEventWaitMs);
        for (int still = 0; still < 2 && !limit.hasExpired();) {
            QTest::qWait(30);
            const QPointF now = item->mapToScene(QPointF());
            still = now == last ? still + 1 : 0;
            last = now;
        }
    }
    void click(QQuickItem *item)
    {
        settle();
        waitUntilStill(item);
        // In the window once the page has laid itself out: a page still growing can leave a
        // first scroll short.
        const auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
        QDeadlineTimer limit(testsupport::kEventWaitMs);
        do {
            reveal(item);
            waitUntilStill(item);
        } while (!QRectF(QPointF(), QSizeF(window.size())).contains(centre()) && !limit.hasExpired());
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre().toPoint());
    }
    bool clickNamed(const QString &name)
    {
        if (!QTest::qWaitFor([&] { return item(name) != nullptr; }, testsupport::kEventWaitMs))
            return false;
        settle();
        click(item(name));
        return true;
    }
    // Types into the named field (an AuthTextField, or any item that takes text).
    bool type(const QString &fieldName, const QString &text)
    {
        if (!QTest::qWaitFor([&] { return item(fieldName) != nullptr; }, testsupport::kEventWaitMs))
            return false;
        QQuickItem *field = item(fieldName);
        QQuickItem *input = field->findChild<QQuickItem *>(QStringLiteral("authTextInput"));
        (input ? input : field)->forceActiveFocus();
        keys(text);
        return true;
    }
    // Typed into whatever has the keyboard focus.
    void keys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        if (!found)
            return QString();
        if (QQuickItem *label = found->findChild<QQuickItem *>(QStringLiteral("buttonLabel")))
            return label->property("text").toString();
        return found->property("text").toString();
    }
    QList<QJsonObject> bodies(const char *path) { return bodiesTo(stub(), QLatin1String(path)); }
    QStringList toasts() const
    {
        QStringList shown;
        ToastModel *model = mainApp->notifications()->toasts();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->messageAt(row);
        return shown;
    }
    // Signed in by SMS code through the app's own repository; the guard then leaves the
    // sign-in pages.
    bool signIn(const QString &phone = QStringLiteral("+8613800000000"))
    {
        const VoidResult result = testsupport::awaitTask(
            container->read<AuthRepository>()->smsLogin(phone, QStringLiteral("246810")));
        return result.isOk();
    }
    // The account scope of whoever is signed in; nothing when nobody is.
    std::optional<QString> signedInAccount()
    {
        const Result<QString> scope = testsupport::awaitTask(
            container->read<ResumeImportAccountScopeProvider>()->currentAccountScope());
        return scope.isOk() ? std::optional<QString>(scope.value()) : std::nullopt;
    }
    // The preferences outlive a scene: imports a test left running would be taken up again by
    // the next scene's session, against a stand-in that never heard of their jobs.
    static bool clearPendingImports(const QString &account)
    {
        SharedPreferencesService preferences(PreferencesStore::shared(), nullptr);
        SharedPreferencesResumeImportPendingStore imports(&preferences);
        return testsupport::awaitTask(imports.clear(account)).isOk();
    }
    // Every showing control that assistive technology can press, by name; an empty name
    // is a control nobody can tell apart.
    QStringList pressableNames()
    {
        settle();
        testsupport::waitUntilStill(&window);
        QStringList names;
        collectPressable(QAccessible::queryAccessibleInterface(&window), names);
        return names;
    }
    static void collectPressable(QAccessibleInterface *node, QStringList &names)
    {
        if (!node || node->state().invisible)
            return;
        const QAccessibleActionInterface *actions = node->actionInterface();
        if (actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            names << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            collectPressable(node->child(i), names);
    }
    // What assistive technology can read of every showing node: its name and its description.
    QStringList spokenTexts()
    {
        settle();
        testsupport::waitUntilStill(&window);
        QStringList said;
        collectSpoken(QAccessible::queryAccessibleInterface(&window), said);
        return said;
    }
    static void collectSpoken(QAccessibleInterface *node, QStringList &said)
    {
        if (!node || node->state().invisible)
            return;
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
            const QString text = node->text(kind);
            if (!text.isEmpty())
                said << text;
        }
        for (int i = 0; i < node->childCount(); ++i)
            collectSpoken(node->child(i), said);
    }
    // The window as drawn now, once laid out; null when it drew next to nothing. What it
    // shows must pass the layout check.
    QImage picture()
    {
        settle();
        checkLayout();
        const QImage image = window.grabWindow();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        return colours.size() > 20 ? image : QImage();
    }
};

// Tests that show the captcha's web view start the web engine before the application object.
#define KESTROVA_WEB_VIEW_TEST_MAIN(TestObject)                                    \
    int main(int argc, char *argv[])                                               \
    {                                                                              \
        testsupport::prepareEnvironment();                                         \
        prepareWebViewSupport();                                                   \
        QApplication app(argc, argv);                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                   \
        TestObject tc;                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                 \
        return QTest::qExec(&tc, argc, argv);                                      \
    }
