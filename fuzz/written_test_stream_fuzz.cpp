// Any bytes as the data of one written-test answer event, or as the upload init's data: the
// readers may refuse them with a FormatException and nothing else; a message read writes back
// to the same message, and folding any message never fails and keeps the answer trimmed.
#include "data/services/api/model/written_test_api_models.h"
#include "fuzz_check.h"
#include "utils/app_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue value = document.isObject() ? QJsonValue(document.object())
                           : document.isArray()  ? QJsonValue(document.array())
                                                 : QJsonValue();
    try {
        const StreamMessageApiModel message = StreamMessageApiModel::fromJson(value);
        bool readsAgain = false;
        try {
            readsAgain = StreamMessageApiModel::fromJson(message.toJson()) == message;
        } catch (const FormatException &) {
        }
        FUZZ_CHECK(readsAgain);
        StreamMessage domain;
        domain.content = message.content;
        domain.process = message.process;
        domain.refresh = message.refresh;
        domain.error = message.error;
        if (message.errorCode)
            domain.err = Err{int(*message.errorCode), message.errorMsg};
        WrittenTestAnswerFold fold;
        fold.apply(domain);
        fold.apply(domain);
        const QString answer = fold.answer();
        FUZZ_CHECK(answer.isEmpty() || (!answer.front().isSpace() && !answer.back().isSpace()));
    } catch (const FormatException &) {
    }
    try {
        (void)WrittenQuestionV3ImageUploadInitResponseApiModel::fromJson(value);
    } catch (const FormatException &) {
    }
    return 0;
}
