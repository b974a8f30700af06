// Any bytes as the body of an HTTP 200 answer: the envelope reader gives an envelope or a
// FormatException, nothing else. And what the strict grammar check passes, Qt's parser reads,
// short of its own limits (numbers beyond a double, nesting deeper than it goes).
#include "data/services/api/api_envelope.h"
#include "fuzz_check.h"
#include "utils/app_exception.h"
#include "utils/strict_json.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)readEnvelope(body);
    } catch (const FormatException &) {
    }
    if (strict_json::isValid(body)) {
        QJsonParseError error;
        (void)QJsonDocument::fromJson('[' + body + ']', &error);
        FUZZ_CHECK(error.error == QJsonParseError::NoError || error.error == QJsonParseError::IllegalNumber
                   || error.error == QJsonParseError::DeepNesting);
    }
    return 0;
}
