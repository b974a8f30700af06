#pragma once

#include "domain/models/written_test/written_test_models.h"
#include "utils/ordered_json.h"
#include "utils/wire_enum.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The written test's wire: the answer request, the image upload's init and its targets, and
// one event of the answer stream. Reading is strict where the upload init needs a member:
// missing, null or mistyped throws FormatException.

extern const WireEnum<WrittenTestRequestQuestionType> WrittenTestRequestQuestionTypeApiConverter;
extern const WireEnum<WrittenTestAlgoProgrammingLang> WrittenTestAlgoProgrammingLangApiConverter;

struct WrittenTestRequestApiModel {
    WrittenTestRequestQuestionType questionType = WrittenTestRequestQuestionType::simple;
    QString text;
    QStringList imageRefs;
    QString language = QStringLiteral("zh-CN");
    QString simpleQuestionInstruction;
    WrittenTestAlgoProgrammingLang algoProgrammingLang = WrittenTestAlgoProgrammingLang::python;
    QString requestId;

    WrittenTestRequestApiModel copyWith(std::optional<QStringList> imageRefs,
                                        std::optional<QString> requestId = std::nullopt) const;
    // Members in the wire order.
    OrderedJsonObject toJson() const;
    static WrittenTestRequestApiModel fromJson(const QJsonObject &json);
    QString toString() const;
    bool operator==(const WrittenTestRequestApiModel &) const = default;
};

struct WrittenQuestionV3ImageUploadFileApiModel {
    QString name;
    QString contentType;
    qint64 size = 0;
    OrderedJsonObject toJson() const;
    bool operator==(const WrittenQuestionV3ImageUploadFileApiModel &) const = default;
};

struct WrittenQuestionV3ImageUploadInitRequestApiModel {
    QString requestId;
    QList<WrittenQuestionV3ImageUploadFileApiModel> files;
    OrderedJsonObject toJson() const;
    bool operator==(const WrittenQuestionV3ImageUploadInitRequestApiModel &) const = default;
};

struct WrittenQuestionV3ImageUploadItemApiModel {
    QString imageRef;
    QString uploadUrl;
    QString method;
    QMap<QString, QString> headers;
    qint64 maxBytes = 0;
    static WrittenQuestionV3ImageUploadItemApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The upload address carries a signature: only its host and the header names are shown.
    QString toString() const;
    bool operator==(const WrittenQuestionV3ImageUploadItemApiModel &) const = default;
};

struct WrittenQuestionV3ImageUploadInitResponseApiModel {
    qint64 expiresAt = 0;
    qint64 imageRefExpiresAt = 0;
    QList<WrittenQuestionV3ImageUploadItemApiModel> uploads;
    static WrittenQuestionV3ImageUploadInitResponseApiModel fromJson(const QJsonValue &json);
    bool operator==(const WrittenQuestionV3ImageUploadInitResponseApiModel &) const = default;
};

// One event of the answer stream; every member optional.
struct StreamMessageApiModel {
    std::optional<QString> content;
    std::optional<QString> process;
    std::optional<QString> reasoningContent;
    std::optional<QString> finishReason;
    std::optional<bool> refresh;
    std::optional<QString> function;
    std::optional<QString> error;
    std::optional<QString> errorMsg;
    std::optional<qint64> errorCode;
    std::optional<QString> audioTranscription;

    // The event's data must be an object; mistyped members throw FormatException.
    static StreamMessageApiModel fromJson(const QJsonValue &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const StreamMessageApiModel &) const = default;
};

// The image as the upload sends it: its bytes with the content type and file name of its format.
struct WrittenQuestionV3ImageUploadInput {
    QByteArray bytes;
    QString contentType;
    QString fileName;

    static WrittenQuestionV3ImageUploadInput fromImage(const WrittenTestQuestionImage &image);
    bool operator==(const WrittenQuestionV3ImageUploadInput &) const = default;
};
