/*
 * Reads the process's own memory figures from Linux's /proc/self and turns them into the cost of
 * one case. Constructing a CaseCost lowers the recorded peak first and then takes the resident
 * size as the base, so growth measures what came after.
 */
#include "case_cost.h"

#include <QFile>

namespace testsupport {

namespace {
// For "VmRSS:   2048 kB" this gives 2048; an unopened file or a missing field gives -1.
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.sliced(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
} // namespace

qint64 peakResidentBytes()
{
    return statusKiB("VmHWM:") * 1024;
}

qint64 residentBytes()
{
    return statusKiB("VmRSS:") * 1024;
}

void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets VmHWM back to the current resident size.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

CaseCost::CaseCost()
{
    resetPeakResident();
    m_residentBefore = residentBytes();
    m_clock.start();
}

qint64 CaseCost::grownBytes() const
{
    return peakResidentBytes() - m_residentBefore;
}

void CaseCost::report(const QString &what) const
{
    qInfo("%s: %lld ms, peak memory +%lld KiB", qPrintable(what), elapsedMs(), grownBytes() / 1024);
}

} // namespace testsupport
