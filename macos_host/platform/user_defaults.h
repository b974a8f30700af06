#pragma once

#include "settings_writes.h"

#include <QRect>
#include <QSettings>
#include <QString>

#include <memory>

// The host's own small settings store (the counterpart of the standard user defaults). Setters
// answer whether the write was taken; none waits more than kSettingsLockWait for the file's
// lock, and a change that found it held is read back for the rest of the run and goes to disk
// with the next write that takes it.
class UserDefaults {
public:
    // Tests point this at a private file; the program uses the default location.
    explicit UserDefaults(const QString &filePath = {});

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
    SettingsWrites m_writes;
};
