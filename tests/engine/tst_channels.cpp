/*
 * Runs method and event channels over connected in-process messengers and checks what each side
 * sees of calls, replies, events and cancels. A test usually builds a Pair, puts a host channel
 * and an app channel with the same name on its two ends, and then runs the event loop, because a
 * message is delivered on a later turn and not inside the call that sends it. Handlers record what
 * reached them in local variables, which the test compares afterwards. The last test uses two
 * Engine objects in place of a Pair to show that their messengers are separate.
 */
#include "binary_messenger.h"
#include "engine.h"
#include "event_channel.h"
#include "event_wait.h"
#include "method_channel.h"
#include "test_environment.h"

#include <QCoroTask>
#include <QtTest>

namespace {
const QString kChannel = QStringLiteral("com.brevant.kestrova/test");

// Channels are given pointers to these two members, so a test declares its Pair before its
// channels; destruction in reverse order then keeps the messengers alive until the channels are
// gone.
struct Pair {
    BinaryMessenger host;
    BinaryMessenger app;
    Pair() { BinaryMessenger::connectPair(&host, &app); }
};

// Makes the callback form of a call blocking by running the event loop until the callback has
// stored a result. If none comes in time, the caller gets an error with the code test_timeout, so
// a check for success or not-implemented fails and the test does not hang.
MethodResult callAndWait(MethodChannel &channel, const QString &method, const QVariant &args = {})
{
    std::optional<MethodResult> result;
    channel.invokeMethod(method, args, [&](const MethodResult &r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, testsupport::kEventWaitMs))
        return MethodResult::failure(QStringLiteral("test_timeout"));
    return *result;
}
} // namespace

class TestChannels : public QObject {
    Q_OBJECT
private slots:
    void repliesByKind();
    void deliveryIsQueuedNeverReentrant();
    void awaitableCall();
    void malformedCallIsAnsweredWithError();
    void unencodableArgumentsFailTheCall();
    void eventsArriveInOrderUntilCancel();
    void latestListenerWins();
    void refusedListenIsReported();
    void enginesShareNothing();
};

void TestChannels::repliesByKind()
{
    Pair pair;
    MethodChannel host(kChannel, &pair.host);
    MethodChannel app(kChannel, &pair.app);
    // One branch for each kind of reply, chosen by method name; a name other than "echo" or "fail"
    // falls through to not-implemented.
    host.setMethodCallHandler([](const MethodCall &call, const MethodReply &reply) {
        if (call.method == QLatin1String("echo"))
            reply.success(call.arguments);
        else if (call.method == QLatin1String("fail"))
            reply.error(QStringLiteral("desktop_audio_start_failed"), QStringLiteral("无法读取麦克风输入格式。"),
                        QVariantMap{{QStringLiteral("recoverable"), false}});
        else
            reply.notImplemented();
    });

    const MethodResult echoed = callAndWait(app, QStringLiteral("echo"), QVariantMap{{QStringLiteral("n"), 3}});
    QVERIFY(echoed.isSuccess());
    // The 3 crosses twice, out as an argument and back as the reply value, and must still be a
    // number under the same key.
    QCOMPARE(echoed.value().toMap().value(QStringLiteral("n")).toInt(), 3);

    const MethodResult failed = callAndWait(app, QStringLiteral("fail"));
    QVERIFY(failed.isError());
    QCOMPARE(failed.error().code, QStringLiteral("desktop_audio_start_failed"));
    QCOMPARE(failed.error().message, QStringLiteral("无法读取麦克风输入格式。"));
    QCOMPARE(failed.error().details.toMap().value(QStringLiteral("recoverable")).toBool(), false);

    QVERIFY(callAndWait(app, QStringLiteral("bogus")).isNotImplemented());

    // No handler at all on the other side: not-implemented too.
    MethodChannel orphan(QStringLiteral("com.brevant.kestrova/nobody"), &pair.app);
    // An answer has to arrive even here: silence would end as test_timeout, which is an error and
    // not not-implemented.
    QVERIFY(callAndWait(orphan, QStringLiteral("anything")).isNotImplemented());
}

// The host's handler notes each method name in a list. The list must be empty right after both
// calls and, once the event loop has run, hold the names in the order they were sent.
void TestChannels::deliveryIsQueuedNeverReentrant()
{
    Pair pair;
    MethodChannel host(kChannel, &pair.host);
    MethodChannel app(kChannel, &pair.app);
    QStringList order;
    host.setMethodCallHandler([&](const MethodCall &call, const MethodReply &reply) {
        order << call.method;
        reply.success();
    });
    app.invokeMethod(QStringLiteral("first"));
    app.invokeMethod(QStringLiteral("second"));
    QVERIFY(order.isEmpty()); // nothing ran inside invokeMethod
    QTRY_COMPARE(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

void TestChannels::awaitableCall()
{
    Pair pair;
    MethodChannel host(kChannel, &pair.host);
    MethodChannel app(kChannel, &pair.app);
    host.setMethodCallHandler([](const MethodCall &, const MethodReply &reply) { reply.success(42); });
    // waitFor runs an event loop until the coroutine finishes, which lets the queued call and its
    // reply through while this line blocks.
    const MethodResult result = QCoro::waitFor(app.call(QStringLiteral("answer")));
    QVERIFY(result.isSuccess());
    QCOMPARE(result.value().toInt(), 42);
}

// Writes raw bytes to the messenger, because a MethodChannel would encode a proper call and the
// host's decoding error could not be reached.
void TestChannels::malformedCallIsAnsweredWithError()
{
    Pair pair;
    MethodChannel host(kChannel, &pair.host);
    bool handled = false;
    host.setMethodCallHandler([&](const MethodCall &, const MethodReply &reply) {
        handled = true;
        reply.success();
    });
    std::optional<QByteArray> reply;
    // The hex escape ends before "g", so the first byte is 0x63, which the codec refuses as an
    // unknown tag.
    pair.app.send(kChannel, QByteArray("\x63garbage"), [&](const QByteArray &r) { reply = r; });
    QTRY_VERIFY(reply.has_value());
    QVERIFY(!handled);
    // The reply must be an error envelope and not empty: empty bytes decode as not-implemented,
    // which would hide the damage from the caller.
    QVERIFY(StandardMessageCodec::decodeEnvelope(*reply).isError());
}

// Takes one set of arguments, spoiled by a single QDateTime, through the callback call, the
// awaitable call and the listen. Each must report codec_error to its caller and send nothing.
void TestChannels::unencodableArgumentsFailTheCall()
{
    Pair pair;
    MethodChannel host(kChannel, &pair.host);
    MethodChannel app(kChannel, &pair.app);
    QList<MethodCall> received;
    host.setMethodCallHandler([&](const MethodCall &call, const MethodReply &reply) {
        received << call;
        reply.success();
    });
    const QVariantMap arguments{{QStringLiteral("sources"), QVariantList{QStringLiteral("microphone")}},
                                {QStringLiteral("at"), QDateTime::currentDateTime()}};
    const QString expected = QStringLiteral("Arguments of \"start\" cannot be encoded: QDateTime at [\"at\"]");

    // Callback form: the failure comes on a later turn, like any answer.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not sent")));
    std::optional<MethodResult> result;
    app.invokeMethod(QStringLiteral("start"), arguments, [&](const MethodResult &r) { result = r; });
    QVERIFY(!result);
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->isError());
    QCOMPARE(result->error().code, QStringLiteral("codec_error"));
    QCOMPARE(result->error().message, expected);

    // Awaitable form.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not sent")));
    const MethodResult awaited = QCoro::waitFor(app.call(QStringLiteral("start"), arguments));
    QVERIFY(awaited.isError());
    QCOMPARE(awaited.error().message, expected);

    // A listen whose arguments cannot travel fails the same way.
    EventChannel appEvents(kChannel, &pair.app);
    // ignoreMessage swallows one matching warning and fails the test if none is logged, so it is
    // repeated before each of the three attempts and proves that each one warns.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not sent")));
    auto *subscription = appEvents.receiveBroadcastStream(arguments, this);
    // The spy is attached only after the stream was requested and still has to catch the signal,
    // so the failure may not be emitted inside receiveBroadcastStream.
    QSignalSpy listenFailed(subscription, &EventSubscription::listenFailed);
    QVERIFY(listenFailed.wait(testsupport::kEventWaitMs));
    QCOMPARE(listenFailed.first().first().value<ChannelError>().code, QStringLiteral("codec_error"));
    delete subscription;

    // Nothing was sent: a call that does travel is the first the host sees.
    QVERIFY(callAndWait(app, QStringLiteral("stop")).isSuccess());
    // Messages arrive in sending order, so a "start" that had slipped through would stand before
    // "stop" and make the size more than 1.
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().method, QStringLiteral("stop"));
}

void TestChannels::eventsArriveInOrderUntilCancel()
{
    Pair pair;
    EventChannel hostEvents(kChannel, &pair.host);
    // The listen handler copies the host's sink out to here, so the test can emit events after the
    // handler has returned.
    EventSink sink;
    int cancels = 0;
    QVariant listenArgs;
    hostEvents.setStreamHandler(
        [&](const QVariant &args, EventSink s) -> std::optional<ChannelError> {
            listenArgs = args;
            sink = s;
            return std::nullopt;
        },
        [&](const QVariant &) -> std::optional<ChannelError> {
            ++cancels;
            return std::nullopt;
        });

    // Copied while still default-constructed, so it belongs to no stream. Sending on it must do no
    // harm, and the exact count of 51 below shows the value went nowhere.
    EventSink beforeListen = sink;
    beforeListen.success(QStringLiteral("dropped")); // no listener yet: dropped

    EventChannel appEvents(kChannel, &pair.app);
    auto *subscription = appEvents.receiveBroadcastStream(QStringLiteral("args"), this);
    QVariantList received;
    QList<ChannelError> errors;
    bool done = false;
    connect(subscription, &EventSubscription::event, this, [&](const QVariant &e) { received << e; });
    connect(subscription, &EventSubscription::error, this, [&](const ChannelError &e) { errors << e; });
    connect(subscription, &EventSubscription::done, this, [&] { done = true; });
    // The listen request is queued too. Events sent before the handler has stored its sink would
    // be lost.
    QTRY_VERIFY(sink.isActive());
    QCOMPARE(listenArgs.toString(), QStringLiteral("args"));

    // Sends 0 to 49, then an error, then 50, which makes 51 values. The last one arriving at index
    // 50 shows that an error neither ends the stream nor takes the place of a value.
    for (int i = 0; i < 50; ++i)
        sink.success(i);
    sink.error(QStringLiteral("microphone_reconnect_failed"), QStringLiteral("麦克风设备变化后重新连接失败：x"));
    sink.success(50);
    QTRY_COMPARE(received.size(), 51);
    for (int i = 0; i < 51; ++i)
        QCOMPARE(received.at(i).toInt(), i);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().code, QStringLiteral("microphone_reconnect_failed"));

    // Destroying the subscription is what cancels the stream. The host hears of it on a later
    // turn, hence the wait for the count.
    delete subscription;
    QTRY_COMPARE(cancels, 1);
    QVERIFY(!sink.isActive());
    sink.success(99); // after cancel: dropped, nothing delivered anywhere
    // There is no signal to wait for when nothing should happen, so the loop runs briefly to give
    // a stray event time to show up.
    QTest::qWait(20);
    QCOMPARE(received.size(), 51);
    // A cancel from the listening side is not an end of stream, so done must not have fired.
    QVERIFY(!done);
}

// Listens twice on one channel and keeps the sink of each listen, so that the state of the old
// stream and the new one can be compared.
void TestChannels::latestListenerWins()
{
    Pair pair;
    EventChannel hostEvents(kChannel, &pair.host);
    QList<EventSink> sinks;
    int cancels = 0;
    hostEvents.setStreamHandler(
        [&](const QVariant &, EventSink s) -> std::optional<ChannelError> {
            sinks << s;
            return std::nullopt;
        },
        [&](const QVariant &) -> std::optional<ChannelError> {
            ++cancels;
            return std::nullopt;
        });
    EventChannel appEvents(kChannel, &pair.app);
    std::unique_ptr<EventSubscription> first(appEvents.receiveBroadcastStream());
    QTRY_COMPARE(sinks.size(), 1);
    std::unique_ptr<EventSubscription> second(appEvents.receiveBroadcastStream());
    QTRY_COMPARE(sinks.size(), 2);
    // Checked without waiting: by the time the second listen is handled, the first stream must
    // already have been cancelled, exactly once.
    QCOMPARE(cancels, 1);
    QVERIFY(!sinks.at(0).isActive());
    QVERIFY(sinks.at(1).isActive());

    // The older subscription going away must not cancel the newer stream.
    first.reset();
    QTest::qWait(20);
    QVERIFY(sinks.at(1).isActive());
    QVariantList received;
    connect(second.get(), &EventSubscription::event, this, [&](const QVariant &e) { received << e; });
    sinks.at(1).success(7);
    QTRY_COMPARE(received, QVariantList{7});
}

// A listen handler refuses by returning a ChannelError; its code must reach the subscriber through
// listenFailed.
void TestChannels::refusedListenIsReported()
{
    Pair pair;
    EventChannel hostEvents(kChannel, &pair.host);
    hostEvents.setStreamHandler([](const QVariant &, EventSink) -> std::optional<ChannelError> {
        return ChannelError{QStringLiteral("busy"), QStringLiteral("忙"), {}};
    });
    EventChannel appEvents(kChannel, &pair.app);
    auto *subscription = appEvents.receiveBroadcastStream({}, this);
    QSignalSpy failed(subscription, &EventSubscription::listenFailed);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().value<ChannelError>().code, QStringLiteral("busy"));
}

// Registers a handler on one engine and calls the same channel name on the other. With a shared
// messenger the call would set reached and succeed; kept apart, it finds no handler.
void TestChannels::enginesShareNothing()
{
    Engine main(QStringLiteral("main"));
    Engine overlay(QStringLiteral("kstv_overlay"));
    QVERIFY(main.qmlEngine() != overlay.qmlEngine());
    MethodChannel mainHost(kChannel, main.hostMessenger());
    bool reached = false;
    mainHost.setMethodCallHandler([&](const MethodCall &, const MethodReply &reply) {
        reached = true;
        reply.success();
    });
    MethodChannel overlayApp(kChannel, overlay.appMessenger());
    QVERIFY(callAndWait(overlayApp, QStringLiteral("ping")).isNotImplemented());
    QVERIFY(!reached);
}

KESTROVA_TEST_MAIN(TestChannels)
#include "tst_channels.moc"
