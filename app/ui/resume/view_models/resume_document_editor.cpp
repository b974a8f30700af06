/*
 * Turns a resume into rows for display and applies section edits to it. It keeps two copies:
 * m_resume as last handed in, and m_working with the user's edits on top. A section id such as
 * "experience" or "custom-0" is resolved by opening() into the kind, target, value and title that
 * both the routed editor and the dialog editor start from. Applied edits all pass through
 * update(), which swaps the working copy, rebuilds the rows and then emits changed and
 * resumeEdited. Saving is left to whoever listens to resumeEdited.
 */
#include "resume_document_editor.h"
#include "utils/language_change.h"
#include "routing/resume_route_extras.h"

#include <utility>

namespace {

const QString kCustomPrefix = QStringLiteral("custom-");
const QString kCustomNew = QStringLiteral("custom-new");

// Experience, education and projects share this one row shape, so a single set of role names
// serves all three lists. Subheading, for instance, carries a position, a degree program or a
// project role.
RowList<ResumeEntryRow> *newEntryRows(QObject *parent)
{
    return new RowList<ResumeEntryRow>(
        {{"entryIndex", [](const ResumeEntryRow &r) { return QVariant(r.entryIndex); }},
         {"heading", [](const ResumeEntryRow &r) { return QVariant(r.heading); }},
         {"subheading", [](const ResumeEntryRow &r) { return QVariant(r.subheading); }},
         {"duration", [](const ResumeEntryRow &r) { return QVariant(r.duration); }},
         {"location", [](const ResumeEntryRow &r) { return QVariant(r.location); }},
         {"description", [](const ResumeEntryRow &r) { return QVariant(r.description); }}},
        parent);
}

// An absent list gives no rows, just like an empty one. The row function leaves entryIndex at 0,
// and the real position is filled in here.
template <typename T, typename Row>
QList<ResumeEntryRow> entryRows(const std::optional<QList<T>> &list, Row row)
{
    QList<ResumeEntryRow> out;
    for (const T &item : list.value_or(QList<T>())) {
        out.append(row(item));
        // The size is read after the append, so the first row gets 1 - 1 = 0 and the third gets 2.
        out.last().entryIndex = int(out.size()) - 1;
    }
    return out;
}

// A section title still at the document's English default shows in the interface language;
// one the user or the import gave stays as written.
QString shownTitle(const QString &stored)
{
    // The comparison is exact: a default title the user typed in unchanged is translated too,
    // while one with a different letter case is shown as stored.
    if (stored == ResumeMetadata::defaultPersonalInfoSectionTitle())
        return ResumeDocumentEditor::tr("Contact Information");
    if (stored == ResumeMetadata::defaultProfessionalExperienceSectionTitle())
        return ResumeDocumentEditor::tr("Experience");
    if (stored == ResumeMetadata::defaultEducationSectionTitle())
        return ResumeDocumentEditor::tr("Education");
    if (stored == ResumeMetadata::defaultProjectsSectionTitle())
        return ResumeDocumentEditor::tr("Projects");
    return stored;
}

} // namespace

// The argument has been moved from by the time the working copy is made, so that copy is taken
// from m_resume, which must be initialised first.
ResumeDocumentEditor::ResumeDocumentEditor(Resume resume, bool editable, QObject *parent)
    : QObject(parent), m_resume(std::move(resume)), m_working(m_resume), m_editable(editable),
      m_experiences(newEntryRows(this)), m_education(newEntryRows(this)), m_projects(newEntryRows(this)),
      m_customSections(new RowList<ResumeCustomSectionItem>(
          {{"sectionTitle", [](const ResumeCustomSectionItem &c) { return QVariant(c.sectionTitle); }},
           {"sectionContent", [](const ResumeCustomSectionItem &c) { return QVariant(c.sectionContent); }}},
          this)),
      m_sections(new RowList<ResumeSectionRow>(
          {{"sectionId", [](const ResumeSectionRow &r) { return QVariant(r.sectionId); }},
           {"title", [](const ResumeSectionRow &r) { return QVariant(r.title); }},
           {"kind", [](const ResumeSectionRow &r) { return QVariant(r.kind); }},
           {"content", [](const ResumeSectionRow &r) { return QVariant(r.content); }}},
          this))
{
    syncRows();
    // The sections' titles come from tr().
    followLanguageChanges(this, [this] { syncRows(); });
}

// Call this after each change to the working copy and before changed is emitted, so that listeners
// find rows matching the resume. It also runs on a language change, when the resume is the same
// but the section titles differ.
void ResumeDocumentEditor::syncRows()
{
    const Resume &r = workingCopy();
    m_experiences->setRows(entryRows(r.professionalExperience, [](const ResumeExperienceItem &e) {
        return ResumeEntryRow{0, e.company, e.position, e.duration, e.location, e.description};
    }));
    m_education->setRows(entryRows(r.education, [](const ResumeEducationItem &e) {
        return ResumeEntryRow{0, e.institution, e.degreeProgram, e.duration, e.location, e.description};
    }));
    m_projects->setRows(entryRows(r.projects, [](const ResumeProjectItem &p) {
        return ResumeEntryRow{0, p.name, p.role, p.duration, p.location, p.description};
    }));
    m_customSections->setRows(r.customSections.value_or(QList<ResumeCustomSectionItem>()));
    m_sections->setRows(sections());
}

void ResumeDocumentEditor::setResume(const Resume &resume)
{
    // The comparison is with the resume last handed in, not with the working copy. Handing in the
    // same resume again therefore keeps the edits made since, while a different one replaces both
    // copies.
    if (resume == m_resume)
        return;
    m_resume = resume;
    m_working = resume;
    syncRows();
    // resumeEdited is left out here on purpose of direction: a resume coming in from outside must
    // not be sent back as an edit to save.
    emit changed();
}

QUrl ResumeDocumentEditor::avatarUrl() const
{
    const QUrl url(workingCopy().personalInfo.avatar, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only an absolute web address with a host gets through. A bare file name has neither scheme
    // nor host and gives an empty URL.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

QString ResumeDocumentEditor::avatarInitial() const
{
    const QString &name = workingCopy().personalInfo.name;
    if (name.isEmpty())
        return QStringLiteral("?");
    // One character as the user sees it, surrogate pairs included.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    // For "anna" this gives "A". A name that begins with a character outside the basic plane keeps
    // both of its code units, since half a pair cannot be displayed.
    return name.left(length).toUpper();
}

// Personal info always comes first, even when blank. The three list sections appear only when they
// have entries, and the custom ones follow in stored order. A resume with education and two custom
// sections gives "personal-info", "education", "custom-0" and "custom-1".
QList<ResumeSectionRow> ResumeDocumentEditor::sections() const
{
    const Resume &r = workingCopy();
    QList<ResumeSectionRow> out{ResumeSectionRow{QStringLiteral("personal-info"), shownTitle(r.metadata.personalInfoSectionTitle),
                                                 QStringLiteral("personal-info"), QString()}};
    if (r.professionalExperience && !r.professionalExperience->isEmpty())
        out.append(ResumeSectionRow{QStringLiteral("experience"), shownTitle(r.metadata.professionalExperienceSectionTitle),
                    QStringLiteral("experience"), QString()});
    if (r.education && !r.education->isEmpty())
        out.append(ResumeSectionRow{QStringLiteral("education"), shownTitle(r.metadata.educationSectionTitle), QStringLiteral("education"),
                    QString()});
    if (r.projects && !r.projects->isEmpty())
        out.append(ResumeSectionRow{QStringLiteral("projects"), shownTitle(r.metadata.projectsSectionTitle), QStringLiteral("projects"),
                    QString()});
    const auto custom = r.customSections.value_or(QList<ResumeCustomSectionItem>());
    // The id is built from the position, so it lasts only until the list changes: once "custom-0"
    // is removed, the former "custom-1" takes over its id.
    for (qsizetype i = 0; i < custom.size(); ++i)
        out.append(ResumeSectionRow{kCustomPrefix + QString::number(i), custom.at(i).sectionTitle, QStringLiteral("custom"),
                    custom.at(i).sectionContent});
    return out;
}

// Returns nothing for an unknown id. Unlike sections(), it accepts a list section that is still
// empty, so the first entry can be added through its editor.
std::optional<ResumeDocumentEditor::Opening> ResumeDocumentEditor::opening(const QString &id) const
{
    using Kind = ResumeSectionEditorViewModel::Kind;
    using Target = ResumeEditCallback::Target;
    // Section titles come from the resume handed in, as the captions show them.
    const ResumeMetadata &titles = m_resume.metadata;
    // Values come from the working copy, so an editor opened after an edit starts from that edit.
    const Resume &r = m_working;
    if (id == QLatin1String("personal-info"))
        return Opening{Kind::PersonalInfo, Target::personalInfo, resumefields::toMap(r.personalInfo),
                       shownTitle(titles.personalInfoSectionTitle)};
    if (id == QLatin1String("experience"))
        return Opening{Kind::Experience, Target::experience, resumefields::entries(r, ResumeListSection::experience),
                       shownTitle(titles.professionalExperienceSectionTitle)};
    if (id == QLatin1String("education"))
        return Opening{Kind::Education, Target::education, resumefields::entries(r, ResumeListSection::education),
                       shownTitle(titles.educationSectionTitle)};
    if (id == QLatin1String("projects"))
        return Opening{Kind::Projects, Target::projects, resumefields::entries(r, ResumeListSection::projects),
                       shownTitle(titles.projectsSectionTitle)};
    // Has to be tested before the prefix below, which "custom-new" also matches; there "new" would
    // fail to parse as a number and the id would be refused.
    if (id == kCustomNew)
        return Opening{Kind::CustomSection, Target::newCustomSection, resumefields::toMap(ResumeCustomSectionItem{}),
                       QString()};
    if (id.startsWith(kCustomPrefix)) {
        bool ok = false;
        const int index = id.mid(kCustomPrefix.size()).toInt(&ok);
        const auto custom = r.customSections.value_or(QList<ResumeCustomSectionItem>());
        // With two custom sections, "custom-1" passes while "custom-2", "custom-x" and "custom--1"
        // are refused.
        if (!ok || index < 0 || index >= custom.size())
            return std::nullopt;
        return Opening{Kind::CustomSection, Target::customSection, resumefields::toMap(custom.at(index)),
                       custom.at(index).sectionTitle, index};
    }
    return std::nullopt;
}

// The route carries no index for an existing custom section; that travels in the callback made by
// editorExtra(). An id that opens nothing gives an empty route.
QString ResumeDocumentEditor::editorRoute(const QString &id) const
{
    const auto open = opening(id);
    if (!open)
        return {};
    switch (open->target) {
    case ResumeEditCallback::Target::personalInfo:
        return QStringLiteral("/resumes/editor/personal-info");
    case ResumeEditCallback::Target::experience:
        return QStringLiteral("/resumes/editor/experience");
    case ResumeEditCallback::Target::education:
        return QStringLiteral("/resumes/editor/education");
    case ResumeEditCallback::Target::projects:
        return QStringLiteral("/resumes/editor/project");
    case ResumeEditCallback::Target::newCustomSection:
        return QStringLiteral("/resumes/editor/custom-section");
    case ResumeEditCallback::Target::customSection:
        break;
    }
    return QStringLiteral("/resumes/editor/custom-section-existing");
}

QVariant ResumeDocumentEditor::editorExtra(const QString &id)
{
    const auto open = opening(id);
    if (!open || !m_editable)
        return {};
    // The callback takes the position and the section as it is now, the pair that
    // replaceCustomSection() and removeCustomSection() compare with the list before they change
    // it.
    auto *callback = new ResumeEditCallback(this, open->target, open->customIndex,
                                            resumefields::customSection(open->value.toMap()));
    ResumeSectionEditorRouteExtra extra;
    extra.onSave = callback;
    extra.value = open->value;
    extra.sectionTitle = open->title;
    // New and deletable exclude each other: a new section has nothing to delete yet, and deletion
    // is offered for existing custom sections alone.
    extra.isNew = open->target == ResumeEditCallback::Target::newCustomSection;
    extra.canDelete = open->target == ResumeEditCallback::Target::customSection;
    return QVariant::fromValue(extra);
}

ResumeSectionEditorViewModel *ResumeDocumentEditor::openDialogEditor(const QString &id)
{
    const auto open = opening(id);
    if (!open || !m_editable)
        return nullptr;
    // One dialog editor exists at a time, so a pointer returned earlier is dead after this. An id
    // that cannot be opened has already returned above and leaves the current dialog alone.
    delete m_dialog;
    auto *callback = new ResumeEditCallback(this, open->target, open->customIndex,
                                            resumefields::customSection(open->value.toMap()));
    const bool isNew = open->target == ResumeEditCallback::Target::newCustomSection;
    m_dialog = new ResumeSectionEditorViewModel(open->kind, open->value, open->title, callback, isNew,
                                                open->target == ResumeEditCallback::Target::customSection, true, this);
    // Ties the callback to the dialog's life, so replacing the dialog removes its callback too.
    callback->setParent(m_dialog);
    return m_dialog;
}

void ResumeDocumentEditor::update(Resume copy)
{
    // The exchange installs the new copy and hands back the one before it. The base is thus the
    // previous working copy: edits from A to B to C emit (B, A) and then (C, B).
    const Resume base = std::exchange(m_working, std::move(copy));
    syncRows();
    emit changed();
    emit resumeEdited(m_working, base);
}

void ResumeDocumentEditor::applyPersonalInfo(const ResumePersonalInfo &value)
{
    // Built from the working copy rather than m_resume, so earlier edits to other sections are
    // carried along.
    update(m_working.copyWith({.personalInfo = value}));
}

void ResumeDocumentEditor::applyEntries(ResumeListSection section, const QVariantList &entries)
{
    update(resumefields::withEntries(m_working, section, entries));
}

void ResumeDocumentEditor::appendCustomSection(const ResumeCustomSectionItem &section)
{
    // An absent list is treated as empty. The new section goes to the end, so with two already
    // there it gets the id "custom-2" and the other ids hold.
    auto list = m_working.customSections.value_or(QList<ResumeCustomSectionItem>());
    list.append(section);
    Resume::Changes changes;
    changes.customSections = std::optional(list);
    update(m_working.copyWith(changes));
}

bool ResumeDocumentEditor::replaceCustomSection(int index, const ResumeCustomSectionItem &original,
                                                const ResumeCustomSectionItem &section)
{
    auto list = m_working.customSections.value_or(QList<ResumeCustomSectionItem>());
    // The index alone is not enough, because the list may have changed while the editor was open.
    // If section 0 was removed meanwhile, index 1 may now hold a different section; the comparison
    // then fails and nothing is changed or emitted.
    if (index < 0 || index >= list.size() || list.at(index) != original)
        return false;
    list[index] = section;
    Resume::Changes changes;
    changes.customSections = std::optional(list);
    update(m_working.copyWith(changes));
    return true;
}

bool ResumeDocumentEditor::removeCustomSection(int index, const ResumeCustomSectionItem &original)
{
    auto list = m_working.customSections.value_or(QList<ResumeCustomSectionItem>());
    // The same test as for replacing, so a stale editor cannot delete a section whose content
    // differs from the one it opened.
    if (index < 0 || index >= list.size() || list.at(index) != original)
        return false;
    // Later sections move down by one, which changes their ids; update() rebuilds the rows so the
    // new ids are shown.
    list.removeAt(index);
    Resume::Changes changes;
    changes.customSections = std::optional(list);
    update(m_working.copyWith(changes));
    return true;
}
