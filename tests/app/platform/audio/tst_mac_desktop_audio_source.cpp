/*
 * Runs the desktop audio source against a fake host client and checks which host calls it makes,
 * what it puts on its packet stream and when it counts as started. A start checks permissions
 * before it asks the host, and host events then come back as packets, notices, levels or errors. A
 * failing start shows twice, as the exception it throws and as an error on the stream, so a test
 * has to listen before it starts the source. The last two tests cover the source for unsupported
 * platforms and the translated texts.
 */
#include "coro_wait.h"
#include "fake_desktop_audio_capture_client.h"
#include "platform/audio/mac_desktop_audio_source.h"
#include "test_environment.h"

#include <QTranslator>
#include <QtTest>

using testsupport::awaitTask;
using Source = DesktopAudioCaptureSource;

namespace {

// What a source put on its packet stream.
struct Received {
    // The lists stand before the subscription because members are built in declaration order, and
    // the listener set up last writes into them.
    QList<InterviewAudioPacket> packets;
    QList<AppExceptionPtr> errors;
    SignalSubscription subscription;

    // The callbacks capture this, so the object must stay where it was built. Build it before
    // start, or the error that a failing start puts on the stream is missed.
    explicit Received(InterviewAudioSource &source)
        : subscription(source.listenPackets(
              &source, [this](const InterviewAudioPacket &p) { packets.append(p); },
              [this](const AppExceptionPtr &e) { errors.append(e); }))
    {
    }
    // Gives null when the error is of another type. The index must exist, which is why the callers
    // compare the size first.
    const DesktopAudioCaptureException *error(int i) const
    {
        return dynamic_cast<const DesktopAudioCaptureException *>(errors.at(i).get());
    }
};

// Runs start and gives the failure it ended with, if any.
std::optional<InterviewAudioSourceException> startFailure(MacDesktopAudioSource &source)
{
    // Only this exception type becomes a result. A PlatformException, for example, goes on to the
    // test, so a host error that was not converted cannot pass for an ordinary failure.
    try {
        awaitTask(source.start());
    } catch (const InterviewAudioSourceException &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TestMacDesktopAudioSource : public QObject {
    Q_OBJECT
private slots:
    void permissionsDecideBeforeTheHost_data();
    void permissionsDecideBeforeTheHost();
    void startWhileStartedAsksNothing();
    void framesBecomePacketsWithoutCopy();
    void noticesLevelsAndCaptureErrors();
    void hostStartFailure_data();
    void hostStartFailure();
    void failingStopStillStops();
    void eventStreamErrorIsACaptureFailure();
    void unsupportedSourceFailsWithItsOwnMessage();
    void chineseTextsComeFromTheCatalogue();
};

// Each row sets the requested sources, the three answers of the permission check and the code
// expected on the stream. The rows also fix which answer wins when several are negative.
void TestMacDesktopAudioSource::permissionsDecideBeforeTheHost_data()
{
    QTest::addColumn<QList<Source>>("requested");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("device");
    QTest::addColumn<QString>("code"); // empty: the host is asked to start
    const QList<Source> both{Source::system, Source::microphone};
    QTest::newRow("all granted") << both << true << true << true << "";
    QTest::newRow("no screen recording") << both << false << true << true << "screen_capture_permission_denied";
    QTest::newRow("both missing: screen reported only") << both << false << false << true
                                                        << "screen_capture_permission_denied";
    QTest::newRow("no microphone permission") << both << true << false << true << "microphone_permission_denied";
    // Permission and device are both missing here, and the device is what gets reported. In the
    // row above the device exists, so the permission is named.
    QTest::newRow("no microphone device") << both << true << false << false << "microphone_device_missing";
    // The last two rows turn off just the answers that the requested source does not need, so the
    // start must still reach the host.
    QTest::newRow("microphone only ignores screen") << QList<Source>{Source::microphone} << false << true << true << "";
    QTest::newRow("system only ignores microphone") << QList<Source>{Source::system} << true << false << false << "";
}

void TestMacDesktopAudioSource::permissionsDecideBeforeTheHost()
{
    QFETCH(QList<Source>, requested);
    QFETCH(bool, screen);
    QFETCH(bool, microphone);
    QFETCH(bool, device);
    QFETCH(QString, code);
    FakeDesktopAudioCaptureClient client;
    client.permissions = {screen, microphone, device};
    MacDesktopAudioSource source(&client, [requested] { return requested; });
    Received received(source);

    const auto failure = startFailure(source);
    if (code.isEmpty()) {
        QVERIFY(!failure);
        QVERIFY(source.isStarted());
        QCOMPARE(client.startedWith, QList<DesktopAudioCaptureSources>{requested});
        QCOMPARE(client.listeners(), 1);
        QVERIFY(received.errors.isEmpty());
        return;
    }
    QVERIFY(failure);
    // The exception has the general captureFailed code; the precise reason, such as
    // microphone_device_missing, is the code of the stream error checked below.
    QCOMPARE(toString(failure->code), toString(InterviewAudioSourceFailureCode::captureFailed));
    // A denied start ends before the host is asked to capture, and no listener stays behind.
    QVERIFY(!client.calls.contains(QStringLiteral("start")));
    QCOMPARE(client.listeners(), 0);
    // The same failure, once, on the packet stream.
    QCOMPARE(received.errors.size(), 1);
    QCOMPARE(received.error(0)->code, code);
    QCOMPARE(received.error(0)->message, failure->message);
    QVERIFY(!failure->message.isEmpty());
}

void TestMacDesktopAudioSource::startWhileStartedAsksNothing()
{
    FakeDesktopAudioCaptureClient client;
    int asked = 0;
    MacDesktopAudioSource source(&client, [&asked] {
        ++asked;
        return defaultDesktopAudioCaptureSources();
    });
    awaitTask(source.start());
    awaitTask(source.start());
    // The second start adds neither a permission check nor a host start; a repeat would make four
    // calls.
    QCOMPARE(client.calls, (QStringList{"checkPermissions", "start"}));
    QCOMPARE(asked, 1);
}

void TestMacDesktopAudioSource::framesBecomePacketsWithoutCopy()
{
    FakeDesktopAudioCaptureClient client;
    MacDesktopAudioSource source(&client);
    Received received(source);
    awaitTask(source.start());
    const QByteArray mic(640, '\x11');
    const QByteArray system(640, '\x22');
    client.emitFrame(Source::microphone, mic, 3);
    // Delivered within the call: nothing queued between the host's event and the packet.
    QCOMPARE(received.packets.size(), 1);
    client.emitFrame(Source::system, system, 4);
    QCOMPARE(received.packets.size(), 2);
    QCOMPARE(toString(received.packets.at(0).source), toString(InterviewAudioPacketSource::microphone));
    QCOMPARE(toString(received.packets.at(1).source), toString(InterviewAudioPacketSource::system));
    for (const auto &packet : received.packets)
        QCOMPARE(toString(packet.format), toString(InterviewAudioPacketFormat::pcmS16le16kMono));
    QCOMPARE(received.packets.at(0).bytes.constData(), mic.constData());
    QCOMPARE(received.packets.at(1).bytes.constData(), system.constData());
}

void TestMacDesktopAudioSource::noticesLevelsAndCaptureErrors()
{
    FakeDesktopAudioCaptureClient client;
    MacDesktopAudioSource source(&client);
    Received received(source);
    QSignalSpy notices(&source, &MacDesktopAudioSource::notice);
    QList<DesktopAudioLevelEvent> levels;
    connect(&source, &MacDesktopAudioSource::level, this, [&levels](const DesktopAudioLevelEvent &e) { levels << e; });
    awaitTask(source.start());

    // A status event becomes a notice only when it has a message. The first has one and the second
    // is empty, so the count stays at 1.
    client.emitEvent(DesktopAudioStatusEvent{Source::microphone, QStringLiteral("restarting"), QStringLiteral("reconnecting")});
    client.emitEvent(DesktopAudioStatusEvent{std::nullopt, QStringLiteral("recording"), QString()});
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("reconnecting"));

    client.emitEvent(DesktopAudioLevelEvent{Source::system, 0.5, 0.75});
    QCOMPARE(levels.size(), 1);
    // The extra parentheses keep the commas of the braced value from splitting the macro's
    // arguments.
    QVERIFY(levels.at(0) == (DesktopAudioLevelEvent{Source::system, 0.5, 0.75}));

    // An error event ends the started state but not the subscription to the host's events. Its
    // code and source reach the stream unchanged.
    client.emitEvent(DesktopAudioCaptureErrorEvent{QStringLiteral("microphone_reconnect_failed"), QStringLiteral("lost"),
                                                   Source::microphone});
    QCOMPARE(received.errors.size(), 1);
    QCOMPARE(received.error(0)->code, QStringLiteral("microphone_reconnect_failed"));
    QVERIFY(received.error(0)->source == Source::microphone);
    QVERIFY(!source.isStarted());
    // Still listening: a recovery reported afterwards arrives, and a new start goes to the host.
    client.emitEvent(DesktopAudioStatusEvent{Source::microphone, QStringLiteral("recording"), QStringLiteral("back")});
    QCOMPARE(notices.size(), 2);
    awaitTask(source.start());
    QCOMPARE(client.calls.count(QStringLiteral("start")), 2);
}

// An empty host message must not become a blank text, so the second row expects the error's text
// form, with the code followed by two empty fields.
void TestMacDesktopAudioSource::hostStartFailure_data()
{
    QTest::addColumn<QString>("hostMessage");
    QTest::addColumn<QString>("shown");
    QTest::newRow("host reason") << "display gone" << "display gone";
    QTest::newRow("no reason: the error's text form")
        << "" << "PlatformException(desktop_audio_start_failed, , )";
}

void TestMacDesktopAudioSource::hostStartFailure()
{
    QFETCH(QString, hostMessage);
    QFETCH(QString, shown);
    FakeDesktopAudioCaptureClient client;
    client.startFailure = PlatformException(QStringLiteral("desktop_audio_start_failed"), hostMessage);
    MacDesktopAudioSource source(&client);
    Received received(source);
    const auto failure = startFailure(source);
    QVERIFY(failure);
    QCOMPARE(failure->message, shown);
    QCOMPARE(received.errors.size(), 1);
    QCOMPARE(received.error(0)->code, QStringLiteral("desktop_audio_start_failed"));
    QCOMPARE(received.error(0)->message, shown);
    // A listener left behind here would double the events after a later start.
    QCOMPARE(client.listeners(), 0);
    QVERIFY(!source.isStarted());
}

void TestMacDesktopAudioSource::failingStopStillStops()
{
    FakeDesktopAudioCaptureClient client;
    MacDesktopAudioSource source(&client);
    awaitTask(source.start());
    QCOMPARE(client.listeners(), 1);
    // Set after the start so that only the stop fails. The source must pass the host's error to
    // the caller and still drop its listener and its started state.
    client.stopFailure = PlatformException(QStringLiteral("stop_failed"), QStringLiteral("stuck"));
    bool threw = false;
    try {
        awaitTask(source.stop());
    } catch (const PlatformException &e) {
        threw = e.code == QLatin1String("stop_failed");
    }
    QVERIFY(threw);
    QVERIFY(!source.isStarted());
    QCOMPARE(client.listeners(), 0);
}

void TestMacDesktopAudioSource::eventStreamErrorIsACaptureFailure()
{
    FakeDesktopAudioCaptureClient client;
    MacDesktopAudioSource source(&client);
    Received received(source);
    awaitTask(source.start());
    // The event stream itself breaks here, unlike an error event carried by it. The packet stream
    // gets the fixed code desktop_audio_event_error, and the original code and message survive in
    // the text form.
    emit client.events()->error(PlatformException(QStringLiteral("stream_broken"), QStringLiteral("lost")));
    QCOMPARE(received.errors.size(), 1);
    QCOMPARE(received.error(0)->code, QStringLiteral("desktop_audio_event_error"));
    QCOMPARE(received.error(0)->message, QStringLiteral("PlatformException(stream_broken, lost, )"));
    QVERIFY(!source.isStarted());
}

void TestMacDesktopAudioSource::unsupportedSourceFailsWithItsOwnMessage()
{
    UnsupportedInterviewAudioSource source;
    QCOMPARE(toString(source.code()), toString(InterviewAudioSourceFailureCode::unsupportedPlatform));
    try {
        awaitTask(source.start());
        // Reached only when start returns normally.
        QFAIL("start should fail");
    } catch (const InterviewAudioSourceException &e) {
        QCOMPARE(toString(e.code), toString(InterviewAudioSourceFailureCode::unsupportedPlatform));
        QCOMPARE(e.message, source.message());
        QCOMPARE(e.toString(), QStringLiteral("InterviewAudioSourceException(InterviewAudioSourceFailureCode.unsupportedPlatform): ")
                                   + source.message());
    }
    awaitTask(source.stop());
    // An empty stream: its end arrives on the next turn, without data.
    bool done = false;
    int packets = 0;
    // No error callback is given. The end must not arrive inside this call, so the caller holds
    // its subscription before the callback runs.
    SignalSubscription listener = source.listenPackets(
        this, [&packets](const InterviewAudioPacket &) { ++packets; }, {}, [&done] { done = true; });
    QVERIFY(!done);
    QTRY_VERIFY(done);
    QCOMPARE(packets, 0);
}

void TestMacDesktopAudioSource::chineseTextsComeFromTheCatalogue()
{
    // Makes a fresh source for each status. Should start succeed, value_or gives an empty message,
    // which the check for non-empty English texts below catches.
    const auto failureFor = [](DesktopAudioCapturePermissionStatus permissions) {
        FakeDesktopAudioCaptureClient client;
        client.permissions = permissions;
        MacDesktopAudioSource source(&client);
        return startFailure(source).value_or(InterviewAudioSourceException({}, QString())).message;
    };
    // A callable rather than a list, since the texts must be produced twice, before and after the
    // translator is installed. The order is screen permission, microphone permission, missing
    // device, unsupported platform.
    const auto texts = [&failureFor] {
        return QStringList{failureFor({false, true, true}), failureFor({true, false, true}), failureFor({true, false, false}),
                           UnsupportedInterviewAudioSource().message()};
    };
    const QStringList english = texts();
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    const QStringList translated = texts();
    QCoreApplication::removeTranslator(&chinese);
    for (int i = 0; i < english.size(); ++i) {
        QVERIFY(!english.at(i).isEmpty());
        // A text that the catalogue lacks comes back in English, so equal strings mean a missing
        // translation.
        QVERIFY2(translated.at(i) != english.at(i), qPrintable(english.at(i)));
    }
    // The permission text exactly as the host sends it (UTF-8).
    QCOMPARE(translated.at(1).toUtf8(), QByteArray("\xe8\xaf\xb7\xe5\x85\x88\xe5\x85\x81\xe8\xae\xb8\xe9\xba\xa6"
                                                   "\xe5\x85\x8b\xe9\xa3\x8e\xe6\x9d\x83\xe9\x99\x90\xe3\x80\x82"));
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp; without it
// the class has no meta-object code to link.
KESTROVA_TEST_MAIN(TestMacDesktopAudioSource)
#include "tst_mac_desktop_audio_source.moc"
