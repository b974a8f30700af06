#include "data/services/captcha/html_loader.h"
#include "test_environment.h"
#include "ui/auth/view_models/captcha_view_model.h"
#include "ui/core/utils/web_page.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

class TestCaptchaDialog : public QObject {
    Q_OBJECT
private slots:
    // The sign-in captcha is the first web page most users meet: it starts the engine itself,
    // here under the software renderer as on a computer without GL drivers.
    void captchaShowsWithoutGl()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        HtmlLoader loader(nullptr, std::nullopt);
        CaptchaPrompt prompt(&loader, [] { return QStringLiteral("en"); });
        auto request = prompt.request();
        QVERIFY(prompt.current());

        QQuickWindow window;
        window.resize(480, 560);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/auth/widgets/CaptchaDialog.qml")));
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue(window.contentItem())},
             {QStringLiteral("prompt"), QVariant::fromValue(&prompt)}}));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starting the web engine takes seconds on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), 30000);
        QObject *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = dialog->findChild<QObject *>(QStringLiteral("captchaWebView"))), 30000);
        // The page itself needs the provider's servers; the view drawing it is what broke.
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("loading").toBool() || view->property("loadProgress").toInt() > 0, 30000);
        window.update();
        QTRY_VERIFY(frames.count() > 0);
        QTest::qWait(1000);
        prompt.dialogClosed();
    }
};

int main(int argc, char *argv[])
{
    testsupport::prepareEnvironment();
    qputenv("QT_QUICK_BACKEND", "software");
    prepareWebViewSupport();
    QApplication app(argc, argv);
    TestCaptchaDialog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_captcha_dialog.moc"
