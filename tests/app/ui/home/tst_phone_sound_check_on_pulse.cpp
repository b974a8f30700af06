/*
 * Follows sound from a PulseAudio source through the recorder and the level probe to the items of
 * PhoneSoundCheckPage.qml, once with a tone and once with silence. The server and its default
 * source are set up first, then the check, then the page, which is handed a pointer to that check.
 * Whether a tone plays then decides what the page must show, which button the test can leave by
 * and which outcome it expects. Leaving must also end the recording.
 */
#include "private_pulse_server.h"
#include "quick_item_search.h"
#include "test_environment.h"

#include "kestrova_qml_module.h"
#include "ui/home/view_models/home_interview_start_flow.h"
#include "ui/home/view_models/phone_sound_check.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::findItem;
using testsupport::shows;

// The phone's sound check page and its level probe on the real PulseAudio recorder, in a
// server of the test's own whose default source is a tone or silence.
class TstPhoneSoundCheckOnPulse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testsupport::requireKestrovaQmlModule();
        // A failure in initTestCase() makes Qt Test skip the test functions, so none runs without
        // the fixture.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QFAIL("run through ctest: the audio fixture provides the PulseAudio tools and folders");
    }

    void microphoneReachesThePage_data()
    {
        QTest::addColumn<bool>("tone");
        QTest::newRow("a tone is heard") << true;
        QTest::newRow("silence is not") << false;
    }
    void microphoneReachesThePage()
    {
        QFETCH(bool, tone);
        // Declared first so that it is destroyed last: the page goes before the check it points
        // to, and the server after both.
        testsupport::PrivatePulseServer pulse;
        QVERIFY(pulse.isRunning());
        if (tone) {
            QVERIFY(pulse.addSineSource(QStringLiteral("kestrova_tone"), 440));
            QVERIFY(pulse.setDefaultSource(QStringLiteral("kestrova_tone")));
        }

        // No factory: the probe makes the platform's own recorder.
        PhoneSoundCheck check(MicrophoneAudioRecorderFactory{}, true);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        window.resize(420, 820);
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/home/widgets/next_interview/PhoneSoundCheckPage.qml")));
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("check"), QVariant::fromValue(&check)},
             {QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMetaObject::invokeMethod(root.get(), "open");
        QTRY_VERIFY(root->property("opened").toBool());
        const auto item = [&root](const char *name) {
            return findItem(root->property("contentItem").value<QQuickItem *>(), QLatin1String(name));
        };

        MicLevelProbe *probe = check.probe();
        QTRY_VERIFY_WITH_TIMEOUT(probe->running(), 10000);
        QVERIFY(!probe->failed());
        // Every chunk the recorder delivers notifies once: wait for a second's worth of them
        // (the server sends one about every 10 to 25 ms).
        QSignalSpy chunks(probe, &MicLevelProbe::changed);
        // At 25 ms a chunk, 40 chunks are 1 s of sound; at 10 ms they are 0.4 s. The silence row
        // needs the wait as well, because "not heard" proves something only after audio has
        // arrived.
        QTRY_VERIFY_WITH_TIMEOUT(chunks.count() >= 40, 15000);

        QCOMPARE(probe->heard(), tone);
        QCOMPARE(shows(item("sourceHeard")), tone);
        QCOMPARE(shows(item("sourceWaiting")), !tone);
        QVERIFY(!shows(item("microphoneRefused")));
        QQuickItem *start = item("phoneSoundCheckStart");
        QCOMPARE(start->isEnabled(), tone);
        const double shown = item("phoneMeter")->property("level").toDouble();
        if (tone)
            QVERIFY2(shown > 0.5 && probe->level() > 0.5, qPrintable(QString::number(shown)));
        else
            QCOMPARE(shown, 0.0);

        QSignalSpy finished(root.get(), SIGNAL(finished(int)));
        // Invoking the signal by name runs its handlers even on a disabled button, which is why
        // the start's enabled state is compared beforehand. Silence leaves the start disabled, so
        // that row goes out through the skip.
        QMetaObject::invokeMethod(item(tone ? "phoneSoundCheckStart" : "phoneSoundCheckSkip"), "clicked");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished.first().first().toInt(), int(tone ? SoundCheckOutcome::start : SoundCheckOutcome::skipped));
        QVERIFY(!probe->running());
        QCOMPARE(probe->level(), 0.0);
        // Once stopped the recorder sends nothing more.
        const qsizetype after = chunks.count();
        // At one chunk every 10 to 25 ms, a recorder still running would add about 8 to 20
        // notifications in this time.
        QTest::qWait(200);
        QCOMPARE(chunks.count(), after);
    }
};

KESTROVA_GUI_TEST_MAIN(TstPhoneSoundCheckOnPulse)
#include "tst_phone_sound_check_on_pulse.moc"
