/*
 * Checks that a main window puts both audio channels on the messenger of the engine it was given.
 * Each test builds the settings, the engine and the window, calls awakeFromNib, and then plays the
 * application's side through a ChannelPeer on the channel's name.
 */
#include "channel_peer.h"
#include "engine.h"
#include "mac_desktop_audio_channel.h"
#include "mac_mock_interview_audio_channel.h"
#include "main_engine_window.h"
#include "platform/user_defaults.h"
#include "test_environment.h"

#include <QTemporaryDir>

// The main window wires the audio channels on the main engine's messenger.
class MainEngineWindowDesktopAudioTest : public QObject {
    Q_OBJECT
private slots:
    void desktopAudioAnswersOnTheMainEngine()
    {
        // Declared first so that it is destroyed last: the directory outlives the settings stored
        // in it.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("host.ini"));
        Engine engine("main");
        MainEngineWindow window(&engine, &defaults, {});
        window.awakeFromNib();
        QVERIFY(qobject_cast<MacDesktopAudioChannel *>(window.desktopAudioChannel.data()));

        ChannelPeer app(engine.appMessenger(), MacDesktopAudioChannel::kMethodChannelName);
        const MethodResult permissions = app.invoke("checkPermissions");
        QVERIFY(permissions.isSuccess());
        QCOMPARE(permissions.value().toMap(),
                 (QVariantMap{{"screen_capture_granted", true}, {"microphone_granted", true}}));

        ChannelPeer events(engine.appMessenger(), MacDesktopAudioChannel::kEventChannelName);
        // Subscribes before stop is invoked, so the status event has a listener when it is sent.
        events.listen();
        QVERIFY(app.invoke("stop").isSuccess());
        const QVariantMap stopped{{"type", "status"}, {"state", "stopped"}, {"message", ""}};
        // The event may arrive after the reply, hence the wait. The whole list is compared, so a
        // different event ahead of this one would fail.
        QTRY_COMPARE(events.events(), QVariantList{stopped});
    }

    void mockInterviewAudioAnswersOnTheMainEngine()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("host.ini"));
        Engine engine("main");
        MainEngineWindow window(&engine, &defaults, {});
        window.awakeFromNib();
        QVERIFY(window.mockInterviewAudioChannel);

        ChannelPeer app(engine.appMessenger(), MacMockInterviewAudioChannel::kMethodChannelName);
        QCOMPARE(app.invoke("checkSupport").value().toMap().value("platform"), QVariant("macos"));
        // Stopping with a lease id that this test never obtained still reports success.
        QVERIFY(app.invoke("stop", QVariantMap{{"clientLeaseId", "nobody"}}).isSuccess());
        window.mockInterviewAudioChannel->tearDown();
        QVERIFY(window.mockInterviewAudioChannel->isTornDown());
    }
};

KESTROVA_GUI_TEST_MAIN(MainEngineWindowDesktopAudioTest)
#include "tst_main_engine_window_desktop_audio.moc"
