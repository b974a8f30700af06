/*
 * Builds Thread values from wire records, taking times as milliseconds since the epoch, and
 * gathers a page of them in the order received.
 */
#include "thread_mappers.h"

#include "utils/app_exception.h"

QString threadIdFromApiModel(const ThreadApiModel &model)
{
    // The first id present wins, whatever its value: no resumeId, id 7 and legacyThreadId 3 give
    // "7".
    for (const auto &id : {model.resumeId, model.id, model.legacyThreadId}) {
        if (id)
            return QString::number(*id);
    }
    throw FormatException(QStringLiteral("Resume response is missing id"));
}

Thread threadFromApiModel(const ThreadApiModel &model)
{
    Thread thread;
    thread.id = threadIdFromApiModel(model);
    thread.title = model.title;
    thread.updatedAt = QDateTime::fromMSecsSinceEpoch(model.updateAt);
    // Zero or a negative time counts as absent and leaves contextDtime at its default.
    if (model.contextDtime && *model.contextDtime >= 1)
        thread.contextDtime = QDateTime::fromMSecsSinceEpoch(*model.contextDtime);
    thread.resume = model.resume;
    return thread;
}

ListThreads listThreadsFromApiModel(const ListResumesResponseApiModel &model)
{
    ListThreads page;
    page.totalPages = model.totalPages;
    page.threads.reserve(model.resumes.size());
    for (const ThreadApiModel &record : model.resumes)
        page.threads.append(threadFromApiModel(record));
    return page;
}
