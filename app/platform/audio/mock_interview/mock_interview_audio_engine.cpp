/*
 * Drives the host's mock interview audio over a method channel and turns its event channel into
 * typed signals. Replies and events are checked field by field, and one that breaks the contract
 * becomes an exception or an eventFailed signal. start, stop and dispose each run as a detached
 * Flight that concurrent callers share, so they cause one host call and get one outcome. m_session
 * exists between a successful start and a successful stop or dispose; its generation marks
 * outgoing audio and filters incoming events. A stop waits for a start under way, and dispose
 * stops first.
 */
#include "mock_interview_audio_engine.h"

#include "utils/detach.h"

#include "event_channel.h"

#include <QHash>
#include <QUuid>

#include <cmath>

namespace {

using Protocol = MockInterviewAudioProtocolException;

// The only rates a session may have: runStart refuses a host that reports other ones.
constexpr int kInputRate = 16000;
constexpr int kOutputRate = 24000;
const QString kEncoding = QStringLiteral("pcmS16le");

// An error raised on this side, marked as not recoverable.
MockInterviewAudioException fixed(const QString &code, const QString &message)
{
    return MockInterviewAudioException(code, message, false);
}

MockInterviewAudioException disposedError()
{
    return fixed(QStringLiteral("disposed"), QStringLiteral("Mock interview audio has already been disposed."));
}

MockInterviewAudioException stoppingError()
{
    return fixed(QStringLiteral("stop_in_progress"), QStringLiteral("Mock interview audio is stopping."));
}

// Compares the exact type, since QVariant's own conversion would quietly turn a wrong value into
// an empty map.
QVariantMap requiredMap(const QVariant &value, const QString &label)
{
    if (value.typeId() != QMetaType::QVariantMap)
        throw Protocol(label + QStringLiteral(" must be a map."), value);
    return value.toMap();
}

QString requiredString(const QVariantMap &map, const QString &key)
{
    // A missing key gives an invalid QVariant, so it fails the same check as a value of the wrong
    // type.
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        throw Protocol(key + QStringLiteral(" must be a string."), value);
    return value.toString();
}

QString requiredNonEmptyString(const QVariantMap &map, const QString &key)
{
    const QString value = requiredString(map, key);
    // Trimmed for the test only: " a " passes and is returned with its spaces.
    if (value.trimmed().isEmpty())
        throw Protocol(key + QStringLiteral(" must not be empty."), value);
    return value;
}

qint64 requiredInt(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    // Both integer widths are accepted and widened to 64 bits. A double is refused, even a whole
    // one such as 3.0.
    if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong)
        throw Protocol(key + QStringLiteral(" must be an integer."), value);
    return value.toLongLong();
}

qint64 requiredPositiveInt(const QVariantMap &map, const QString &key)
{
    const qint64 value = requiredInt(map, key);
    if (value <= 0)
        throw Protocol(key + QStringLiteral(" must be a positive integer."), value);
    return value;
}

qint64 requiredNonNegativeInt(const QVariantMap &map, const QString &key)
{
    const qint64 value = requiredInt(map, key);
    if (value < 0)
        throw Protocol(key + QStringLiteral(" must be a non-negative integer."), value);
    return value;
}

bool requiredBool(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::Bool)
        throw Protocol(key + QStringLiteral(" must be a bool."), value);
    return value.toBool();
}

double requiredUnitDouble(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    const int type = value.typeId();
    // Integers are let in because a level of exactly 0 or 1 may arrive as one.
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::Double)
        throw Protocol(key + QStringLiteral(" must be numeric."), value);
    const double number = value.toDouble();
    // NaN needs the isfinite test: it compares false with both limits and would pass them.
    if (!std::isfinite(number) || number < 0 || number > 1)
        throw Protocol(key + QStringLiteral(" must be finite and between 0 and 1."), value);
    return number;
}

// A 16-bit sample takes two bytes, so 640 bytes are 320 samples, and 641 would cut one in half.
QByteArray requiredPcm(const QVariantMap &map)
{
    const QVariant value = map.value(QStringLiteral("pcm"));
    if (value.typeId() != QMetaType::QByteArray || value.toByteArray().isEmpty() || value.toByteArray().size() % 2 != 0)
        throw Protocol(QStringLiteral("pcm must be non-empty, even-length Uint8List PCM S16LE."), value);
    return value.toByteArray();
}

// The label is both the key looked up in the reply and the prefix of the error texts.
MockInterviewAudioFormat parseFormat(const QVariantMap &reply, const QString &label)
{
    const QVariantMap map = requiredMap(reply.value(label), label);
    if (requiredString(map, QStringLiteral("encoding")) != kEncoding)
        throw Protocol(label + QStringLiteral(".encoding must be pcmS16le."), map);
    MockInterviewAudioFormat format;
    format.sampleRate = int(requiredPositiveInt(map, QStringLiteral("sampleRate")));
    format.channels = int(requiredPositiveInt(map, QStringLiteral("channels")));
    return format;
}

// For the output, 16000 Hz fails with "output format must be pcmS16le/24000Hz/1ch."; two channels
// fail the same way.
void requireExactFormat(const MockInterviewAudioFormat &format, const QString &label, int rate)
{
    if (format.sampleRate != rate || format.channels != 1)
        throw Protocol(label + QStringLiteral(" format must be pcmS16le/%1Hz/1ch.").arg(rate));
}

// Matches the lowercase names exactly. An unknown platform is an error, not a fallback value.
MockInterviewAudioPlatform parsePlatform(const QString &wire)
{
    if (wire == QLatin1String("ios"))
        return MockInterviewAudioPlatform::ios;
    if (wire == QLatin1String("macos"))
        return MockInterviewAudioPlatform::macos;
    if (wire == QLatin1String("android"))
        return MockInterviewAudioPlatform::android;
    if (wire == QLatin1String("windows"))
        return MockInterviewAudioPlatform::windows;
    throw Protocol(QStringLiteral("Unknown mock interview audio platform: ") + wire + QLatin1Char('.'));
}

// All engine objects of the process listen through one subscription per channel and
// messenger, so the host sees one listener however many engines exist.
class SharedNativeEvents : public QObject {
    Q_OBJECT
public:
    static SharedNativeEvents *forChannel(BinaryMessenger *messenger, const QString &name)
    {
        // The slots are QPointers: when a messenger is destroyed, its entry becomes null, and a
        // later messenger at the same address gets a new object instead of a dangling one.
        static QHash<QPair<QString, const void *>, QPointer<SharedNativeEvents>> table;
        const QPair<QString, const void *> key{name, messenger};
        // A reference into the table, so the assignment below also stores the new object for the
        // next caller.
        QPointer<SharedNativeEvents> &slot = table[key];
        if (!slot)
            slot = new SharedNativeEvents(messenger, name);
        return slot;
    }

signals:
    void event(const QVariant &event);
    void error(const ChannelError &error);

private:
    // Owned by the messenger and not by an engine, so the subscription outlasts the engine that
    // first asked for it.
    SharedNativeEvents(BinaryMessenger *messenger, const QString &name)
        : QObject(messenger), m_channel(name, messenger, this)
    {
        EventSubscription *subscription = m_channel.receiveBroadcastStream({}, this);
        connect(subscription, &EventSubscription::event, this, &SharedNativeEvents::event);
        connect(subscription, &EventSubscription::error, this, &SharedNativeEvents::error);
        // A failed listen takes the same path as a stream error, so engines need only one error
        // handler.
        connect(subscription, &EventSubscription::listenFailed, this, &SharedNativeEvents::error);
    }

    EventChannel m_channel;
};

} // namespace

// The lease id is made once per engine and goes with start, stop and dispose, so these calls name
// the same client. Events do not flow until listenEvents is called.
MethodChannelMockInterviewAudioEngine::MethodChannelMockInterviewAudioEngine(BinaryMessenger *messenger, QObject *parent)
    : MockInterviewAudioEngine(parent), m_channel(kMethodChannelName, messenger, this), m_messenger(messenger),
      m_leaseId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

MockInterviewAudioException MethodChannelMockInterviewAudioEngine::normalize(const MethodResult &failure)
{
    // diagnostics looks for this code to treat a host without the feature as having no counters.
    if (failure.isNotImplemented())
        return MockInterviewAudioException(QStringLiteral("unsupported"), QStringLiteral("Mock interview audio is not available."));
    const ChannelError &error = failure.error();
    const QString message = error.message.trimmed().isEmpty() ? QStringLiteral("Native mock interview audio operation failed.")
                                                              : error.message;
    bool recoverable = false;
    if (error.details.typeId() == QMetaType::QVariantMap) {
        const QVariant flag = error.details.toMap().value(QStringLiteral("recoverable"));
        // Only a real bool counts: {"recoverable": true} gives true, while 1, "true" or a missing
        // key gives false.
        recoverable = flag.typeId() == QMetaType::Bool && flag.toBool();
    }
    return MockInterviewAudioException(error.code, message, recoverable, error.details);
}

// The parameters are taken by value because method is used again after the wait, when a caller's
// reference might be gone.
QCoro::Task<QVariantMap> MethodChannelMockInterviewAudioEngine::invokeMap(QString method, QVariant arguments)
{
    const MethodResult result = co_await m_channel.call(method, arguments);
    if (!result.isSuccess())
        throw normalize(result);
    co_return requiredMap(result.value(), method + QStringLiteral(" result"));
}

// For calls where only success matters: any value in the reply is ignored.
QCoro::Task<> MethodChannelMockInterviewAudioEngine::invokeVoid(QString method, QVariant arguments)
{
    const MethodResult result = co_await m_channel.call(method, arguments);
    if (!result.isSuccess())
        throw normalize(result);
}

QVariantMap MethodChannelMockInterviewAudioEngine::leaseArguments() const
{
    return {{QStringLiteral("clientLeaseId"), m_leaseId}};
}

QCoro::Task<MockInterviewAudioSupport> MethodChannelMockInterviewAudioEngine::checkSupport()
{
    if (disposeBegun())
        throw disposedError();
    const QVariantMap reply = co_await invokeMap(QStringLiteral("checkSupport"));
    MockInterviewAudioSupport support;
    support.supported = requiredBool(reply, QStringLiteral("supported"));
    support.platform = parsePlatform(requiredString(reply, QStringLiteral("platform")));
    support.voiceProcessingAvailable = requiredBool(reply, QStringLiteral("voiceProcessingAvailable"));
    co_return support;
}

// Shared by the check and the request, which differ only in the method name. A status outside the
// three known ones throws, so it is never read as a grant.
QCoro::Task<MockInterviewAudioPermissionStatus> MethodChannelMockInterviewAudioEngine::permission(QString method)
{
    if (disposeBegun())
        throw disposedError();
    const QVariantMap reply = co_await invokeMap(method);
    const QString status = requiredString(reply, QStringLiteral("status"));
    if (status == QLatin1String("granted"))
        co_return MockInterviewAudioPermissionStatus::granted;
    if (status == QLatin1String("denied"))
        co_return MockInterviewAudioPermissionStatus::denied;
    if (status == QLatin1String("undetermined"))
        co_return MockInterviewAudioPermissionStatus::undetermined;
    throw Protocol(QStringLiteral("Unknown microphone permission status."), reply);
}

QCoro::Task<MockInterviewAudioPermissionStatus> MethodChannelMockInterviewAudioEngine::checkPermission()
{
    return permission(QStringLiteral("checkPermission"));
}

QCoro::Task<MockInterviewAudioPermissionStatus> MethodChannelMockInterviewAudioEngine::requestPermission()
{
    return permission(QStringLiteral("requestPermission"));
}

// A running session is returned without asking the host again. Callers that arrive while a start
// is under way wait for it and get the same session or the same exception.
QCoro::Task<MockInterviewAudioSession> MethodChannelMockInterviewAudioEngine::start()
{
    if (disposeBegun())
        throw disposedError();
    if (m_stopFlight)
        throw stoppingError();
    if (m_session)
        co_return *m_session;
    std::shared_ptr<Flight> flight = m_startFlight;
    if (!flight) {
        flight = std::make_shared<Flight>();
        // Stored before the run begins: a coroutine starts at once and may finish inside detach,
        // and its clean-up must find this flight here to remove it.
        m_startFlight = flight;
        detach(runStart(flight), this, "mock interview audio start");
    }
    co_await *flight->done;
    if (flight->failure)
        std::rethrow_exception(flight->failure);
    // Read from the flight and not from m_session, which a stop may have cleared by the time this
    // caller resumes.
    co_return *flight->session;
}

QCoro::Task<> MethodChannelMockInterviewAudioEngine::runStart(std::shared_ptr<Flight> flight)
{
    // The engine may be destroyed during a wait, so members are touched afterwards only while self
    // is set.
    const QPointer<MethodChannelMockInterviewAudioEngine> self(this);
    try {
        const QVariantMap lease = leaseArguments();
        const QVariantMap reply = co_await invokeMap(QStringLiteral("start"), lease);
        // The inner try covers the time after the host has started. A MockInterviewAudioException
        // from here, such as voice processing being off, is only stored, because the host must be
        // stopped before the waiters hear of it.
        try {
            MockInterviewAudioSession session;
            session.generation = requiredPositiveInt(reply, QStringLiteral("generation"));
            session.voiceProcessingEnabled = requiredBool(reply, QStringLiteral("voiceProcessingEnabled"));
            session.input = parseFormat(reply, QStringLiteral("input"));
            session.output = parseFormat(reply, QStringLiteral("output"));
            requireExactFormat(session.input, QStringLiteral("input"), kInputRate);
            requireExactFormat(session.output, QStringLiteral("output"), kOutputRate);
            if (!session.voiceProcessingEnabled)
                throw fixed(QStringLiteral("voice_processing_unavailable"),
                            QStringLiteral("Voice processing (echo cancellation) must be enabled for mock interview."));
            flight->session = session;
        } catch (const MockInterviewAudioException &) {
            flight->failure = std::current_exception();
        }
        // Placed after the handler because C++ does not allow co_await inside a catch block.
        if (flight->failure && self) {
            // Undo the host's run: a session we refuse must not keep the microphone open.
            try {
                co_await invokeVoid(QStringLiteral("stop"), lease);
            } catch (...) {
            }
        }
    } catch (...) {
        flight->failure = std::current_exception();
    }
    if (self) {
        // Done before complete(), so a runStop waiting for this start finds the session it has to
        // stop.
        if (flight->session)
            m_session = flight->session;
        if (m_startFlight == flight)
            m_startFlight.reset();
    }
    // Outside the self check: waiters must wake even when the engine is gone, or they would hang.
    flight->done->complete();
}

// Returns whether the host accepted the audio; a refusal is a false result, not an exception. The
// arguments are checked before the state, so an odd-sized payload is reported as invalid_pcm even
// when nothing was started.
QCoro::Task<bool> MethodChannelMockInterviewAudioEngine::enqueue(QString responseId, QByteArray pcm, bool isFinal)
{
    if (disposeBegun())
        throw disposedError();
    if (responseId.trimmed().isEmpty())
        throw fixed(QStringLiteral("invalid_response_id"), QStringLiteral("responseId must not be empty."));
    if (pcm.size() % 2 != 0)
        throw fixed(QStringLiteral("invalid_pcm"), QStringLiteral("PCM S16LE payload must contain an even number of bytes."));
    // An empty payload is allowed with isFinal, which lets a caller end a response without further
    // audio.
    if (pcm.isEmpty() && !isFinal)
        throw fixed(QStringLiteral("invalid_pcm"), QStringLiteral("A non-final PCM payload must not be empty."));
    if (!m_session)
        throw fixed(QStringLiteral("not_started"), QStringLiteral("Mock interview audio has not been started."));
    if (m_stopFlight)
        throw stoppingError();
    // The bytes are copied into a new array, so the message does not depend on memory that pcm may
    // only refer to. The generation ties the audio to the current session.
    const QVariantMap arguments{{QStringLiteral("generation"), m_session->generation},
                                {QStringLiteral("responseId"), responseId},
                                {QStringLiteral("pcm"), QByteArray(pcm.constData(), pcm.size())},
                                {QStringLiteral("isFinal"), isFinal}};
    const QVariantMap reply = co_await invokeMap(QStringLiteral("enqueue"), arguments);
    const bool accepted = requiredBool(reply, QStringLiteral("accepted"));
    // Checked for its form only; the value is not used. A missing or negative count makes the call
    // throw, whatever accepted said.
    requiredNonNegativeInt(reply, QStringLiteral("queuedBytes"));
    co_return accepted;
}

QCoro::Task<> MethodChannelMockInterviewAudioEngine::interrupt()
{
    if (disposeBegun())
        throw disposedError();
    // Comes before the stop check, so without a session there is nothing to interrupt and no
    // error, even during a stop.
    if (!m_session)
        co_return;
    if (m_stopFlight)
        throw stoppingError();
    const QVariantMap arguments{{QStringLiteral("generation"), m_session->generation}};
    co_await invokeVoid(QStringLiteral("interrupt"), arguments);
}

QCoro::Task<> MethodChannelMockInterviewAudioEngine::stop()
{
    // Tests m_disposed and not disposeBegun(), because runDispose calls stop itself while the
    // disposal is under way.
    if (m_disposed || (!m_session && !m_startFlight && !m_stopFlight))
        co_return;
    std::shared_ptr<Flight> flight = m_stopFlight;
    if (!flight) {
        flight = std::make_shared<Flight>();
        // Set before the run starts, as in start. From here on, start, and enqueue and interrupt
        // on a live session, fail with stop_in_progress.
        m_stopFlight = flight;
        detach(runStop(flight), this, "mock interview audio stop");
    }
    co_await *flight->done;
    if (flight->failure)
        std::rethrow_exception(flight->failure);
}

QCoro::Task<> MethodChannelMockInterviewAudioEngine::runStop(std::shared_ptr<Flight> flight)
{
    const QPointer<MethodChannelMockInterviewAudioEngine> self(this);
    bool startFailed = false;
    // A start under way is waited for, not cancelled. The local reference keeps its flight
    // readable after runStart has cleared m_startFlight.
    if (const std::shared_ptr<Flight> starting = m_startFlight) {
        co_await *starting->done;
        startFailed = bool(starting->failure);
    }
    // After a failed start no stop is sent from here: runStart has already undone what it refused.
    if (self && !startFailed && m_session) {
        try {
            const QVariantMap lease = leaseArguments();
            co_await invokeVoid(QStringLiteral("stop"), lease);
            // Cleared only once the host has confirmed. If the call fails, the session stays and
            // stop can be tried again.
            if (self)
                m_session.reset();
        } catch (...) {
            flight->failure = std::current_exception();
        }
    }
    // Cleared before complete(), so a waiter that goes straight on to start is not refused as
    // still stopping.
    if (self && m_stopFlight == flight)
        m_stopFlight.reset();
    flight->done->complete();
}

// The flight is kept after it ends, so later calls do not contact the host again and get the first
// outcome, a failure included.
QCoro::Task<> MethodChannelMockInterviewAudioEngine::dispose()
{
    std::shared_ptr<Flight> flight = m_disposeFlight;
    if (!flight) {
        flight = std::make_shared<Flight>();
        m_disposeFlight = flight;
        detach(runDispose(flight), this, "mock interview audio dispose");
    }
    co_await *flight->done;
    if (flight->failure)
        std::rethrow_exception(flight->failure);
}

QCoro::Task<> MethodChannelMockInterviewAudioEngine::runDispose(std::shared_ptr<Flight> flight)
{
    const QPointer<MethodChannelMockInterviewAudioEngine> self(this);
    std::exception_ptr stopFailure;
    if (!m_disposed) {
        try {
            co_await stop();
        } catch (...) {
            // Kept for later, because the host's dispose must be sent even when the stop failed.
            stopFailure = std::current_exception();
        }
        if (self) {
            try {
                const QVariantMap lease = leaseArguments();
                co_await invokeVoid(QStringLiteral("dispose"), lease);
                if (self) {
                    m_session.reset();
                    m_disposed = true;
                }
                // If stop fails and dispose succeeds, the engine counts as disposed, yet the
                // caller still gets the stop failure.
                flight->failure = stopFailure;
            } catch (...) {
                // When both calls fail, the earlier failure from stop is the one reported.
                flight->failure = stopFailure ? stopFailure : std::current_exception();
            }
        }
    }
    flight->done->complete();
}

QCoro::Task<QMap<QString, qint64>> MethodChannelMockInterviewAudioEngine::diagnostics()
{
    if (disposeBegun())
        throw disposedError();
    QVariantMap reply;
    try {
        reply = co_await invokeMap(QStringLiteral("diagnostics"));
    } catch (const MockInterviewAudioException &e) {
        // A host without this call leaves reply empty, so the result is an empty map; other
        // failures go to the caller.
        if (e.code != QLatin1String("unsupported"))
            throw;
    }
    QMap<QString, qint64> counters;
    // Entries that are not integers are skipped without an error: {"a": 3, "b": 0.5, "c": "x"}
    // gives only a = 3.
    for (auto it = reply.cbegin(); it != reply.cend(); ++it)
        if (it.value().typeId() == QMetaType::Int || it.value().typeId() == QMetaType::LongLong)
            counters.insert(it.key(), it.value().toLongLong());
    co_return counters;
}

// Connects once, however often it is called; a second connection would deliver each event twice.
// With no messenger it does nothing and can be called again.
void MethodChannelMockInterviewAudioEngine::listenEvents()
{
    if (m_listening || !m_messenger)
        return;
    m_listening = true;
    SharedNativeEvents *shared = SharedNativeEvents::forChannel(m_messenger, kEventChannelName);
    connect(shared, &SharedNativeEvents::event, this, &MethodChannelMockInterviewAudioEngine::onNativeEvent);
    connect(shared, &SharedNativeEvents::error, this, [this](const ChannelError &error) {
        // Wrapped as a failed call so that stream errors get the same codes and fallback message
        // as method errors.
        const MockInterviewAudioException e = normalize(MethodResult::failure(error));
        emit eventFailed(e.code, e.message);
    });
}

void MethodChannelMockInterviewAudioEngine::onNativeEvent(const QVariant &raw)
{
    MockInterviewAudioEvent event;
    try {
        // Parsing comes before the session filter, so a malformed event is reported even when no
        // session is running.
        event = parseEvent(raw);
    } catch (const MockInterviewAudioException &e) {
        emit eventFailed(e.code, e.message);
        return;
    }
    // The channel is shared by the engines of a messenger, and late events of an ended session may
    // still arrive. With generation 5 running, an event of generation 4 is dropped silently, as
    // are events that come before the session is stored.
    if (!m_session || event.generation != m_session->generation)
        return;
    emit audioEvent(event);
}

// Every event needs a type and a positive generation; the other fields depend on the type. It
// throws at the first field that does not fit, so no half-filled event leaves here.
MockInterviewAudioEvent MethodChannelMockInterviewAudioEngine::parseEvent(const QVariant &raw)
{
    const QVariantMap map = requiredMap(raw, QStringLiteral("event"));
    const QString type = requiredString(map, QStringLiteral("type"));
    MockInterviewAudioEvent event;
    event.generation = requiredPositiveInt(map, QStringLiteral("generation"));
    using Ended = MockInterviewAudioPlaybackEndedEvent;
    // The three ways a playback can end carry the same fields and differ only in kind.
    const auto ended = [&map](Ended::Kind kind) {
        const QString id = requiredNonEmptyString(map, QStringLiteral("responseId"));
        return Ended{kind, id, requiredNonNegativeInt(map, QStringLiteral("playedMs"))};
    };
    if (type == QLatin1String("inputFrame")) {
        event.kind = MockInterviewAudioInputFrameEvent{requiredPcm(map)};
    } else if (type == QLatin1String("inputLevel")) {
        const double rms = requiredUnitDouble(map, QStringLiteral("rms"));
        const double peak = requiredUnitDouble(map, QStringLiteral("peak"));
        // A mean level cannot exceed the peak: rms 0.4 with peak 0.3 is refused. The peak serves
        // only this check and is not passed on.
        if (rms > peak)
            throw Protocol(QStringLiteral("inputLevel.rms must not exceed inputLevel.peak."), raw);
        event.kind = MockInterviewAudioInputLevelEvent{rms};
    } else if (type == QLatin1String("playbackStarted")) {
        event.kind = MockInterviewAudioPlaybackStartedEvent{requiredNonEmptyString(map, QStringLiteral("responseId"))};
    } else if (type == QLatin1String("playbackCompleted")) {
        event.kind = ended(Ended::Kind::completed);
    } else if (type == QLatin1String("playbackInterrupted")) {
        event.kind = ended(Ended::Kind::interrupted);
    } else if (type == QLatin1String("playbackStopped")) {
        event.kind = ended(Ended::Kind::stopped);
    } else if (type == QLatin1String("routeChanged")) {
        event.kind = MockInterviewAudioRouteChangedEvent{requiredNonEmptyString(map, QStringLiteral("reason"))};
    } else if (type == QLatin1String("status")) {
        MockInterviewAudioStatusEvent status;
        status.state = requiredNonEmptyString(map, QStringLiteral("state"));
        // Optional, unlike the state: a missing, empty or non-string reason is left out and does
        // not reject the event.
        const QVariant reason = map.value(QStringLiteral("reason"));
        if (reason.typeId() == QMetaType::QString && !reason.toString().isEmpty())
            status.reason = reason.toString();
        event.kind = status;
    } else if (type == QLatin1String("error")) {
        const QString code = requiredNonEmptyString(map, QStringLiteral("code"));
        // The message and the recoverable flag must be present and well formed, but only the code
        // goes on to listeners.
        requiredNonEmptyString(map, QStringLiteral("message"));
        requiredBool(map, QStringLiteral("recoverable"));
        event.kind = MockInterviewAudioErrorEvent{code};
    } else {
        // A type added on the host side has to be added here as well; until then onNativeEvent
        // reports it through eventFailed.
        throw Protocol(QStringLiteral("Unknown mock interview audio event type: ") + type + QLatin1Char('.'), raw);
    }
    return event;
}

#include "mock_interview_audio_engine.moc"
