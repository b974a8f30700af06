#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

// A private preferences file for one test, removed with the fixture.
class TemporaryPreferences {
public:
    TemporaryPreferences() : m_filePath(m_dir.path() + QStringLiteral("/preferences.ini")) {}
    QString filePath() const { return m_filePath; }
    QString directory() const { return m_dir.path(); }
    std::unique_ptr<QSettings> open() const
    {
        return std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
    }

private:
    QTemporaryDir m_dir;
    QString m_filePath;
};

// Noise of the given size, the same bytes in every run of a seed.
inline QByteArray noiseBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator noise(seed);
    noise.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / qsizetype(sizeof(quint32)));
    return bytes;
}

// What a disk fault or another program may leave in a settings file: 1 MiB of noise that no
// INI reader makes sense of.
inline QByteArray unreadableSettingsBytes()
{
    return noiseBytes(1 << 20, 20240611);
}

// Damage Qt 6.4 reports only at the first read of a value, not when the file is opened: it
// parses sections lazily. Named samples, for rows of a table.
inline QList<std::pair<QByteArray, QByteArray>> lazilyUnreadableSettings()
{
    QList<std::pair<QByteArray, QByteArray>> samples{{"4 KiB of NUL bytes", QByteArray(4096, '\0')}};
    for (quint32 seed = 1; seed <= 6; ++seed)
        samples.append({"4 KiB of noise, sample " + QByteArray::number(seed), noiseBytes(4096, seed)});
    samples.append({"5 MB of base64 text", noiseBytes(3'750'000, 7).toBase64()});
    return samples;
}

// Puts a lock QSettings cannot take at lockPath: a "folder" never frees; an "empty file" or a
// "noise file" just written counts as stale only after 30 s (Qt cannot read whose it is).
inline bool damageLock(const QString &lockPath, const QString &kind)
{
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(lockPath);
    QFile file(lockPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return kind == QLatin1String("empty file") || file.write(noiseBytes(64, 11)) == 64;
}

// The kinds of damage damageLock() makes, as rows of a column "lock".
inline void addDamagedLockRows()
{
    QTest::addColumn<QString>("lock");
    QTest::newRow("a folder at the lock path") << "folder";
    QTest::newRow("an empty lock file, just written") << "empty file";
    QTest::newRow("a lock file of noise, just written") << "noise file";
}

inline bool repairLock(const QString &lockPath)
{
    return QFileInfo(lockPath).isDir() ? QDir().rmdir(lockPath) : QFile::remove(lockPath);
}
