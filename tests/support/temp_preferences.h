#pragma once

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
