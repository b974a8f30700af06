#include "ui/app_scene.h"

#include "idle_frames.h"

// A screen left open with nothing happening on it draws no frames: no animation, spinner or
// repeating timer runs, shown or hidden. Real windows (the Xvfb fixture), where a running
// animation anywhere in the window keeps the render loop drawing.
class TestIdleScreens : public QObject {
    Q_OBJECT

private slots:
    void init() { testsupport::failOnQmlWarnings(); }

    void screenLeftOpenDrawsNothing_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        QTest::newRow("home") << "/" << "interviewHomeScreen" << 1280;
        QTest::newRow("home, narrow") << "/" << "interviewHomeScreen" << 600;
        QTest::newRow("materials") << "/resumes" << "resumeListScreen" << 1280;
        QTest::newRow("knowledge base") << "/knowledge-base" << "knowledgeBaseScreen" << 1280;
        QTest::newRow("job analyses") << "/jd-analysis" << "jdAnalysisScreen" << 1280;
        QTest::newRow("mock workbench") << "/mock-interview" << "mock-interview-workbench" << 1280;
        QTest::newRow("settings") << "/settings" << "settingScreen" << 1280;
    }
    void screenLeftOpenDrawsNothing()
    {
        QFETCH(QString, location);
        QFETCH(QString, page);
        QFETCH(int, width);
        AppScene app(QSize(width, 800), QStringLiteral("en"));
        QVERIFY(app.start());
        QVERIFY(app.signIn());
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("homeShell")), testsupport::kEventWaitMs);
        if (location != QLatin1String("/"))
            app.mainApp->router()->go(location);
        QTRY_VERIFY_WITH_TIMEOUT(app.item(page), testsupport::kEventWaitMs);
        app.settle();
        const int frames = testsupport::framesWhileIdle(&app.window);
        QVERIFY2(frames == 0, qPrintable(QStringLiteral("%1 frames in 2 s; running: %2")
                                             .arg(frames)
                                             .arg(testsupport::animatingObjects(&app.window).join(QStringLiteral("; ")))));
        // Nothing hidden waits to draw either.
        const QStringList running = testsupport::animatingObjects(&app.window);
        QVERIFY2(running.isEmpty(), qPrintable(running.join(QStringLiteral("; "))));
    }
};

KESTROVA_WEB_VIEW_TEST_MAIN(TestIdleScreens)

#include "tst_idle_screens.moc"
