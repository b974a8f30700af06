#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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

// What a disk fault or another program may leave in a settings file: 1 MiB of noise that no
// INI reader makes sense of, the same bytes in every run.
inline QByteArray unreadableSettingsBytes()
{
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    QRandomGenerator noise(20240611);
    noise.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / int(sizeof(quint32)));
    return bytes;
}
