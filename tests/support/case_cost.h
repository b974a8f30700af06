#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTest>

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

namespace testsupport {
// Whether resident memory shows what the code holds. Not under AddressSanitizer: its
// quarantine keeps freed blocks resident, so a flood's throughput reads as growth.
constexpr bool residentMemoryIsMeaningful()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}
} // namespace testsupport

// The case's memory growth stays under `limit` (reported only where it means nothing).
#define KESTROVA_VERIFY_GROWTH(cost, limit)                                                          \
    do {                                                                                             \
        const qint64 grown_ = (cost).grownBytes();                                                   \
        if (testsupport::residentMemoryIsMeaningful())                                               \
            QVERIFY2(grown_ < (limit), qPrintable(QString::number(grown_)));                         \
        else                                                                                         \
            qInfo("memory growth %lld bytes, not checked under AddressSanitizer", grown_);           \
    } while (false)
