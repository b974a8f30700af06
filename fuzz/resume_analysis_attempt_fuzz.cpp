// Any bytes as the data of a resume analysis attempt detail or attempt page: the readers may
// refuse them with a FormatException and nothing else; a detail never carries both reports,
// a schema 5 report never keeps a blank title, question or quote.
#include "data/repositories/resume_analysis/resume_analysis_mappers.h"
#include "data/services/api/model/resume_analysis/resume_analysis_api_models.h"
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
        const ResumeAnalysisAttemptDetail detail = resume_analysis_mappers::toDomain(ResumeAnalysisAttemptDetailApiModel::fromJson(object));
        if (detail.report && detail.reportV5)
            __builtin_trap();
        if (detail.reportV5) {
            for (const auto &topic : detail.reportV5->topics) {
                if (topic.title.isEmpty())
                    __builtin_trap();
                for (const auto &question : topic.questions) {
                    if (question.text.isEmpty())
                        __builtin_trap();
                }
                for (const auto &quote : topic.evidence) {
                    if (quote.quote.isEmpty())
                        __builtin_trap();
                }
            }
        }
    } catch (const FormatException &) {
    }
    try {
        (void)resume_analysis_mappers::toDomain(ResumeAnalysisAttemptListResponseApiModel::fromJson(object));
    } catch (const FormatException &) {
    }
    try {
        (void)resume_analysis_mappers::toDomain(ResumeAnalysisConfigApiModel::fromJson(object));
    } catch (const FormatException &) {
    }
    return 0;
}
