#include "event_wait.h"
#include "mac_desktop_audio_capture.h"
#include "mac_mock_interview_audio_engine.h"
#include "platform/pulse_audio_voice_backend.h"
#include "private_pulse_server.h"
#include "test_environment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QtEndian>

#include <cmath>

namespace {

// A bus of our own that the process takes for the system bus, with a stand-in for logind
// on it: PrepareForSleep goes out exactly as logind sends it.
class FakeLogind {
public:
    FakeLogind()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("kestrova-fake-logind"));
        m_ready = bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogind()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("kestrova-fake-logind"));
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    bool isReady() const { return m_ready; }
    QString address() const { return m_address; }
    bool prepareForSleep(bool sleeping) const
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        return QDBusConnection(QStringLiteral("kestrova-fake-logind")).send(signal);
    }

private:
    QProcess m_daemon;
    QString m_address;
    bool m_ready = false;
};

double rmsOf(const QByteArray &pcm)
{
    double sum = 0;
    const qsizetype n = pcm.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        const double s = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += s * s;
    }
    return n ? std::sqrt(sum / n) : 0;
}

} // namespace

// The mock-interview engine on the real PulseAudio voice path, in a server of the test's
// own: a new default device ends the run with its reason, and sleep and wake reach it
// through logind's signal on the system bus.
class TstMockInterviewRouteOnPulse : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeLogind> m_logind;
    QList<QVariantMap> m_events;

    std::unique_ptr<MacMockInterviewAudioEngine> makeEngine()
    {
        auto engine = std::make_unique<MacMockInterviewAudioEngine>(std::make_unique<PulseAudioVoiceBackend>(),
                                                                    Clock::system());
        m_events.clear();
        engine->onEvent = [this](const QVariantMap &e) { m_events.append(e); };
        return engine;
    }
    QList<QVariantMap> notices(qsizetype from = 0) const
    {
        QList<QVariantMap> out;
        for (qsizetype i = from; i < m_events.size(); ++i) {
            const QString type = m_events[i].value("type").toString();
            if (type == "status" || type == "routeChanged" || type == "error")
                out.append(m_events[i]);
        }
        return out;
    }
    qsizetype framesSince(qsizetype from, qint64 generation) const
    {
        qsizetype n = 0;
        for (qsizetype i = from; i < m_events.size(); ++i)
            n += m_events[i].value("type") == "inputFrame" && m_events[i].value("generation").toLongLong() == generation;
        return n;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QFAIL("run through ctest: the audio fixture provides the PulseAudio tools and folders");
        // Before anything in the process opens the system bus.
        m_logind = std::make_unique<FakeLogind>();
        QVERIFY(m_logind->isReady());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_logind->address().toUtf8());
    }
    void cleanupTestCase() { m_logind.reset(); }

    void newDefaultDeviceEndsTheRun_data()
    {
        QTest::addColumn<bool>("output");
        QTest::addColumn<QString>("reason");
        QTest::newRow("default output") << true << "default_output_device_changed";
        QTest::newRow("default input") << false << "default_input_device_changed";
    }
    // The run ends once with the reason and "needsRestart"; nothing restarts by itself, and
    // the next start runs on the new device.
    void newDefaultDeviceEndsTheRun()
    {
        QFETCH(bool, output);
        QFETCH(QString, reason);
        testsupport::PrivatePulseServer pulse;
        QVERIFY(pulse.isRunning());
        // Loaded before the engine watches: a new device while running is a route change too.
        QVERIFY(pulse.addNullSink(QStringLiteral("kestrova_other_sink")));
        QVERIFY(pulse.addSineSource(QStringLiteral("kestrova_tone"), 440));

        auto engine = makeEngine();
        const qint64 first = engine->start().value("generation").toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(framesSince(0, first) >= 3, 10000);

        const qsizetype switched = m_events.size();
        QVERIFY(output ? pulse.setDefaultSink(QStringLiteral("kestrova_other_sink"))
                       : pulse.setDefaultSource(QStringLiteral("kestrova_tone")));
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isRunning(), 10000);
        const QList<QVariantMap> ended{
            {{"type", "routeChanged"}, {"generation", first}, {"reason", reason}},
            {{"type", "status"}, {"generation", first}, {"state", "needsRestart"}},
        };
        QCOMPARE(notices(switched), ended);
        QVERIFY(engine->isAwaitingRouteRestart());
        // Ended means ended: no frame of that run arrives any more, and no second notice.
        const qsizetype after = m_events.size();
        QTest::qWait(500);
        QCOMPARE(framesSince(after, first), 0);
        QCOMPARE(notices(switched).size(), 2);

        const qint64 second = engine->start().value("generation").toLongLong();
        QCOMPARE(second, first + 1);
        const qsizetype restarted = m_events.size();
        QTRY_VERIFY_WITH_TIMEOUT(framesSince(restarted, second) >= 10, 10000);
        if (output) {
            // Our playback stream is on the new default sink.
            const std::optional<QString> sinks = pulse.pactl({"list", "short", "sinks"});
            const std::optional<QString> inputs = pulse.pactl({"list", "short", "sink-inputs"});
            QVERIFY(sinks && inputs);
            QString otherIndex;
            for (const QString &line : sinks->split(u'\n'))
                if (line.section(u'\t', 1, 1) == QLatin1String("kestrova_other_sink"))
                    otherIndex = line.section(u'\t', 0, 0);
            QVERIFY(!otherIndex.isEmpty());
            const QStringList streams = inputs->split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(streams.size(), 1);
            QCOMPARE(streams.first().section(u'\t', 1, 1), otherIndex);
        } else {
            // The microphone is the tone now. The echo canceller's gain control brings it well
            // below full scale (about 0.05 RMS on a busy machine), but silence stays under 0.001.
            const auto loudest = [&] {
                double level = 0;
                for (qsizetype i = restarted; i < m_events.size(); ++i)
                    if (m_events[i].value("type") == "inputFrame")
                        level = std::max(level, rmsOf(m_events[i].value("pcm").toByteArray()));
                return level;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(loudest() > 0.01, qPrintable(QString::number(loudest())), 10000);
        }
        engine->dispose();
    }

    void soundServerIsReachedOnFirstUse_data()
    {
        QTest::addColumn<bool>("mockInterview");
        QTest::addColumn<QString>("client");
        QTest::newRow("mock interview") << true << "Kestrova mock interview";
        QTest::newRow("desktop capture") << false << "Kestrova";
    }
    // The program makes both engines at start; neither reaches the sound server before its
    // first run, so the window comes up without waiting for it.
    void soundServerIsReachedOnFirstUse()
    {
        QFETCH(bool, mockInterview);
        QFETCH(QString, client);
        testsupport::PrivatePulseServer pulse;
        QVERIFY(pulse.isRunning());
        const auto clients = [&pulse]() {
            QStringList names;
            const QString key = QStringLiteral("application.name = \"");
            if (const std::optional<QString> list = pulse.pactl({"list", "clients"}))
                for (const QString &line : list->split(u'\n', Qt::SkipEmptyParts))
                    if (line.trimmed().startsWith(key))
                        names << line.trimmed().mid(key.size()).chopped(1);
            return names;
        };

        auto engine = makeEngine();
        MacDesktopAudioCapture capture;
        QTest::qWait(300);
        QVERIFY2(!clients().contains(client), qPrintable(clients().join(u',')));

        if (mockInterview) {
            engine->start();
        } else {
            bool started = false;
            capture.start({"microphone"}, [&](const std::optional<DesktopAudioError> &error) { started = !error; });
            QTRY_VERIFY_WITH_TIMEOUT(started, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(clients().contains(client), 10000);
        capture.stop();
        engine->dispose();
    }

    // Sleep ends the run at once; the wake announces the restart again.
    void sleepAndWakeFromLogind()
    {
        testsupport::PrivatePulseServer pulse;
        QVERIFY(pulse.isRunning());
        auto engine = makeEngine();
        // Wake before any start says nothing.
        QVERIFY(m_logind->prepareForSleep(false));
        QTest::qWait(200);
        QVERIFY(notices().isEmpty());

        const qint64 generation = engine->start().value("generation").toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(framesSince(0, generation) >= 3, 10000);
        const qsizetype asleep = m_events.size();
        QVERIFY(m_logind->prepareForSleep(true));
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isRunning(), testsupport::kEventWaitMs);
        const QVariantMap needsRestart{{"type", "status"}, {"generation", generation}, {"state", "needsRestart"}};
        QCOMPARE(notices(asleep), (QList<QVariantMap>{{{"type", "routeChanged"},
                                                       {"generation", generation},
                                                       {"reason", "system_will_sleep"}},
                                                      needsRestart}));

        const qsizetype awake = m_events.size();
        QVERIFY(m_logind->prepareForSleep(false));
        QTRY_COMPARE_WITH_TIMEOUT(notices(awake).size(), 2, testsupport::kEventWaitMs);
        QCOMPARE(notices(awake), (QList<QVariantMap>{{{"type", "routeChanged"},
                                                      {"generation", generation},
                                                      {"reason", "system_did_wake"}},
                                                     needsRestart}));
        QVERIFY(!engine->isRunning());
        engine->dispose();
    }
};

KESTROVA_TEST_MAIN(TstMockInterviewRouteOnPulse)
#include "tst_mock_interview_route_on_pulse.moc"
