// Any bytes as a mock-interview server text: the reader must give an event and never throw,
// and a rejection is only ever read from a non-zero integral code, which it carries as is.
#include "data/services/mock_interview/mock_interview_protocol.h"
#include "fuzz_check.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const MockInterviewServerEvent event = parseMockInterviewServerMessage(QString::fromUtf8(bytes));
    if (const auto *rejected = std::get_if<MockInterviewRejectedEvent>(&event)) {
        FUZZ_CHECK(rejected->code != 0);
        const double code = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8()).object().value(QLatin1String("code")).toDouble();
        FUZZ_CHECK(std::trunc(code) == code);
        if (std::fabs(code) < 9.0e15) // exactly representable: the code read is the code sent
            FUZZ_CHECK(double(rejected->code) == code);
    }
    if (const auto *card = std::get_if<MockInterviewQuestionCardEvent>(&event))
        FUZZ_CHECK(!card->card.question.isEmpty() && card->card.question == card->card.question.trimmed());
    const QString reason = mockInterviewCloseReason(QString::fromUtf8(bytes));
    FUZZ_CHECK(reason.toUtf8().size() <= 123);
    return 0;
}
