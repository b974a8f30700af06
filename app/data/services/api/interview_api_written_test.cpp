// The written test's answer: the question image to a presigned target, then the answer as an
// event stream. Only a phone build calls it.
#include "interview_api.h"

#include "data/services/api/presigned_upload.h"
#include "utils/completion.h"
#include "utils/detach.h"
#include "utils/json_read.h"
#include "utils/unicode_text.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include <chrono>

// QtInfoMsg is the lowest level enabled by default, so the failure line logged below appears
// without extra logging rules while debug output stays off.
Q_LOGGING_CATEGORY(lcWrittenTestApi, "kestrova.writtentest.api", QtInfoMsg)

namespace {

// A stop caused by the call's own cancel; never shown.
class WrittenQuestionCancelledException : public AppException {
public:
    QString toString() const override { return QStringLiteral("written question cancelled"); }
    KESTROVA_EXCEPTION_SHARE(WrittenQuestionCancelledException)
};

using Message = StreamMessageApiModel;
using Failure = std::shared_ptr<const AppException>;

} // namespace

// One answer call: its cancel flag and everything a cancel must stop.
struct InterviewApiImpl::WrittenQuestionCall {
    // Set by the first cancel and never cleared. The coroutines look at it again after each wait,
    // because a cancel can arrive while they are suspended.
    bool cancelled = false;
    // Handed to the request for the upload target, so a cancel can end that request while it is
    // under way.
    std::shared_ptr<ApiRequestCancellation> uploadInit = std::make_shared<ApiRequestCancellation>();
    // Completed by a cancel: aborts the image upload while it runs.
    std::shared_ptr<Completion> uploadStop = Completion::create();
    // Empty until the answer request starts; a cancel before that has no answer stream to stop.
    std::optional<StreamResponse<Message>> answer;
    StreamSubscription answerSubscription;
    // Null until the first cancel. Later cancels wait on it instead of stopping everything a
    // second time.
    std::shared_ptr<Completion> cancelDone;
};

// Turns a failure into a stream message. Only an ApiError can supply its own text; other failures
// are reduced to "request failed", so their details stay out of the message.
StreamMessageApiModel writtenQuestionErrorMessage(const AppException &failure)
{
    Message message;
    const auto *api = dynamic_cast<const ApiError *>(&failure);
    if (!api) {
        message.error = QStringLiteral("request failed");
        return message;
    }
    QString text = QStringLiteral("request failed");
    if (!unicode_text::trimmed(api->response).isEmpty()) {
        // A response that is not JSON gives a document that is no object, so the default text
        // stays.
        const QJsonDocument doc = QJsonDocument::fromJson(api->response.toUtf8());
        if (doc.isObject()) {
            const QJsonObject body = doc.object();
            // The first key that counts as present ends the search, even if its value is blank or
            // not a string; later keys are then not tried and the default stays. A body of
            // {"error": " Busy "} gives "Busy".
            for (const char *key : {"msg", "message", "error"}) {
                const QJsonValue value = body.value(QLatin1String(key));
                if (!json_read::isPresent(value))
                    continue;
                if (value.isString() && !unicode_text::trimmed(value.toString()).isEmpty())
                    text = unicode_text::trimmed(value.toString());
                break;
            }
        }
    }
    // The business code decides which fields are filled: with 42, errorMsg and errorCode are set
    // and error is left alone; with 0, the text goes into both error and errorMsg.
    if (api->businessCode != 0) {
        message.errorMsg = text;
        message.errorCode = api->businessCode;
    } else {
        message.error = text;
        message.errorMsg = text;
    }
    return message;
}

StreamResponse<StreamMessageApiModel>
InterviewApiImpl::getAnswerToWrittenTestQuestion(WrittenTestRequestApiModel request,
                                                 WrittenQuestionV3ImageUploadInput image)
{
    // Shared by the running coroutine, the stream's callbacks and the returned cancel function, so
    // it lives as long as one of them still needs it.
    auto call = std::make_shared<WrittenQuestionCall>();
    // The first callback starts the work and captures this, so the API object has to outlive the
    // run. The second needs only the call. It passes no controller, whereas the cancel function
    // returned below passes one and so also closes the stream.
    const StreamController<Message> controller(
        [this, call, request, image](const StreamController<Message> &sink) {
            detach(_runWrittenQuestion(call, sink, request, image), nullptr, "written question");
        },
        [call]() { detach(_cancelWrittenQuestion(call, std::nullopt), nullptr, "written question cancel"); });
    return StreamResponse<Message>{controller.stream(),
                                   [call, controller]() { return _cancelWrittenQuestion(call, controller); }};
}

QCoro::Task<> InterviewApiImpl::_cancelWrittenQuestion(std::shared_ptr<WrittenQuestionCall> call,
                                                       std::optional<StreamController<Message>> thenClose)
{
    // A repeated cancel waits until the first has finished, then closes its own controller if it
    // was given one.
    if (call->cancelDone) {
        co_await *call->cancelDone;
        if (thenClose)
            thenClose->close();
        co_return;
    }
    // Created before the first wait, so a second cancel arriving meanwhile takes the branch above.
    call->cancelDone = Completion::create();
    // Set ahead of the stops below, so that code woken by one of them already sees the cancel and
    // does not report a failure.
    call->cancelled = true;
    call->uploadInit->cancel();
    call->uploadStop->complete();
    call->answerSubscription.cancel();
    // Either the stream or its cancel function may be absent. The subscription has been dropped by
    // now, so waiting here forwards no more messages.
    if (call->answer && call->answer->cancel)
        co_await call->answer->cancel();
    call->cancelDone->complete();
    if (thenClose)
        thenClose->close();
}

QCoro::Task<> InterviewApiImpl::_runWrittenQuestion(std::shared_ptr<WrittenQuestionCall> call,
                                                    StreamController<Message> sink,
                                                    WrittenTestRequestApiModel request,
                                                    WrittenQuestionV3ImageUploadInput image)
{
    // A placeholder, needed because the result is assigned inside the try. The normal path and
    // both handlers replace it.
    Result<WrittenTestRequestApiModel> prepared = Result<WrittenTestRequestApiModel>::error(
        FormatException(QStringLiteral("not prepared")));
    // The coroutine runs detached, with no caller to receive an exception, so failures are turned
    // into a Result and reach the listener as a message.
    try {
        prepared = co_await _prepareWrittenQuestion(call, std::move(request), std::move(image));
    } catch (const AppException &e) {
        prepared = Result<WrittenTestRequestApiModel>::error(e.share());
    } catch (const std::exception &e) {
        prepared = Result<WrittenTestRequestApiModel>::error(FormatException(QString::fromUtf8(e.what())));
    }
    if (call->cancelled || sink.isClosed())
        co_return;
    if (prepared.isError()) {
        if (dynamic_cast<const WrittenQuestionCancelledException *>(prepared.errorPtr().get()))
            co_return;
        // Logged in full here, because the message sent next may say no more than "request
        // failed".
        qCInfo(lcWrittenTestApi) << "Written question failed before the answer:" << prepared.errorPtr()->toString();
        // A failure in preparation arrives as an ordinary message followed by the close, while
        // errors of the answer stream itself are passed on through addError.
        sink.add(writtenQuestionErrorMessage(*prepared.errorPtr()));
        sink.close();
        co_return;
    }
    const WrittenTestRequestApiModel body = prepared.value();
    // Kept in the call so a cancel can reach the stream. No co_await lies between the check of the
    // cancel flag and this point.
    call->answer = m_client->sendStreamRequest<Message>(QStringLiteral("/api/interview/written_exam_question/v3"),
                                                        ApiJsonBody::fromJsonText(body.toJson().toJson()),
                                                        [](const QJsonValue &data) { return Message::fromJson(data); });
    call->answerSubscription = call->answer->stream.listen(
        [call, sink](const Message &message) {
            if (!call->cancelled)
                sink.add(message);
        },
        [call, sink](const StreamError &error) {
            if (!call->cancelled)
                sink.addError(error);
        },
        [sink]() { sink.close(); });
}

QCoro::Task<Result<WrittenTestRequestApiModel>>
InterviewApiImpl::_prepareWrittenQuestion(std::shared_ptr<WrittenQuestionCall> call, WrittenTestRequestApiModel request,
                                          WrittenQuestionV3ImageUploadInput image)
{
    using R = Result<WrittenTestRequestApiModel>;
    const auto cancelledMarker = []() { return R::error(WrittenQuestionCancelledException()); };
    if (call->cancelled)
        co_return cancelledMarker();
    QString requestId = unicode_text::trimmed(request.requestId);
    // A blank id is replaced by "app-" and the microseconds since the epoch, such as
    // "app-1700000000000000". The same id then goes into the upload request and the answer
    // request.
    if (requestId.isEmpty()) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        requestId = QStringLiteral("app-") + QString::number(micros.count());
    }
    // The first argument is the list of image references, still unknown here; it is filled in on
    // the last line once the upload has been accepted.
    const WrittenTestRequestApiModel preparedRequest = request.copyWith(std::nullopt, requestId);
    if (call->cancelled)
        co_return cancelledMarker();

    const WrittenQuestionV3ImageUploadInitRequestApiModel init{
        requestId, {{image.fileName, image.contentType, qint64(image.bytes.size())}}};
    ApiRequestOptions options;
    options.cancellation = call->uploadInit;
    options.jsonBody = ApiJsonBody::fromJsonText(init.toJson().toJson());
    // The call as a local: no lambda or braced temporary inside the co_await (GCC 12).
    const auto readTargets = [](const QJsonValue &data) {
        return WrittenQuestionV3ImageUploadInitResponseApiModel::fromJson(data);
    };
    auto initCall = m_client->sendRequest<WrittenQuestionV3ImageUploadInitResponseApiModel>(
        readTargets, QStringLiteral("POST"), QStringLiteral("/api/interview/written_exam_question/v3/image_uploads"),
        std::move(options));
    const Result<WrittenQuestionV3ImageUploadInitResponseApiModel> targets = co_await std::move(initCall);
    if (call->cancelled)
        co_return cancelledMarker();
    if (targets.isError())
        co_return R::error(targets.errorPtr());
    if (targets.value().uploads.isEmpty())
        co_return R::error(NetworkException(QStringLiteral("image upload target is missing")));
    // One image was described in the request, so the first target is used and further entries are
    // ignored.
    const WrittenQuestionV3ImageUploadItemApiModel item = targets.value().uploads.first();
    if (item.maxBytes < image.bytes.size())
        co_return R::error(NetworkException(QStringLiteral("image exceeds upload limit")));

    if (call->cancelled)
        co_return cancelledMarker();
    if (!m_network)
        co_return R::error(NetworkException(QStringLiteral("image upload failed: no network")));
    // Exactly the target's headers: no content type of ours, no token, no app headers.
    PresignedUpload upload{item.uploadUrl, item.method, item.headers, QString(), image.bytes};
    auto uploading = sendPresignedUpload(m_network, m_clock, m_uploadLimits, std::move(upload), nullptr, call->uploadStop);
    const PresignedUploadOutcome sent = co_await std::move(uploading);
    // Looked at before the outcome, because a cancel also ends the upload unaccepted and must not
    // be reported as a failed one.
    if (call->cancelled)
        co_return cancelledMarker();
    // A refusal keeps its HTTP status in the text and the exception; the other failures share one
    // plain text.
    if (!sent.isAccepted()) {
        if (sent.kind == PresignedUploadOutcome::Kind::refused)
            co_return R::error(NetworkException(QStringLiteral("image upload failed: ") + QString::number(sent.httpStatus),
                                                sent.httpStatus));
        co_return R::error(NetworkException(QStringLiteral("image upload failed")));
    }
    co_return R::ok(preparedRequest.copyWith(QStringList{item.imageRef}));
}
