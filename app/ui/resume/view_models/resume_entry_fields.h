#pragma once

#include "domain/models/resume/resume.h"

#include <QStringList>
#include <QVariantMap>

// The resume's parts in the form the screens read and edit: maps with the fields' names as
// keys. Converting back fills a missing key with the empty text.

enum class ResumeListSection { experience, education, projects };

namespace resumefields {

QVariantMap toMap(const ResumePersonalInfo &value);
QVariantMap toMap(const ResumeExperienceItem &value);
QVariantMap toMap(const ResumeEducationItem &value);
QVariantMap toMap(const ResumeProjectItem &value);
QVariantMap toMap(const ResumeCustomSectionItem &value);

ResumePersonalInfo personalInfo(const QVariantMap &map);
ResumeExperienceItem experience(const QVariantMap &map);
ResumeEducationItem education(const QVariantMap &map);
ResumeProjectItem project(const QVariantMap &map);
ResumeCustomSectionItem customSection(const QVariantMap &map);

// The entry fields of a list section in the order the editors show them.
QStringList fieldNames(ResumeListSection section);
// The fields that make an entry's title and subtitle (the subtitle's two, joined).
QString titleField(ResumeListSection section);
QStringList subtitleFields(ResumeListSection section);

// A list section of the resume as maps (an absent list gives an empty one).
QVariantList entries(const Resume &resume, ResumeListSection section);
// The resume with that list section replaced whole.
Resume withEntries(const Resume &resume, ResumeListSection section, const QVariantList &entries);
QString sectionTitle(const Resume &resume, ResumeListSection section);

} // namespace resumefields
