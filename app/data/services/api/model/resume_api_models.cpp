/*
 * Converts resumes between JSON and the domain model, and reads the stored records and list pages
 * that wrap them. Inner decoders take a Reader carrying the name of the place being read, so
 * nested failures can say where they happened; the outer functions only choose the starting name.
 * Absent lists stay distinct from empty ones in both directions. A page decodes its records one by
 * one, and each record passes its resume to the same decoder that the direct entry points use.
 */
#include "resume_api_models.h"

#include "utils/app_exception.h"
#include "utils/json_read.h"

#include <QJsonArray>

#include <limits>

using json_read::Reader;

namespace resume_json {

namespace {

// A text field: "" for absent or null; any other type fails.
QString text(const Reader &reader, const char *key)
{
    return reader.optionalString(key).value_or(QString());
}

// A list key: none for absent or null; otherwise an array whose every element is an object.
template <typename T, typename Decode>
std::optional<QList<T>> list(const Reader &reader, const char *key, Decode decode)
{
    const QJsonValue value = reader.value(key);
    // An empty array does not stop here: it gives a present list with no items, which insertList
    // later writes differently from none.
    if (!json_read::isPresent(value))
        return std::nullopt;
    if (!value.isArray())
        reader.fail(key, QStringLiteral("must be an array"));
    QList<T> out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The index becomes part of the name, so a failure in the third entry is reported with [2]
        // after the list's name. One bad element fails the whole list, as nothing here catches or
        // skips it.
        const QString context = reader.memberName(key) + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        out.append(decode(Reader::of(array.at(i), context)));
    }
    return out;
}

// The counterpart of list: none is written as an explicit null and a present list as an array,
// even with no items. The key is therefore always there, and reading the output back restores the
// same distinction.
template <typename T>
void insertList(OrderedJsonObject &out, const QString &key, const std::optional<QList<T>> &items)
{
    if (!items) {
        out.insert(key, QJsonValue(QJsonValue::Null));
        return;
    }
    QList<OrderedJsonObject> objects;
    objects.reserve(items->size());
    for (const T &item : *items)
        objects.append(toJson(item));
    out.insert(key, objects);
}

// A title is overwritten only when the member holds a text, so absent or null keeps whatever
// ResumeMetadata starts with. An empty text does count: {"education_section_title": ""} replaces
// the default with "".
ResumeMetadata metadataFrom(const Reader &r)
{
    ResumeMetadata m;
    if (auto v = r.optionalString("personal_info_section_title"))
        m.personalInfoSectionTitle = *v;
    if (auto v = r.optionalString("professional_experience_section_title"))
        m.professionalExperienceSectionTitle = *v;
    if (auto v = r.optionalString("education_section_title"))
        m.educationSectionTitle = *v;
    if (auto v = r.optionalString("projects_section_title"))
        m.projectsSectionTitle = *v;
    return m;
}

// Values fill the struct by position, so this order must follow its field order. A swapped pair of
// texts would compile and put, say, the phone under the email.
ResumePersonalInfo personalInfoFrom(const Reader &r)
{
    return ResumePersonalInfo{text(r, "avatar"), text(r, "name"), text(r, "phone"), text(r, "email"),
                              text(r, "other")};
}

ResumeExperienceItem experienceFrom(const Reader &r)
{
    return ResumeExperienceItem{text(r, "company"), text(r, "position"), text(r, "duration"), text(r, "location"),
                                text(r, "description")};
}

ResumeEducationItem educationFrom(const Reader &r)
{
    // The location comes second here but fourth in an experience and last in a project, so these
    // positional lists can't be copied from one another.
    return ResumeEducationItem{text(r, "institution"), text(r, "location"), text(r, "degree_program"),
                               text(r, "duration"), text(r, "description")};
}

ResumeProjectItem projectFrom(const Reader &r)
{
    return ResumeProjectItem{text(r, "name"), text(r, "description"), text(r, "duration"), text(r, "role"),
                             text(r, "location")};
}

ResumeCustomSectionItem customSectionFrom(const Reader &r)
{
    return ResumeCustomSectionItem{text(r, "section_title"), text(r, "section_content")};
}

// Builds the nested names with memberName, so a failure inside a section still points back to the
// resume it belongs to.
Resume resumeFrom(const Reader &r)
{
    Resume resume;
    const QJsonValue metadata = r.value("metadata");
    // Absent or null metadata leaves the default titles in place, but a present value goes to
    // Reader::of, which expects an object.
    if (json_read::isPresent(metadata))
        resume.metadata = metadataFrom(Reader::of(metadata, r.memberName("metadata")));
    resume.personalInfo = personalInfoFrom(Reader(r.objectMember("personal_info"), r.memberName("personal_info")));
    // Each of the four lists may be none, which means the service sent no such section, as opposed
    // to an empty one.
    resume.professionalExperience = list<ResumeExperienceItem>(r, "professional_experience", experienceFrom);
    resume.education = list<ResumeEducationItem>(r, "education", educationFrom);
    resume.projects = list<ResumeProjectItem>(r, "projects", projectFrom);
    resume.customSections = list<ResumeCustomSectionItem>(r, "custom_sections", customSectionFrom);
    return resume;
}

// Shared by both resume entry points, so their errors start with the same name.
const QString kContext = QStringLiteral("resume");

} // namespace

// This and the section readers below start from a bare section name, since the caller hands over
// the section alone and no enclosing path is known. Their argument is already an object, so no
// kind check is needed.
ResumeMetadata metadataFromJson(const QJsonObject &json)
{
    return metadataFrom(Reader(json, QStringLiteral("metadata")));
}

ResumePersonalInfo personalInfoFromJson(const QJsonObject &json)
{
    return personalInfoFrom(Reader(json, QStringLiteral("personal_info")));
}

ResumeExperienceItem experienceFromJson(const QJsonObject &json)
{
    return experienceFrom(Reader(json, QStringLiteral("professional_experience")));
}

ResumeEducationItem educationFromJson(const QJsonObject &json)
{
    return educationFrom(Reader(json, QStringLiteral("education")));
}

ResumeProjectItem projectFromJson(const QJsonObject &json)
{
    return projectFrom(Reader(json, QStringLiteral("projects")));
}

ResumeCustomSectionItem customSectionFromJson(const QJsonObject &json)
{
    return customSectionFrom(Reader(json, QStringLiteral("custom_sections")));
}

Resume resumeFromJson(const QJsonObject &json)
{
    return resumeFrom(Reader(json, kContext));
}

// For values not yet known to be objects; the check is made by Reader::of before any member is
// read.
Resume resumeFromJsonValue(const QJsonValue &json)
{
    return resumeFrom(Reader::of(json, kContext));
}

// All four titles are written, defaults included. Metadata read from an empty object therefore
// comes back out with explicit titles.
OrderedJsonObject toJson(const ResumeMetadata &v)
{
    return OrderedJsonObject{{QStringLiteral("personal_info_section_title"), v.personalInfoSectionTitle},
                             {QStringLiteral("professional_experience_section_title"),
                              v.professionalExperienceSectionTitle},
                             {QStringLiteral("education_section_title"), v.educationSectionTitle},
                             {QStringLiteral("projects_section_title"), v.projectsSectionTitle}};
}

// Texts are written as they are held, so a member read from null, which became "", goes out as ""
// and not as null.
OrderedJsonObject toJson(const ResumePersonalInfo &v)
{
    return OrderedJsonObject{{QStringLiteral("avatar"), v.avatar},
                             {QStringLiteral("name"), v.name},
                             {QStringLiteral("phone"), v.phone},
                             {QStringLiteral("email"), v.email},
                             {QStringLiteral("other"), v.other}};
}

OrderedJsonObject toJson(const ResumeExperienceItem &v)
{
    return OrderedJsonObject{{QStringLiteral("company"), v.company},
                             {QStringLiteral("position"), v.position},
                             {QStringLiteral("duration"), v.duration},
                             {QStringLiteral("location"), v.location},
                             {QStringLiteral("description"), v.description}};
}

OrderedJsonObject toJson(const ResumeEducationItem &v)
{
    return OrderedJsonObject{{QStringLiteral("institution"), v.institution},
                             {QStringLiteral("location"), v.location},
                             {QStringLiteral("degree_program"), v.degreeProgram},
                             {QStringLiteral("duration"), v.duration},
                             {QStringLiteral("description"), v.description}};
}

OrderedJsonObject toJson(const ResumeProjectItem &v)
{
    return OrderedJsonObject{{QStringLiteral("name"), v.name},
                             {QStringLiteral("description"), v.description},
                             {QStringLiteral("duration"), v.duration},
                             {QStringLiteral("role"), v.role},
                             {QStringLiteral("location"), v.location}};
}

OrderedJsonObject toJson(const ResumeCustomSectionItem &v)
{
    return OrderedJsonObject{{QStringLiteral("section_title"), v.sectionTitle},
                             {QStringLiteral("section_content"), v.sectionContent}};
}

// Metadata and personal info are written unconditionally, even if the resume was read without
// metadata, while each list may come out as null.
OrderedJsonObject toJson(const Resume &v)
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("metadata"), toJson(v.metadata));
    out.insert(QStringLiteral("personal_info"), toJson(v.personalInfo));
    insertList(out, QStringLiteral("professional_experience"), v.professionalExperience);
    insertList(out, QStringLiteral("education"), v.education);
    insertList(out, QStringLiteral("projects"), v.projects);
    insertList(out, QStringLiteral("custom_sections"), v.customSections);
    return out;
}

} // namespace resume_json

namespace {

// Booleans, arrays and objects are turned into none before the general conversion sees them, so an
// id of such a kind doesn't fail the record. Null, absent, numeric and text values go on to
// nullableIntFromJson.
std::optional<qint64> idFrom(const QJsonValue &value)
{
    if (value.isBool() || value.isArray() || value.isObject())
        return std::nullopt;
    return json_read::nullableIntFromJson(value);
}

} // namespace

// The three ids are read independently and any of them may end as none, so callers must check
// before using one. The title and update time are required, and a failure there refuses the
// record.
ThreadApiModel ThreadApiModel::fromJson(const QJsonValue &json)
{
    const Reader r = Reader::of(json, QStringLiteral("resume record"));
    ThreadApiModel t;
    t.id = idFrom(r.value("id"));
    t.resumeId = idFrom(r.value("resume_id"));
    t.legacyThreadId = idFrom(r.value("legacy_thread_id"));
    t.title = r.string("title");
    t.updateAt = r.truncatedInteger("update_at");
    t.contextDtime = r.optionalTruncatedInteger("context_dtime");
    const QJsonValue resume = r.value("resume");
    // An absent or null resume leaves the field at its default. A present but malformed one throws
    // and takes the whole record with it.
    if (json_read::isPresent(resume))
        t.resume = resume_json::resumeFromJsonValue(resume);
    return t;
}

ListResumesResponseApiModel ListResumesResponseApiModel::fromJson(const QJsonValue &json)
{
    const Reader r = Reader::of(json, QStringLiteral("resume list"));
    ListResumesResponseApiModel page;
    const qint64 totalPages = r.truncatedInteger("total_pages");
    // The count is checked as 64 bits because the field is an int: 2147483648 is refused instead
    // of wrapping to a negative page count. This happens before any record is decoded.
    if (totalPages < std::numeric_limits<int>::min() || totalPages > std::numeric_limits<int>::max())
        r.fail("total_pages", QStringLiteral("is out of range"));
    page.totalPages = int(totalPages);
    const QJsonArray resumes = r.array("resumes");
    page.resumes.reserve(resumes.size());
    // Records keep their order from the reply. An exception from one record is not caught here, so
    // a single bad record fails the page and no partial list is returned.
    for (const QJsonValue &record : resumes)
        page.resumes.append(ThreadApiModel::fromJson(record));
    return page;
}
