/*
 * Converts the written test's messages between JSON and typed values, and turns a question image
 * into what the upload sends. Requests go out through OrderedJsonObject, which keeps the members
 * in the order they are inserted; answers and stream events come in through json_read::Reader,
 * which carries a label for the document being read. Enum members pass through two converter
 * tables that writing, reading and printing share. The upload init runs from file entries to an
 * init request, and its response yields one item per upload target.
 */
#include "written_test_api_models.h"

#include "utils/app_exception.h"
#include "utils/json_read.h"
#include "utils/text_form.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// Each row ties an enum value to two texts. They differ only for algorithm ("algo" and
// "algorithm"), so that is the one row where swapping them changes a result.
constexpr WireEnumEntry<WrittenTestRequestQuestionType> kQuestionTypes[] = {
    {WrittenTestRequestQuestionType::simple, "simple", "simple"},
    {WrittenTestRequestQuestionType::algorithm, "algo", "algorithm"},
};
constexpr WireEnumEntry<WrittenTestAlgoProgrammingLang> kLangs[] = {
    {WrittenTestAlgoProgrammingLang::python, "python", "python"},
    {WrittenTestAlgoProgrammingLang::java, "java", "java"},
    {WrittenTestAlgoProgrammingLang::cpp, "cpp", "cpp"},
    {WrittenTestAlgoProgrammingLang::javascript, "javascript", "javascript"},
    {WrittenTestAlgoProgrammingLang::golang, "golang", "golang"},
};

// Turns an empty lookup result into a FormatException, so a caller gets a real enum value or none.
// The argument what names the JSON member in the message: the text "essay" under question_type
// gives "question_type has an unknown value: essay".
template <typename E>
E fromWireOrThrow(const WireEnum<E> &table, const QString &text, const char *what)
{
    const auto value = table.fromWire(text);
    if (!value)
        throw FormatException(QLatin1String(what) + QStringLiteral(" has an unknown value: ") + text);
    return *value;
}

// An unset value is written as an explicit null, because a default QJsonValue is Null. The key is
// therefore present either way.
void putOptional(QJsonObject &o, const char *key, const std::optional<QString> &value)
{
    o.insert(QLatin1String(key), value ? QJsonValue(*value) : QJsonValue());
}

} // namespace

// The extern declarations in the header give these const objects external linkage; without them a
// const at namespace scope would be local to this file and other users would not link. The tables
// they read are constexpr, so they are ready before these are built.
const WireEnum<WrittenTestRequestQuestionType> WrittenTestRequestQuestionTypeApiConverter{
    "WrittenTestRequestQuestionType", kQuestionTypes};
const WireEnum<WrittenTestAlgoProgrammingLang> WrittenTestAlgoProgrammingLangApiConverter{
    "WrittenTestAlgoProgrammingLang", kLangs};

// An unset argument keeps the current member, while a set one replaces it even when empty: passing
// an empty list clears the image references, passing nullopt leaves them. The parameters hide the
// members of the same name, so the members are reached through copy.
WrittenTestRequestApiModel WrittenTestRequestApiModel::copyWith(std::optional<QStringList> imageRefs,
                                                                std::optional<QString> requestId) const
{
    WrittenTestRequestApiModel copy = *this;
    if (imageRefs)
        copy.imageRefs = *imageRefs;
    if (requestId)
        copy.requestId = *requestId;
    return copy;
}

// The insert order below is the order of the members in the text, so moving a line changes the
// body that is sent.
OrderedJsonObject WrittenTestRequestApiModel::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("question_type"), WrittenTestRequestQuestionTypeApiConverter.wire(questionType));
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("image_refs"), QJsonArray::fromStringList(imageRefs));
    o.insert(QStringLiteral("language"), language);
    o.insert(QStringLiteral("simple_question_instruction"), simpleQuestionInstruction);
    o.insert(QStringLiteral("algo_programming_lang"), WrittenTestAlgoProgrammingLangApiConverter.wire(algoProgrammingLang));
    o.insert(QStringLiteral("request_id"), requestId);
    return o;
}

// Reads back the seven members that toJson writes. Each is assigned from the JSON, so the defaults
// in the struct, such as the language, do not fill in for a member that is missing.
WrittenTestRequestApiModel WrittenTestRequestApiModel::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, QStringLiteral("written test request"));
    WrittenTestRequestApiModel m;
    m.questionType = fromWireOrThrow(WrittenTestRequestQuestionTypeApiConverter, r.string("question_type"), "question_type");
    m.text = r.string("text");
    m.imageRefs = r.textList("image_refs");
    m.language = r.string("language");
    m.simpleQuestionInstruction = r.string("simple_question_instruction");
    m.algoProgrammingLang =
        fromWireOrThrow(WrittenTestAlgoProgrammingLangApiConverter, r.string("algo_programming_lang"), "algo_programming_lang");
    m.requestId = r.string("request_id");
    return m;
}

QString WrittenTestRequestApiModel::toString() const
{
    return TextForm("WrittenTestRequestApiModel")
        .field("questionType", WrittenTestRequestQuestionTypeApiConverter.toString(questionType))
        .field("text", text)
        .field("imageRefs", imageRefs)
        .field("language", language)
        .field("simpleQuestionInstruction", simpleQuestionInstruction)
        .field("algoProgrammingLang", WrittenTestAlgoProgrammingLangApiConverter.toString(algoProgrammingLang))
        .field("requestId", requestId)
        .text();
}

OrderedJsonObject WrittenQuestionV3ImageUploadFileApiModel::toJson() const
{
    return OrderedJsonObject{{QStringLiteral("name"), name},
                             {QStringLiteral("content_type"), contentType},
                             {QStringLiteral("size"), size}};
}

// Each file is converted first and the list inserted afterwards, which puts request_id ahead of
// files. With no files the key is still inserted, with an empty list.
OrderedJsonObject WrittenQuestionV3ImageUploadInitRequestApiModel::toJson() const
{
    QList<OrderedJsonObject> list;
    for (const auto &file : files)
        list << file.toJson();
    OrderedJsonObject o{{QStringLiteral("request_id"), requestId}};
    o.insert(QStringLiteral("files"), list);
    return o;
}

WrittenQuestionV3ImageUploadItemApiModel WrittenQuestionV3ImageUploadItemApiModel::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, QStringLiteral("upload"));
    WrittenQuestionV3ImageUploadItemApiModel m;
    m.imageRef = r.string("image_ref");
    m.uploadUrl = r.string("upload_url");
    m.method = r.string("method");
    // Unlike the members around it, headers is fetched as a raw value, because a target may name
    // none; the map then stays empty.
    const QJsonValue headers = r.value("headers");
    if (json_read::isPresent(headers)) {
        if (!headers.isObject())
            r.fail("headers", QStringLiteral("must be an object"));
        const QJsonObject object = headers.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Checked before the conversion because QJsonValue::toString gives an empty string for
            // anything but a text: a header value of 5 would otherwise become a blank header
            // without notice.
            if (!it.value().isString())
                r.fail("headers", QStringLiteral("must hold texts only"));
            m.headers.insert(it.key(), it.value().toString());
        }
    }
    m.maxBytes = r.truncatedInteger("max_bytes");
    return m;
}

// An empty header map is written as an empty object, which fromJson reads back as an empty map, so
// the round trip keeps the value equal.
QJsonObject WrittenQuestionV3ImageUploadItemApiModel::toJson() const
{
    QJsonObject headerObject;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        headerObject.insert(it.key(), it.value());
    return {{QStringLiteral("image_ref"), imageRef},
            {QStringLiteral("upload_url"), uploadUrl},
            {QStringLiteral("method"), method},
            {QStringLiteral("headers"), headerObject},
            {QStringLiteral("max_bytes"), maxBytes}};
}

// QUrl::host drops the path and query, and keys() drops the header values. Printing uploadUrl or
// headers themselves would put the signature into whatever text this ends up in.
QString WrittenQuestionV3ImageUploadItemApiModel::toString() const
{
    return TextForm("WrittenQuestionV3ImageUploadItemApiModel")
        .field("imageRef", imageRef)
        .field("uploadHost", QUrl(uploadUrl).host())
        .field("method", method)
        .field("headerNames", headers.keys())
        .field("maxBytes", maxBytes)
        .text();
}

WrittenQuestionV3ImageUploadInitResponseApiModel
WrittenQuestionV3ImageUploadInitResponseApiModel::fromJson(const QJsonValue &json)
{
    const json_read::Reader r = json_read::Reader::of(json, QStringLiteral("image upload init"));
    WrittenQuestionV3ImageUploadInitResponseApiModel m;
    m.expiresAt = r.truncatedInteger("expires_at");
    m.imageRefExpiresAt = r.truncatedInteger("image_ref_expires_at");
    // Each element goes through the item's own fromJson, and nothing here catches its exception,
    // so the strict rules for one target apply to the response as a whole.
    m.uploads = r.modelList<WrittenQuestionV3ImageUploadItemApiModel>(
        "uploads", [](const QJsonObject &o) { return WrittenQuestionV3ImageUploadItemApiModel::fromJson(o); });
    return m;
}

// Every member is read as optional, so an event that carries only content leaves the other nine
// unset. A reader has to test each one before using it.
StreamMessageApiModel StreamMessageApiModel::fromJson(const QJsonValue &json)
{
    const json_read::Reader r = json_read::Reader::of(json, QStringLiteral("stream message"));
    StreamMessageApiModel m;
    m.content = r.optionalString("content");
    m.process = r.optionalString("process");
    m.reasoningContent = r.optionalString("reasoning_content");
    m.finishReason = r.optionalString("finish_reason");
    m.refresh = r.optionalBool("refresh");
    m.function = r.optionalString("function");
    m.error = r.optionalString("error");
    // The wire names differ from the members here: msg fills errorMsg and code fills errorCode.
    // toJson must use the same two short names.
    m.errorMsg = r.optionalString("msg");
    m.errorCode = r.optionalTruncatedInteger("code");
    m.audioTranscription = r.optionalString("audio_transcription");
    return m;
}

// Writes all ten keys for every event, with null for the unset ones, so the result can hold more
// keys than the event that was read.
QJsonObject StreamMessageApiModel::toJson() const
{
    QJsonObject o;
    putOptional(o, "content", content);
    putOptional(o, "process", process);
    putOptional(o, "reasoning_content", reasoningContent);
    putOptional(o, "finish_reason", finishReason);
    // The condition tests whether refresh is set, not whether it is true: a set false is written
    // as false, and only an unset one as null.
    o.insert(QStringLiteral("refresh"), refresh ? QJsonValue(*refresh) : QJsonValue());
    putOptional(o, "function", function);
    putOptional(o, "error", error);
    putOptional(o, "msg", errorMsg);
    // Likewise an error code of 0 is written as 0 and stays distinct from null.
    o.insert(QStringLiteral("code"), errorCode ? QJsonValue(*errorCode) : QJsonValue());
    putOptional(o, "audio_transcription", audioTranscription);
    return o;
}

QString StreamMessageApiModel::toString() const
{
    return TextForm("StreamMessageApiModel")
        .field("content", content)
        .field("process", process)
        .field("reasoningContent", reasoningContent)
        .field("finishReason", finishReason)
        .field("refresh", refresh)
        .field("function", function)
        .field("error", error)
        .field("errorMsg", errorMsg)
        .field("errorCode", errorCode)
        .field("audioTranscription", audioTranscription)
        .text();
}

// The content type and file name follow image.format alone; the bytes are passed on without being
// looked at. Type and extension have to agree, as with image/jpeg and question.jpg. The switch has
// no default, so a compiler can warn when a new format has no case.
WrittenQuestionV3ImageUploadInput WrittenQuestionV3ImageUploadInput::fromImage(const WrittenTestQuestionImage &image)
{
    switch (image.format) {
    case WrittenTestQuestionImageFormat::png:
        return {image.bytes, QStringLiteral("image/png"), QStringLiteral("question.png")};
    case WrittenTestQuestionImageFormat::jpeg:
        return {image.bytes, QStringLiteral("image/jpeg"), QStringLiteral("question.jpg")};
    case WrittenTestQuestionImageFormat::webp:
        return {image.bytes, QStringLiteral("image/webp"), QStringLiteral("question.webp")};
    case WrittenTestQuestionImageFormat::gif:
        return {image.bytes, QStringLiteral("image/gif"), QStringLiteral("question.gif")};
    }
    // Reached only by a format value outside the four cases, which is then sent as PNG. It also
    // makes sure that every path returns a value.
    return {image.bytes, QStringLiteral("image/png"), QStringLiteral("question.png")};
}
