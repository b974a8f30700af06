/*
 * Runs the desktop audio capture against a scripted sound system and a clock moved by hand, with
 * no real device. A test calls start(), the fake backend answers the stream opens through the
 * event loop or when told to, and deliver() pushes samples into the handler the capture installed.
 * What the capture reports through onEvent lands in one shared list, which ofType(), sequences()
 * and statusTrail() filter for the checks. Clock, backend, capture and list are renewed for every
 * test function and data row, while the translator lives on and is set back to Chinese. Results
 * that pass through the event loop are awaited with QTRY_ macros, whereas held opens resolve
 * synchronously and are checked at once.
 */
#include "fake_clock.h"
#include "l10n/app_translator.h"
#include "mac_desktop_audio_capture.h"
#include "test_environment.h"

#include <QtEndian>

namespace {

using StreamId = DesktopAudioBackend::StreamId;

// Uses the capture's own factory, so a scripted failure carries the error domain that
// startOutcomes() compares.
DesktopAudioError failure(const QString &code, const QString &message)
{
    return MacDesktopAudioCapture::captureError(code, message);
}

// The sound system, scripted: opens succeed (or fail) one event-loop turn later, or wait
// until the test resolves them.
class FakeBackend : public DesktopAudioBackend {
public:
    // An open request not yet answered. system selects which scripted error applies and which list
    // receives the new id.
    struct Pending {
        bool system;
        OpenCallback done;
    };

    // While true, opens wait in pending until resolveNext(), which lets a test place a stop or a
    // second start in the middle of a set-up.
    bool holdOpens = false;
    bool screenGranted = true;
    // Permission prompts and settings pages in the order they were requested.
    QStringList asked;
    // A scripted error stays in force for every open of its kind until reset, so a test can let
    // start() succeed first and then make the reconnect fail.
    std::optional<DesktopAudioError> systemError;
    std::optional<DesktopAudioError> microphoneError;
    MicrophoneAuthorization authorization = MicrophoneAuthorization::Authorized;
    QList<Pending> pending;
    // Holds the ids open right now. The two lists below keep closed ids as well, so last() is the
    // newest stream and older ids remain available for sending stale buffers.
    QSet<StreamId> open;
    QList<StreamId> systemStreams, microphoneStreams;
    // Counts attempts, including those that fail; the id lists grow on success alone.
    int systemOpens = 0, microphoneOpens = 0;

    void setBufferHandler(BufferHandler handler) override { m_handler = std::move(handler); }
    void openSystemStream(OpenCallback done) override
    {
        ++systemOpens;
        queue({true, std::move(done)});
    }
    void openMicrophoneStream(OpenCallback done) override
    {
        ++microphoneOpens;
        queue({false, std::move(done)});
    }
    void closeStream(StreamId stream, std::function<void()> done) override
    {
        // The id leaves the set at once, but done comes a turn later, so the capture has to cope
        // with a close that is not confirmed immediately.
        open.remove(stream);
        if (done)
            QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
    }
    bool screenCaptureGranted() const override { return screenGranted; }
    void requestScreenCaptureAccess() override { asked << "screen"; }
    void openScreenCaptureSettings() override { asked << "settings"; }
    MicrophoneAuthorization microphoneAuthorization() const override { return authorization; }
    // The user grants the microphone when asked.
    void requestMicrophoneAccess(std::function<void()> answered) override
    {
        asked << "microphone";
        // Set before the answer is queued, so a caller that reads the authorization again inside
        // answered finds it granted.
        authorization = MicrophoneAuthorization::Authorized;
        QMetaObject::invokeMethod(this, std::move(answered), Qt::QueuedConnection);
    }

    // Answers the oldest held open, synchronously. The entry is taken out before resolving because
    // its callback may open another stream and append to pending. There must be at least one
    // entry.
    void resolveNext() { resolve(pending.takeFirst()); }

    // Samples as the stream would deliver them: float, 16 kHz, mono.
    void deliver(StreamId stream, const QList<float> &samples)
    {
        // Does not look at open, so buffers can be sent for a closed stream, as a late delivery
        // would be. An empty sample list still reaches the handler, with zero bytes.
        QByteArray bytes;
        for (float s : samples) {
            char raw[4];
            qToLittleEndian<float>(s, raw);
            bytes.append(raw, 4);
        }
        m_handler(stream, {AudioStreamBasicDescription{16000, 1, PcmSampleFormat::Float32, true}, bytes});
    }

private:
    void queue(Pending p)
    {
        // Without holding, the answer is queued so that the open call returns before done runs. A
        // direct call would hide mistakes in the order of set-up steps.
        if (holdOpens)
            pending.append(std::move(p));
        else
            QMetaObject::invokeMethod(this, [this, p]() { resolve(p); }, Qt::QueuedConnection);
    }
    void resolve(const Pending &p)
    {
        // The scripted error is read when the open resolves, not when it was requested, so a
        // change in between takes effect.
        if (const auto error = p.system ? systemError : microphoneError) {
            p.done(*error);
            return;
        }
        // Both kinds share one counter and no id is used twice, so an old id cannot match a newer
        // stream. It enters open before done runs because the callback may close it straight away.
        const StreamId id = m_nextId++;
        open.insert(id);
        (p.system ? systemStreams : microphoneStreams).append(id);
        p.done(id);
    }

    BufferHandler m_handler;
    StreamId m_nextId = 1;
};

// done is needed beside error: an empty error alone could mean success or that no answer has come
// yet.
struct StartOutcome {
    bool done = false;
    std::optional<DesktopAudioError> error;
};

} // namespace

// Qt Test calls init() and cleanup() around every test slot and every data row, so no capture
// state passes from one row to the next.
class MacDesktopAudioCaptureTest : public QObject {
    Q_OBJECT

    // The library's translator for the process: Chinese, the default, until a test asks otherwise.
    AppTranslator translator{nullptr};
    FakeClock *clock = nullptr;
    // Borrowed: the capture owns the backend, so this pointer is good until cleanup() deletes the
    // capture.
    FakeBackend *backend = nullptr;
    MacDesktopAudioCapture *capture = nullptr;
    QVariantList events;

    std::shared_ptr<StartOutcome> start(const QSet<QString> &sources)
    {
        // Shared with the callback, so an answer arriving after the test function has returned
        // still writes to live memory.
        auto outcome = std::make_shared<StartOutcome>();
        capture->start(sources, [outcome](const std::optional<DesktopAudioError> &error) {
            outcome->done = true;
            outcome->error = error;
        });
        return outcome;
    }

    bool startAndWait(const QSet<QString> &sources)
    {
        const auto outcome = start(sources);
        // False both when the start reports an error and when no answer comes before the wait runs
        // out.
        return QTest::qWaitFor([&]() { return outcome->done; }) && !outcome->error;
    }

    QVariantList ofType(const QString &type, const QString &source = {}) const
    {
        QVariantList found;
        for (const QVariant &e : events) {
            const QVariantMap m = e.toMap();
            // An empty source accepts events of the type whether or not they carry a source.
            if (m.value("type") == type && (source.isEmpty() || m.value("source") == source))
                found.append(m);
        }
        return found;
    }

    QList<qint64> sequences(const QString &source) const
    {
        QList<qint64> numbers;
        for (const QVariant &e : ofType("audio_frame", source))
            numbers.append(e.toMap().value("sequence").toLongLong());
        return numbers;
    }

    // "state:message@source" for every status and "!code@source" for every error, in order.
    QStringList statusTrail() const
    {
        // Frames and levels are left out. An empty message keeps its colon, so a status for the
        // whole capture reads "recording:" and one for the microphone "recording:@microphone".
        QStringList trail;
        for (const QVariant &e : events) {
            const QVariantMap m = e.toMap();
            const QString at = m.contains("source") ? "@" + m.value("source").toString() : QString();
            if (m.value("type") == "status")
                trail << m.value("state").toString() + ":" + m.value("message").toString() + at;
            else if (m.value("type") == "error")
                trail << "!" + m.value("code").toString() + at;
        }
        return trail;
    }

private slots:
    void init()
    {
        // A fixed start time makes timestamps comparable; time moves on when a test calls
        // advance().
        clock = new FakeClock(1'700'000'000'000, this);
        auto owned = std::make_unique<FakeBackend>();
        // The raw pointer has to be taken before the move, which leaves owned empty.
        backend = owned.get();
        capture = new MacDesktopAudioCapture(std::move(owned), clock, this);
        events.clear();
        capture->onEvent = [this](const QVariantMap &event) { events.append(event); };
    }
    void cleanup()
    {
        // The capture goes first because it was given a pointer to the clock.
        delete capture;
        delete clock;
        // The translator outlives the test, so a language left at English would break the Chinese
        // texts expected elsewhere.
        translator.apply(AppLocale(QStringLiteral("zh")));
    }

    // The engine's own texts are produced in the interface language of the moment.
    void messagesFollowTheInterfaceLanguage()
    {
        // The language has to change before start(), since the error text is fixed when the error
        // is made.
        translator.apply(AppLocale(QStringLiteral("en")));
        const auto none = start({"speaker"});
        QTRY_VERIFY(none->done);
        QCOMPARE(none->error->localizedDescription, QStringLiteral("No audio source was selected for capture."));

        backend->authorization = MicrophoneAuthorization::Denied;
        const auto denied = start({"microphone"});
        QTRY_VERIFY(denied->done);
        QCOMPARE(denied->error->localizedDescription,
                 QStringLiteral("Microphone access was not granted. Allow it in the system settings and try again."));

        backend->authorization = MicrophoneAuthorization::Authorized;
        QVERIFY(startAndWait({"system", "microphone"}));
        events.clear();
        // Set after the successful start, so the failure hits the reconnect alone. The word "gone"
        // should come out untranslated behind the translated prefix.
        backend->microphoneError = failure("microphone_start_failed", "gone");
        emit backend->deviceChanged();
        // The reconnect waits for 350 ms without a further device change;
        // deviceBurstGivesOneReconnect() pins that boundary.
        clock->advance(350);
        QTRY_VERIFY(!ofType("error").isEmpty());
        QCOMPARE(ofType("error").first().toMap().value("message").toString(),
                 QStringLiteral("Reconnecting the microphone after a device change failed: gone"));
        QCOMPARE(statusTrail().first(), QStringLiteral("restarting:The microphone device changed. Reconnecting.@microphone"));

        // Switched while the capture is running: the next status is already Chinese, so texts are
        // not kept from the start.
        translator.apply(AppLocale(QStringLiteral("zh")));
        backend->microphoneError.reset();
        emit backend->deviceChanged();
        clock->advance(350);
        QTRY_COMPARE(statusTrail().last(), QStringLiteral("recording:麦克风已重新连接。@microphone"));
    }

    // An empty code column means the start should succeed. The authorization travels as int and is
    // cast back in startOutcomes().
    void startOutcomes_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<int>("authorization");
        QTest::addColumn<QString>("systemError");
        QTest::addColumn<QString>("microphoneError");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("openStreams");
        const int ok = int(MicrophoneAuthorization::Authorized);
        const int denied = int(MicrophoneAuthorization::Denied);
        const int undecided = int(MicrophoneAuthorization::NotDetermined);
        QTest::newRow("microphone") << QStringList{"microphone"} << ok << "" << "" << "" << "" << 1;
        QTest::newRow("both") << QStringList{"system", "microphone"} << ok << "" << "" << "" << "" << 2;
        // Asking for system sound alone also opens the microphone, and a denied permission does
        // not block it: two streams are expected, and no error.
        QTest::newRow("system brings the microphone without asking")
            << QStringList{"system"} << denied << "" << "" << "" << "" << 2;
        QTest::newRow("no known source") << QStringList{"speaker"} << ok << "" << ""
                                         << "desktop_audio_no_sources" << "未选择可采集的音频来源。" << 0;
        QTest::newRow("microphone denied") << QStringList{"microphone"} << denied << "" << ""
                                           << "microphone_permission_denied"
                                           << "未获得麦克风权限，请在系统设置中允许后重试。" << 0;
        // The fake grants the microphone as soon as it is asked, so the expected denial shows that
        // start() fails on an undecided permission without waiting for a prompt.
        QTest::newRow("microphone undecided, with system") << QStringList{"system", "microphone"} << undecided
                                                           << "" << "" << "microphone_permission_denied"
                                                           << "未获得麦克风权限，请在系统设置中允许后重试。" << 0;
        QTest::newRow("no monitor") << QStringList{"system", "microphone"} << ok << "system_audio_no_display" << ""
                                    << "system_audio_no_display" << "未找到可用屏幕，无法采集电脑系统声音。" << 0;
        QTest::newRow("microphone without format") << QStringList{"microphone"} << ok << ""
                                                   << "microphone_format_unavailable"
                                                   << "microphone_format_unavailable" << "无法读取麦克风输入格式。" << 0;
        // The system stream is already open when the microphone fails, so 0 open streams means
        // that it was closed again.
        QTest::newRow("microphone fails after the system stream")
            << QStringList{"system", "microphone"} << ok << "" << "microphone_start_failed"
            << "microphone_start_failed" << "麦克风采集启动失败：device busy" << 0;
    }
    void startOutcomes()
    {
        QFETCH(QStringList, sources);
        QFETCH(int, authorization);
        QFETCH(QString, systemError);
        QFETCH(QString, microphoneError);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, openStreams);
        backend->authorization = MicrophoneAuthorization(authorization);
        // The expected message is also the scripted one, so these rows check that a backend error
        // reaches the caller unchanged.
        if (!systemError.isEmpty())
            backend->systemError = failure(systemError, message);
        if (!microphoneError.isEmpty())
            backend->microphoneError = failure(microphoneError, message);

        const auto outcome = start(QSet<QString>(sources.begin(), sources.end()));
        QTRY_VERIFY(outcome->done);

        QCOMPARE(outcome->error.has_value(), !code.isEmpty());
        if (outcome->error) {
            QCOMPARE(outcome->error->codeText, code);
            QCOMPARE(outcome->error->localizedDescription, message);
            QCOMPARE(outcome->error->domain, MacDesktopAudioCapture::kErrorDomain);
            // A failed start leaves a single "stopped:" and no error event; the failure is told
            // through the callback.
            QCOMPARE(statusTrail(), QStringList{"stopped:"});
        } else {
            // The order matters: old state cleared, then the microphone, and the status for the
            // whole capture last, once both streams are open.
            QCOMPARE(statusTrail(), (QStringList{"stopped:", "recording:@microphone", "recording:"}));
        }
        QCOMPARE(backend->open.size(), openStreams);
        QCOMPARE(capture->isRunning(), code.isEmpty());
    }

    void permissionRequests_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("screenGranted");
        QTest::addColumn<int>("authorization");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("microphoneGranted");
        const int undecided = int(MicrophoneAuthorization::NotDetermined);
        const int denied = int(MicrophoneAuthorization::Denied);
        const int ok = int(MicrophoneAuthorization::Authorized);
        QTest::newRow("all granted") << QStringList{"system", "microphone"} << true << ok << QStringList{} << true;
        // The microphone is undecided but was not requested, so it is not prompted for and is
        // reported as not granted.
        QTest::newRow("screen missing") << QStringList{"system"} << false << undecided
                                        << QStringList{"screen", "settings"} << false;
        // The reverse case: the missing screen permission causes no prompt because system sound
        // was not requested, yet the reply still reports it as false.
        QTest::newRow("microphone undecided") << QStringList{"microphone"} << false << undecided
                                              << QStringList{"microphone"} << true;
        QTest::newRow("microphone denied is not asked again") << QStringList{"system", "microphone"} << true
                                                              << denied << QStringList{} << false;
        // Fixes the order: screen prompt, settings page, then microphone. The reply has to wait
        // for the microphone's answer to report true.
        QTest::newRow("both missing") << QStringList{"system", "microphone"} << false << undecided
                                      << QStringList{"screen", "settings", "microphone"} << true;
    }
    void permissionRequests()
    {
        QFETCH(QStringList, sources);
        QFETCH(bool, screenGranted);
        QFETCH(int, authorization);
        QFETCH(QStringList, asked);
        QFETCH(bool, microphoneGranted);
        backend->screenGranted = screenGranted;
        backend->authorization = MicrophoneAuthorization(authorization);
        // Optional, so that QTRY_VERIFY can tell an answer not yet given from one with both values
        // false.
        std::optional<QVariantMap> reply;
        capture->requestPermissions(QSet<QString>(sources.begin(), sources.end()),
                                    [&reply](const QVariantMap &status) { reply = status; });
        QTRY_VERIFY(reply);
        QCOMPARE(backend->asked, asked);
        QCOMPARE(*reply, (QVariantMap{{"screen_capture_granted", screenGranted},
                                      {"microphone_granted", microphoneGranted}}));
    }

    void framesAreNumberedPerSourceFromZero()
    {
        QVERIFY(startAndWait({"system", "microphone"}));
        const StreamId system = backend->systemStreams.last();
        const StreamId microphone = backend->microphoneStreams.last();
        backend->deliver(system, {0.1f, 0.2f});
        backend->deliver(microphone, {0.3f});
        backend->deliver(system, {}); // nothing to convert: no number used
        backend->deliver(system, {0.1f, 0.1f, 0.1f});
        backend->deliver(microphone, {0.3f});
        backend->deliver(system, {0.5f});
        // Five frames from six deliveries: three for system and two for the microphone, as the
        // empty buffer yields none.
        QTRY_COMPARE(ofType("audio_frame").size(), 5);
        QCOMPARE(sequences("system"), (QList<qint64>{0, 1, 2}));
        QCOMPARE(sequences("microphone"), (QList<qint64>{0, 1}));
        const QVariantMap first = ofType("audio_frame", "system").first().toMap();
        QCOMPARE(first.value("format").toString(), QStringLiteral("pcm_s16le_16k_mono"));
        // Two float samples become two 16-bit samples, so 4 bytes.
        QCOMPARE(first.value("bytes").toByteArray().size(), 4);
        QCOMPARE(first.value("timestamp_ms").toLongLong(), clock->nowMs());

        // A new start numbers again from 0.
        events.clear();
        // Starts again without a stop() in between; the running capture is replaced and its
        // counters are reset.
        QVERIFY(startAndWait({"system", "microphone"}));
        backend->deliver(backend->systemStreams.last(), {0.1f});
        QTRY_COMPARE(sequences("system"), QList<qint64>{0});
    }

    void levelsAreThrottledPerSource()
    {
        QVERIFY(startAndWait({"system", "microphone"}));
        const StreamId system = backend->systemStreams.last();
        const StreamId microphone = backend->microphoneStreams.last();
        // One delivery: how far the clock moves first, which stream sends, and whether a level
        // event is due.
        struct Step {
            qint64 advanceMs;
            StreamId stream;
            bool level;
        };
        // In elapsed time, system sends at 0, 50, 99, 100 and 650 ms and gets levels at 0, 100 and
        // 650. The microphone sends at 50, 149 and 150 and gets levels at 50 and 150. A level is
        // thus due once 100 ms have passed since that source's last one, independently of the
        // other source.
        const QList<Step> steps{
            {0, system, true},      {50, system, false}, {0, microphone, true},
            {49, system, false},    {1, system, true},   {49, microphone, false},
            {1, microphone, true},  {500, system, true},
        };
        int frames = 0, levels = 0;
        for (const Step &step : steps) {
            clock->advance(step.advanceMs);
            backend->deliver(step.stream, {0.5f, -0.5f});
            ++frames;
            levels += step.level;
            // Waiting for the frame first makes the level count below final, since a level
            // precedes its frame. It also makes sure the buffer is handled before the clock moves
            // again.
            QTRY_COMPARE(ofType("audio_frame").size(), frames);
            QCOMPARE(ofType("level").size(), levels);
        }
        const QVariantMap level = ofType("level", "microphone").first().toMap();
        // For 0.5 and -0.5 the mean square is 0.25, so the rms is 0.5. The peak uses the absolute
        // value.
        QCOMPARE(level.value("rms").toDouble(), 0.5);
        QCOMPARE(level.value("peak").toDouble(), 0.5);
        // The level comes just before its frame.
        const int at = events.indexOf(QVariant(level));
        QCOMPARE(events.at(at + 1).toMap().value("type").toString(), QStringLiteral("audio_frame"));
    }

    void deviceBurstGivesOneReconnect()
    {
        emit backend->deviceChanged(); // idle: nothing happens
        // Goes well past the 350 ms delay, so a reconnect wrongly scheduled while idle would fall
        // due before the start.
        clock->advance(1000);
        QVERIFY(startAndWait({"system", "microphone"}));
        const int opens = backend->microphoneOpens;
        events.clear();
        // Changes come at 0, 100 and 200 ms and the loop ends at 300, already 100 ms after the
        // last one. Another 249 makes 349, still too early; 1 more makes 350 and opens the
        // microphone once.
        for (int i = 0; i < 3; ++i) {
            emit backend->deviceChanged();
            clock->advance(100);
        }
        clock->advance(249);
        QCOMPARE(backend->microphoneOpens, opens);
        clock->advance(1);
        QCOMPARE(backend->microphoneOpens, opens + 1);
        // Three changes give one "restarting" status. The reopened stream then reports recording
        // twice: first without text, then with the reconnect message.
        QTRY_COMPARE(statusTrail(), (QStringList{"restarting:麦克风设备变化，正在重新连接。@microphone",
                                                 "recording:@microphone",
                                                 "recording:麦克风已重新连接。@microphone"}));
        clock->advance(1000);
        QCOMPARE(backend->microphoneOpens, opens + 1);
        // Still one stream of each kind: the old microphone was closed and not left beside the new
        // one.
        QCOMPARE(backend->open.size(), 2);
    }

    void failedReconnectKeepsSystemSound()
    {
        QVERIFY(startAndWait({"system", "microphone"}));
        const StreamId system = backend->systemStreams.last();
        const StreamId oldMicrophone = backend->microphoneStreams.last();
        // Uses up system number 0, so the next system frame can show that the failed reconnect did
        // not reset the numbering.
        backend->deliver(system, {0.1f});
        QTRY_COMPARE(sequences("system").size(), 1);

        backend->microphoneError = failure("microphone_start_failed", "麦克风采集启动失败：gone");
        emit backend->deviceChanged();
        clock->advance(350);
        QTRY_VERIFY(!ofType("error").isEmpty());
        const QVariantMap error = ofType("error").first().toMap();
        QCOMPARE(error.value("code").toString(), QStringLiteral("microphone_reconnect_failed"));
        QCOMPARE(error.value("source").toString(), QStringLiteral("microphone"));
        // The reconnect prefix is put in front of the backend's message, which is kept whole.
        QCOMPARE(error.value("message").toString(), QStringLiteral("麦克风设备变化后重新连接失败：麦克风采集启动失败：gone"));
        QVERIFY(capture->isRunning());

        backend->deliver(oldMicrophone, {0.2f}); // closed by the reconnect
        // Serves as a marker: buffers are handled in order, so once this frame arrives the old
        // microphone's buffer has been dealt with, and its absence can be checked.
        backend->deliver(system, {0.1f});
        QTRY_COMPARE(sequences("system"), (QList<qint64>{0, 1}));
        QVERIFY(sequences("microphone").isEmpty());

        // A later device change tries again, and the numbering carries on.
        backend->microphoneError.reset();
        emit backend->deviceChanged();
        clock->advance(350);
        QTRY_COMPARE(statusTrail().last(), QStringLiteral("recording:麦克风已重新连接。@microphone"));
        backend->deliver(backend->microphoneStreams.last(), {0.2f});
        // Starts at 0 because the microphone had produced no frame before in this run.
        QTRY_COMPARE(sequences("microphone"), QList<qint64>{0});
    }

    void buffersOfStaleStreamsAreDropped()
    {
        QVERIFY(startAndWait({"system", "microphone"}));
        const StreamId first = backend->systemStreams.last();
        QVERIFY(startAndWait({"system", "microphone"}));
        const StreamId second = backend->systemStreams.last();
        // The two streams send different values, so the byte comparison below shows which buffer
        // got through and not just that one did.
        backend->deliver(first, {0.9f});
        backend->deliver(second, {0.1f});
        QTRY_COMPARE(ofType("audio_frame").size(), 1);
        // The expected bytes come from the same pcm16Data() conversion, given a one-frame buffer,
        // so the check does not repeat its rounding rule.
        QCOMPARE(ofType("audio_frame").first().toMap().value("bytes").toByteArray(),
                 pcm16Data([] {
                     auto b = PcmBuffer::make(PcmFormat::target(), 1);
                     b->setFrameLength(1);
                     b->mutableFloatChannelData(0)[0] = 0.1f;
                     return *b;
                 }()).value());
        capture->stop();
        backend->deliver(second, {0.1f});
        backend->deliver(first, {0.1f});
        // Buffers are handled in order: once the new stream's frame is here, the stale
        // ones have been seen and dropped.
        QVERIFY(startAndWait({"system", "microphone"}));
        backend->deliver(backend->systemStreams.last(), {0.1f});
        QTRY_COMPARE(ofType("audio_frame").size(), 2);
        // The list was not cleared, so both runs appear: one frame from the second start and one
        // from the last, each numbered 0.
        QCOMPARE(sequences("system"), (QList<qint64>{0, 0}));
    }

    void overlappingStartsLeaveOneStream()
    {
        backend->holdOpens = true;
        const auto older = start({"system", "microphone"});
        const auto newer = start({"system", "microphone"});
        // Both waiting entries are system streams, since a set-up asks for its microphone after
        // its system stream has opened.
        QCOMPARE(backend->pending.size(), 2);
        backend->resolveNext(); // the older set-up's stream arrives late
        QVERIFY(older->done);
        QCOMPARE(older->error->codeText, QStringLiteral("desktop_audio_start_cancelled"));
        // The late stream was closed on arrival, even though the older start had already been
        // replaced.
        QVERIFY(backend->open.isEmpty());
        // Resolving this open makes the capture request the microphone within the same call, which
        // is why the next resolveNext() finds an entry.
        backend->resolveNext(); // the newer system stream
        backend->resolveNext(); // its microphone
        QVERIFY(newer->done);
        QVERIFY(!newer->error);
        QCOMPARE(backend->open.size(), 2);
        // Both starts report "stopped:", but the cancelled one adds no recording status.
        QCOMPARE(statusTrail(), (QStringList{"stopped:", "stopped:", "recording:@microphone", "recording:"}));

        backend->deliver(backend->systemStreams.last(), {0.1f});
        QTRY_COMPARE(sequences("system"), QList<qint64>{0});
    }

    void stopDuringSetUpLeavesNothingRunning()
    {
        backend->holdOpens = true;
        const auto outcome = start({"system", "microphone"});
        bool stopped = false;
        capture->stop([&stopped]() { stopped = true; });
        // Checked without waiting: no stream is open yet, so stop() has nothing to close and calls
        // back before it returns.
        QVERIFY(stopped);
        backend->resolveNext();
        QVERIFY(outcome->done);
        QVERIFY(outcome->error);
        // The cancelled set-up must not go on to request the microphone, and the system stream
        // that arrived late has to be closed.
        QVERIFY(backend->pending.isEmpty());
        QVERIFY(backend->open.isEmpty());
        QVERIFY(!capture->isRunning());
    }

    void streamEndedBySystemStopsEverything()
    {
        QVERIFY(startAndWait({"system", "microphone"}));
        events.clear();
        // The sound system ends the stream with an error of its own that has no code text. The
        // capture reports its own code, desktop_audio_stream_stopped, and keeps the message.
        emit backend->streamFailed(backend->systemStreams.last(),
                                   DesktopAudioError{"org.pulseaudio", 6, {}, "Connection terminated"});
        // The error comes before the stopped status and names no source, because losing the system
        // stream ends the whole capture, microphone included.
        QTRY_COMPARE(statusTrail(), (QStringList{"!desktop_audio_stream_stopped", "stopped:"}));
        QCOMPARE(ofType("error").first().toMap().value("message").toString(), QStringLiteral("Connection terminated"));
        QVERIFY(backend->open.isEmpty());
        QVERIFY(!capture->isRunning());
    }
};

// The moc include comes after the class, whose private slots Qt Test finds through the generated
// meta-object.
KESTROVA_TEST_MAIN(MacDesktopAudioCaptureTest)
#include "tst_mac_desktop_audio_capture.moc"
