// Any bytes as the data of an attempt detail: the strict reader may refuse them with a
// FormatException and nothing else, and what it reads it writes back so that reading that
// again gives the same detail; both report readers never fail, and whatever they read maps to
// the domain and gives a display title.
#include "data/repositories/jd_analysis/jd_analysis_mappers.h"
#include "data/services/api/model/jd_analysis_api_models.h"
#include "fuzz_check.h"
#include "utils/app_exception.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const QJsonObject object = document.object();
    try {
        const JdAnalysisAttemptDetailApiModel detail = JdAnalysisAttemptDetailApiModel::fromJson(object);
        FUZZ_CHECK(!(detail.report && detail.reportV2)); // at most one layout
        const QJsonObject written = detail.toJson();
        // Outside the try: what was written must read again, and as the same value.
        bool readsAgain = false;
        try {
            readsAgain = JdAnalysisAttemptDetailApiModel::fromJson(written) == detail;
        } catch (const FormatException &) {
        }
        FUZZ_CHECK(readsAgain);
    } catch (const FormatException &) {
    }
    // The report readers alone, on the object itself as well as on its "report".
    for (const QJsonValue &raw : {QJsonValue(object), _readReport(object)}) {
        if (const auto v1 = _reportFromJson(raw))
            (void)jd_analysis_mappers::toDomain(*v1).toString();
        if (const auto v2 = _reportV2FromJson(raw))
            (void)jd_analysis_mappers::toDomain(*v2).displayTitle();
    }
    return 0;
}
