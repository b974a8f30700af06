/*
 * Runs one resume section editor on a private copy of its section, and carries the result back to
 * the document. The constructor picks one of two forms: an entry list model for experience,
 * education and projects, or a text field map for the contact block and custom sections. Edits
 * only mark the editor dirty; save() passes value() to the callback, which turns it into the
 * document editor call for its target. Leaving while dirty goes through one prompt, whether the
 * user or a navigation asked for it.
 */
#include "resume_section_editor_view_model.h"

#include "ui/resume/view_models/resume_document_editor.h"
#include "routing/resume_route_extras.h"
#include "utils/language_change.h"

ResumeEditCallback::ResumeEditCallback(ResumeDocumentEditor *editor, Target target, int customIndex,
                                       ResumeCustomSectionItem original)
    : QObject(editor), m_editor(editor), m_target(target), m_customIndex(customIndex),
      m_original(std::move(original))
{
}

void ResumeEditCallback::save(const QVariant &value)
{
    // m_editor is a QPointer, so a save after the document editor is gone does nothing.
    if (!m_editor || m_deleted)
        return;
    switch (m_target) {
    case Target::personalInfo:
        m_editor->applyPersonalInfo(resumefields::personalInfo(value.toMap()));
        return;
    case Target::experience:
        m_editor->applyEntries(ResumeListSection::experience, value.toList());
        return;
    case Target::education:
        m_editor->applyEntries(ResumeListSection::education, value.toList());
        return;
    case Target::projects:
        m_editor->applyEntries(ResumeListSection::projects, value.toList());
        return;
    case Target::newCustomSection:
        m_editor->appendCustomSection(resumefields::customSection(value.toMap()));
        return;
    case Target::customSection:
        // The index alone could point at another section after a change to the list, so the
        // original content goes along to identify the right one.
        m_editor->replaceCustomSection(m_customIndex, m_original, resumefields::customSection(value.toMap()));
        return;
    }
}

void ResumeEditCallback::remove()
{
    if (!m_editor || m_deleted || m_target != Target::customSection)
        return;
    // Stays false when the editor reports no removal, so a later save of the same editor still
    // goes through.
    m_deleted = m_editor->removeCustomSection(m_customIndex, m_original);
}

namespace {

// Decides which form an editor takes: a section here gets an entry list model, nullopt means a map
// of text fields.
std::optional<ResumeListSection> listSection(ResumeSectionEditorViewModel::Kind kind)
{
    using Kind = ResumeSectionEditorViewModel::Kind;
    switch (kind) {
    case Kind::Experience:
        return ResumeListSection::experience;
    case Kind::Education:
        return ResumeListSection::education;
    case Kind::Projects:
        return ResumeListSection::projects;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<ResumeSectionEditorViewModel::Kind> ResumeSectionEditorViewModel::kindForPath(const QString &path)
{
    using Kind = ResumeSectionEditorViewModel::Kind;
    if (path == QLatin1String("/resumes/editor/personal-info"))
        return Kind::PersonalInfo;
    if (path == QLatin1String("/resumes/editor/experience"))
        return Kind::Experience;
    if (path == QLatin1String("/resumes/editor/education"))
        return Kind::Education;
    if (path == QLatin1String("/resumes/editor/project"))
        return Kind::Projects;
    // A prefix match, unlike the others, so longer paths that begin this way open the same editor.
    if (path.startsWith(QLatin1String("/resumes/editor/custom-section")))
        return Kind::CustomSection;
    return std::nullopt;
}

ResumeSectionEditorViewModel::ResumeSectionEditorViewModel(Kind kind, QVariant value, QString sectionTitle,
                                                           ResumeEditCallback *callback, bool isNew, bool canDelete,
                                                           bool keepOne, QObject *parent)
    : QObject(parent), m_kind(kind), m_sectionTitle(std::move(sectionTitle)), m_callback(callback), m_isNew(isNew),
      m_canDelete(canDelete)
{
    // The titles use tr() on each read, so a language change only needs the notification.
    followLanguageChanges(this, [this] { emit textsChanged(); });
    if (const auto section = listSection(kind)) {
        m_entries = new ResumeEntryListModel(*section, value.toList(), m_sectionTitle, keepOne, this);
        connect(m_entries, &ResumeEntryListModel::edited, this, &ResumeSectionEditorViewModel::markDirty);
    } else {
        // Exactly the section's fields, each as text.
        m_initial = kind == Kind::PersonalInfo ? resumefields::toMap(resumefields::personalInfo(value.toMap()))
                                               : resumefields::toMap(resumefields::customSection(value.toMap()));
        // The two maps start equal: m_initial keeps the opening texts, while setField() changes
        // m_fields alone.
        m_fields = m_initial;
    }
}

QString ResumeSectionEditorViewModel::initialText(const QString &field) const
{
    return m_initial.value(field).toString();
}

QString ResumeSectionEditorViewModel::title() const
{
    if (m_kind != Kind::CustomSection)
        return m_sectionTitle;
    return m_isNew ? tr("Add custom section") : m_initial.value(QStringLiteral("sectionTitle")).toString();
}

QString ResumeSectionEditorViewModel::dialogTitle() const
{
    if (m_kind == Kind::CustomSection && !m_isNew && !title().isEmpty())
        return title();
    return m_kind == Kind::CustomSection ? tr("Add custom section") : m_sectionTitle;
}

QVariant ResumeSectionEditorViewModel::value() const
{
    // m_entries is set once in the constructor, so an editor hands over the same form, list or
    // map, for its whole life.
    return m_entries ? QVariant(m_entries->entries()) : QVariant(m_fields);
}

void ResumeSectionEditorViewModel::setField(const QString &field, const QString &text)
{
    // Unknown names are refused, so the map keeps exactly the keys it opened with. The avatar
    // cannot be changed through here, and list editors have no fields at all.
    if (m_entries || !m_fields.contains(field) || field == QLatin1String("avatar"))
        return;
    m_fields.insert(field, text);
    // The text is not compared with the old one: typing a letter and deleting it again still
    // leaves the editor dirty.
    markDirty();
}

void ResumeSectionEditorViewModel::touch()
{
    // List editors become dirty through the model's edited signal instead.
    if (!m_entries)
        markDirty();
}

QCoro::Task<bool> ResumeSectionEditorViewModel::mayLeave()
{
    // m_dirty stays true after a save or discard, so m_closing is what lets the page's own closing
    // pass without a second prompt.
    if (!m_dirty || m_closing)
        co_return true;
    co_return co_await m_leaveQuestion.ask([this] { setLeavePromptOpen(true); });
}

void ResumeSectionEditorViewModel::answerLeave(bool leave)
{
    // The navigation goes on once this page has closed itself.
    m_leaveQuestion.answer(leave);
}

void ResumeSectionEditorViewModel::close()
{
    // Set before the signal, because a listener may start a navigation that calls mayLeave() at
    // once.
    m_closing = true;
    emit closeRequested();
}

void ResumeSectionEditorViewModel::save()
{
    answerLeave(true);
    setLeavePromptOpen(false);
    if (m_callback)
        m_callback->save(value());
    close();
}

void ResumeSectionEditorViewModel::remove()
{
    // Leaves this view model's own state alone: neither the dirty flag nor the prompt changes, and
    // no close is requested.
    if (m_canDelete && m_callback)
        m_callback->remove();
}

void ResumeSectionEditorViewModel::requestLeave()
{
    if (!m_dirty) {
        close();
        return;
    }
    setLeavePromptOpen(true);
}

void ResumeSectionEditorViewModel::discard()
{
    answerLeave(true);
    setLeavePromptOpen(false);
    close();
}

void ResumeSectionEditorViewModel::dismissLeavePrompt()
{
    // The prompt closes before the answer goes out, so a question put in response would open it
    // anew instead of being closed underneath.
    setLeavePromptOpen(false);
    answerLeave(false);
}

void ResumeSectionEditorViewModel::markDirty()
{
    // Nothing sets m_dirty back to false, so dirtyChanged is emitted at most once per editor.
    if (m_dirty)
        return;
    m_dirty = true;
    emit dirtyChanged();
}

void ResumeSectionEditorViewModel::setLeavePromptOpen(bool open)
{
    if (m_leavePromptOpen == open)
        return;
    m_leavePromptOpen = open;
    emit leavePromptOpenChanged();
}
