// Any bytes as a server text frame, and the same parser kept across inputs so the
// edge-transcript state sees long sequences: the parser must give an event and never throw.
#include "data/services/interview_session_protocol.h"
#include "utils/json_number.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InterviewSessionFrameParser parser;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const InterviewSessionTransportEvent event = parser.parseText(QString::fromUtf8(bytes));
    (void)event;
    (void)json_number::TopLevelNumberLiterals::scan(bytes).integer(QStringLiteral("ack_seq"));
    return 0;
}
