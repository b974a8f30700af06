/*
 * Copies, prints and hashes the resume value types. A copy starts as a duplicate of the whole
 * value and then takes over the fields whose change is set, so the source stays as it was.
 * Equality is defaulted in the header and follows the members by itself, while copying, printing
 * and hashing list them by hand: a new member needs its line in all three here. The hash of a
 * whole resume is built from the hashes of its parts, folded in a fixed order.
 */
#include "resume.h"

#include "utils/text_form.h"

#include <QHashFunctions>
#include <QStringList>

#include <utility>

namespace {

template <typename T>
size_t listHash(const std::optional<QList<T>> &list, size_t seed)
{
    // The leading 0 or 1 keeps absent and empty lists apart, as equality does. An empty list adds
    // nothing after its marker, so without the markers both would hash to the bare seed.
    if (!list)
        return qHash(quint8(0), seed);
    // The elements are folded in order starting from the marker's hash, so the same entries in
    // another order normally give another hash.
    return qHashRange(list->cbegin(), list->cend(), qHash(quint8(1), seed));
}

// Overwrites the field only when a change is set. An empty string is a set change and clears the
// text. For the lists of a resume, T is itself an optional, so the test looks at the outer level
// only and an inner none is assigned like any other value.
template <typename T>
void take(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

// Each type's hash starts from its own tag, so equal fields of different types differ.
enum class TypeTag : quint8 { metadata = 1, personalInfo, experience, education, project, customSection, resume };

} // namespace

// A title set to an empty string stays empty; the default titles are not brought back.
ResumeMetadata ResumeMetadata::copyWith(const Changes &c) const
{
    ResumeMetadata m = *this;
    take(m.personalInfoSectionTitle, c.personalInfoSectionTitle);
    take(m.professionalExperienceSectionTitle, c.professionalExperienceSectionTitle);
    take(m.educationSectionTitle, c.educationSectionTitle);
    take(m.projectsSectionTitle, c.projectsSectionTitle);
    return m;
}

// The labels are plain literals, so renaming a member leaves the printed text unchanged until its
// label is edited too.
QString ResumeMetadata::toString() const
{
    return TextForm("ResumeMetadata").field("personalInfoSectionTitle", personalInfoSectionTitle)
        .field("professionalExperienceSectionTitle", professionalExperienceSectionTitle)
        .field("educationSectionTitle", educationSectionTitle).field("projectsSectionTitle", projectsSectionTitle)
        .text();
}

ResumePersonalInfo ResumePersonalInfo::copyWith(const Changes &c) const
{
    ResumePersonalInfo p = *this;
    take(p.avatar, c.avatar);
    take(p.name, c.name);
    take(p.phone, c.phone);
    take(p.email, c.email);
    take(p.other, c.other);
    return p;
}

QString ResumePersonalInfo::toString() const
{
    return TextForm("ResumePersonalInfo").field("avatar", avatar).field("name", name).field("phone", phone)
        .field("email", email).field("other", other).text();
}

ResumeExperienceItem ResumeExperienceItem::copyWith(const Changes &c) const
{
    ResumeExperienceItem e = *this;
    take(e.company, c.company);
    take(e.position, c.position);
    take(e.duration, c.duration);
    take(e.location, c.location);
    take(e.description, c.description);
    return e;
}

QString ResumeExperienceItem::toString() const
{
    return TextForm("ResumeExperienceItem").field("company", company).field("position", position)
        .field("duration", duration).field("location", location).field("description", description).text();
}

ResumeEducationItem ResumeEducationItem::copyWith(const Changes &c) const
{
    ResumeEducationItem e = *this;
    take(e.institution, c.institution);
    take(e.location, c.location);
    take(e.degreeProgram, c.degreeProgram);
    take(e.duration, c.duration);
    take(e.description, c.description);
    return e;
}

QString ResumeEducationItem::toString() const
{
    return TextForm("ResumeEducationItem").field("institution", institution).field("location", location)
        .field("degreeProgram", degreeProgram).field("duration", duration).field("description", description).text();
}

ResumeProjectItem ResumeProjectItem::copyWith(const Changes &c) const
{
    ResumeProjectItem p = *this;
    take(p.name, c.name);
    take(p.description, c.description);
    take(p.duration, c.duration);
    take(p.role, c.role);
    take(p.location, c.location);
    return p;
}

QString ResumeProjectItem::toString() const
{
    return TextForm("ResumeProjectItem").field("name", name).field("description", description)
        .field("duration", duration).field("role", role).field("location", location).text();
}

ResumeCustomSectionItem ResumeCustomSectionItem::copyWith(const Changes &c) const
{
    ResumeCustomSectionItem s = *this;
    take(s.sectionTitle, c.sectionTitle);
    take(s.sectionContent, c.sectionContent);
    return s;
}

QString ResumeCustomSectionItem::toString() const
{
    return TextForm("ResumeCustomSectionItem").field("sectionTitle", sectionTitle)
        .field("sectionContent", sectionContent).text();
}

Resume Resume::copyWith(const Changes &c) const
{
    Resume r = *this;
    // Nested values are replaced whole. To change one title, build the new metadata with its own
    // copyWith first and pass the result; a fresh ResumeMetadata would put the other three titles
    // back to their defaults.
    take(r.metadata, c.metadata);
    take(r.personalInfo, c.personalInfo);
    // With two entries in the field, an unset change keeps both, a set change holding an empty
    // list leaves a present list of none, and a set change holding none makes the list absent.
    take(r.professionalExperience, c.professionalExperience);
    take(r.education, c.education);
    take(r.projects, c.projects);
    take(r.customSections, c.customSections);
    return r;
}

QString Resume::toString() const
{
    return TextForm("Resume").field("metadata", metadata).field("personalInfo", personalInfo)
        .field("professionalExperience", professionalExperience).field("education", education)
        .field("projects", projects).field("customSections", customSections).text();
}

size_t qHash(const ResumeMetadata &v, size_t seed) noexcept
{
    return qHashMulti(seed, quint8(TypeTag::metadata), v.personalInfoSectionTitle,
                      v.professionalExperienceSectionTitle, v.educationSectionTitle, v.projectsSectionTitle);
}

size_t qHash(const ResumePersonalInfo &v, size_t seed) noexcept
{
    return qHashMulti(seed, quint8(TypeTag::personalInfo), v.avatar, v.name, v.phone, v.email, v.other);
}

size_t qHash(const ResumeExperienceItem &v, size_t seed) noexcept
{
    // Position in the argument list counts: swapping the texts of company and location gives a
    // different input to the hash. Only fields that equality compares may go in, or equal items
    // could land in different buckets of a QHash.
    return qHashMulti(seed, quint8(TypeTag::experience), v.company, v.position, v.duration, v.location,
                      v.description);
}

size_t qHash(const ResumeEducationItem &v, size_t seed) noexcept
{
    // Tag 4 leads here and tag 3 leads for an experience item, so the same five texts in both
    // types do not start alike.
    return qHashMulti(seed, quint8(TypeTag::education), v.institution, v.location, v.degreeProgram, v.duration,
                      v.description);
}

size_t qHash(const ResumeProjectItem &v, size_t seed) noexcept
{
    return qHashMulti(seed, quint8(TypeTag::project), v.name, v.description, v.duration, v.role, v.location);
}

size_t qHash(const ResumeCustomSectionItem &v, size_t seed) noexcept
{
    return qHashMulti(seed, quint8(TypeTag::customSection), v.sectionTitle, v.sectionContent);
}

size_t qHash(const Resume &v, size_t seed) noexcept
{
    // Each result is the seed of the next step, so the last value depends on the tag, both nested
    // values and all four lists.
    size_t h = qHashMulti(seed, quint8(TypeTag::resume), v.metadata, v.personalInfo);
    h = listHash(v.professionalExperience, h);
    h = listHash(v.education, h);
    h = listHash(v.projects, h);
    return listHash(v.customSections, h);
}
