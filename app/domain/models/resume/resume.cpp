#include "resume.h"

#include <QHashFunctions>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace {

// "Type(name: value, name: value)"
QString textForm(const char *type, std::initializer_list<std::pair<const char *, QString>> fields)
{
    QStringList parts;
    for (const auto &[name, value] : fields)
        parts.append(QLatin1String(name) + QStringLiteral(": ") + value);
    return QLatin1String(type) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <typename T>
QString listText(const std::optional<QList<T>> &list)
{
    if (!list)
        return QStringLiteral("null");
    QStringList parts;
    for (const T &item : *list)
        parts.append(item.toString());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <typename T>
size_t listHash(const std::optional<QList<T>> &list, size_t seed)
{
    if (!list)
        return qHash(quint8(0), seed);
    return qHashRange(list->cbegin(), list->cend(), qHash(quint8(1), seed));
}

template <typename T>
void take(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

// Each type's hash starts from its own tag, so equal fields of different types differ.
enum class TypeTag : quint8 { metadata = 1, personalInfo, experience, education, project, customSection, resume };

} // namespace

ResumeMetadata ResumeMetadata::copyWith(const Changes &c) const
{
    ResumeMetadata m = *this;
    take(m.personalInfoSectionTitle, c.personalInfoSectionTitle);
    take(m.professionalExperienceSectionTitle, c.professionalExperienceSectionTitle);
    take(m.educationSectionTitle, c.educationSectionTitle);
    take(m.projectsSectionTitle, c.projectsSectionTitle);
    return m;
}

QString ResumeMetadata::toString() const
{
    return textForm("ResumeMetadata", {{"personalInfoSectionTitle", personalInfoSectionTitle},
                                       {"professionalExperienceSectionTitle", professionalExperienceSectionTitle},
                                       {"educationSectionTitle", educationSectionTitle},
                                       {"projectsSectionTitle", projectsSectionTitle}});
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
    return textForm("ResumePersonalInfo",
                    {{"avatar", avatar}, {"name", name}, {"phone", phone}, {"email", email}, {"other", other}});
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
    return textForm("ResumeExperienceItem", {{"company", company},
                                             {"position", position},
                                             {"duration", duration},
                                             {"location", location},
                                             {"description", description}});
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
    return textForm("ResumeEducationItem", {{"institution", institution},
                                            {"location", location},
                                            {"degreeProgram", degreeProgram},
                                            {"duration", duration},
                                            {"description", description}});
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
    return textForm("ResumeProjectItem", {{"name", name},
                                          {"description", description},
                                          {"duration", duration},
                                          {"role", role},
                                          {"location", location}});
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
    return textForm("ResumeCustomSectionItem", {{"sectionTitle", sectionTitle}, {"sectionContent", sectionContent}});
}

Resume Resume::copyWith(const Changes &c) const
{
    Resume r = *this;
    take(r.metadata, c.metadata);
    take(r.personalInfo, c.personalInfo);
    take(r.professionalExperience, c.professionalExperience);
    take(r.education, c.education);
    take(r.projects, c.projects);
    take(r.customSections, c.customSections);
    return r;
}

QString Resume::toString() const
{
    return textForm("Resume", {{"metadata", metadata.toString()},
                               {"personalInfo", personalInfo.toString()},
                               {"professionalExperience", listText(professionalExperience)},
                               {"education", listText(education)},
                               {"projects", listText(projects)},
                               {"customSections", listText(customSections)}});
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
    return qHashMulti(seed, quint8(TypeTag::experience), v.company, v.position, v.duration, v.location,
                      v.description);
}

size_t qHash(const ResumeEducationItem &v, size_t seed) noexcept
{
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
    size_t h = qHashMulti(seed, quint8(TypeTag::resume), v.metadata, v.personalInfo);
    h = listHash(v.professionalExperience, h);
    h = listHash(v.education, h);
    h = listHash(v.projects, h);
    return listHash(v.customSections, h);
}
