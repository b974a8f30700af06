/*
 * Shows the update prompt in a window and works it from both ends: keys and clicks go to the QML
 * items, while the updater gets its events from a platform stub that answers each command with
 * success. show() starts the prompt as a detached coroutine, which sets Scene::closed when the
 * awaited dialog ends. A scene has to be loaded before show(), and the items are then waited for,
 * since they may need turns of the event loop to appear.
 */
#include "application/updates/desktop_auto_updater.h"
#include "platform/update/desktop_updater_platform.h"
#include "ui/core/update/app_update_prompt.h"

#include "coro_wait.h"

using testsupport::awaitTask;
#include "utils/detach.h"
#include "screen_checks.h"
#include "ui/qml_text_scene.h"

#include <QDesktopServices>
#include <QDir>
#include <QScopeGuard>
#include <QTranslator>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

namespace {

// A required property has to be given as the scene is created, so load() passes prompt under that
// same name. Inside the host it is written root.prompt, because a bare prompt there would mean the
// host's own property and bind it to itself.
const char *kScene = "\n"
                     "import QtQuick\n"
                     "import Kestrova\n"
                     "Item {\n"
                     "    id: root\n"
                     "    width: 1000\n"
                     "    height: 700\n"
                     "    required property AppUpdatePrompt prompt\n"
                     "    AppUpdatePromptHost { prompt: root.prompt }\n"
                     "}\n";

class QuietPlatform : public DesktopUpdaterPlatform {
public:
    QStringList methods;
    QCoro::Task<Result<void>> invoke(QString method, QVariantMap) override
    {
        methods.append(method);
        co_return Result<void>::ok();
    }
    void listen() override {}
    void send(const QString &type, const QVariantMap &data)
    {
        // An event is one map with the name under "type" and its details in a nested map under
        // "data".
        emit event(QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}});
    }
};

// Takes over https addresses for as long as it lives and records them, so a test can tell whether
// one was opened and no browser starts.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    // Qt calls the handler by the name given here, so open() must stay a slot that takes one QUrl.
    // The registration is global to the program, which is why the destructor takes it back.
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// The order of the members counts: the updater takes the platform and the prompt takes the
// updater. The view comes after them and so is destroyed before the prompt its QML is bound to.
// closed outlives the prompt, as the coroutine behind it writes there.
struct Scene {
    bool closed = false; // the awaited prompt has closed
    QTemporaryDir dir;
    QuietPlatform platform;
    DesktopAutoUpdater updater{&platform};
    AppUpdatePrompt prompt{&updater};
    QQuickView view;
    Browser browser;

    bool load() { return showQmlTextScene(view, dir, kScene, {{QStringLiteral("prompt"), QVariant::fromValue(&prompt)}}); }
    QQuickItem *find(const char *name) const
    {
        // Hidden items with the same name are passed over. Null therefore means that nothing of
        // that name is visible, which is how the tests check that a button is absent.
        for (QQuickItem *item : view.contentItem()->findChildren<QQuickItem *>(QLatin1String(name))) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }
    void click(QQuickItem *item)
    {
        // mouseClick() wants a position in the window, so the item's centre is mapped to the scene
        // first.
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

AppUpdateDecision decision(AppUpdateAction action, const QString &url)
{
    AppUpdateDecision d;
    d.action = action;
    d.primaryUrl = url;
    d.target.version = QStringLiteral("1.2.3");
    return d;
}

// The decision is taken by value: the coroutine lives on after show() has returned, and a
// reference to the caller's decision would dangle by then.
QCoro::Task<> showing(AppUpdatePrompt *prompt, AppUpdateDecision d, bool *closed)
{
    co_await prompt->showAppUpdateDialog(std::move(d));
    *closed = true;
}

void show(Scene &scene, AppUpdateDecision d)
{
    // Cleared first, so that a second prompt on the same scene is not taken for closed because the
    // first one was.
    scene.closed = false;
    detach(showing(&scene.prompt, std::move(d), &scene.closed), &scene.prompt, "test prompt");
}

} // namespace

class TestAppUpdatePrompt : public QObject {
    Q_OBJECT
private slots:
    // A forced prompt has no Later, and neither Escape nor a tap beside it closes it; an
    // optional one closes by Later, and the address is not opened.
    void closing_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("forced") << true;
        QTest::newRow("optional") << false;
    }
    void closing()
    {
        QFETCH(bool, forced);
        Scene scene;
        QVERIFY(scene.load());
        show(scene, decision(forced ? AppUpdateAction::forceUpdate : AppUpdateAction::optionalUpdate,
                             QStringLiteral("https://example.com/download")));
        QTRY_VERIFY(scene.find("desktopUpdateBanner"));
        QCOMPARE(scene.prompt.forced(), forced);
        // The banner started one check.
        QTRY_COMPARE(scene.platform.methods.count(QStringLiteral("checkForUpdates")), 1);
        QCOMPARE(scene.find("dialogTitle")->property("text").toString(), QStringLiteral("New version available"));

        // Escape and a tap near the window's corner are tried on both kinds. The wait gives a
        // forced prompt time to close by mistake before it is looked at; an optional one has to go
        // by one of the two.
        QTest::keyClick(&scene.view, Qt::Key_Escape);
        QTest::mouseClick(&scene.view, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(100);
        if (forced) {
            QVERIFY(scene.find("desktopUpdateBanner"));
            QVERIFY(!scene.find("updateBannerLater"));
            QVERIFY(scene.prompt.showing());
            QVERIFY(!scene.closed);
            return;
        }
        QTRY_VERIFY(scene.closed);
        QVERIFY(!scene.prompt.showing());

        // Again, closed by Later.
        show(scene, decision(AppUpdateAction::optionalUpdate, QStringLiteral("https://example.com/d")));
        QTRY_VERIFY(scene.find("updateBannerLater"));
        // show() has reset closed, so the wait below can end only through this click's prompt
        // closing.
        scene.click(scene.find("updateBannerLater"));
        QTRY_VERIFY(scene.closed);
        QVERIFY(scene.browser.opened.isEmpty());
    }

    // The banner in the prompt follows the updater's download, in both languages.
    void bannerFollowsTheDownload_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        for (const int width : {600, 1440}) {
            QTest::addRow("en-%d", width) << "en" << width << "Updating 1.2.3 46%";
            QTest::addRow("zh_CN-%d", width) << "zh_CN" << width
                                             << QString::fromUtf8("\xe6\x9b\xb4\xe6\x96\xb0\xe4\xb8\xad 1.2.3 46%");
        }
    }
    void bannerFollowsTheDownload()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, title);
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral(":/i18n/kestrova_") + language + QStringLiteral(".qm")));
            // Installed before the scene is loaded, so that its texts are already looked up in
            // this language when they are first evaluated.
            QCoreApplication::installTranslator(&translator);
        }
        Scene scene;
        QVERIFY(scene.load());
        scene.view.setResizeMode(QQuickView::SizeRootObjectToView);
        scene.view.resize(width, 700);
        // The updater is initialised before the platform sends its first event; the tests that
        // send none leave this out.
        awaitTask(scene.updater.init());
        show(scene, decision(AppUpdateAction::forceUpdate, QStringLiteral("https://example.com/download")));
        QTRY_VERIFY(scene.find("updateBannerTitle"));
        scene.platform.send(QStringLiteral("update-available"), {{QStringLiteral("version"), QStringLiteral("1.2.3")}});
        // 456 of 1000 is 45.6 %, which the title rounds to 46%. With a total known, the bar is no
        // longer indeterminate.
        scene.platform.send(QStringLiteral("download-progress"),
                            {{QStringLiteral("received"), 456}, {QStringLiteral("total"), 1000}});
        QTRY_COMPARE(scene.find("updateBannerTitle")->property("text").toString(), title);
        QVERIFY(!scene.find("updateBannerProgress")->property("indeterminate").toBool());
        QQuickTest::qWaitForPolish(&scene.view);
        // The result is kept and checked at the very end, so a bad layout still gets its picture
        // taken and the translator removed.
        const bool laidOut = testsupport::verifyLayout(&scene.view, QStringLiteral("update prompt"), __FILE__, __LINE__);
        const QString dir = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
        // Pictures are an extra: they are written only when the variable names a folder.
        if (!dir.isEmpty()) {
            QTest::qWait(300);
            QDir().mkpath(dir);
            scene.view.grabWindow().save(dir + QStringLiteral("/update-prompt-%1-%2.png").arg(language).arg(width));
        }
        if (language != QLatin1String("en"))
            QCoreApplication::removeTranslator(&translator);
        QVERIFY(laidOut);
    }

    // A failed update offers Later and Retry side by side on one row, Retry at the end.
    void failureKeepsItsButtonsTogether_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const int width : {600, 1000, 1440}) {
            QTest::addRow("en-%d", width) << "en" << width;
            QTest::addRow("zh_CN-%d", width) << "zh_CN" << width;
        }
    }
    void failureKeepsItsButtonsTogether()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral(":/i18n/kestrova_") + language + QStringLiteral(".qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Runs on each way out, also when a failed check returns early. The scene is declared
        // later, so it is gone before the translator is removed. In English nothing was installed,
        // and the removal does nothing.
        const auto cleanup = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        Scene scene;
        QVERIFY(scene.load());
        scene.view.setResizeMode(QQuickView::SizeRootObjectToView);
        scene.view.resize(width, 700);
        awaitTask(scene.updater.init());
        show(scene, decision(AppUpdateAction::optionalUpdate, QStringLiteral("https://example.com/download")));
        QTRY_VERIFY(scene.find("updateBannerTitle"));
        scene.platform.send(QStringLiteral("error"), {{QStringLiteral("error"), QStringLiteral("Download failed")}});
        // The action button shows that the error has reached the banner; the positions are read
        // only after that and after the layout has settled.
        QTRY_VERIFY(scene.find("updateBannerAction"));
        QQuickItem *later = scene.find("updateBannerLater");
        QQuickItem *retry = scene.find("updateBannerAction");
        QVERIFY(later && retry);
        QQuickTest::qWaitForPolish(&scene.view);
        // Both boxes are mapped to the scene, because x and y of items with different parents
        // cannot be compared.
        const QRectF laterBox = later->mapRectToScene(QRectF(0, 0, later->width(), later->height()));
        const QRectF retryBox = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height()));
        // Centres less than one pixel apart count as one row; a button wrapped onto the next line
        // would be off by far more.
        QVERIFY2(qAbs(laterBox.center().y() - retryBox.center().y()) < 1,
                 qPrintable(QStringLiteral("Later at %1, Retry at %2").arg(laterBox.center().y()).arg(retryBox.center().y())));
        // The edges may touch but not cross, which fixes the order and rules out an overlap in one
        // check.
        QVERIFY(laterBox.right() <= retryBox.left());
        KESTROVA_VERIFY_LAYOUT(&scene.view, QStringLiteral("failed update"));
        QTest::qWait(200);
        QVERIFY(testsupport::savePicture(scene.view.grabWindow(), QStringLiteral("update_pictures"),
                                         QStringLiteral("update-failed-%1-%2").arg(language).arg(width)));
    }

    // A decision without an address shows nothing, forced or not.
    void noAddressNoPrompt()
    {
        Scene scene;
        QVERIFY(scene.load());
        show(scene, decision(AppUpdateAction::forceUpdate, QString()));
        // Checked without waiting: with an empty address the awaited dialog ends before show()
        // returns, so the flag is already set.
        QVERIFY(scene.closed);
        QVERIFY(!scene.prompt.showing());
        QVERIFY(!scene.find("desktopUpdateBanner"));
    }
};

QTEST_MAIN(TestAppUpdatePrompt)
#include "tst_app_update_prompt.moc"
