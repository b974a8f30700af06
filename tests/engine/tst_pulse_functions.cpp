#include "pulse_functions.h"
#include "test_environment.h"

#include <QFile>

#include <array>
#include <cstring>

namespace {

bool libpulseMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libpulse.so");
}

} // namespace

// libpulse as the program reaches it: loaded by the first call, not at start, with every
// entry the sound code calls resolved.
class TestPulseFunctions : public QObject {
    Q_OBJECT
private slots:
    void loadsAtFirstUse()
    {
        QVERIFY2(!libpulseMapped(), "libpulse is mapped before anything asked for it");
        const PulseFunctions *functions = pulseFunctions();
        QVERIFY(functions);
        QVERIFY(libpulseMapped());
        QCOMPARE(pulseFunctions(), functions);
    }

    void resolvesEveryEntry()
    {
        const PulseFunctions *functions = pulseFunctions();
        QVERIFY(functions);
        // An entry the loader forgot stays null and would crash at its first call.
        using Entry = void (*)();
        static_assert(sizeof(PulseFunctions) % sizeof(Entry) == 0, "the table holds function pointers only");
        std::array<Entry, sizeof(PulseFunctions) / sizeof(Entry)> entries{};
        std::memcpy(entries.data(), functions, sizeof(PulseFunctions));
        for (std::size_t i = 0; i < entries.size(); ++i)
            QVERIFY2(entries[i], qPrintable(QStringLiteral("entry %1 of %2 is null").arg(i).arg(entries.size())));
    }

    void callsIntoLibpulse()
    {
        const PulseFunctions *pa = pulseFunctions();
        QVERIFY(pa);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 16000, 1};
        QCOMPARE(pa->usecToBytes(20 * 1000, &spec), std::size_t(16000 / 50 * sizeof(float)));
        pa_threaded_mainloop *mainloop = pa->threadedMainloopNew();
        QVERIFY(mainloop);
        QVERIFY(pa->threadedMainloopGetApi(mainloop));
        pa->threadedMainloopFree(mainloop);
    }
};

KESTROVA_TEST_MAIN(TestPulseFunctions)
#include "tst_pulse_functions.moc"
