/*
 * Checks the banner's model without any QML. Its title, progress and button follow the updater's
 * phase; the version on offer comes from the service's status until the updater names one. Events
 * sent through the platform stub take effect before send() returns, so the banner is read right
 * after them, while the commands the updater asks for are collected in methods. Where a test sends
 * events, the updater's init() is awaited first.
 */
#include "application/updates/app_update_status.h"
#include "application/updates/desktop_auto_updater.h"
#include "platform/update/desktop_updater_platform.h"
#include "ui/core/update/desktop_update_banner_model.h"

#include "coro_wait.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

using testsupport::awaitTask;

namespace {

// The framework: commands recorded, events sent by the test.
class FakePlatform : public DesktopUpdaterPlatform {
public:
    QStringList methods;
    QCoro::Task<Result<void>> invoke(QString method, QVariantMap) override
    {
        // A command is only noted and answered with success. It starts nothing, so the updater
        // hears of a download or a failure just when the test calls send().
        methods.append(method);
        co_return Result<void>::ok();
    }
    void listen() override {}
    void send(const QString &type, const QVariantMap &data = {})
    {
        emit event(QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}});
    }
};

// The service's answer: an optional update to the version the test sets.
class FakeUpdates : public AppUpdateRepository {
public:
    QString version;
    // The argument is ignored and version is read on each call, so a test changes the answer by
    // setting the field and checking again.
    QCoro::Task<Result<AppUpdateDecision>> checkForUpdate(bool) override
    {
        AppUpdateDecision decision;
        decision.action = AppUpdateAction::optionalUpdate;
        decision.primaryUrl = QStringLiteral("https://example.com/dl");
        decision.target.version = version;
        co_return Result<AppUpdateDecision>::ok(decision);
    }
    QCoro::Task<Result<AppInfoSnapshot>> getCurrentAppInfo() override { co_return Result<AppInfoSnapshot>::ok({}); }
};

} // namespace

class TestDesktopUpdateBannerModel : public QObject {
    Q_OBJECT
private slots:
    // The banner's title as the download moves, in both languages; before the updater names
    // a version, the service's newest one.
    void title_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("atZero");
        QTest::addColumn<QString>("moving");
        QTest::newRow("en") << false << "Updating 1.2.3" << "Updating 1.2.3 46%";
        QTest::newRow("zh") << true << QString::fromUtf8("\xe6\x9b\xb4\xe6\x96\xb0\xe4\xb8\xad 1.2.3")
                            << QString::fromUtf8("\xe6\x9b\xb4\xe6\x96\xb0\xe4\xb8\xad 1.2.3 46%");
    }
    void title()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, atZero);
        QFETCH(QString, moving);
        QTranslator translator;
        if (chinese) {
            QVERIFY(translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        FakePlatform platform;
        DesktopAutoUpdater updater(&platform);
        awaitTask(updater.init());
        FakeUpdates updates;
        // Differs from the 1.2.3 of the event below, so the title shows which of the two sources
        // it was taken from.
        updates.version = QStringLiteral("1.0.9");
        AppUpdateStatus status(&updates);
        QVERIFY(awaitTask(status.check()).isOk());
        DesktopUpdateBannerModel banner(&updater, &status);
        // The titles are read while the translator is installed and compared after it is removed;
        // calling title() down there would give the untranslated text.
        const QString offered = banner.title();
        platform.send(QStringLiteral("update-available"), {{QStringLiteral("version"), QStringLiteral("1.2.3")}});
        const QString first = banner.title();
        const bool firstIndeterminate = banner.indeterminate();
        platform.send(QStringLiteral("download-progress"), {{QStringLiteral("received"), 456}, {QStringLiteral("total"), 1000}});
        const QString second = banner.title();
        if (chinese)
            QCoreApplication::removeTranslator(&translator);
        // Only the end is compared, so the same check holds in both languages.
        QVERIFY2(offered.endsWith(QLatin1String(" 1.0.9")), qPrintable(offered));
        QCOMPARE(first, atZero);
        // The version is known but no progress has come yet: the bar is indeterminate and the
        // title has no percentage. After 456 of 1000 the progress is 0.456 and the title says 46%.
        QVERIFY(firstIndeterminate);
        QCOMPARE(second, moving);
        QVERIFY(!banner.indeterminate());
        QCOMPARE(banner.progress(), 0.456);
        QVERIFY(banner.laterAllowed());
        // Halves are rounded up: 45.5 gives 46 and 44.5 gives 45. The second value matters, since
        // rounding halves to the even neighbour would give 46 for the first as well but 44 here.
        QCOMPARE(DesktopUpdateBannerModel::percent(0.455), 46);
        QCOMPARE(DesktopUpdateBannerModel::percent(0.445), 45);
    }

    // A newer answer of the service renames the offer on a banner already shown.
    void followsTheServicesAnswer()
    {
        FakePlatform platform;
        DesktopAutoUpdater updater(&platform);
        FakeUpdates updates;
        AppUpdateStatus status(&updates);
        DesktopUpdateBannerModel banner(&updater, &status);
        QSignalSpy changed(&banner, &DesktopUpdateBannerModel::changed);
        // No check has run and the updater has named no version, so the title ends without a
        // number.
        QCOMPARE(banner.title(), QStringLiteral("New version available"));
        updates.version = QStringLiteral("2.0.0");
        QVERIFY(awaitTask(status.check(true)).isOk());
        // One check gives one changed(), although the updater itself has not moved.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(banner.title(), QStringLiteral("New version available 2.0.0"));
    }

    // What start() and the main button ask of the updater in each phase.
    void commands_data()
    {
        QTest::addColumn<QString>("event"); // brings the updater to the phase; empty: idle
        QTest::addColumn<QString>("actionLabel");
        QTest::addColumn<QStringList>("onStart");
        QTest::addColumn<QStringList>("onAction");
        const QStringList check{QStringLiteral("checkForUpdates")};
        // start() asks for a check when idle or after a failure, and leaves a running or finished
        // download alone. The button works in the phases where it has a label: it installs when
        // the update is ready and checks again after a failure.
        QTest::newRow("idle") << QString() << QString() << check << QStringList();
        QTest::newRow("downloading") << "update-available" << QString() << QStringList() << QStringList();
        QTest::newRow("ready") << "update-ready" << "Install & Relaunch" << QStringList()
                               << QStringList{QStringLiteral("installUpdate")};
        QTest::newRow("failed") << "error" << "Retry" << check << check;
    }
    void commands()
    {
        QFETCH(QString, event);
        QFETCH(QString, actionLabel);
        QFETCH(QStringList, onStart);
        QFETCH(QStringList, onAction);
        FakePlatform platform;
        DesktopAutoUpdater updater(&platform);
        awaitTask(updater.init());
        if (!event.isEmpty())
            platform.send(event, {{QStringLiteral("version"), QStringLiteral("1.2.3")}});
        // The status may be null; these phases are read from the updater alone.
        DesktopUpdateBannerModel banner(&updater, nullptr);
        QCOMPARE(banner.actionLabel(), actionLabel);
        // Drops whatever was asked for during the set-up, so the list holds just what start()
        // causes.
        platform.methods.clear();
        banner.start();
        QTRY_COMPARE(platform.methods, onStart);
        platform.methods.clear();
        // start() may have moved the phase on; the action is asked of the phase it was in.
        if (!event.isEmpty())
            platform.send(event, {{QStringLiteral("version"), QStringLiteral("1.2.3")}});
        // Idle has no event to send again, so there the action comes after the check that start()
        // asked for, and must still add no command.
        banner.runAction();
        QTRY_COMPARE(platform.methods, onAction);
    }
};

QTEST_GUILESS_MAIN(TestDesktopUpdateBannerModel)
#include "tst_desktop_update_banner_model.moc"
