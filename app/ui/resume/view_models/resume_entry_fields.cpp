/*
 * Turns the resume's structs into string-keyed maps for editing and builds structs back from them.
 * A list section goes out through entries(), is edited as maps, and returns through withEntries(),
 * which gives a new resume and leaves the one passed in untouched. The keys written by toMap,
 * those read by the matching builder and those listed in fieldNames must be spelled alike, because
 * a mismatch raises no error and simply reads as empty text.
 */
#include "resume_entry_fields.h"

namespace resumefields {
namespace {

QString text(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

// Gives one item per list element, in the same order. An element that holds no map converts to an
// empty map and becomes an item with only empty texts; it is not dropped.
template <typename T, typename Read>
QList<T> readAll(const QVariantList &list, Read read)
{
    QList<T> out;
    out.reserve(list.size());
    for (const QVariant &entry : list)
        out.append(read(entry.toMap()));
    return out;
}

// An absent list and a present but empty one both come out empty, so the caller can't tell them
// apart. T picks the toMap overload at compile time.
template <typename T>
QVariantList mapAll(const std::optional<QList<T>> &list)
{
    QVariantList out;
    if (!list)
        return out;
    out.reserve(list->size());
    for (const T &entry : *list)
        out.append(toMap(entry));
    return out;
}

} // namespace

QVariantMap toMap(const ResumePersonalInfo &v)
{
    return {{QStringLiteral("avatar"), v.avatar}, {QStringLiteral("name"), v.name},
            {QStringLiteral("phone"), v.phone},   {QStringLiteral("email"), v.email},
            {QStringLiteral("other"), v.other}};
}

QVariantMap toMap(const ResumeExperienceItem &v)
{
    return {{QStringLiteral("company"), v.company},   {QStringLiteral("position"), v.position},
            {QStringLiteral("duration"), v.duration}, {QStringLiteral("location"), v.location},
            {QStringLiteral("description"), v.description}};
}

QVariantMap toMap(const ResumeEducationItem &v)
{
    return {{QStringLiteral("institution"), v.institution}, {QStringLiteral("location"), v.location},
            {QStringLiteral("degreeProgram"), v.degreeProgram}, {QStringLiteral("duration"), v.duration},
            {QStringLiteral("description"), v.description}};
}

QVariantMap toMap(const ResumeProjectItem &v)
{
    return {{QStringLiteral("name"), v.name},         {QStringLiteral("description"), v.description},
            {QStringLiteral("duration"), v.duration}, {QStringLiteral("role"), v.role},
            {QStringLiteral("location"), v.location}};
}

QVariantMap toMap(const ResumeCustomSectionItem &v)
{
    return {{QStringLiteral("sectionTitle"), v.sectionTitle}, {QStringLiteral("sectionContent"), v.sectionContent}};
}

ResumePersonalInfo personalInfo(const QVariantMap &m)
{
    return {text(m, "avatar"), text(m, "name"), text(m, "phone"), text(m, "email"), text(m, "other")};
}

ResumeExperienceItem experience(const QVariantMap &m)
{
    return {text(m, "company"), text(m, "position"), text(m, "duration"), text(m, "location"),
            text(m, "description")};
}

ResumeEducationItem education(const QVariantMap &m)
{
    return {text(m, "institution"), text(m, "location"), text(m, "degreeProgram"), text(m, "duration"),
            text(m, "description")};
}

// The texts are matched to the struct by position, not by key. All are strings, so swapping two
// would still compile and put them in the wrong fields. This order differs from the one fieldNames
// gives for projects.
ResumeProjectItem project(const QVariantMap &m)
{
    return {text(m, "name"), text(m, "description"), text(m, "duration"), text(m, "role"), text(m, "location")};
}

ResumeCustomSectionItem customSection(const QVariantMap &m)
{
    return {text(m, "sectionTitle"), text(m, "sectionContent")};
}

// The order carries meaning beyond display: titleField takes the first name and subtitleFields the
// second. For education that makes "institution" the title, and "degreeProgram" with "duration"
// the subtitle. Reordering a list here changes what entries are called.
QStringList fieldNames(ResumeListSection section)
{
    switch (section) {
    case ResumeListSection::experience:
        return {QStringLiteral("company"), QStringLiteral("position"), QStringLiteral("duration"),
                QStringLiteral("location"), QStringLiteral("description")};
    case ResumeListSection::education:
        return {QStringLiteral("institution"), QStringLiteral("degreeProgram"), QStringLiteral("duration"),
                QStringLiteral("location"), QStringLiteral("description")};
    case ResumeListSection::projects:
        break;
    }
    return {QStringLiteral("name"), QStringLiteral("role"), QStringLiteral("duration"), QStringLiteral("location"),
            QStringLiteral("description")};
}

QString titleField(ResumeListSection section)
{
    return fieldNames(section).first();
}

QStringList subtitleFields(ResumeListSection section)
{
    return {fieldNames(section).at(1), QStringLiteral("duration")};
}

QVariantList entries(const Resume &resume, ResumeListSection section)
{
    switch (section) {
    case ResumeListSection::experience:
        return mapAll(resume.professionalExperience);
    case ResumeListSection::education:
        return mapAll(resume.education);
    case ResumeListSection::projects:
        break;
    }
    return mapAll(resume.projects);
}

// Only the chosen section is set in the changes. Its list is set even when empty, so a section
// that was absent, read through entries() and written back unchanged, is handed over as a present,
// empty list.
Resume withEntries(const Resume &resume, ResumeListSection section, const QVariantList &list)
{
    Resume::Changes changes;
    switch (section) {
    case ResumeListSection::experience:
        changes.professionalExperience = std::optional(readAll<ResumeExperienceItem>(list, experience));
        break;
    case ResumeListSection::education:
        changes.education = std::optional(readAll<ResumeEducationItem>(list, education));
        break;
    case ResumeListSection::projects:
        changes.projects = std::optional(readAll<ResumeProjectItem>(list, project));
        break;
    }
    return resume.copyWith(changes);
}

QString sectionTitle(const Resume &resume, ResumeListSection section)
{
    switch (section) {
    case ResumeListSection::experience:
        return resume.metadata.professionalExperienceSectionTitle;
    case ResumeListSection::education:
        return resume.metadata.educationSectionTitle;
    // Projects leave the switch for the return below it, so every path gives a value.
    case ResumeListSection::projects:
        break;
    }
    return resume.metadata.projectsSectionTitle;
}

} // namespace resumefields
