#include "routing/app_router.h"
#include "test_environment.h"
#include "ui/core/utils/web_page.h"
#include "ui/core/widgets/placeholder_view_model.h"

#include <QFile>
#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

namespace {

// Whether the web engine's libraries are in this process.
bool webEngineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

} // namespace

// The web engine costs start-up time and tens of megabytes: it is loaded only when a web
// page screen is shown, and that screen still shows the page it was given. Built twice: under
// the software renderer, and on GL (the Xvfb fixture's Mesa), where the app makes no shared
// GL context for the engine at start and the page must still be drawn.
class TestWebViewScreen : public QObject {
    Q_OBJECT
private slots:
    void webEngineStartsWithTheFirstPage()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Other screens load without it.
        AppRouter router(nullptr);
        RouteEntry landing(RoutePage{QStringLiteral("/onboarding"), QStringLiteral("/onboarding"), QStringLiteral("OnboardingScreen")},
                           false, QUrl());
        PlaceholderViewModel viewModel(QStringLiteral("/onboarding"));
        QQmlComponent placeholder(&engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/PlaceholderScreen.qml")));
        std::unique_ptr<QObject> other(placeholder.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&viewModel)},
             {QStringLiteral("routeEntry"), QVariant::fromValue(&landing)},
             {QStringLiteral("router"), QVariant::fromValue(&router)}}));
        QVERIFY2(other, qPrintable(placeholder.errorString()));
        QVERIFY(!webEngineLoaded());
        QVERIFY(!QOpenGLContext::globalShareContext());

        const QColor paper(31, 122, 58);
        const QUrl page(QStringLiteral("data:text/html,<body style='background:rgb(31,122,58)'><h1>Terms</h1>"
                                       "<p>Text to draw.</p></body>"));
        RouteEntry entry(RoutePage{QStringLiteral("/settings"), QStringLiteral("/settings"), QStringLiteral("webPage"),
                                   RoutePageKind::standard, false,
                                   {{QStringLiteral("title"), QStringLiteral("Terms")}, {QStringLiteral("url"), page}},
                                   {}},
                         false, QUrl());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/WebViewScreen.qml")));
        std::unique_ptr<QObject> screen(
            component.createWithInitialProperties({{QStringLiteral("routeEntry"), QVariant::fromValue(&entry)}}));
        QVERIFY2(screen, qPrintable(component.errorString()));
        QVERIFY(webEngineLoaded());
        QObject *view = nullptr;
        QTRY_VERIFY((view = screen->findChild<QObject *>(QStringLiteral("webView"))));
        QCOMPARE(view->property("url").toUrl(), page);

        // Drawn in a window: the page loads and shows instead of crashing the app (under the
        // software renderer, as on a computer without GL drivers) or drawing nothing (on GL,
        // whose context shares nothing with the engine's).
        QQuickWindow window;
        window.resize(480, 360);
        auto *item = qobject_cast<QQuickItem *>(screen.get());
        QVERIFY(item);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(480, 360));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!screen->findChild<QObject *>(QStringLiteral("webPageUnavailable"))->property("visible").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(view->property("loadProgress").toInt(), 100, 20000);
        QTRY_VERIFY(!view->property("loading").toBool());
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        QTRY_VERIFY(frames.count() > 0);
        QObject *pageView = view;
        const auto pageDrawn = [&] {
            const QPoint middle = qobject_cast<QQuickItem *>(pageView)->mapToScene({40, 200}).toPoint();
            return window.grabWindow().pixelColor(middle) == paper;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawn(), 10000);
    }
};

int main(int argc, char *argv[])
{
    testsupport::prepareEnvironment();
    // As the program starts it: the renderer chosen, then the web view's set-up, then the
    // application.
#ifndef KESTROVA_WEB_VIEW_ON_GL
    qputenv("QT_QUICK_BACKEND", "software");
#endif
    prepareWebViewSupport();
    QApplication app(argc, argv);
    TestWebViewScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_view_screen.moc"
