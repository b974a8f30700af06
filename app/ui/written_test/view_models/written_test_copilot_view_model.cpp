/*
 * Drives a written-test session: it pairs with a computer over a relay client, asks it for
 * screenshots, sends each image as a question and folds the streamed reply into the row shown for
 * it. A pairing address has to be set before connecting, and a successful connect uses it up.
 * Relay events settle the one pending screenshot request or end the connection, while each answer
 * stream is found through its question id. State changes are announced through notify(), which
 * goes silent after dispose(). Coroutines that use the view model after a wait check a QPointer
 * first, because it can be destroyed meanwhile.
 */
#include "written_test_copilot_view_model.h"

#include "clock.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "utils/completion.h"
#include "utils/detach.h"
#include "utils/text_form.h"
#include "utils/unicode_text.h"

#include <QLoggingCategory>
#include <QUuid>

// The threshold is info, so the qCDebug line of this category stays hidden unless logging rules
// turn it on.
Q_LOGGING_CATEGORY(lcWrittenTest, "kestrova.writtentest", QtInfoMsg)

namespace {

// Codes after which the stored pairing address is dropped, so another attempt needs a new one.
// With any other code, "connection_failed" for example, the address stays and connectToPc() can be
// called again.
const QStringList kTerminalPairingCodes{QStringLiteral("pairing_expired"), QStringLiteral("authentication_failed"),
                                        QStringLiteral("protocol_mismatch"),
                                        QStringLiteral("secure_pairing_required")};

// A failure that is not an exception of ours, as one.
class WrittenTestFailure : public AppException {
public:
    explicit WrittenTestFailure(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("Exception: ") + message; }
    KESTROVA_EXCEPTION_SHARE(WrittenTestFailure)
    QString message;
};

// The names become part of the exception text, so changing one changes what toString() gives.
const char *failureName(WrittenTestScreenshotRequestFailure failure)
{
    switch (failure) {
    case WrittenTestScreenshotRequestFailure::timeout:
        return "timeout";
    case WrittenTestScreenshotRequestFailure::disconnected:
        return "disconnected";
    case WrittenTestScreenshotRequestFailure::sendFailed:
        return "sendFailed";
    }
    // Reached only by a value outside the enumerators. With no default label above, the compiler
    // can still warn when an enumerator has no case.
    return "sendFailed";
}

// A screenshot's bytes and format; throws FormatException with the user-facing reason.
WrittenTestQuestionImage decodeScreenshot(const QString &data)
{
    const QString text = unicode_text::trimmed(data);
    WrittenTestQuestionImage image;
    QString payload = text;
    // Text without this prefix is taken as bare base64 and keeps the image's default format.
    if (text.startsWith(QLatin1String("data:"))) {
        const qsizetype marker = text.indexOf(QLatin1String(";base64,"));
        // "data:" takes 5 characters, so a marker at 5 means an empty type and -1 means no marker
        // at all; both are rejected here.
        if (marker < 6)
            throw FormatException(QStringLiteral("invalid image data"));
        // For "data:image/png;base64,AAAA" the marker is at 14, so 14 - 5 = 9 characters from
        // position 5 give "image/png".
        QString type = unicode_text::trimmed(text.mid(5, marker - 5).toLower());
        // Keeps only the part before the first semicolon, so parameters after the type do not stop
        // it from matching.
        type = type.section(QLatin1Char(';'), 0, 0);
        if (type == QLatin1String("image/png"))
            image.format = WrittenTestQuestionImageFormat::png;
        else if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg"))
            image.format = WrittenTestQuestionImageFormat::jpeg;
        else if (type == QLatin1String("image/webp"))
            image.format = WrittenTestQuestionImageFormat::webp;
        else if (type == QLatin1String("image/gif"))
            image.format = WrittenTestQuestionImageFormat::gif;
        else
            throw FormatException(QStringLiteral("unsupported image type"));
        // The marker ";base64," is 8 characters long, so in the same example the payload starts at
        // 14 + 8 = 22.
        payload = text.mid(marker + 8);
    }
    // Decoding is strict: one character outside the base64 alphabet fails the whole image instead
    // of being skipped. Characters that Latin-1 lacks turn into a question mark in the conversion,
    // which fails in the same way.
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatException(QStringLiteral("invalid base64 image data"));
    image.bytes = *decoded;
    return image;
}

} // namespace

// Optional parts appear only when set. A timeout with nothing else gives
// "WrittenTestScreenshotRequestException(timeout)", and the cause is added without a label.
QString WrittenTestScreenshotRequestException::toString() const
{
    QString text = QStringLiteral("WrittenTestScreenshotRequestException(") + QLatin1String(failureName(failure));
    if (code)
        text += QStringLiteral(", code=") + *code;
    if (message)
        text += QStringLiteral(", message=") + *message;
    if (cause)
        text += QStringLiteral(", ") + *cause;
    return text + QLatin1Char(')');
}

// One screenshot request waiting for its reply. The result must be set before done completes,
// because the waiting coroutine reads it without a check as soon as it resumes.
struct WrittenTestCopilotViewModel::PendingScreenshot {
    QString requestId;
    std::shared_ptr<Completion> done = Completion::create();
    std::optional<VoidResult> result;
    ClockTimer *timer = nullptr;
};

// One question whose answer is streaming: its fold, the stream's cancel and subscription.
struct WrittenTestCopilotViewModel::AnswerStream {
    WrittenTestAnswerFold fold;
    std::function<QCoro::Task<>()> cancel;
    StreamSubscription subscription;
    bool endedWithError = false;
    std::shared_ptr<Completion> closing;

    // The first call does the closing and later ones wait for it. The task starts running at the
    // call, so the subscription is cancelled before close() first suspends and returns to its
    // caller.
    QCoro::Task<> close()
    {
        if (closing) {
            co_await *closing;
            co_return;
        }
        // Set before anything can suspend, so a second call made meanwhile takes the waiting
        // branch and the cancel function runs once.
        closing = Completion::create();
        // Callers may let go of the stream while this coroutine is suspended. From the await on,
        // only locals are used: this handle and the copy of the cancel function.
        const auto done = closing;
        subscription.cancel();
        const auto cancelNow = cancel;
        if (cancelNow)
            co_await cancelNow();
        done->complete();
    }
};

// Reads the saved language and instructions one after the other. A missing store or a failed read
// is no error here: that setting keeps its default. The first saved instruction becomes the
// current one.
QCoro::Task<WrittenTestInitialSettings>
WrittenTestInitialSettings::load(InterviewSharedPreferencesRepository *preferences)
{
    WrittenTestInitialSettings settings;
    if (!preferences)
        co_return settings;
    const auto lang = co_await preferences->getAlgoProgrammingLang();
    if (lang.isOk() && lang.value())
        settings.algoProgrammingLang = *lang.value();
    const auto instructions = co_await preferences->getSimpleWrittenTestQuestionInstructions();
    if (instructions.isOk()) {
        settings.instructions = instructions.value();
        if (!settings.instructions.isEmpty())
            settings.current = settings.instructions.first();
    }
    co_return settings;
}

// The clock is taken from m_services and not from the parameter, which has been moved from by
// then; without a given clock the system clock is used.
WrittenTestCopilotViewModel::WrittenTestCopilotViewModel(Services services, WrittenTestInitialSettings settings,
                                                         QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : Clock::system()),
      m_enableImageCropping(settings.enableImageCropping),
      m_algoProgrammingLang(settings.algoProgrammingLang),
      m_mode(settings.mode),
      m_instructions(settings.instructions),
      m_currentInstruction(settings.current),
      m_requestScreenshot([this]() { return sendScreenshotRequest(); }),
      m_getUserBalance([this]() { return refreshBalance(); }),
      m_questions({rowRole("questionId", &WrittenQuestionRow::questionId),
                   rowRole("number", &WrittenQuestionRow::number),
                   rowRole("questionImg", &WrittenQuestionRow::questionImg),
                   rowRole("answer", &WrittenQuestionRow::answer)}),
      m_instructionRows({rowRole("position", &WrittenTestInstructionRow::position),
                         rowRole("name", &WrittenTestInstructionRow::name),
                         rowRole("description", &WrittenTestInstructionRow::description),
                         rowRole("current", &WrittenTestInstructionRow::current)})
{
    // These objects are members and also get this object as parent. Members are destroyed before
    // QObject deletes its children, and each leaves the child list as it goes, so none is deleted
    // twice.
    m_requestScreenshot.setParent(this);
    m_getUserBalance.setParent(this);
    m_questions.setParent(this);
    m_instructionRows.setParent(this);
    refreshInstructionRows();
}

WrittenTestCopilotViewModel::~WrittenTestCopilotViewModel()
{
    dispose();
}

// Ends everything still running, and can be called more than once: the destructor calls it again
// and then returns at the flag. The flag is set first, so nothing that runs during the teardown
// emits changed().
void WrittenTestCopilotViewModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // The map is emptied before the streams are closed, so an answer callback arriving during the
    // close finds no stream and returns.
    const auto streams = m_streams;
    m_streams.clear();
    for (const auto &stream : streams)
        detach(stream->close(), nullptr, "written-test answer close");
    QObject::disconnect(m_eventConnection);
    QObject::disconnect(m_errorConnection);
    QObject::disconnect(m_doneConnection);
    if (m_client)
        closeClientLater(std::exchange(m_client, nullptr));
    // Somebody may still be awaiting this request, so it is settled as disconnected; otherwise
    // that coroutine would never resume.
    if (m_pending)
        completeScreenshot(VoidResult::error(WrittenTestScreenshotRequestException(
                               WrittenTestScreenshotRequestFailure::disconnected)),
                           false);
}

void WrittenTestCopilotViewModel::notify()
{
    if (!m_disposed)
        emit changed();
}

void WrittenTestCopilotViewModel::closeClientLater(std::shared_ptr<PcRelayClient> client)
{
    // The close holds the client until the socket is gone.
    detach([](std::shared_ptr<PcRelayClient> c) -> QCoro::Task<> { co_await c->close(); }(std::move(client)),
           nullptr, "written-test relay close");
}

// Replaces the pairing as a whole. The old address and info go first, so text that does not parse
// leaves no pairing to connect with. The source is taken over in either case, and the endpoint
// changes only on success.
void WrittenTestCopilotViewModel::setPairingAddress(const QString &address, const std::optional<QString> &source)
{
    m_pairingAddress.reset();
    m_pairingInfo.reset();
    m_pairingSource = source;
    try {
        // parse() can throw, so it runs before any of the three members below is set and they
        // change together.
        const PcRelayPairingInfo info = PcRelayPairingInfo::parse(address);
        m_pairingAddress = unicode_text::trimmed(address);
        m_pairingInfo = info;
        m_endpoint = info.host + QLatin1Char(':') + QString::number(info.port);
    } catch (const AppException &) {
        qCInfo(lcWrittenTest) << "A pairing address that does not parse was ignored";
    }
    notify();
}

// With keepEndpoint the host and port survive, so they can still be shown after the address itself
// has been used up or has become useless.
void WrittenTestCopilotViewModel::clearPairing(bool keepEndpoint)
{
    m_pairingAddress.reset();
    m_pairingInfo.reset();
    m_pairingSource.reset();
    if (!keepEndpoint)
        m_endpoint.reset();
}

// Opens the relay connection for the stored address. The checks run in order: an existing client
// counts as success even though its address is already cleared, then a version 2 written-test
// pairing is required, and last a second attempt during a running one is refused.
QCoro::Task<VoidResult> WrittenTestCopilotViewModel::connectToPc()
{
    if (m_client)
        co_return VoidResult::ok();
    if (!m_pairingAddress || !m_pairingInfo || m_pairingInfo->version != 2
        || m_pairingInfo->purpose != PcRelayWirePurpose::writtenTest)
        co_return VoidResult::error(WrittenTestFailure(QStringLiteral("Network connection URL is not set")));
    if (m_connecting)
        co_return VoidResult::error(WrittenTestFailure(QStringLiteral("PC connection is already in progress")));

    // Taken before the wait below. The view model may be deleted while the connector runs, and
    // then no member may be touched.
    QPointer<WrittenTestCopilotViewModel> self = this;
    m_connecting = true;
    m_pairingErrorCode.reset();
    m_pairingStatus = WrittenTestPairingStatus::connecting;
    notify();
    // Kept in a local, so both analytics events of this attempt carry the same mode even if
    // setMode() is called during the wait.
    const QString modeName = writtenTestQuestionTypeName(m_mode);
    AnalyticsProperties clicked{{QStringLiteral("screen"), QStringLiteral("written_test_setup")}};
    if (m_pairingSource)
        clicked.append({QStringLiteral("pairing_source"), *m_pairingSource});
    if (m_services.analytics)
        detach(m_services.analytics->trackInterviewAction(QStringLiteral("written_test_pc_connect_clicked"), modeName,
                                                          clicked),
               nullptr, "written-test analytics");

    // No temporaries or ?: around the co_await: GCC 12 may destroy them twice.
    Result<std::shared_ptr<PcRelayClient>> connected =
        Result<std::shared_ptr<PcRelayClient>>::error(NetworkException(QStringLiteral("no relay connector")));
    // Without a connector the error set above stays in place, and the attempt continues down the
    // normal failure path.
    if (m_services.connector) {
        const QString address = *m_pairingAddress;
        auto connecting = m_services.connector(address);
        connected = co_await std::move(connecting);
    }
    // The view model is gone, but the connector may still have delivered a client. It is closed
    // here, since nobody else would hold it.
    if (!self) {
        if (connected.isOk())
            closeClientLater(connected.value());
        co_return VoidResult::error(WrittenTestFailure(QStringLiteral("Written test session was disposed")));
    }
    // Here the object still exists but dispose() ran during the wait. dispose() saw no client to
    // close, so the late one is closed now.
    if (m_disposed) {
        if (connected.isOk())
            closeClientLater(connected.value());
        m_connecting = false;
        co_return VoidResult::error(WrittenTestFailure(QStringLiteral("Written test session was disposed")));
    }
    const AnalyticsProperties screen{{QStringLiteral("screen"), QStringLiteral("written_test_setup")}};
    if (connected.isOk()) {
        // The client is stored before subscribing because the event handlers compare their sender
        // with m_client and drop events from any other.
        m_client = connected.value();
        subscribe(m_client);
        // The address has served its purpose. Connecting again after this connection ends needs a
        // new call to setPairingAddress(), while the endpoint stays.
        clearPairing(true);
        m_pairingErrorCode.reset();
        m_pairingStatus = WrittenTestPairingStatus::connected;
        if (m_services.analytics)
            detach(m_services.analytics->trackInterviewAction(QStringLiteral("written_test_pc_connect_result"),
                                                              modeName, screen, QStringLiteral("success")),
                   nullptr, "written-test analytics");
        m_connecting = false;
        notify();
        co_return VoidResult::ok();
    }
    // Only a pairing exception can carry a code of its own; every other failure, or one without a
    // code, is stored as "connection_failed".
    const auto *pairing = dynamic_cast<const PcRelayPairingException *>(connected.errorPtr().get());
    const QString code = pairing && pairing->code ? *pairing->code : QStringLiteral("connection_failed");
    m_pairingErrorCode = code;
    m_pairingStatus = WrittenTestPairingStatus::failed;
    if (kTerminalPairingCodes.contains(code))
        clearPairing(true);
    if (m_services.analytics)
        detach(m_services.analytics->trackInterviewAction(QStringLiteral("written_test_pc_connect_result"), modeName,
                                                          screen, QStringLiteral("failure")),
               nullptr, "written-test analytics");
    m_connecting = false;
    notify();
    co_return VoidResult::error(connected.errorPtr());
}

// Moves the three connections to the given client, dropping the earlier ones so that only one
// client is listened to.
void WrittenTestCopilotViewModel::subscribe(const std::shared_ptr<PcRelayClient> &client)
{
    QObject::disconnect(m_eventConnection);
    QObject::disconnect(m_errorConnection);
    QObject::disconnect(m_doneConnection);
    // Captured only to compare identities. A shared pointer inside the client's own connections
    // would keep the client alive for as long as they exist.
    const PcRelayClient *raw = client.get();
    m_eventConnection = connect(client.get(), &PcRelayClient::event, this,
                                [this, raw](const PcRelayEvent &event) { onRelayEvent(raw, event); });
    // Cancel on error: a broken frame ends the connection like its end does.
    m_errorConnection = connect(client.get(), &PcRelayClient::eventError, this,
                                [this, raw](const AppExceptionPtr &error) { onConnectionEnded(raw, error->toString()); });
    m_doneConnection = connect(client.get(), &PcRelayClient::eventsDone, this,
                               [this, raw]() { onConnectionEnded(raw, std::nullopt); });
}

// Sorts relay events: screenshots settle the pending request, and errors go to that request or to
// the general error. Events from a replaced client are ignored.
void WrittenTestCopilotViewModel::onRelayEvent(const PcRelayClient *client, const PcRelayEvent &event)
{
    if (m_disposed || client != m_client.get())
        return;
    if (const auto *shot = std::get_if<PcRelayScreenshotEvent>(&event)) {
        // A version 2 screenshot must answer the request that is waiting now. One that arrives
        // after its timeout finds no pending request and is dropped. With no pairing info or
        // another version, a screenshot is accepted without a request.
        if (client->pairingInfo() && client->pairingInfo()->version == 2) {
            if (!m_pending || shot->requestId != std::optional<QString>(m_pending->requestId))
                return;
        }
        // Stored before the request completes, so a caller that resumes on success finds the image
        // through getLatestScreenshotData().
        m_latestScreenshot = shot->dataUri();
        completeScreenshot(VoidResult::ok(), false);
        notify();
    } else if (const auto *error = std::get_if<PcRelayErrorEvent>(&event)) {
        // The ids decide who gets the error: a match fails the waiting request, no id makes it a
        // general relay error, and the id of another request means it is dropped.
        if (m_pending && error->requestId == std::optional<QString>(m_pending->requestId)) {
            const auto failure = error->code == QLatin1String("pc_relay_client_disconnected")
                ? WrittenTestScreenshotRequestFailure::disconnected
                : WrittenTestScreenshotRequestFailure::sendFailed;
            completeScreenshot(VoidResult::error(WrittenTestScreenshotRequestException(failure, error->code,
                                                                                       error->message)));
        } else if (!error->requestId) {
            setError(kRelayError, error->message, error->code);
            notify();
        }
    }
}

// Handles both a broken frame and the normal end of events. The first of them clears m_client and
// the connections, so a following one changes nothing.
void WrittenTestCopilotViewModel::onConnectionEnded(const PcRelayClient *client, const std::optional<QString> &cause)
{
    if (m_disposed || !m_client || client != m_client.get())
        return;
    QObject::disconnect(m_eventConnection);
    QObject::disconnect(m_errorConnection);
    QObject::disconnect(m_doneConnection);
    closeClientLater(std::exchange(m_client, nullptr));
    clearPairing(true);
    m_pairingErrorCode = QStringLiteral("connection_lost");
    m_pairingStatus = WrittenTestPairingStatus::failed;
    // The loss is reported once: through the waiting request when there is one, which also carries
    // the cause, otherwise through the error fields.
    if (m_pending) {
        completeScreenshot(VoidResult::error(WrittenTestScreenshotRequestException(
                               WrittenTestScreenshotRequestFailure::disconnected, std::nullopt, std::nullopt, cause)),
                           false);
    } else {
        setError(kConnectionLost, cause);
    }
    notify();
}

// Resets the state first and waits for the socket afterwards. By the time it suspends, the view
// model counts as disconnected and any waiting screenshot request has failed.
QCoro::Task<VoidResult> WrittenTestCopilotViewModel::disconnectFromPc()
{
    QPointer<WrittenTestCopilotViewModel> self = this;
    // Taken out of the member at once, so late relay events no longer match m_client and a second
    // disconnect has no client to close.
    const std::shared_ptr<PcRelayClient> client = std::exchange(m_client, nullptr);
    QObject::disconnect(m_eventConnection);
    QObject::disconnect(m_errorConnection);
    QObject::disconnect(m_doneConnection);
    m_eventConnection = {};
    clearPairing(false);
    m_pairingErrorCode.reset();
    m_pairingStatus = WrittenTestPairingStatus::idle;
    if (m_pending)
        completeScreenshot(VoidResult::error(WrittenTestScreenshotRequestException(
                               WrittenTestScreenshotRequestFailure::disconnected)),
                           false);

    std::optional<AppExceptionPtr> firstError;
    if (client) {
        // Our events subscription is a signal connection and is gone at once; what may hang
        // is the socket's close, when the computer never answers it. Bounded, so a disconnect
        // always returns.
        auto closed = Completion::create();
        // Client and completion are passed as parameters, not captures. Parameters live in the
        // coroutine's frame, while the lambda object is gone after this statement.
        detach([](std::shared_ptr<PcRelayClient> c, std::shared_ptr<Completion> done) -> QCoro::Task<> {
            co_await c->close();
            done->complete();
        }(client, closed),
               nullptr, "written-test relay close");
        auto limit = Completion::create();
        // The limit is held by value in the callback, so the timer can fire after this coroutine
        // has finished.
        m_clock->singleShot(kDisconnectCancelLimitMs, this, [limit]() { limit->complete(); });
        const std::shared_ptr<Completion> either = firstOf({closed, limit});
        co_await *either;
        if (!self)
            co_return VoidResult::ok();
        // Tells which of the two ended the wait. On a timeout the caller gets an error, but the
        // client is already detached and its close runs on by itself.
        if (!closed->isCompleted())
            firstError = TimeoutException(QStringLiteral("PC relay subscription cancellation timed out"),
                                          kDisconnectCancelLimitMs)
                             .share();
    }
    notify();
    if (firstError)
        co_return VoidResult::error(*firstError);
    co_return VoidResult::ok();
}

// Disconnects when connected and connects otherwise. A failure is passed on as the
// connectionFailed signal, because the detached task has no caller to return it to.
void WrittenTestCopilotViewModel::toggleConnection()
{
    QPointer<WrittenTestCopilotViewModel> self = this;
    // Captures nothing and takes the pointer as a parameter: the lambda object dies when this
    // method returns, while the coroutine may still be suspended.
    auto run = [](QPointer<WrittenTestCopilotViewModel> vm) -> QCoro::Task<> {
        VoidResult result = VoidResult::ok();
        if (vm->isConnectedToPc())
            result = co_await vm->disconnectFromPc();
        else
            result = co_await vm->connectToPc();
        // The pointer is tested again because the view model can be deleted during either wait.
        if (vm && result.isError())
            emit vm->connectionFailed(QStringLiteral("Error(") + result.errorPtr()->toString() + QLatin1Char(')'));
    };
    detach(run(self), this, "written-test connection");
}

// Hands the screenshot out once. A second call gives none until another one has arrived.
std::optional<QString> WrittenTestCopilotViewModel::getLatestScreenshotData()
{
    return std::exchange(m_latestScreenshot, std::nullopt);
}

// Settles the pending request, and does nothing when there is none. Callers that have more state
// to change pass false and notify once themselves.
void WrittenTestCopilotViewModel::completeScreenshot(VoidResult result, bool notifyAfter)
{
    if (!m_pending)
        return;
    // Taken out of the member before completing, so code that runs on completion sees no pending
    // request and may start a new one.
    const std::shared_ptr<PendingScreenshot> pending = std::exchange(m_pending, nullptr);
    if (pending->timer) {
        pending->timer->stop();
        // Deleted later and not at once, since this method also runs inside the timer's own
        // timeout signal.
        pending->timer->deleteLater();
        pending->timer = nullptr;
    }
    if (!pending->result) {
        pending->result = std::move(result);
        pending->done->complete();
    }
    if (notifyAfter)
        notify();
}

// Sends a screenshot request and waits until completeScreenshot() settles it by a reply, an error,
// a timeout, a newer request or the end of the connection. The image itself is not in the result
// but in m_latestScreenshot.
QCoro::Task<VoidResult> WrittenTestCopilotViewModel::sendScreenshotRequest()
{
    if (!m_client)
        co_return VoidResult::error(
            WrittenTestScreenshotRequestException(WrittenTestScreenshotRequestFailure::disconnected));
    // A newer request replaces one still waiting.
    if (m_pending)
        completeScreenshot(VoidResult::error(WrittenTestScreenshotRequestException(
                               WrittenTestScreenshotRequestFailure::sendFailed, std::nullopt,
                               QStringLiteral("superseded"))),
                           false);
    auto pending = std::make_shared<PendingScreenshot>();
    pending->requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!m_client->sendFrame(PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, pending->requestId)))
        co_return VoidResult::error(WrittenTestScreenshotRequestException(WrittenTestScreenshotRequestFailure::sendFailed));
    // Registered only after the frame was sent, so a failed send leaves no request waiting and no
    // timer running.
    m_pending = pending;
    pending->timer = m_clock->createTimer(this);
    pending->timer->setSingleShot(true);
    // The timer holds a plain pointer only to compare it, so it can fail its own request and not
    // one that has taken its place.
    connect(pending->timer, &ClockTimer::timeout, this, [this, raw = pending.get()]() {
        if (m_pending.get() == raw)
            completeScreenshot(VoidResult::error(
                WrittenTestScreenshotRequestException(WrittenTestScreenshotRequestFailure::timeout)));
    });
    pending->timer->start(kScreenshotTimeoutMs);
    notify();
    // From here on only the local request is used. dispose() settles it too, so this can resume
    // while the view model is being destroyed.
    co_await *pending->done;
    co_return *pending->result;
}

// Fetches the balance and stores it. On an error the earlier balance stays as it is.
QCoro::Task<Result<void>> WrittenTestCopilotViewModel::refreshBalance()
{
    QPointer<WrittenTestCopilotViewModel> self = this;
    if (!m_services.interviews)
        co_return VoidResult::error(NetworkException(QStringLiteral("no interview repository")));
    const Result<qint64> balance = co_await m_services.interviews->getUserBalance();
    if (!self)
        co_return VoidResult::ok();
    if (balance.isError())
        co_return VoidResult::error(balance.errorPtr());
    m_userBalance = balance.value();
    notify();
    co_return VoidResult::ok();
}

// There is one error slot: a new error overwrites all three fields, so no message or relay code of
// an earlier one remains beside the new code.
void WrittenTestCopilotViewModel::setError(int code, const std::optional<QString> &message,
                                           const std::optional<QString> &relayCode)
{
    m_errorCode = code;
    m_errorMessage = message;
    m_errorRelayCode = relayCode;
}

void WrittenTestCopilotViewModel::consumeError()
{
    m_errorCode.reset();
    m_errorMessage.reset();
    m_errorRelayCode.reset();
    notify();
}

// The order list decides the sequence, and the answers are looked up by id.
QList<WrittenQuestionAnswer> WrittenTestCopilotViewModel::writtenQuestionAnswers() const
{
    QList<WrittenQuestionAnswer> out;
    for (const QString &id : m_questionOrder)
        out << m_answers.value(id);
    return out;
}

// Rebuilds all rows from the order list and the answers. Numbers shown to the user count from 1,
// so index 0 becomes question 1.
void WrittenTestCopilotViewModel::refreshRows()
{
    QList<WrittenQuestionRow> rows;
    for (int i = 0; i < m_questionOrder.size(); ++i) {
        const WrittenQuestionAnswer answer = m_answers.value(m_questionOrder.at(i));
        rows << WrittenQuestionRow{m_questionOrder.at(i), i + 1, answer.questionImg, answer.answer};
    }
    m_questions.setRows(rows);
}

// Emits only on a real change. The index is stored as given, without a range check.
void WrittenTestCopilotViewModel::setCurrentQuestionIndex(int index)
{
    if (index == m_currentQuestionIndex)
        return;
    m_currentQuestionIndex = index;
    if (!m_disposed)
        emit currentQuestionIndexChanged();
}

// Turns a screenshot into a new question and starts streaming its answer. Decoding comes first, so
// an unreadable image sets an error and adds no row.
void WrittenTestCopilotViewModel::processImage(const QString &data)
{
    if (m_disposed)
        return;
    WrittenTestQuestionImage image;
    try {
        image = decodeScreenshot(data);
    } catch (const FormatException &e) {
        setError(0, e.message);
        notify();
        return;
    }
    // This one id names the question row, the request and the stream, which is how the callbacks
    // below find their way back.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_questionOrder << id;
    // The row keeps the text as received, while the request carries the decoded bytes. The answer
    // starts empty.
    m_answers.insert(id, WrittenQuestionAnswer{data, QString()});
    refreshRows();
    // Moves to the question just added: with three questions the index is 2.
    setCurrentQuestionIndex(int(m_questionOrder.size()) - 1);
    notify();

    WrittenTestRequest request;
    request.questionType = m_mode;
    // The instruction is sent only in simple mode and only when one is selected; otherwise the
    // field is empty.
    request.simpleQuestionInstruction = m_mode == WrittenTestRequestQuestionType::simple && m_currentInstruction
        ? m_currentInstruction->description
        : QString();
    request.algoProgrammingLang = m_algoProgrammingLang;
    request.requestId = id;
    request.questionImage = image;
    // Without a repository the question stays in the list with an empty answer.
    if (!m_services.interviews)
        return;
    const StreamResponse<StreamMessage> response = m_services.interviews->getAnswerToWrittenTestQuestion(request);
    auto stream = std::make_shared<AnswerStream>();
    stream->cancel = response.cancel;
    // Registered before listening starts, so a message delivered straight away already finds its
    // stream.
    m_streams.insert(id, stream);
    QPointer<WrittenTestCopilotViewModel> self = this;
    // The callbacks hold the question id and a guarded pointer, not the stream. Holding the stream
    // would tie it to its own subscription.
    stream->subscription = response.stream.listen(
        [self, id](const StreamMessage &message) {
            if (self)
                self->onAnswerMessage(id, message);
        },
        [self, id](const StreamError &error) {
            if (self)
                self->onAnswerError(id, error->toString());
        },
        [self, id]() {
            if (self)
                self->onAnswerDone(id);
        });
}

// Applies one message to the question's fold and shows the resulting text. A closed stream is no
// longer in the map, so its late messages are ignored.
void WrittenTestCopilotViewModel::onAnswerMessage(const QString &questionId, const StreamMessage &message)
{
    const auto stream = m_streams.value(questionId);
    if (m_disposed || !stream)
        return;
    const WrittenTestAnswerFold::Step step = stream->fold.apply(message);
    if (step == WrittenTestAnswerFold::Step::ignored)
        return;
    // Done for a failed step too, so the row shows whatever answer the fold holds at that point.
    m_answers[questionId] = m_answers.value(questionId).withAnswer(stream->fold.answer());
    refreshRows();
    if (step == WrittenTestAnswerFold::Step::failed) {
        // The code comes from the message when it carries an error and is 0 otherwise.
        setError(message.err ? message.err->code : 0, stream->fold.errorText());
        stream->endedWithError = true;
        notify();
        closeAnswer(questionId);
        return;
    }
    notify();
}

// An error of the stream itself, as opposed to one inside a message. The fold takes it in first,
// since both the error text and the answer are read from it afterwards.
void WrittenTestCopilotViewModel::onAnswerError(const QString &questionId, const QString &errorText)
{
    const auto stream = m_streams.value(questionId);
    if (m_disposed || !stream)
        return;
    stream->endedWithError = true;
    stream->fold.applyStreamError(errorText);
    setError(0, stream->fold.errorText());
    m_answers[questionId] = m_answers.value(questionId).withAnswer(stream->fold.answer());
    refreshRows();
    notify();
    closeAnswer(questionId);
}

// The stream ended normally. After a failure closeAnswer() has already removed it from the map, so
// this returns at the first check.
void WrittenTestCopilotViewModel::onAnswerDone(const QString &questionId)
{
    const auto stream = m_streams.value(questionId);
    if (!stream)
        return;
    closeAnswer(questionId);
    // The local pointer keeps the stream readable after it was closed. Only an answer that has
    // text and ended without an error is counted as a completed test.
    if (m_disposed || stream->endedWithError || !stream->fold.hasText())
        return;
    detach(recordOneCompletedWrittenTest(), this, "written-test count");
}

// Removes the stream from the map before closing it, so a repeated call for the same question
// finds nothing to do.
void WrittenTestCopilotViewModel::closeAnswer(const QString &questionId)
{
    const auto stream = m_streams.take(questionId);
    if (stream)
        detach(stream->close(), nullptr, "written-test answer close");
}

QCoro::Task<> WrittenTestCopilotViewModel::recordOneCompletedWrittenTest()
{
    if (!m_services.ratings)
        co_return;
    // The answer is already on screen at this point, so a failure to count it is only logged.
    try {
        co_await m_services.ratings->recordCompletedWrittenTest();
        qCDebug(lcWrittenTest) << "Recorded one finished written-test question";
    } catch (const std::exception &e) {
        qCWarning(lcWrittenTest) << "Failed to record a finished written-test question:" << e.what();
    }
}

// Applies from the next image on: processImage() copies the mode into each request, so answers
// already streaming keep theirs.
void WrittenTestCopilotViewModel::setMode(WrittenTestRequestQuestionType mode)
{
    m_mode = mode;
    notify();
}

// The new language is in force at once, and saving it runs in the background without delaying the
// change.
void WrittenTestCopilotViewModel::setAlgoProgrammingLang(WrittenTestAlgoProgrammingLang lang)
{
    m_algoProgrammingLang = lang;
    if (m_services.preferences)
        detach(m_services.preferences->saveAlgoProgrammingLang(lang), nullptr, "written-test language");
    notify();
}

void WrittenTestCopilotViewModel::setEnableImageCropping(bool enabled)
{
    m_enableImageCropping = enabled;
    notify();
}

// The current entry is recognised by its name alone, so entries that share the name are all
// marked.
void WrittenTestCopilotViewModel::refreshInstructionRows()
{
    QList<WrittenTestInstructionRow> rows;
    for (int i = 0; i < m_instructions.size(); ++i) {
        const auto &instruction = m_instructions.at(i);
        rows << WrittenTestInstructionRow{i, instruction.name, instruction.description,
                                          m_currentInstruction && m_currentInstruction->name == instruction.name};
    }
    m_instructionRows.setRows(rows);
}

// Shared last step of adding, removing and updating. The rows are rebuilt before the save, and the
// whole list is written each time. A failed save returns the error but does not undo the change in
// memory.
QCoro::Task<Result<bool>> WrittenTestCopilotViewModel::saveInstructions()
{
    QPointer<WrittenTestCopilotViewModel> self = this;
    refreshInstructionRows();
    if (!m_services.preferences) {
        notify();
        co_return Result<bool>::ok(true);
    }
    const VoidResult saved = co_await m_services.preferences->saveSimpleWrittenTestQuestionInstructions(m_instructions);
    // The store may still have saved the list, but there is no view model left to notify.
    if (!self)
        co_return Result<bool>::ok(true);
    if (saved.isError())
        co_return Result<bool>::error(saved.errorPtr());
    notify();
    co_return Result<bool>::ok(true);
}

// The first instruction added to an empty list also becomes the current one; later ones leave the
// selection alone.
QCoro::Task<Result<bool>>
WrittenTestCopilotViewModel::addSimpleWrittenTestQuestionInstruction(SimpleWrittenTestQuestionInstruction instruction)
{
    const bool first = m_instructions.isEmpty();
    m_instructions.append(instruction);
    if (first)
        m_currentInstruction = instruction;
    co_return co_await saveInstructions();
}

// The parameter is a copy on purpose to keep: removeInstruction() passes an element of the very
// list that is changed here, and a reference to it would not survive the removal.
QCoro::Task<Result<bool>>
WrittenTestCopilotViewModel::removeSimpleWrittenTestQuestionInstruction(SimpleWrittenTestQuestionInstruction instruction)
{
    const qsizetype at = m_instructions.indexOf(instruction);
    if (at >= 0)
        m_instructions.removeAt(at);
    // When the current instruction goes, the first remaining one takes over, or none if the list
    // is now empty. This comes after the removal, so the removed entry cannot be picked again.
    if (m_currentInstruction == instruction)
        m_currentInstruction = m_instructions.isEmpty()
            ? std::nullopt
            : std::optional<SimpleWrittenTestQuestionInstruction>(m_instructions.first());
    co_return co_await saveInstructions();
}

// Replaces by removing and appending, so the entry moves to the end: updating A in A, B, C gives
// B, C and the new A. If the old one is not found, the new one is simply added.
QCoro::Task<Result<bool>>
WrittenTestCopilotViewModel::updateSimpleWrittenTestQuestionInstruction(SimpleWrittenTestQuestionInstruction old,
                                                                        SimpleWrittenTestQuestionInstruction next)
{
    const qsizetype at = m_instructions.indexOf(old);
    if (at >= 0)
        m_instructions.removeAt(at);
    m_instructions.append(next);
    co_return co_await saveInstructions();
}

// The choice is kept in memory only. After the next load the first saved instruction is current
// again.
void WrittenTestCopilotViewModel::setCurrentSimpleWrittenQuestionInstruction(
    std::optional<SimpleWrittenTestQuestionInstruction> instruction)
{
    m_currentInstruction = std::move(instruction);
    refreshInstructionRows();
    notify();
}

void WrittenTestCopilotViewModel::addInstruction(const QString &name, const QString &description)
{
    detach(addSimpleWrittenTestQuestionInstruction({name, description}), this, "written-test instruction");
}

// Positions are list indexes from 0, as in the rows. One outside the list is ignored, for example
// when the list has become shorter since the rows were read.
void WrittenTestCopilotViewModel::updateInstruction(int position, const QString &name, const QString &description)
{
    if (position < 0 || position >= m_instructions.size())
        return;
    detach(updateSimpleWrittenTestQuestionInstruction(m_instructions.at(position), {name, description}), this,
           "written-test instruction");
}

void WrittenTestCopilotViewModel::removeInstruction(int position)
{
    if (position < 0 || position >= m_instructions.size())
        return;
    detach(removeSimpleWrittenTestQuestionInstruction(m_instructions.at(position)), this, "written-test instruction");
}

void WrittenTestCopilotViewModel::selectInstruction(int position)
{
    if (position < 0 || position >= m_instructions.size())
        return;
    setCurrentSimpleWrittenQuestionInstruction(m_instructions.at(position));
}
