#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The resume records ("/api/resumes": pages, get, create, patch, delete) and the resume
// import: presigned uploads that land on this stand-in, import jobs (create, by id, by
// request id, recoverable list, acknowledge) and each job's event stream, which plays a
// scripted preview and then finishes the job with a new record.
void registerResumeRoutes(LocalService &service);

// What the resume routes hold and how they behave, for tests.
struct ResumeRoutesState {
    struct Record {
        qint64 id = 0;
        QString title;
        qint64 updateAt = 0;
        QJsonValue resume; // null until a document is saved
    };
    QList<Record> records; // in list order
    qint64 nextRecordId = 101;
    // The next this many reads of a list page after the first answer HTTP 503.
    int failingLaterPages = 0;
    // The next this many saves of a record answer with a server error and change nothing.
    int failingPatches = 0;
    // The next this many list reads answer HTTP 503, as a proxy would.
    int failingLists = 0;
    int pageSize = 10;

    struct Upload {
        QString ref;
        QString name;
        QString contentType;
        qint64 size = 0;
        bool received = false;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers; // of the upload itself
    };
    QList<Upload> uploads;
    // How the presigned address answers an upload.
    int uploadStatus = 200;
    // Put in place of the stand-in's own upload address, when set.
    std::optional<QString> uploadUrlOverride;
    // Headers the upload target names.
    QList<QPair<QString, QString>> uploadHeaders{{QStringLiteral("x-upload-ref"), QString()}};
    qint64 maxUploadBytes = 10 * 1024 * 1024;

    struct Job {
        qint64 jobId = 0;
        QString requestId;
        QString uploadRef;
        QString status = QStringLiteral("running");
        std::optional<qint64> resumeId;
        qint64 version = 1;
        qint64 createdAt = 0;
        qint64 updatedAt = 0;
        std::optional<qint64> finishedAt;
        bool acknowledged = false;
        std::optional<QString> billingMethod;
        std::optional<qint64> billedPoints;
    };
    QList<Job> jobs;
    qint64 nextJobId = 1;
    // The status a new job starts in, and the poll interval every job names.
    QString newJobStatus = QStringLiteral("running");
    qint64 pollAfterMs = 1000;
    // The next this many reads of the recoverable list answer HTTP 503.
    int failingRecoverableLists = 0;
    // A create refused for a business reason (answered with HTTP 200), or answered with an
    // HTTP status; createKeepsJob makes the job anyway, as when only the answer is lost.
    std::optional<int> createBusinessCode;
    std::optional<int> createHttpStatus;
    bool createKeepsJob = false;
    // How each opened event stream answers, first entry first; the scripted play once empty.
    static constexpr int kStreamPlay = 200, kStreamDrop = 0, kStreamSilent = 1; // or any HTTP status
    QList<int> streamScript;
    int streamOpens = 0;
    // Whether a running job succeeds once its stream has delivered every preview piece (the
    // client has them, not just the socket); when false the stream just ends and the job
    // stays running.
    bool finishWhenStreamEnds = true;
    // The preview text the event stream sends, one delta event per piece, after a reset.
    QStringList previewPieces;
    // Milliseconds between events of the stream.
    int eventIntervalMs = 5;
    // When set, each event goes out in pieces of this many bytes, one piece per interval, as a
    // slow link delivers it.
    int eventPieceBytes = 0;

    Job *job(qint64 jobId);
    Record *record(qint64 id);
};
ResumeRoutesState &resumeRoutesState(LocalService &service);

// The resume document the stream previews by default, and the same cut into pieces.
QByteArray defaultImportedResumeJson();
QStringList defaultPreviewPieces();
