#include "platform/user_defaults.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
};

KESTROVA_TEST_MAIN(TestUserDefaults)
#include "tst_user_defaults.moc"
