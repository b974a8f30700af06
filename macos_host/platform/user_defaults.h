#pragma once

#include "settings_writes.h"

#include <QRect>
#include <QSettings>
#include <QString>

#include <memory>

class Clock;

// The host's own small settings store (the counterpart of the standard user defaults). Setters
// answer whether the write was taken; none waits more than kSettingsLockWait for the file's
// lock, and a change that found it held is read back and goes to disk as soon as the lock is
// free (at the latest when the application quits or the store goes, SettingsWrites).
class UserDefaults {
public:
    // Tests point this at a private file; the program uses the default location. The clock
    // times the retry of a change that found the lock held.
    explicit UserDefaults(const QString &filePath = {}, Clock *clock = nullptr);

    bool boolForKey(const QString &key) const;
    bool setBool(const QString &key, bool value);
    QRect rectForKey(const QString &key) const;
    bool setRect(const QString &key, const QRect &rect);
    int intForKey(const QString &key, int fallback = 0) const;
    bool setInt(const QString &key, int value);

private:
    QVariant value(const QString &key) const;
    bool write(const QString &key, const QVariant &value);

    std::unique_ptr<QSettings> m_settings;
    // After m_settings: it writes what still waits when the store goes.
    SettingsWrites m_writes;
};
