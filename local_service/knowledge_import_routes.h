#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Knowledge import: upload targets on this service's own port, extraction batches and the
// idempotent save attempts that add reviewed pairs to the account's knowledge base. Signed
// like the account endpoints; the presigned upload itself is not.
void registerKnowledgeImportRoutes(LocalService &service);

struct KnowledgeImportRoutesState {
    static constexpr int kInvalidRequest = 400411;
    static constexpr int kNotFound = 404411;

    struct Upload {
        qint64 id = 0;
        QString ref;
        QString accountKey;
        QString name;
        QString contentType;
        qint64 size = 0;
        bool received = false;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    struct Batch {
        qint64 id = 0;
        QString accountKey;
        QString requestId;
        QStringList uploadRefs;
        QString status; // as sent: tests may set any text
        QJsonArray pairs;
        qint64 createdAt = 0;
        QString errorMessage; // sent when set
    };
    struct SaveAttempt {
        qint64 id = 0;
        QString accountKey;
        QString requestId;
        QJsonArray pairs;
        QString status;
        qint64 insertedCount = 0;
        QString errorCode;
        QString errorMessage;
        int readsLeft = 0; // reads answered "running" before it ends
    };

    QList<Upload> uploads;
    QList<Batch> batches;
    QList<SaveAttempt> attempts;
    qint64 nextId = 1;

    // Switches for tests.
    std::optional<int> refuseWith; // a business code every signed knowledge-import call answers with
    int uploadStatus = 200;
    qint64 maxUploadBytes = 8 * 1024 * 1024;
    bool omitUploadMethod = false;
    QList<QPair<QString, QString>> uploadHeaders; // extra target headers
    // A new batch starts queued; each read of it (list or get) moves it one step along this
    // path while it is set.
    QStringList batchSteps{QStringLiteral("running"), QStringLiteral("succeeded")};
    QJsonArray extractedPairs; // every new batch's candidates; three numbered ones when empty
    bool failLists = false;    // lists answered with HTTP 500
    bool refuseSaveCreation = false; // save attempts refused (HTTP 500) while set
    int saveReads = 0;         // reads a new save attempt stays running for; 0: done at creation
    bool saveNeverEnds = false;

    Batch *batch(qint64 id);
    // A batch as the service would hold it, for tests that script the list.
    Batch &addBatch(const QString &accountKey, const QString &status);
    // A file of the batch, received as its upload leaves it.
    void addReceivedUpload(Batch &batch, const QString &name);
};
KnowledgeImportRoutesState &knowledgeImportRoutesState(LocalService &service);
