#pragma once

#include <QEvent>
#include <QLockFile>
#include <QMap>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>
#include <utility>

// QSettings writes a file under "<file>.lock" and waits for that lock without a limit, on the
// thread that writes: the stores' UI thread. A live writer holds it for milliseconds. A lock
// still held after this is damaged (a folder in its place never frees; a lock file nobody can
// read counts as stale only after 30 s) or belongs to a program that hangs: the write fails.
inline constexpr std::chrono::milliseconds kSettingsLockWait{500};

// Qt parses an INI file's sections at their first read and only then reports a format error:
// every section is read here, so the status tells before anything is decided on the file.
inline bool settingsUnreadable(QSettings &settings)
{
    settings.allKeys();
    return settings.status() == QSettings::FormatError;
}

namespace settings_writes_detail {
class DropAutomaticSync : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::UpdateRequest; }
};
} // namespace settings_writes_detail

// QSettings syncs itself from the event loop after each change, and that sync waits for the
// lock without a limit. Settings opened by a store sync only through SettingsWrites::write.
inline void syncOnlyWhenAsked(QSettings &settings)
{
    settings.installEventFilter(new settings_writes_detail::DropAutomaticSync(&settings));
}

// A store's writes through its QSettings, none of them waiting longer than kSettingsLockWait.
// A change whose write could not take the lock is kept here: reads see it for the rest of the
// run, and the next write that takes the lock writes it too. Until then, a write only looks
// whether the lock came free: the window already waited once.
class SettingsWrites {
public:
    enum class Result { written, lockHeld, failed };

    // What the store holds for key: a change still to write, else what QSettings reads.
    std::optional<QVariant> read(QSettings &settings, const QString &key) const
    {
        if (const auto unwritten = m_unwritten.constFind(key); unwritten != m_unwritten.constEnd())
            return *unwritten;
        if (!settings.contains(key))
            return std::nullopt;
        return settings.value(key);
    }

    // Sets key to value, or removes it when value is empty. `failed`: the lock was taken but
    // QSettings could not write (its status says why).
    Result write(QSettings &settings, const QString &key, std::optional<QVariant> value)
    {
        m_unwritten.insert(key, std::move(value));
        {
            // Let go at once: QSettings' own sync takes it next. A lock that cannot be made
            // at all (no permission) fails that sync at once, as it should.
            QLockFile lock(settings.fileName() + QStringLiteral(".lock"));
            const bool taken = lock.tryLock(m_lockHeld ? std::chrono::milliseconds::zero() : kSettingsLockWait);
            m_lockHeld = !taken && lock.error() == QLockFile::LockFailedError;
        }
        if (m_lockHeld)
            return Result::lockHeld;
        for (auto change = m_unwritten.cbegin(); change != m_unwritten.cend(); ++change) {
            if (change.value())
                settings.setValue(change.key(), *change.value());
            else
                settings.remove(change.key());
        }
        m_unwritten.clear();
        settings.sync();
        return settings.status() == QSettings::NoError ? Result::written : Result::failed;
    }

private:
    QMap<QString, std::optional<QVariant>> m_unwritten; // empty: removed
    bool m_lockHeld = false;
};
