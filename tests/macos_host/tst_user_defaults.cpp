#include "fake_clock.h"
#include "platform/user_defaults.h"
#include "settings_writes.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <memory>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestUserDefaults : public QObject {
    Q_OBJECT

private slots:
    // An unreadable file is kept beside it with its bytes and a fresh one takes its place,
    // holding nothing of the old one and keeping what is written across a restart. A readable
    // file keeps its values.
    void unreadableFileIsKeptAndStartedAfresh_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("defaultLocation");
        QTest::newRow("random bytes") << unreadableSettingsBytes() << true << false;
        QTest::newRow("random bytes, where the program keeps it") << unreadableSettingsBytes() << true << true;
        QTest::newRow("cut in a section name") << QByteArray("[General]\noverlay_size=2\n[Win") << true << false;
        for (const auto &[name, content] : lazilyUnreadableSettings())
            QTest::newRow(name.constData()) << content << true << false;
        QTest::newRow("valid") << QByteArray("[General]\noverlay_size=2\n") << false << false;
    }
    void unreadableFileIsKeptAndStartedAfresh()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, unreadable);
        QFETCH(bool, defaultLocation);
        QTemporaryDir dir;
        const QString path = defaultLocation ? QSettings(QSettings::IniFormat, QSettings::UserScope,
                                                         QStringLiteral("Kestrova"), QStringLiteral("host"))
                                                   .fileName()
                                             : dir.filePath(QStringLiteral("host.ini"));
        const QString given = defaultLocation ? QString() : path;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
        }
        {
            if (unreadable)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("host settings were not readable; kept as"));
            UserDefaults defaults(given);
            QCOMPARE(defaults.intForKey(QStringLiteral("overlay_size"), 1), unreadable ? 1 : 2);
            defaults.setInt(QStringLiteral("written"), 7);
        }
        const QDir folder = QFileInfo(path).dir();
        const QStringList kept = folder.entryList({QStringLiteral("host.ini.unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), unreadable ? 1 : 0);
        if (unreadable) {
            QCOMPARE(contentOf(folder.filePath(kept.first())), content);
            QCOMPARE(contentOf(path), QByteArray("[General]\nwritten=7\n"));
        }

        UserDefaults restarted(given);
        QCOMPARE(restarted.intForKey(QStringLiteral("written")), 7);
        QCOMPARE(restarted.intForKey(QStringLiteral("overlay_size"), 1), unreadable ? 1 : 2);
        QCOMPARE(folder.entryList({QStringLiteral("host.ini.unreadable-*")}, QDir::Files), kept);
    }

    // A lock QSettings cannot take fails the write at once instead of holding the window (a
    // folder there never frees). The change is read back for the rest of the run, and once the
    // lock is whole the next write takes it to disk too.
    void damagedLockFailsTheWriteAndKeepsTheChange_data()
    {
        addDamagedLockRows();
    }
    void damagedLockFailsTheWriteAndKeepsTheChange()
    {
        QFETCH(QString, lock);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("host.ini"));
        const QByteArray before = "[General]\noverlay_size=2\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), before.size());
        }
        QVERIFY(damageLock(path + ".lock", lock));
        UserDefaults defaults(path);

        const QRegularExpression notWritten("host settings not written: their lock was not free");
        QTest::ignoreMessage(QtWarningMsg, notWritten);
        QVERIFY(!defaults.setInt(QStringLiteral("overlay_size"), 0));
        QTest::ignoreMessage(QtWarningMsg, notWritten);
        QVERIFY(!defaults.setRect(QStringLiteral("frame"), QRect(10, 20, 800, 600)));
        QCOMPARE(defaults.intForKey(QStringLiteral("overlay_size"), 1), 0);
        QCOMPARE(defaults.rectForKey(QStringLiteral("frame")), QRect(10, 20, 800, 600));
        QCOMPARE(contentOf(path), before);

        QVERIFY(repairLock(path + ".lock"));
        QVERIFY(defaults.setBool(QStringLiteral("configured"), true));
        const QByteArray onDisk = contentOf(path);
        QVERIFY2(onDisk.contains("overlay_size=0") && onDisk.contains("frame=10, 20, 800, 600")
                     && onDisk.contains("configured=true"),
                 onDisk.constData());
    }

    // A change made while another program holds the lock reaches the file once the holder lets
    // go, with no later write: by the retry, or when the store goes.
    void changeMadeWhileTheLockIsHeldReachesTheFileOnceItIsFree_data()
    {
        QTest::addColumn<bool>("storeGoes");
        QTest::newRow("the retry writes it") << false;
        QTest::newRow("the store goes") << true;
    }
    void changeMadeWhileTheLockIsHeldReachesTheFileOnceItIsFree()
    {
        QFETCH(bool, storeGoes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("host.ini"));
        FakeClock clock;
        auto defaults = std::make_unique<UserDefaults>(path, &clock);
        QLockFile holder(path + ".lock");
        QVERIFY(holder.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("host settings not written: their lock was not free"));
        QVERIFY(!defaults->setInt(QStringLiteral("kstv_overlay_size_index"), 2));
        clock.advance(10 * kSettingsLockRetry.count());
        QVERIFY(!contentOf(path).contains("kstv_overlay_size_index"));

        holder.unlock();
        if (storeGoes)
            defaults.reset();
        else
            clock.advance(kSettingsLockRetry.count());
        QVERIFY2(contentOf(path).contains("kstv_overlay_size_index=2"), contentOf(path).constData());
        QCOMPARE(UserDefaults(path).intForKey(QStringLiteral("kstv_overlay_size_index")), 2);
    }

    // A folder where the file belongs is left as it is: the store says once that nothing will
    // be kept, reads defaults and takes no write.
    void folderInPlaceOfTheFileIsLeftAsItIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("host.ini"));
        QVERIFY(QDir().mkdir(path));
        const QFileDevice::Permissions mode = QFile(path).permissions();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("host settings path holds a folder .* settings will not be kept"));
        UserDefaults defaults(path);
        QCOMPARE(defaults.intForKey(QStringLiteral("overlay_size"), 1), 1);
        QVERIFY(!defaults.setInt(QStringLiteral("overlay_size"), 2));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QFile(path).permissions(), mode);
        QVERIFY(QDir(path).isEmpty());
    }
};

KESTROVA_TEST_MAIN(TestUserDefaults)
#include "tst_user_defaults.moc"
