/*
 * Puts a store's setting changes on disk without letting a held lock file block the thread for
 * long. Each change first enters m_unwritten, and one routine tries the lock, moves all waiting
 * changes into QSettings and syncs. If the lock is held the changes stay, read() answers from
 * them, and a timer tries again. At quit or destruction the rest gets a last bounded wait. The
 * QSettings passed to write() is remembered by pointer, so it must outlive this object.
 */
#include "settings_writes.h"

#include "clock.h"

#include <QCoreApplication>
#include <QLockFile>

#include <utility>

Q_LOGGING_CATEGORY(lcSettingsWrites, "kestrova.settings_writes")

using namespace std::chrono_literals;

SettingsWrites::SettingsWrites() : SettingsWrites(Options{}) {}

SettingsWrites::SettingsWrites(Options options) : m_options(std::move(options)), m_context(std::make_unique<QObject>())
{
    if (!m_options.clock)
        m_options.clock = Clock::system();
}

SettingsWrites::~SettingsWrites()
{
    // Runs while all members still exist; m_context goes afterwards and takes the quit connection
    // with it.
    writeBeforeClosing();
}

std::optional<QVariant> SettingsWrites::read(QSettings &settings, const QString &key) const
{
    // A waiting removal is an entry with an empty value. Returning it as it is reports the key as
    // absent, although the file may still have the old value.
    if (const auto unwritten = m_unwritten.constFind(key); unwritten != m_unwritten.constEnd())
        return *unwritten;
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key);
}

SettingsWrites::Result SettingsWrites::write(QSettings &settings, const QString &key, std::optional<QVariant> value)
{
    // A second change to the same key replaces the first, so only the latest value is written.
    m_unwritten.insert(key, std::move(value));
    m_settings = &settings;
    // A new change may be lost in its turn, so flush() may log a loss again.
    m_lossTold = false;
    // The first blocked write waits up to 500 ms; while the lock stays held, further writes wait 0
    // ms. Once an attempt finds it free, the next write may wait 500 ms again.
    const Result result = writeUnwritten(settings, m_lockHeld ? 0ms : kSettingsLockWait);
    if (result == Result::lockHeld) {
        qCWarning(m_options.log).noquote()
            << m_options.name << "not written: their lock was not free within" << kSettingsLockWait.count()
            << "ms; the change holds and is written once the lock is free";
        keepRetrying();
    }
    return result;
}

SettingsWrites::Result SettingsWrites::writeUnwritten(QSettings &settings, std::chrono::milliseconds wait)
{
    // Stays lockHeld when the lambda returns early at the lock.
    Result result = Result::lockHeld;
    const auto write = [&]() {
        {
            // Let go at once: QSettings' own sync takes it next. A lock that cannot be made
            // at all (no permission) fails that sync at once, as it should.
            QLockFile lock(settings.fileName() + QStringLiteral(".lock"));
            const bool taken = lock.tryLock(wait);
            m_lockHeld = !taken && lock.error() == QLockFile::LockFailedError;
        }
        if (m_lockHeld)
            return;
        for (auto change = m_unwritten.cbegin(); change != m_unwritten.cend(); ++change) {
            if (change.value())
                settings.setValue(change.key(), *change.value());
            else
                settings.remove(change.key());
        }
        // Cleared before the sync, whatever its outcome: QSettings now holds the values in memory
        // and read() finds them there. A failed sync is therefore not retried by the timer.
        m_unwritten.clear();
        settings.sync();
        result = settings.status() == QSettings::NoError ? Result::written : Result::failed;
    };
    // The wrapper must run the function before it returns, since the lambda refers to locals of
    // this call.
    if (m_options.around)
        m_options.around(write);
    else
        write();
    if (!m_lockHeld && m_retry)
        m_retry->stop();
    return result;
}

void SettingsWrites::keepRetrying()
{
    if (!m_retry) {
        m_retry = m_options.clock->createTimer(m_context.get());
        m_retry->setInterval(kSettingsLockRetry.count());
        QObject::connect(m_retry, &ClockTimer::timeout, m_context.get(), [this]() { retry(); });
    }
    // A running timer is left alone, so a burst of changes does not put off its next look.
    if (!m_retry->isActive())
        m_retry->start();
    // The application's own loop ends at quit, and this timer with it.
    if (!m_quitFollowed && QCoreApplication::instance()) {
        // Connects once only. If no application object exists yet, the flag stays false and a
        // later blocked write tries again.
        m_quitFollowed = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_context.get(),
                         [this]() { writeBeforeClosing(); });
    }
}

void SettingsWrites::retry()
{
    if (m_unwritten.isEmpty() || !m_settings) {
        m_retry->stop();
        return;
    }
    // Counted beforehand, because a successful write empties the map.
    const int count = unwritten();
    switch (writeUnwritten(*m_settings, 0ms)) {
    case Result::written:
        qCInfo(m_options.log).noquote() << m_options.name << "written now that their lock is free:" << count
                                        << "waiting changes";
        break;
    case Result::failed:
        qCWarning(m_options.log).noquote() << m_options.name << "could not be written once their lock was free; status"
                                           << int(m_settings->status());
        break;
    case Result::lockHeld:
        break; // looked at again at the next tick
    }
}

bool SettingsWrites::flush(std::chrono::milliseconds wait)
{
    if (m_unwritten.isEmpty() || !m_settings)
        return true;
    const int count = unwritten();
    switch (writeUnwritten(*m_settings, wait)) {
    case Result::written:
        qCInfo(m_options.log).noquote() << m_options.name << "written before closing:" << count << "waiting changes";
        return true;
    case Result::failed:
        qCWarning(m_options.log).noquote() << m_options.name << "could not be written before closing; status"
                                           << int(m_settings->status());
        // True despite the failure: the lock was taken and the map emptied, so nothing waits any
        // more.
        return true;
    case Result::lockHeld:
        break;
    }
    if (!m_lossTold)
        qCWarning(m_options.log).noquote()
            << m_options.name << "not written before closing: their lock was still held after" << wait.count() << "ms;"
            << count << "changes are lost";
    m_lossTold = true;
    return false;
}

void SettingsWrites::writeBeforeClosing()
{
    if (m_retry)
        m_retry->stop();
    // Returning here leaves the long wait unspent: if nothing waits at quit, a change blocked
    // later still gets up to 2000 ms in the destructor.
    if (m_unwritten.isEmpty())
        return;
    // One bounded wait in all: at quit, else when the store goes; a change made after the
    // quit's wait only looks whether the lock came free.
    flush(std::exchange(m_lastWaitSpent, true) ? 0ms : kSettingsLastLockWait);
}
