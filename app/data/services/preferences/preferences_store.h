#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// The app's key-value preferences file (INI through QSettings), owner-only on disk.
// Readers throw StorageException when the file cannot be read; writers answer whether
// the store took the write. The INI backend hands bools, numbers and one-element lists
// back as text, so every typed reader parses and answers absent on garbage.
class PreferencesStore {
public:
    explicit PreferencesStore(QString filePath);
    virtual ~PreferencesStore();

    // The process's store, in the user's configuration folder.
    static std::shared_ptr<PreferencesStore> shared();
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }
    // Whether the file was there when this store was made: false on the app's first run for
    // this system user (or after the file was removed), when nothing in it was ever written.
    bool existedWhenOpened() const { return m_existedWhenOpened; }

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
    bool commit();

    QString m_filePath;
    bool m_existedWhenOpened;
    std::unique_ptr<QSettings> m_settings;
};
