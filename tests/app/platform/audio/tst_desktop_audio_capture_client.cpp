/*
 * Tests the desktop audio capture client against a fake host at the other end of an in-process
 * messenger pair. Commands go out on the method channel, where the host records them and gives
 * scripted replies; events pushed by the host come back on the event channel as typed variants for
 * the listeners. Malformed events are dropped or filled with defaults, while failed commands and
 * channel errors reach the caller or listener as platform exceptions. A test has to wait until the
 * host sees a listener before it pushes anything.
 */
#include "channel_peer.h"
#include "coro_wait.h"
#include "platform/audio/desktop_audio_capture_client.h"
#include "test_environment.h"

#include <QtTest>

using testsupport::awaitTask;

namespace {

// The library's client and a fake host on the two desktop audio channels.
struct Link {
    // These come before the client and the peers that use them, so they are destroyed last.
    BinaryMessenger host, app;
    // The left side of the comma connects the pair before the client is constructed on &app.
    MethodChannelDesktopAudioCaptureClient client{(BinaryMessenger::connectPair(&host, &app), &app)};
    ChannelPeer methods{&host, MethodChannelDesktopAudioCaptureClient::kMethodChannelName};
    ChannelPeer events{&host, MethodChannelDesktopAudioCaptureClient::kEventChannelName};
    // No method replies are set here. Each test scripts what it needs, and a method left alone is
    // answered as not implemented.
    Link() { events.serveEvents(); }
};

// Both values are QVariants so that rows can pass a wrong source or a wrong byte type. Sequence
// and timestamp are left out, and rows that need them add them.
QVariantMap frame(const QVariant &source, const QVariant &bytes)
{
    return {{QStringLiteral("type"), QStringLiteral("audio_frame")}, {QStringLiteral("source"), source},
            {QStringLiteral("bytes"), bytes}};
}

} // namespace

class TestDesktopAudioCaptureClient : public QObject {
    Q_OBJECT
private slots:
    void typesHostEvents_data();
    void typesHostEvents();
    void frameWithoutSequenceOrTimeGetsZeroAndNow();
    void permissionRepliesAreReadStrictly_data();
    void permissionRepliesAreReadStrictly();
    void commandsSendTheirSources();
    void hostFailuresReachTheCaller();
    void oneHostStreamServesEveryListener();
    void channelErrorsReachListeners();
};

void TestDesktopAudioCaptureClient::typesHostEvents_data()
{
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QVariant>("expected"); // a DesktopAudioCaptureEvent, or invalid for "dropped"

    const QByteArray pcm("\x01\x02\x03\x04", 4);
    const auto typed = [](const DesktopAudioCaptureEvent &e) { return QVariant::fromValue(e); };
    QVariantMap mic = frame(QStringLiteral("microphone"), pcm);
    // Sequence and time are given, so the expected event has fixed values and does not depend on
    // the clock.
    mic.insert(QStringLiteral("sequence"), qint64(7));
    mic.insert(QStringLiteral("timestamp_ms"), qint64(1'700'000'000'123));
    QTest::newRow("microphone frame") << QVariant(mic)
                                      << typed(DesktopAudioFrameEvent{DesktopAudioCaptureSource::microphone, 7, pcm,
                                                                      QDateTime::fromMSecsSinceEpoch(1'700'000'000'123)});
    // A sequence sent as the text "12" is converted to the number 12, so a frame is not lost over
    // its number's type.
    QVariantMap textSequence = frame(QStringLiteral("system"), pcm);
    textSequence.insert(QStringLiteral("sequence"), QStringLiteral("12"));
    textSequence.insert(QStringLiteral("timestamp_ms"), qint64(5));
    QTest::newRow("sequence as text") << QVariant(textSequence)
                                      << typed(DesktopAudioFrameEvent{DesktopAudioCaptureSource::system, 12, pcm,
                                                                      QDateTime::fromMSecsSinceEpoch(5)});
    // The bytes are valid, so the unknown source name alone causes the drop.
    QTest::newRow("frame from a speaker is dropped") << QVariant(frame(QStringLiteral("speaker"), pcm)) << QVariant();
    // Only a byte array counts as audio; a list of integers is not converted.
    QTest::newRow("frame bytes as a list are dropped")
        << QVariant(frame(QStringLiteral("system"), QVariantList{1, 2})) << QVariant();
    QTest::newRow("frame without a source is dropped") << QVariant(QVariantMap{
        {QStringLiteral("type"), QStringLiteral("audio_frame")}, {QStringLiteral("bytes"), pcm}}) << QVariant();
    // Text is parsed for the level, giving 0.25, and the absent peak becomes 0.0.
    QTest::newRow("level with rms as text, no peak")
        << QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("level")},
                                {QStringLiteral("source"), QStringLiteral("microphone")},
                                {QStringLiteral("rms"), QStringLiteral("0.25")}})
        << typed(DesktopAudioLevelEvent{DesktopAudioCaptureSource::microphone, 0.25, 0.0});
    QTest::newRow("level without a source is dropped")
        << QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("level")}, {QStringLiteral("rms"), 0.5}})
        << QVariant();
    // A status may concern the whole capture, so a missing source gives an empty optional here,
    // whereas it makes a frame or level event be dropped.
    QTest::newRow("status without a source")
        << QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("status")},
                                {QStringLiteral("state"), QStringLiteral("recording")},
                                {QStringLiteral("message"), QString()}})
        << typed(DesktopAudioStatusEvent{std::nullopt, QStringLiteral("recording"), QString()});
    // An error is never dropped for lack of detail: code and message fall back to fixed defaults
    // and the source stays empty.
    QTest::newRow("error without details")
        << QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("error")}})
        << typed(DesktopAudioCaptureErrorEvent{QStringLiteral("desktop_audio_capture_failed"),
                                               QStringLiteral("Desktop audio failed"), std::nullopt});
    QTest::newRow("error from the microphone")
        << QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("error")},
                                {QStringLiteral("code"), QStringLiteral("microphone_reconnect_failed")},
                                {QStringLiteral("message"), QStringLiteral("gone")},
                                {QStringLiteral("source"), QStringLiteral("microphone")}})
        << typed(DesktopAudioCaptureErrorEvent{QStringLiteral("microphone_reconnect_failed"), QStringLiteral("gone"),
                                               DesktopAudioCaptureSource::microphone});
    // Type names are matched with case, so "Status" is not "status".
    QTest::newRow("type in another case is dropped")
        << QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("Status")}}) << QVariant();
    // The text equals a valid type name, but the payload has to be a map.
    QTest::newRow("not a map is dropped") << QVariant(QStringLiteral("audio_frame")) << QVariant();
}

void TestDesktopAudioCaptureClient::typesHostEvents()
{
    QFETCH(QVariant, raw);
    QFETCH(QVariant, expected);
    Link link;
    // Declared before the subscription, whose callback refers to it, so the list outlives the
    // callback.
    QList<DesktopAudioCaptureEvent> received;
    SignalSubscription listener = link.client.events()->listen(
        this, [&received](const DesktopAudioCaptureEvent &e) { received.append(e); });
    // The listen request has to reach the host first, or the pushed event would have no receiver.
    QTRY_VERIFY(link.events.hasListener());
    link.events.pushEvent(raw);
    // A marker after it: once it is through, the event under test has been handled.
    link.events.pushEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("status")},
                                      {QStringLiteral("state"), QStringLiteral("marker")}});
    // The alternative is checked before std::get, which throws if the variant holds another one.
    QTRY_VERIFY(!received.isEmpty() && std::holds_alternative<DesktopAudioStatusEvent>(received.last())
                && std::get<DesktopAudioStatusEvent>(received.last()).state == QLatin1String("marker"));
    // Without the marker, the list holds just what the tested event produced: nothing if it was
    // dropped, otherwise one entry.
    received.removeLast();
    if (!expected.isValid()) {
        QVERIFY(received.isEmpty());
        return;
    }
    QCOMPARE(received.size(), 1);
    const auto want = expected.value<DesktopAudioCaptureEvent>();
    // Comparing the index first ends the test on a wrong kind, so the std::get calls below cannot
    // throw.
    QCOMPARE(received.first().index(), want.index());
    // Frames are compared field by field so that a failure names the field that differs.
    if (const auto *f = std::get_if<DesktopAudioFrameEvent>(&want)) {
        const auto &got = std::get<DesktopAudioFrameEvent>(received.first());
        QCOMPARE(toString(got.source), toString(f->source));
        QCOMPARE(got.sequence, f->sequence);
        QCOMPARE(got.bytes, f->bytes);
        QCOMPARE(got.timestamp, f->timestamp);
    } else if (const auto *l = std::get_if<DesktopAudioLevelEvent>(&want)) {
        QVERIFY(std::get<DesktopAudioLevelEvent>(received.first()) == *l);
    } else if (const auto *s = std::get_if<DesktopAudioStatusEvent>(&want)) {
        QVERIFY(std::get<DesktopAudioStatusEvent>(received.first()) == *s);
    } else {
        // The rows that get this far hold an error event, the one kind not tested for above.
        QVERIFY(std::get<DesktopAudioCaptureErrorEvent>(received.first())
                == std::get<DesktopAudioCaptureErrorEvent>(want));
    }
}

void TestDesktopAudioCaptureClient::frameWithoutSequenceOrTimeGetsZeroAndNow()
{
    Link link;
    std::optional<DesktopAudioFrameEvent> received;
    SignalSubscription listener = link.client.events()->listen(this, [&received](const DesktopAudioCaptureEvent &e) {
        if (const auto *f = std::get_if<DesktopAudioFrameEvent>(&e))
            received = *f;
    });
    QTRY_VERIFY(link.events.hasListener());
    // Taken before the push, so the time filled in by the client has to fall between this moment
    // and the check, both ends included.
    const QDateTime before = QDateTime::currentDateTime();
    link.events.pushEvent(frame(QStringLiteral("system"), QByteArray(320, '\0')));
    QTRY_VERIFY(received.has_value());
    QCOMPARE(received->sequence, qint64(0));
    QVERIFY(received->timestamp >= before && received->timestamp <= QDateTime::currentDateTime());
}

void TestDesktopAudioCaptureClient::permissionRepliesAreReadStrictly_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("devicePresent");
    // With no reply value at all, both grants are false but the device counts as present.
    QTest::newRow("no value") << QVariant() << false << false << true;
    QTest::newRow("both granted")
        << QVariant(QVariantMap{{QStringLiteral("screen_capture_granted"), true}, {QStringLiteral("microphone_granted"), true}})
        << true << true << true;
    // Neither the number 1 nor the text "true" is converted. A grant has to be a real bool, so an
    // odd reply never reads as permission.
    QTest::newRow("grant as text is no grant")
        << QVariant(QVariantMap{{QStringLiteral("screen_capture_granted"), 1},
                                {QStringLiteral("microphone_granted"), QStringLiteral("true")}})
        << false << false << true;
    // A bool false is what marks the device as missing. The grants are absent from this reply and
    // stay false.
    QTest::newRow("device reported missing")
        << QVariant(QVariantMap{{QStringLiteral("microphone_device_present"), false}}) << false << false << false;
    // The device field leans the other way from the grants: the text "false" is not a bool, so the
    // default of present stands.
    QTest::newRow("device as text counts as present")
        << QVariant(QVariantMap{{QStringLiteral("microphone_device_present"), QStringLiteral("false")}}) << false << false
        << true;
}

void TestDesktopAudioCaptureClient::permissionRepliesAreReadStrictly()
{
    QFETCH(QVariant, reply);
    QFETCH(bool, screen);
    QFETCH(bool, microphone);
    QFETCH(bool, devicePresent);
    Link link;
    // Both methods get the same reply because checking and requesting must read it by the same
    // rules.
    link.methods.reply(QStringLiteral("checkPermissions"), MethodResult::success(reply));
    link.methods.reply(QStringLiteral("requestPermissions"), MethodResult::success(reply));
    const DesktopAudioCapturePermissionStatus expected{screen, microphone, devicePresent};
    QVERIFY(awaitTask(link.client.checkPermissions()) == expected);
    QVERIFY(awaitTask(link.client.requestPermissions()) == expected);
}

void TestDesktopAudioCaptureClient::commandsSendTheirSources()
{
    Link link;
    // A success without a value is enough for all three, including the permission request, whose
    // result is not looked at here.
    for (const char *method : {"start", "stop", "requestPermissions"})
        link.methods.reply(QString::fromLatin1(method), MethodResult::success());
    // Without an argument the client asks for both sources, system first, as the check of
    // sources(0) shows.
    awaitTask(link.client.start());
    awaitTask(link.client.start({DesktopAudioCaptureSource::microphone}));
    awaitTask(link.client.requestPermissions({DesktopAudioCaptureSource::microphone, DesktopAudioCaptureSource::system}));
    awaitTask(link.client.stop());
    const QList<MethodCall> calls = link.methods.calls();
    QCOMPARE(link.methods.methods(), (QStringList{"start", "start", "requestPermissions", "stop"}));
    // Reads the source names from the recorded call at that position. A call without an argument
    // map would give an empty list.
    const auto sources = [&calls](int i) { return calls.at(i).arguments.toMap().value(QStringLiteral("sources")).toStringList(); };
    QCOMPARE(sources(0), (QStringList{"system", "microphone"}));
    QCOMPARE(sources(1), QStringList{"microphone"});
    // The order is the caller's: microphone first here, the reverse of the default.
    QCOMPARE(sources(2), (QStringList{"microphone", "system"}));
    QVERIFY(calls.at(3).arguments.isNull()); // no argument map
}

void TestDesktopAudioCaptureClient::hostFailuresReachTheCaller()
{
    Link link;
    link.methods.reply(QStringLiteral("start"),
                       MethodResult::failure(QStringLiteral("desktop_audio_start_failed"), QStringLiteral("no display")));
    try {
        awaitTask(link.client.start());
        // Returns from the test, so a start that wrongly succeeds is not hidden by the checks that
        // follow.
        QFAIL("start should fail");
    } catch (const PlatformException &e) {
        QCOMPARE(e.code, QStringLiteral("desktop_audio_start_failed"));
        QCOMPARE(e.message, QStringLiteral("no display"));
    }
    // A host without the method.
    try {
        // The stop is still sent after the failed start, and the host's lack of a handler comes
        // back as an exception with its own code.
        awaitTask(link.client.stop());
        QFAIL("stop should fail");
    } catch (const PlatformException &e) {
        QCOMPARE(e.code, QStringLiteral("not_implemented"));
    }
}

void TestDesktopAudioCaptureClient::oneHostStreamServesEveryListener()
{
    Link link;
    DesktopAudioCaptureEvents *events = link.client.events();
    // Repeated calls give the same object, which is what lets separate callers share one host
    // stream.
    QCOMPARE(link.client.events(), events);
    int first = 0, second = 0;
    SignalSubscription a = events->listen(this, [&first](const DesktopAudioCaptureEvent &) { ++first; });
    SignalSubscription b = events->listen(this, [&second](const DesktopAudioCaptureEvent &) { ++second; });
    // Both listeners are registered by now, so each must count both of the events pushed below.
    QTRY_VERIFY(link.events.hasListener());
    const QVariantMap status{{QStringLiteral("type"), QStringLiteral("status")}, {QStringLiteral("state"), QStringLiteral("s")}};
    link.events.pushEvent(status);
    link.events.pushEvent(status);
    QTRY_COMPARE(first, 2);
    QTRY_COMPARE(second, 2);

    // The host keeps sending while anybody listens, and stops with the last one.
    a.cancel();
    link.events.pushEvent(status);
    // Waiting for the remaining listener to reach 3 shows that the event was delivered; only then
    // does the first count, still 2, prove that the cancelled one was skipped.
    QTRY_COMPARE(second, 3);
    QCOMPARE(first, 2);
    QVERIFY(link.events.hasListener());
    b.cancel();
    // Polled because the host learns of the cancellation through a message, not from the cancel
    // call itself.
    QTRY_VERIFY(!link.events.hasListener());

    // A later listener opens the host's stream again.
    SignalSubscription c = events->listen(this, [&first](const DesktopAudioCaptureEvent &) { ++first; });
    QTRY_VERIFY(link.events.hasListener());
    link.events.pushEvent(status);
    // The new listener adds to the same counter, so it goes from 2 to 3 after the one event sent
    // since the stream reopened.
    QTRY_COMPARE(first, 3);
}

void TestDesktopAudioCaptureClient::channelErrorsReachListeners()
{
    Link link;
    QStringList errors;
    // The second callback receives channel errors apart from events. Code and message are joined
    // with a slash, so one comparison covers both.
    SignalSubscription listener = link.client.events()->listen(
        this, [](const DesktopAudioCaptureEvent &) {},
        [&errors](const PlatformException &e) { errors << e.code + QLatin1Char('/') + e.message; });
    QTRY_VERIFY(link.events.hasListener());
    // An error on the stream itself, unlike a map of type "error", which would arrive at the first
    // callback as an event.
    link.events.pushError(QStringLiteral("stream_broken"), QStringLiteral("lost"));
    QTRY_COMPARE(errors, QStringList{"stream_broken/lost"});
}

KESTROVA_TEST_MAIN(TestDesktopAudioCaptureClient)
#include "tst_desktop_audio_capture_client.moc"
