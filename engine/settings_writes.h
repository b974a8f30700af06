#pragma once

#include <QEvent>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;

Q_DECLARE_LOGGING_CATEGORY(lcSettingsWrites)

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

// While a change waits for a held lock, the lock is looked at again this often, without
// waiting: the change goes to disk as soon as the lock is free, never holding the window.
inline constexpr std::chrono::milliseconds kSettingsLockRetry{1000};
// When the application quits or the store goes away, what still waits gets this long for the
// lock: a quit that waits on another program must still feel like one.
inline constexpr std::chrono::milliseconds kSettingsLastLockWait{2000};

// A store's writes through its QSettings, none of them waiting longer than kSettingsLockWait.
// A change whose write could not take the lock is kept here: reads see it, a timer on the
// event loop (the store's clock) looks at the lock every kSettingsLockRetry and writes it once
// the lock is free, and the next write that takes the lock writes it too. Until then, a write
// only looks whether the lock came free: the window already waited once. What still waits when
// the application quits or this goes away gets one last bounded wait; a change that could not
// be written then is logged as lost.
class SettingsWrites {
public:
    enum class Result { written, lockHeld, failed };

    struct Options {
        // Where the store logs, and what its lines call the file ("preferences").
        const QLoggingCategory &(*log)() = lcSettingsWrites;
        QString name = QStringLiteral("settings");
        // Runs each write of the file, the retried ones included: a store may set things up
        // around it (an owner-only umask) and look at the file after it.
        std::function<void(const std::function<void()> &write)> around;
        // Times the retry; none: the system clock.
        Clock *clock = nullptr;
    };

    SettingsWrites();
    explicit SettingsWrites(Options options);
    // Writes what still waits (kSettingsLastLockWait at most): the QSettings written through
    // must still be there, so a store declares its QSettings before this.
    ~SettingsWrites();
    SettingsWrites(const SettingsWrites &) = delete;
    SettingsWrites &operator=(const SettingsWrites &) = delete;

    // What the store holds for key: a change still to write, else what QSettings reads.
    std::optional<QVariant> read(QSettings &settings, const QString &key) const;

    // Sets key to value, or removes it when value is empty. `failed`: the lock was taken but
    // QSettings could not write (its status says why). `lockHeld` is logged; the change waits.
    Result write(QSettings &settings, const QString &key, std::optional<QVariant> value);

    // Changes waiting for the lock.
    int unwritten() const { return int(m_unwritten.size()); }

    // Writes what waits, giving the lock at most `wait`; true when nothing waits any more. A
    // change that still could not be written is logged as lost.
    bool flush(std::chrono::milliseconds wait);

private:
    Result writeUnwritten(QSettings &settings, std::chrono::milliseconds wait);
    void retry();
    void keepRetrying();
    void writeBeforeClosing();

    Options m_options;
    QMap<QString, std::optional<QVariant>> m_unwritten; // empty: removed
    // The settings the waiting changes belong to: a store keeps one QSettings while it writes.
    QSettings *m_settings = nullptr;
    bool m_lockHeld = false;
    bool m_lastWaitSpent = false;
    bool m_lossTold = false;
    // Parent of the retry timer and receiver of the application's quit.
    std::unique_ptr<QObject> m_context;
    ClockTimer *m_retry = nullptr;
    bool m_quitFollowed = false;
};
