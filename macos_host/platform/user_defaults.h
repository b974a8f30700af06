#pragma once

#include <QRect>
#include <QSettings>
#include <QString>

#include <memory>

// The host's own small settings store (the counterpart of the standard user defaults).
class UserDefaults {
public:
    // Tests point this at a private file; the program uses the default location.
    explicit UserDefaults(const QString &filePath = {});

    bool boolForKey(const QString &key) const;
    void setBool(const QString &key, bool value);
    QRect rectForKey(const QString &key) const;
    void setRect(const QString &key, const QRect &rect);
    int intForKey(const QString &key, int fallback = 0) const;
    void setInt(const QString &key, int value);

private:
    std::unique_ptr<QSettings> m_settings;
};
