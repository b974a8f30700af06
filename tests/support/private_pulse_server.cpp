/*
 * Runs a throwaway PulseAudio server through a shell script and points the process at it through
 * PULSE_SERVER. The constructor saves the old value, starts the server and switches the variable
 * only on success; the destructor puts the value back. The device helpers all go through pactl(),
 * which yields nothing unless the server started.
 */
#include "private_pulse_server.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace testsupport {

namespace {

QString fixtureScript()
{
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + QStringLiteral("/scripts/pulse-fixture.sh");
}

} // namespace

PrivatePulseServer::PrivatePulseServer() : m_dir(QStringLiteral("/tmp/kestrova-pulse-XXXXXX"))
{
    // Kept apart from the value, because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    m_hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_previousServer = qgetenv("PULSE_SERVER");
    if (!m_dir.isValid() || QProcess::execute(fixtureScript(), {QStringLiteral("start"), m_dir.path()}) != 0)
        return;
    // A folder /tmp/kestrova-pulse-Ab12Cd gives unix:/tmp/kestrova-pulse-Ab12Cd/native.
    qputenv("PULSE_SERVER", "unix:" + m_dir.filePath(QStringLiteral("native")).toLocal8Bit());
    m_running = true;
}

PrivatePulseServer::~PrivatePulseServer()
{
    // Each object restores what it found, so overlapping ones must be destroyed in reverse order
    // of creation.
    if (m_hadServer)
        qputenv("PULSE_SERVER", m_previousServer);
    else
        qunsetenv("PULSE_SERVER");
    // Runs before m_dir is destroyed, so the script still finds its folder.
    if (m_running)
        QProcess::execute(fixtureScript(), {QStringLiteral("stop"), m_dir.path()});
}

std::optional<QString> PrivatePulseServer::pactl(const QStringList &arguments) const
{
    if (!m_running)
        return std::nullopt;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(qgetenv("PULSE_SERVER")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("pactl"), arguments);
    // A pactl that cannot start, or outlasts ten seconds, fails the first test.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("pactl %s failed: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool PrivatePulseServer::addSineSource(const QString &name, int hz) const
{
    // Success is the exit status alone; empty output still counts.
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"), QStringLiteral("source_name=") + name,
                  QStringLiteral("rate=48000"), QStringLiteral("frequency=") + QString::number(hz)})
        .has_value();
}

bool PrivatePulseServer::addNullSource(const QString &name) const
{
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=") + name,
                  QStringLiteral("rate=48000"), QStringLiteral("channels=1")})
        .has_value();
}

bool PrivatePulseServer::addNullSink(const QString &name) const
{
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + name,
                  QStringLiteral("rate=48000"), QStringLiteral("channels=2")})
        .has_value();
}

} // namespace testsupport
