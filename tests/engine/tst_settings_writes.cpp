#include "settings_writes.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QCoreApplication>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
};

KESTROVA_TEST_MAIN(TestSettingsWrites)
#include "tst_settings_writes.moc"
