#include "fake_clock.h"
#include "settings_writes.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QLockFile>

#include <memory>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray kBefore = "[General]\nkept=before\n";

// A settings file as a store opens it, with the store's writes over it on a fake clock.
struct Store {
    TemporaryPreferences prefs;
    FakeClock clock;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<SettingsWrites> writes;

    Store()
    {
        QFile file(prefs.filePath());
        if (file.open(QIODevice::WriteOnly))
            file.write(kBefore);
        file.close();
        settings = prefs.open();
        syncOnlyWhenAsked(*settings);
        SettingsWrites::Options options;
        options.clock = &clock;
        writes = std::make_unique<SettingsWrites>(options);
    }
    QString lockPath() const { return prefs.filePath() + QStringLiteral(".lock"); }
    QByteArray onDisk() const { return contentOf(prefs.filePath()); }
};

} // namespace

class TestSettingsWrites : public QObject {
    Q_OBJECT

private slots:
    // QSettings syncs itself from the event loop after a change, waiting for its lock without
    // a limit; a write that failed leaves such a change behind. Settings a store opened leave
    // it to their next write: with a folder at the lock path, the event loop goes on.
    void eventLoopLeavesAChangeToTheNextWrite()
    {
        TemporaryPreferences prefs;
        const QByteArray before = "[General]\nkept=before\n";
        {
            QFile file(prefs.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), before.size());
        }
        QSettings settings(prefs.filePath(), QSettings::IniFormat);
        syncOnlyWhenAsked(settings);
        QVERIFY(damageLock(prefs.filePath() + ".lock", QStringLiteral("folder")));
        settings.setValue(QStringLiteral("left"), QStringLiteral("behind"));
        QCoreApplication::sendPostedEvents(&settings);
        QCOMPARE(settings.value(QStringLiteral("left")), QVariant(QStringLiteral("behind")));
        QCOMPARE(contentOf(prefs.filePath()), before);

        QVERIFY(repairLock(prefs.filePath() + ".lock"));
        SettingsWrites writes;
        QCOMPARE(writes.write(settings, QStringLiteral("next"), QVariant(1)), SettingsWrites::Result::written);
        QVERIFY(contentOf(prefs.filePath()).contains("left=behind"));
    }

    // Another program holds the lock while the user changes a setting: the change waits,
    // nothing is written while the lock stays held, and once the holder lets go it reaches the
    // file with no later write: by the retry, else when the application quits or the store
    // goes, whichever comes first.
    void changeMadeWhileTheLockIsHeldReachesTheFileOnceItIsFree_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the retry writes it") << "retry";
        QTest::newRow("the application quits") << "quit";
        QTest::newRow("the store goes") << "store goes";
    }
    void changeMadeWhileTheLockIsHeldReachesTheFileOnceItIsFree()
    {
        QFETCH(QString, then);
        Store store;
        QLockFile holder(store.lockPath());
        QVERIFY(holder.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings not written: their lock was not free"));
        QCOMPARE(store.writes->write(*store.settings, QStringLiteral("app_locale"), QVariant(QStringLiteral("en"))),
                 SettingsWrites::Result::lockHeld);
        QCOMPARE(store.writes->read(*store.settings, QStringLiteral("app_locale")),
                 std::optional<QVariant>(QStringLiteral("en")));
        store.clock.advance(10 * kSettingsLockRetry.count());
        QCOMPARE(store.onDisk(), kBefore);
        QCOMPARE(store.writes->unwritten(), 1);

        holder.unlock();
        if (then == QLatin1String("retry")) {
            store.clock.advance(kSettingsLockRetry.count());
            QCOMPARE(store.writes->unwritten(), 0);
            QCOMPARE(store.clock.pendingTimers(), 0); // nothing waits: the retry stops
        } else if (then == QLatin1String("quit")) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        } else {
            store.writes.reset();
        }
        QVERIFY2(store.onDisk().contains("app_locale=en") && store.onDisk().contains("kept=before"),
                 store.onDisk().constData());
    }

    // A lock still held when the application quits gets one bounded wait, and the change it
    // keeps from the file is logged as lost, once.
    void changeStillLockedOutAtTheEndIsLoggedOnce()
    {
        Store store;
        QLockFile holder(store.lockPath());
        QVERIFY(holder.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings not written: their lock was not free"));
        store.writes->write(*store.settings, QStringLiteral("app_locale"), QVariant(QStringLiteral("en")));
        const QRegularExpression lost("settings not written before closing: their lock was still held after "
                                      + QString::number(kSettingsLastLockWait.count()) + " ms; 1 changes are lost");
        QTest::ignoreMessage(QtWarningMsg, lost);
        QTest::failOnWarning(lost);
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        store.writes.reset();
        QCOMPARE(store.onDisk(), kBefore);
    }
};

KESTROVA_TEST_MAIN(TestSettingsWrites)
#include "tst_settings_writes.moc"
