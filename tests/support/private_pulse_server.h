#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace testsupport {

// A PulseAudio server of the test's own (scripts/pulse-fixture.sh in a fresh folder), which
// the process uses while this object lives: a test may add devices and switch the defaults
// without disturbing other tests on the shared audio fixture.
class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer &) = delete;
    PrivatePulseServer &operator=(const PrivatePulseServer &) = delete;

    bool isRunning() const { return m_running; }
    // Runs pactl against this server; its standard output, trimmed, or none when it failed.
    std::optional<QString> pactl(const QStringList &arguments) const;
    // A source that plays a sine of the given pitch for ever, at 48 kHz.
    bool addSineSource(const QString &name, int hz) const;
    bool addNullSource(const QString &name) const;
    bool addNullSink(const QString &name) const;
    bool setDefaultSource(const QString &name) const { return pactl({"set-default-source", name}).has_value(); }
    bool setDefaultSink(const QString &name) const { return pactl({"set-default-sink", name}).has_value(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousServer;
    bool m_hadServer = false;
    bool m_running = false;
};

} // namespace testsupport
