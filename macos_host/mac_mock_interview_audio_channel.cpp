/*
 * Lets application clients drive one audio engine for mock interviews, guarding it with a client
 * lease and a generation number. Start records the caller's lease ID and the generation the engine
 * returns; enqueue and interrupt must then carry that generation, while stop and dispose must
 * carry the lease ID. The argument helpers throw on bad input, and answering turns what is thrown
 * into a channel error, so the request bodies read straight through. Engine events go to the
 * current sink. The owner calls tearDown to end the engine's use for good.
 */
#include "mac_mock_interview_audio_channel.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The context must match the one in the QT_TRANSLATE_NOOP marks, which only tag a literal for
// extraction; the lookup happens here at run time.
QString translated(const char *source)
{
    return QCoreApplication::translate("MockInterviewAudio", source);
}

// Does not return, so the helpers below can read the value right after their check without an else
// branch.
[[noreturn]] void invalidArguments(const QString &message)
{
    throw MockInterviewAudioFailure(QStringLiteral("invalid_arguments"), message);
}

QVariantMap argumentsMap(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        invalidArguments(translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "arguments must be a map.")));
    return arguments.toMap();
}

// A missing key yields an invalid variant, so absent and wrongly typed values get the same error.
// An empty string passes.
QString requiredString(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        invalidArguments(translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "%1 must be a string.")).arg(key));
    return value.toString();
}

// Trimming makes " a " and "a" the same client; an ID of blanks alone is refused.
QString requiredClientLeaseID(const QVariantMap &map)
{
    const QString id = requiredString(map, QStringLiteral("clientLeaseId")).trimmed();
    if (id.isEmpty())
        invalidArguments(translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "clientLeaseId must not be empty.")));
    return id;
}

// Only a whole number counts: the codec keeps 2 and 2.0 apart, and true is no number.
qint64 requiredGeneration(const QVariantMap &map)
{
    const QVariant value = map.value(QStringLiteral("generation"));
    qint64 generation = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        generation = value.toLongLong();
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // An unsigned value beyond the signed range, such as 9223372036854775808, becomes 0 and is
        // refused below.
        generation = value.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? 0 : value.toLongLong();
        break;
    default:
        break;
    }
    // Zero also stands for a missing key or a wrong type, so those cases share this one error.
    if (generation < 1)
        invalidArguments(translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "generation must be a positive integer.")));
    return generation;
}

// Checks the type alone: an empty array passes and is left to the engine.
QByteArray requiredPCM(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        invalidArguments(translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "%1 must be a Uint8List.")).arg(key));
    return value.toByteArray();
}

// No conversion takes place, so 0, 1 or "true" is refused.
bool requiredBool(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::Bool)
        invalidArguments(translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "%1 must be a Boolean.")).arg(key));
    return value.toBool();
}

// Only an absent key means no value. A key that is present with null still fails as not being a
// string.
std::optional<QString> optionalString(const QVariantMap &map, const QString &key)
{
    if (map.isEmpty() || !map.contains(key))
        return std::nullopt;
    return requiredString(map, key);
}

// Always throws, and callers rely on that to keep a stale request from reaching the engine.
void staleGeneration()
{
    throw MockInterviewAudioFailure(
        QStringLiteral("stale_generation"),
        translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "The request does not belong to the current audio generation.")));
}

// Every failure of a request becomes one channel error; only a full queue can be retried.
template <typename Fn>
void answering(const MethodReply &reply, Fn &&fn)
{
    // Runs the body at once, so its lambda may capture the caller's locals by reference. A failure
    // of the module's own type keeps its code; another standard exception is reported as
    // start_failed, whichever method was called.
    try {
        fn();
    } catch (const MockInterviewAudioFailure &failure) {
        const bool recoverable = failure.code() == QLatin1String("queue_full");
        reply.error(failure.code(), failure.message(), QVariantMap{{"recoverable", recoverable}});
    } catch (const std::exception &error) {
        reply.error(QStringLiteral("start_failed"), QString::fromLocal8Bit(error.what()));
    }
}

} // namespace

std::optional<QString> MockInterviewAudioClientLease::validated(const QString &id)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Gives the lease up only for its holder. With owner "a", releasing " a " succeeds, while "b" or a
// blank ID returns false and changes nothing. The stored owner must already be trimmed for the
// comparison to match, as start ensures.
bool MockInterviewAudioClientLease::release(const QString &id)
{
    const std::optional<QString> valid = validated(id);
    if (!valid || !ownerID || *ownerID != *valid)
        return false;
    ownerID.reset();
    return true;
}

MacMockInterviewAudioChannel::MacMockInterviewAudioChannel(MacMockInterviewAudioEngineProtocol *engine,
                                                           MockInterviewAudioClientLease *clientLease,
                                                           QObject *parent)
    : QObject(parent), m_engine(engine), m_clientLease(clientLease)
{
    // Without a lease from the caller the channel makes its own, so the code below can use the
    // pointer without a null check.
    if (!m_clientLease) {
        m_ownedLease = std::make_unique<MockInterviewAudioClientLease>();
        m_clientLease = m_ownedLease.get();
    }
    if (auto *object = dynamic_cast<QObject *>(engine); object && !object->parent())
        object->setParent(this);
    QPointer<MacMockInterviewAudioChannel> weak = this;
    m_engine->onEvent = [weak](const QVariantMap &event) {
        // Nobody listening: the event is dropped, not kept for later.
        if (weak && weak->m_eventSink.isActive())
            weak->m_eventSink.success(event);
    };
}

// An engine adopted as a child is still alive here, since QObject deletes children after this
// body. One owned elsewhere lives on and must not keep the callback.
MacMockInterviewAudioChannel::~MacMockInterviewAudioChannel()
{
    m_engine->onEvent = {};
}

void MacMockInterviewAudioChannel::registerChannels(BinaryMessenger *messenger)
{
    auto *methods = new MethodChannel(kMethodChannelName, messenger, this);
    QPointer<MacMockInterviewAudioChannel> weak = this;
    methods->setMethodCallHandler([weak](const MethodCall &call, const MethodReply &reply) {
        if (!weak) {
            reply.error(QStringLiteral("invalid_state"),
                        translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "The native audio channel has been released.")));
            return;
        }
        weak->handle(call, reply);
    });

    auto *events = new EventChannel(kEventChannelName, messenger, this);
    // Listening stores the sink and cancelling replaces it with an inactive one, which makes the
    // event callback drop what follows. The empty return value reports no error.
    events->setStreamHandler(
        [weak](const QVariant &, EventSink sink) -> std::optional<ChannelError> {
            if (weak)
                weak->m_eventSink = sink;
            return std::nullopt;
        },
        [weak](const QVariant &) -> std::optional<ChannelError> {
            if (weak)
                weak->m_eventSink = EventSink();
            return std::nullopt;
        });
}

void MacMockInterviewAudioChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    const QString &method = call.method;
    if (method == QLatin1String("checkSupport")) {
        reply.success(m_engine->checkSupport());
    } else if (method == QLatin1String("checkPermission")) {
        reply.success(m_engine->permissionStatus());
    } else if (method == QLatin1String("requestPermission")) {
        m_engine->requestPermission([reply](const QVariantMap &status) { reply.success(status); });
    } else if (method == QLatin1String("start")) {
        start(call.arguments, reply);
    } else if (method == QLatin1String("enqueue")) {
        enqueue(call.arguments, reply);
    } else if (method == QLatin1String("interrupt")) {
        interrupt(call.arguments, reply);
    } else if (method == QLatin1String("stop") || method == QLatin1String("dispose")) {
        // Both names end the client's session in the same way. The engine's own dispose is left to
        // tearDown, so another client can still start after this.
        stopOrDispose(call.arguments, reply);
    } else {
        reply.notImplemented();
    }
}

void MacMockInterviewAudioChannel::start(const QVariant &arguments, const MethodReply &reply)
{
    answering(reply, [&]() {
        // Read before the engine is touched, so a call with a bad lease ID leaves a running
        // session alone.
        const QString leaseID = requiredClientLeaseID(argumentsMap(arguments));
        // A start always takes the engine over, from another client or from the owner.
        if (m_clientLease->ownerID) {
            // The old generation is dropped before the new start, so if that start throws, a later
            // enqueue is refused as stale.
            m_engine->stop();
            m_activeGeneration.reset();
        }
        const QVariantMap result = m_engine->start();
        // The engine's result must hold a positive whole generation too; the lease is recorded
        // only after this check.
        const qint64 generation = requiredGeneration(result);
        m_activeGeneration = generation;
        m_clientLease->ownerID = leaseID;
        reply.success(result);
    });
}

void MacMockInterviewAudioChannel::enqueue(const QVariant &arguments, const MethodReply &reply)
{
    answering(reply, [&]() {
        // The arguments are all read before the generations are compared, so a malformed request
        // gets invalid_arguments even when it is stale as well.
        const QVariantMap map = argumentsMap(arguments);
        const QString responseID = requiredString(map, QStringLiteral("responseId"));
        const QByteArray pcm = requiredPCM(map, QStringLiteral("pcm"));
        const bool isFinal = requiredBool(map, QStringLiteral("isFinal"));
        const qint64 generation = requiredGeneration(map);
        // With generation 4 active, audio still sent for generation 3 is refused here and cannot
        // mix into the new session.
        if (!m_activeGeneration || *m_activeGeneration != generation)
            staleGeneration();
        reply.success(m_engine->enqueue(generation, responseID, pcm, isFinal));
    });
}

void MacMockInterviewAudioChannel::interrupt(const QVariant &arguments, const MethodReply &reply)
{
    answering(reply, [&]() {
        const QVariantMap map = argumentsMap(arguments);
        const qint64 generation = requiredGeneration(map);
        if (!m_activeGeneration || *m_activeGeneration != generation)
            staleGeneration();
        // Read after the generation check, so a stale request with a bad responseId is reported as
        // stale. Without the key the engine receives no response ID.
        const std::optional<QString> responseID = optionalString(map, QStringLiteral("responseId"));
        m_engine->interrupt(generation, responseID);
        reply.success();
    });
}

void MacMockInterviewAudioChannel::stopOrDispose(const QVariant &arguments, const MethodReply &reply)
{
    answering(reply, [&]() {
        const QString leaseID = requiredClientLeaseID(argumentsMap(arguments));
        // A client that lost the engine gets success and changes nothing: if A starts, then B
        // starts, a late stop from A leaves B running.
        if (!m_clientLease->ownerID || *m_clientLease->ownerID != leaseID) {
            reply.success();
            return;
        }
        // The engine stops first; if that throws, the generation and the lease stay as they were
        // and the client can ask again.
        m_engine->stop();
        m_activeGeneration.reset();
        m_clientLease->release(leaseID);
        reply.success();
    });
}

void MacMockInterviewAudioChannel::tearDown()
{
    // Makes a second call harmless, so the engine is disposed of once by this channel.
    if (m_isTornDown)
        return;
    m_isTornDown = true;
    m_activeGeneration.reset();
    m_clientLease->ownerID.reset();
    // Unhooked before dispose, so events the engine raises while shutting down no longer reach the
    // listener.
    m_engine->onEvent = {};
    m_engine->dispose();
    m_eventSink = EventSink();
}
