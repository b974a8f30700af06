#pragma once

#include "domain/models/resume/resume.h"
#include "utils/ordered_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The JSON form of the resume document, the one the service stores and returns and the one
// the app writes back when it saves an edit. Decoding does not coerce: a text field takes
// only a text or null, a list only an array of objects or null; anything else throws
// FormatException and fails the whole document. Encoding writes every key of a type, in
// its wire order, an absent list as null.
namespace resume_json {

ResumeMetadata metadataFromJson(const QJsonObject &json);
ResumePersonalInfo personalInfoFromJson(const QJsonObject &json);
ResumeExperienceItem experienceFromJson(const QJsonObject &json);
ResumeEducationItem educationFromJson(const QJsonObject &json);
ResumeProjectItem projectFromJson(const QJsonObject &json);
ResumeCustomSectionItem customSectionFromJson(const QJsonObject &json);
Resume resumeFromJson(const QJsonObject &json);
// A document as a member value: must be an object.
Resume resumeFromJsonValue(const QJsonValue &json);

OrderedJsonObject toJson(const ResumeMetadata &value);
OrderedJsonObject toJson(const ResumePersonalInfo &value);
OrderedJsonObject toJson(const ResumeExperienceItem &value);
OrderedJsonObject toJson(const ResumeEducationItem &value);
OrderedJsonObject toJson(const ResumeProjectItem &value);
OrderedJsonObject toJson(const ResumeCustomSectionItem &value);
OrderedJsonObject toJson(const Resume &value);

} // namespace resume_json

// One resume record as the service sends it. The client never sends it.
struct ThreadApiModel {
    // The three id keys read alike: a number (cut to its whole part) or a numeric text;
    // none for null, absent, a text that does not parse or anything else.
    std::optional<qint64> id;
    std::optional<qint64> resumeId;
    std::optional<qint64> legacyThreadId;
    QString title;
    qint64 updateAt = 0; // milliseconds since the Unix epoch
    std::optional<qint64> contextDtime;
    std::optional<Resume> resume;

    // Throws FormatException: not an object, a title that is not a text, an update_at that
    // is not a number, a context_dtime of another type, a document that does not decode.
    static ThreadApiModel fromJson(const QJsonValue &json);
    bool operator==(const ThreadApiModel &) const = default;
};

// One page of the resume list.
struct ListResumesResponseApiModel {
    int totalPages = 0;
    QList<ThreadApiModel> resumes;

    // Throws FormatException; one bad record fails the page.
    static ListResumesResponseApiModel fromJson(const QJsonValue &json);
    bool operator==(const ListResumesResponseApiModel &) const = default;
};
