// The main road end to end, as a user takes it: sign in, start an interview from the home
// card (the first sound check runs against the host's real PulseAudio capture), play a
// tone into the computer's sound, see the stand-in's transcript and answer on the live
// screen, end the interview and come back to the home.
#include "interview_routes.h"
#include "mac_desktop_audio_capture.h"
#include "mac_desktop_audio_channel.h"
#include "ui/app_scene.h"
#include "ui/home/view_models/interview_home_screen_model.h"

#include <QProcess>
#include <QtEndian>

#include <cmath>

namespace {

// A 440 Hz tone as 48 kHz stereo 16-bit PCM, for pacat.
QByteArray tone(double seconds)
{
    const int frames = int(48000 * seconds);
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const qint16 s = qint16(14000 * std::sin(2 * M_PI * 440 * i / 48000.0));
        qToLittleEndian<qint16>(s, bytes.data() + 4 * i);
        qToLittleEndian<qint16>(s, bytes.data() + 4 * i + 2);
    }
    return bytes;
}

double rms(const QByteArray &pcm)
{
    double sum = 0;
    const qsizetype n = pcm.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        const double s = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += s * s;
    }
    return n ? std::sqrt(sum / double(n)) : 0;
}

} // namespace

class TstHomeInterviewEndToEnd : public QObject {
    Q_OBJECT
    QString m_shots;

    void shot(AppScene &app, const QString &name)
    {
        if (m_shots.isEmpty())
            return;
        const QImage image = app.picture();
        if (!image.isNull())
            image.save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the private PulseAudio of the audio fixture");
        m_shots = qEnvironmentVariable("KESTROVA_E2E_SHOTS");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
    }

    void startFromTheHomeCardAndComeBack()
    {
        AppScene app(QSize(1280, 800), QStringLiteral("en"));
        // The host's desktop audio channel over the private PulseAudio, on the engine's host side.
        MacDesktopAudioChannel channel(new MacDesktopAudioCapture());
        channel.registerChannels(app.engine.hostMessenger());
        InterviewRoutesState &service = interviewRoutesState(app.stub());

        QVERIFY(app.start());
        QVERIFY(app.signIn());
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("interviewHomeScreen")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("startInterview"))
                                     && app.item(QStringLiteral("startInterview"))->isEnabled(), 10000);
        shot(app, QStringLiteral("1-home"));

        // The first start in this mode opens the real sound check; the tone into the sink is
        // the computer's sound, and the silent null source never counts as heard.
        QProcess player;
        player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                                QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                                                QStringLiteral("--channels=2")});
        QVERIFY(player.waitForStarted());
        player.write(tone(6));
        player.closeWriteChannel();

        QVERIFY(app.clickNamed(QStringLiteral("startInterview")));
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("sourceSystem")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("sourceSystem"))
                                     && AppScene::find(app.item(QStringLiteral("sourceSystem")), QStringLiteral("sourceHeard")),
                                 10000);
        QVERIFY(!app.item(QStringLiteral("soundCheckStart"))->isEnabled());
        shot(app, QStringLiteral("2-sound-check"));
        QVERIFY(app.clickNamed(QStringLiteral("soundCheckSkip")));

        // The live screen takes over; the stand-in answers with a transcript and a message.
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("interviewScreen")), 15000);
        QCOMPARE(app.location(), QStringLiteral("/copilot/interview/session"));
        QTRY_VERIFY_WITH_TIMEOUT(service.openSessionSockets == 1, 10000);
        // The tone reached the service as the computer's sound (source 1), not as silence.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto &frame : service.receivedFrames) {
                    if (frame.kind == InterviewRoutesState::ReceivedFrame::Kind::Framed && frame.source == 1
                        && rms(frame.bytes.mid(16)) > 0.05)
                        return true;
                }
                return false;
            }(),
            15000);
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("answerArea")), 15000);
        shot(app, QStringLiteral("3-live"));

        // Leaving a live interview asks to end it; confirmed, it ends and the home is back.
        QVERIFY(app.clickNamed(QStringLiteral("desktopBack")));
        QVERIFY(app.clickNamed(QStringLiteral("endDialogConfirm")));
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QStringLiteral("/"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(app.item(QStringLiteral("interviewHomeScreen")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(service.openSessionSockets == 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!app.item(QStringLiteral("startInterview"))->property("loading").toBool(), testsupport::kEventWaitMs);
        shot(app, QStringLiteral("4-back-home"));
        player.kill();
        player.waitForFinished();
    }
};

KESTROVA_WEB_VIEW_TEST_MAIN(TstHomeInterviewEndToEnd)
#include "tst_home_interview_end_to_end.moc"
