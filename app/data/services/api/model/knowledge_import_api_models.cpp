/*
 * Builds the knowledge import models from JSON, one static reader per wire type, with the batch
 * reader calling those of its pairs, source and files. Each reader starts with toObject(), which
 * turns a value that is no object into an empty one, so such input goes through the same path as
 * an object with every key missing. The small helpers above the readers choose what absence means:
 * a default for plain members, none for optional ones.
 */
#include "knowledge_import_api_models.h"

#include "utils/json_read.h"

#include <QJsonObject>

using namespace json_read;

namespace {

// Only an absent result of optionalText brings in the fallback; an empty text that it returns
// stays empty.
QString textOr(const QJsonObject &o, const char *key, const QString &fallback = QString())
{
    return optionalText(o.value(QLatin1String(key))).value_or(fallback);
}

qint64 integer(const QJsonObject &o, const char *key)
{
    return intFromJson(o.value(QLatin1String(key)));
}

// Keeps "no value" apart from a number, where integer() always has to produce one.
std::optional<qint64> nullableInteger(const QJsonObject &o, const char *key)
{
    return nullableIntFromJson(o.value(QLatin1String(key)));
}

std::optional<QString> trimmedText(const QJsonObject &o, const char *key)
{
    return nullableString(o.value(QLatin1String(key)));
}

// Every key and value in its text form, a null value as "".
QMap<QString, QString> stringMap(const QJsonValue &value)
{
    QMap<QString, QString> out;
    if (!value.isObject())
        return out;
    const QJsonObject object = value.toObject();
    // A key whose value has no text still gets its entry, with "" as the value, so no key is lost.
    // The QMap holds the entries sorted by key, whatever their order on the wire.
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), optionalText(it.value()).value_or(QString()));
    return out;
}

} // namespace

KnowledgeImportUploadTargetApiModel KnowledgeImportUploadTargetApiModel::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json.toObject();
    KnowledgeImportUploadTargetApiModel t;
    t.uploadId = integer(o, "upload_id");
    t.uploadRef = textOr(o, "upload_ref");
    t.uploadUrl = textOr(o, "upload_url");
    // The fallback repeats the struct's initial value on purpose: the assignment always runs, so
    // without it a missing "method" would replace "PUT" with "".
    t.method = textOr(o, "method", QStringLiteral("PUT"));
    t.headers = stringMap(o.value(QLatin1String("headers")));
    t.expiresAt = integer(o, "expires_at");
    t.maxBytes = integer(o, "max_bytes");
    return t;
}

KnowledgeImportCandidateApiModel KnowledgeImportCandidateApiModel::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json.toObject();
    // Positional: the short keys "q" and "a" land in question and answer, in the order the struct
    // declares them.
    return {textOr(o, "q"), textOr(o, "a"), textOr(o, "evidence")};
}

KnowledgeImportSourceFileApiModel KnowledgeImportSourceFileApiModel::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json.toObject();
    return {textOr(o, "file_name"), textOr(o, "file_type"), integer(o, "file_size_bytes")};
}

KnowledgeImportBatchSourceApiModel KnowledgeImportBatchSourceApiModel::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json.toObject();
    // The count is taken from the wire and not from the length of the list, so the two are
    // independent values.
    return {integer(o, "file_count"),
            modelList<KnowledgeImportSourceFileApiModel>(o.value(QLatin1String("files")),
                                                         &KnowledgeImportSourceFileApiModel::fromJson)};
}

KnowledgeImportBatchApiModel KnowledgeImportBatchApiModel::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json.toObject();
    KnowledgeImportBatchApiModel b;
    b.id = integer(o, "batch_id");
    b.status = textOr(o, "status");
    b.pairs = modelList<KnowledgeImportCandidateApiModel>(o.value(QLatin1String("pairs")),
                                                          &KnowledgeImportCandidateApiModel::fromJson);
    b.documentQuality = trimmedText(o, "document_quality");
    b.warnings = stringList(o.value(QLatin1String("warnings")));
    b.extractedCount = nullableInteger(o, "extracted_count");
    // The test keeps a null or missing source as none. Calling the reader without it would always
    // give a source, built from an empty object; an actual {} does engage the optional.
    if (const QJsonValue source = o.value(QLatin1String("source")); source.isObject())
        b.source = KnowledgeImportBatchSourceApiModel::fromJson(source);
    b.errorCode = trimmedText(o, "error_code");
    b.errorMessage = trimmedText(o, "error_message");
    b.createdAt = nullableInteger(o, "created_at");
    b.updatedAt = nullableInteger(o, "updated_at");
    b.startedAt = nullableInteger(o, "started_at");
    b.finishedAt = nullableInteger(o, "finished_at");
    return b;
}

KnowledgeImportBatchListResponseApiModel KnowledgeImportBatchListResponseApiModel::fromJson(const QJsonValue &json)
{
    // A reply that is no object has no "items" either and goes to modelList as an undefined value.
    return {modelList<KnowledgeImportBatchApiModel>(json.toObject().value(QLatin1String("items")),
                                                    &KnowledgeImportBatchApiModel::fromJson)};
}

KnowledgeImportSaveAttemptApiModel KnowledgeImportSaveAttemptApiModel::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json.toObject();
    KnowledgeImportSaveAttemptApiModel a;
    a.id = integer(o, "attempt_id");
    // Stays text at this stage, as in the batch above, so an unknown status does not fail the
    // read.
    a.status = textOr(o, "status");
    a.requestedCount = integer(o, "requested_count");
    a.insertedCount = integer(o, "inserted_count");
    a.errorCode = trimmedText(o, "error_code");
    a.errorMessage = trimmedText(o, "error_message");
    return a;
}
