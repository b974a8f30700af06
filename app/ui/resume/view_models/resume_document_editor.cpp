#include "resume_document_editor.h"

namespace {

const QString kCustomPrefix = QStringLiteral("custom-");
const QString kCustomNew = QStringLiteral("custom-new");

QVariantMap sectionEntry(const QString &id, const QString &title, const QString &kind)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("kind"), kind}};
}

} // namespace

ResumeDocumentEditor::ResumeDocumentEditor(Resume resume, bool editable, QObject *parent)
    : QObject(parent), m_resume(std::move(resume)), m_working(m_resume), m_editable(editable)
{
}

void ResumeDocumentEditor::setResume(const Resume &resume)
{
    if (resume == m_resume)
        return;
    m_resume = resume;
    m_working = resume;
    emit changed();
}

QVariantMap ResumeDocumentEditor::personalInfo() const
{
    return resumefields::toMap(workingCopy().personalInfo);
}

QUrl ResumeDocumentEditor::avatarUrl() const
{
    const QUrl url(workingCopy().personalInfo.avatar, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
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
    return name.left(length).toUpper();
}

QVariantList ResumeDocumentEditor::experiences() const
{
    return resumefields::entries(workingCopy(), ResumeListSection::experience);
}

QVariantList ResumeDocumentEditor::educationList() const
{
    return resumefields::entries(workingCopy(), ResumeListSection::education);
}

QVariantList ResumeDocumentEditor::projects() const
{
    return resumefields::entries(workingCopy(), ResumeListSection::projects);
}

QVariantList ResumeDocumentEditor::customSections() const
{
    QVariantList out;
    for (const auto &section : workingCopy().customSections.value_or(QList<ResumeCustomSectionItem>()))
        out.append(resumefields::toMap(section));
    return out;
}

QVariantList ResumeDocumentEditor::sections() const
{
    const Resume &r = workingCopy();
    QVariantList out{sectionEntry(QStringLiteral("personal-info"), r.metadata.personalInfoSectionTitle,
                                  QStringLiteral("personal-info"))};
    if (r.professionalExperience && !r.professionalExperience->isEmpty())
        out.append(sectionEntry(QStringLiteral("experience"), r.metadata.professionalExperienceSectionTitle,
                                QStringLiteral("experience")));
    if (r.education && !r.education->isEmpty())
        out.append(sectionEntry(QStringLiteral("education"), r.metadata.educationSectionTitle,
                                QStringLiteral("education")));
    if (r.projects && !r.projects->isEmpty())
        out.append(
            sectionEntry(QStringLiteral("projects"), r.metadata.projectsSectionTitle, QStringLiteral("projects")));
    const auto custom = r.customSections.value_or(QList<ResumeCustomSectionItem>());
    for (qsizetype i = 0; i < custom.size(); ++i) {
        QVariantMap entry = sectionEntry(kCustomPrefix + QString::number(i), custom.at(i).sectionTitle,
                                         QStringLiteral("custom"));
        entry.insert(QStringLiteral("index"), int(i));
        entry.insert(QStringLiteral("content"), custom.at(i).sectionContent);
        out.append(entry);
    }
    return out;
}

std::optional<ResumeDocumentEditor::Opening> ResumeDocumentEditor::opening(const QString &id) const
{
    using Kind = ResumeSectionEditorViewModel::Kind;
    using Target = ResumeEditCallback::Target;
    // Section titles come from the resume handed in, as the captions show them.
    const ResumeMetadata &titles = m_resume.metadata;
    const Resume &r = m_working;
    if (id == QLatin1String("personal-info"))
        return Opening{Kind::PersonalInfo, Target::personalInfo, resumefields::toMap(r.personalInfo),
                       titles.personalInfoSectionTitle};
    if (id == QLatin1String("experience"))
        return Opening{Kind::Experience, Target::experience, experiences(), titles.professionalExperienceSectionTitle};
    if (id == QLatin1String("education"))
        return Opening{Kind::Education, Target::education, educationList(), titles.educationSectionTitle};
    if (id == QLatin1String("projects"))
        return Opening{Kind::Projects, Target::projects, projects(), titles.projectsSectionTitle};
    if (id == kCustomNew)
        return Opening{Kind::CustomSection, Target::newCustomSection, resumefields::toMap(ResumeCustomSectionItem{}),
                       QString()};
    if (id.startsWith(kCustomPrefix)) {
        bool ok = false;
        const int index = id.mid(kCustomPrefix.size()).toInt(&ok);
        const auto custom = r.customSections.value_or(QList<ResumeCustomSectionItem>());
        if (!ok || index < 0 || index >= custom.size())
            return std::nullopt;
        return Opening{Kind::CustomSection, Target::customSection, resumefields::toMap(custom.at(index)),
                       custom.at(index).sectionTitle, index};
    }
    return std::nullopt;
}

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

QVariantMap ResumeDocumentEditor::editorExtra(const QString &id)
{
    const auto open = opening(id);
    if (!open || !m_editable)
        return {};
    auto *callback = new ResumeEditCallback(this, open->target, open->customIndex,
                                            resumefields::customSection(open->value.toMap()));
    const QVariant onSave = QVariant::fromValue<QObject *>(callback);
    using Target = ResumeEditCallback::Target;
    switch (open->target) {
    case Target::personalInfo:
        return {{QStringLiteral("personalInfo"), open->value}, {QStringLiteral("onSave"), onSave},
                {QStringLiteral("sectionTitle"), open->title}};
    case Target::experience:
        return {{QStringLiteral("experiences"), open->value}, {QStringLiteral("onSave"), onSave},
                {QStringLiteral("sectionTitle"), open->title}};
    case Target::education:
        return {{QStringLiteral("educationList"), open->value}, {QStringLiteral("onSave"), onSave},
                {QStringLiteral("sectionTitle"), open->title}};
    case Target::projects:
        return {{QStringLiteral("projects"), open->value}, {QStringLiteral("onSave"), onSave},
                {QStringLiteral("sectionTitle"), open->title}};
    case Target::newCustomSection:
        return {{QStringLiteral("isNew"), true}, {QStringLiteral("section"), open->value},
                {QStringLiteral("onSave"), onSave}};
    case Target::customSection:
        break;
    }
    return {{QStringLiteral("isNew"), false}, {QStringLiteral("section"), open->value},
            {QStringLiteral("onSave"), onSave}, {QStringLiteral("onDelete"), onSave}};
}

ResumeSectionEditorViewModel *ResumeDocumentEditor::openDialogEditor(const QString &id)
{
    const auto open = opening(id);
    if (!open || !m_editable)
        return nullptr;
    delete m_dialog;
    auto *callback = new ResumeEditCallback(this, open->target, open->customIndex,
                                            resumefields::customSection(open->value.toMap()));
    const bool isNew = open->target == ResumeEditCallback::Target::newCustomSection;
    m_dialog = new ResumeSectionEditorViewModel(open->kind, open->value, open->title, callback, isNew,
                                                open->target == ResumeEditCallback::Target::customSection, true, this);
    callback->setParent(m_dialog);
    return m_dialog;
}

void ResumeDocumentEditor::update(Resume copy)
{
    m_working = std::move(copy);
    emit changed();
    emit resumeEdited(m_working);
}

void ResumeDocumentEditor::applyPersonalInfo(const ResumePersonalInfo &value)
{
    update(m_working.copyWith({.personalInfo = value}));
}

void ResumeDocumentEditor::applyEntries(ResumeListSection section, const QVariantList &entries)
{
    update(resumefields::withEntries(m_working, section, entries));
}

void ResumeDocumentEditor::appendCustomSection(const ResumeCustomSectionItem &section)
{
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
    if (index < 0 || index >= list.size() || list.at(index) != original)
        return false;
    list.removeAt(index);
    Resume::Changes changes;
    changes.customSections = std::optional(list);
    update(m_working.copyWith(changes));
    return true;
}
