#pragma once

#include "data/services/api/reply_limits.h"
#include "utils/completion.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

// One file sent to an address the service presigned: the target's method and headers only
// (never the service's, never the token), the body handed over in pieces with a report after
// each, no redirect followed, bounded by UploadTimeLimits, the answer drained up to its cap.
struct PresignedUpload {
    static constexpr qsizetype kChunkBytes = 65'536;

    QString url;
    QString method; // blank: PUT
    QMap<QString, QString> headers;
    QString contentType; // sent unless empty or a target header already names the content type
    QByteArray bytes;
};

struct PresignedUploadOutcome {
    enum class Kind {
        accepted,        // a 2xx answer, read whole
        refused,         // any other status
        invalidTarget,   // not https (http only to loopback): nothing was sent
        timedOut,        // a limit of UploadTimeLimits passed; the transfer was aborted
        transportFailed, // no answer, or a success cut short
        stopped,         // the caller's stop signal came first; the transfer was aborted
    };
    Kind kind = Kind::transportFailed;
    int httpStatus = 0;     // accepted, refused
    qint64 timeLimitMs = 0; // timedOut: the limit that passed

    bool isAccepted() const { return kind == Kind::accepted; }
};

// onChunk gets (0, size) before the first piece and (sent, size) after each; a throwing
// listener does not stop the upload. Each piece waits one turn of the event loop. stop, when
// given, is checked before every piece and aborts the request as soon as it completes.
QCoro::Task<PresignedUploadOutcome> sendPresignedUpload(QNetworkAccessManager *network, Clock *clock,
                                                        UploadTimeLimits limits, PresignedUpload upload,
                                                        std::function<void(qint64 sent, qint64 size)> onChunk,
                                                        std::shared_ptr<Completion> stop = nullptr);
