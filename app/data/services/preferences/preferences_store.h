#pragma once

#include "settings_writes.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class Clock;

// The app's key-value preferences file (INI through QSettings), owner-only on disk.
// A file whose format cannot be read is moved aside at the first access (kept beside it as
// "<file>.unreadable-<time>") and a fresh one takes its place. Readers throw StorageException
// when the file still cannot be read (it could not be moved); writers answer whether the
// store took the write: no write waits more than kSettingsLockWait for the file's lock, and a
// change that found it held is read back and goes to disk as soon as the lock is free (at the
// latest when the application quits or the store goes, SettingsWrites). The INI backend hands bools, numbers and one-element lists
// back as text, so every typed reader parses and answers absent on garbage.
class PreferencesStore {
public:
    // The clock times the retry of a change that found the lock held.
    explicit PreferencesStore(QString filePath, Clock *clock = nullptr);
    virtual ~PreferencesStore();

    // The process's store, in the user's configuration folder.
    static std::shared_ptr<PreferencesStore> shared();
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }
    // Whether the file was there when this store was made: false on the app's first run for
    // this system user (or after the file was removed), when nothing in it was ever written.
    // An unreadable file that was moved aside counts: it may have held what the fresh one lacks.
    bool existedWhenOpened() const { return m_existedWhenOpened; }
    // True once, to the first caller, when the store had to move an unreadable file aside:
    // whatever it held is back to its defaults and the user is owed one notice.
    bool takeResetNotice();

    bool containsKey(const QString &key);
    std::optional<QString> getString(const QString &key);
    std::optional<bool> getBool(const QString &key);
    std::optional<qint64> getInt(const QString &key);
    std::optional<double> getDouble(const QString &key);
    std::optional<QStringList> getStringList(const QString &key);

    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);

protected:
    // The raw access the typed members go through; tests replace them to refuse or fail.
    virtual std::optional<QVariant> readValue(const QString &key);
    virtual bool writeValue(const QString &key, const QVariant &value);
    virtual bool removeValue(const QString &key);

private:
    QSettings &settings();
    void open();
    bool commit(const QString &key, std::optional<QVariant> value);

    QString m_filePath;
    bool m_existedWhenOpened;
    bool m_resetNoticeDue = false;
    std::unique_ptr<QSettings> m_settings;
    // After m_settings: it writes what still waits when the store goes.
    SettingsWrites m_writes;
};
