#pragma once

#include <QElapsedTimer>
#include <QString>

// The process's peak resident memory (VmHWM), and a reset of that peak to what is resident
// now, so a test can state the most memory its own steps took.
namespace testsupport {
qint64 peakResidentBytes();
qint64 residentBytes();
void resetPeakResident();

// What one case costs from its construction: time, and the most memory the process took on
// top of what it held then.
class CaseCost {
public:
    CaseCost();
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    qint64 grownBytes() const;
    // Prints both figures under the case's name.
    void report(const QString &what) const;

private:
    QElapsedTimer m_clock;
    qint64 m_residentBefore = 0;
};
} // namespace testsupport
