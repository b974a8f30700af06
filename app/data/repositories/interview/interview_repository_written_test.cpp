#include "interview_repository.h"

#include "data/services/api/interview_api.h"

namespace {

StreamMessage toDomain(const StreamMessageApiModel &m)
{
    StreamMessage message;
    message.content = m.content;
    message.process = m.process;
    message.reasoningContent = m.reasoningContent;
    message.finishReason = m.finishReason;
    message.refresh = m.refresh;
    message.function = m.function;
    message.error = m.error;
    // The service's message text counts only with its code.
    if (m.errorCode)
        message.err = Err{int(*m.errorCode), m.errorMsg};
    message.audioTranscription = m.audioTranscription;
    return message;
}

} // namespace

StreamResponse<StreamMessage> InterviewRepositoryImpl::getAnswerToWrittenTestQuestion(WrittenTestRequest request)
{
    // The answer language is fixed to zh-CN whatever the request holds, and the image travels
    // beside this model as a separate argument.
    WrittenTestRequestApiModel wire;
    wire.questionType = request.questionType;
    wire.text = QString();
    wire.imageRefs = {};
    wire.language = QStringLiteral("zh-CN");
    wire.simpleQuestionInstruction = request.simpleQuestionInstruction;
    wire.algoProgrammingLang = request.algoProgrammingLang;
    wire.requestId = request.requestId;
    return m_api
        ->getAnswerToWrittenTestQuestion(std::move(wire),
                                         WrittenQuestionV3ImageUploadInput::fromImage(request.questionImage))
        .map<StreamMessage>([](const StreamMessageApiModel &m) { return toDomain(m); });
}
