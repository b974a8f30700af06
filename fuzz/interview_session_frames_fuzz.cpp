// Any bytes as a server text frame, and the same parser kept across inputs so the
// edge-transcript state sees long sequences: the parser must give an event and never throw.
// Any JSON object as the lifecycle message of a client frame: the frame we write reads back as
// that object, whatever its member names and texts hold.
#include "data/services/interview_session_protocol.h"
#include "fuzz_check.h"
#include "utils/json_number.h"
#include "utils/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InterviewSessionFrameParser parser;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const InterviewSessionTransportEvent event = parser.parseText(QString::fromUtf8(bytes));
    (void)event;
    (void)json_number::TopLevelNumberLiterals::scan(bytes).integer(QStringLiteral("ack_seq"));

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Values Qt's own writer cannot give back (a number past double's range) are left out.
    if (document.isObject() && QJsonDocument::fromJson(document.toJson()) == document) {
        const QJsonObject message = document.object();
        OrderedJsonObject ordered;
        for (auto it = message.constBegin(); it != message.constEnd(); ++it)
            ordered.insert(it.key(), it.value());
        const bool capabilities = size % 2 == 0;
        const QJsonObject frame = QJsonDocument::fromJson(interviewLifecycleFrame(ordered, capabilities)).object();
        FUZZ_CHECK(frame.value(QLatin1String("client_lifecycle")).toObject() == message);
        FUZZ_CHECK(frame.contains(QLatin1String("client_capabilities")) == capabilities);
        const QJsonObject diagnostics = QJsonDocument::fromJson(interviewDiagnosticsFrame(ordered)).object();
        FUZZ_CHECK(diagnostics.value(QLatin1String("diagnostics")).toObject() == message);
    }
    return 0;
}
