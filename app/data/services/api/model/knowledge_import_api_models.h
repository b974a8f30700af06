/*
 * Holds the knowledge import's data as plain value structs, from the file to upload and its target
 * through the extracted batches to the attempt to save them. Those that come from the service have
 * a static fromJson; a batch list owns its batches, and a batch owns its candidates and its
 * optional source.
 */
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The knowledge import's wire forms. The readers are lenient, as the service is: a member of
// another type reads as its default. The statuses stay texts here; the mapping refuses one
// outside the table.

struct KnowledgeImportFileApiModel {
    // Has no reader: it carries raw bytes, not something parsed from JSON.
    QString name;
    QByteArray bytes;
    QString contentType;
};

struct KnowledgeImportUploadTargetApiModel {
    qint64 uploadId = 0;
    QString uploadRef;
    QString uploadUrl;
    QString method = QStringLiteral("PUT");
    QMap<QString, QString> headers;
    // Scale it before comparing with a batch's createdAt, which is in milliseconds: 1700000000
    // here is 1700000000000 there.
    qint64 expiresAt = 0; // seconds since the epoch
    qint64 maxBytes = 0;

    static KnowledgeImportUploadTargetApiModel fromJson(const QJsonValue &json);
};

struct KnowledgeImportCandidateApiModel {
    QString question;
    QString answer;
    QString evidence;

    static KnowledgeImportCandidateApiModel fromJson(const QJsonValue &json);
};

struct KnowledgeImportSourceFileApiModel {
    QString fileName;
    QString fileType;
    qint64 fileSizeBytes = 0;

    static KnowledgeImportSourceFileApiModel fromJson(const QJsonValue &json);
};

struct KnowledgeImportBatchSourceApiModel {
    qint64 fileCount = 0;
    QList<KnowledgeImportSourceFileApiModel> files;

    static KnowledgeImportBatchSourceApiModel fromJson(const QJsonValue &json);
};

struct KnowledgeImportBatchApiModel {
    qint64 id = 0;
    QString status;
    QList<KnowledgeImportCandidateApiModel> pairs;
    // Optional members tell "not given" from a real value, so extractedCount can be none or a true
    // 0.
    std::optional<QString> documentQuality;
    QStringList warnings;
    std::optional<qint64> extractedCount;
    std::optional<KnowledgeImportBatchSourceApiModel> source;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    std::optional<qint64> createdAt; // milliseconds
    std::optional<qint64> updatedAt;
    std::optional<qint64> startedAt;
    std::optional<qint64> finishedAt;

    static KnowledgeImportBatchApiModel fromJson(const QJsonValue &json);
};

struct KnowledgeImportBatchListResponseApiModel {
    QList<KnowledgeImportBatchApiModel> items;

    static KnowledgeImportBatchListResponseApiModel fromJson(const QJsonValue &json);
};

struct KnowledgeImportSaveAttemptApiModel {
    // Read from "attempt_id", just as the batch's id comes from "batch_id".
    qint64 id = 0;
    QString status;
    qint64 requestedCount = 0;
    qint64 insertedCount = 0;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;

    static KnowledgeImportSaveAttemptApiModel fromJson(const QJsonValue &json);
};
