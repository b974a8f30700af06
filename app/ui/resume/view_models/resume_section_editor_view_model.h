#pragma once

#include "routing/route_leave_check.h"
#include "ui/resume/view_models/resume_entry_list_model.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ResumeDocumentEditor;

// What an editor hands its result to: the resume view that opened it, for one section.
// A page editor receives it as "onSave" (and "onDelete") in its route extra. An existing
// custom section is found again by its position, and only while it still holds what the
// editor was opened with; once deleted, a later save of the same editor is ignored.
class ResumeEditCallback : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the resume view")
public:
    enum class Target { personalInfo, experience, education, projects, newCustomSection, customSection };

    ResumeEditCallback(ResumeDocumentEditor *editor, Target target, int customIndex = -1,
                       ResumeCustomSectionItem original = {});

    Target target() const { return m_target; }
    Q_INVOKABLE void save(const QVariant &value);
    Q_INVOKABLE void remove();

private:
    QPointer<ResumeDocumentEditor> m_editor;
    Target m_target;
    int m_customIndex;
    ResumeCustomSectionItem m_original;
    bool m_deleted = false;
};

// One section editor, a page (narrow windows) or a dialog (wide ones): a private working
// copy of the section and the unsaved-changes rule. It never stores anything; saving hands
// the value to its callback. As a page, a navigation that would take it away with changes
// (a quit) puts the same question as its back does.
class ResumeSectionEditorViewModel : public QObject, public RouteLeaveCheck {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveCheck)
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table or the resume view")
    Q_PROPERTY(Kind kind READ kind CONSTANT FINAL)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString sectionTitle READ sectionTitle CONSTANT FINAL)
    Q_PROPERTY(bool isNew READ isNew CONSTANT FINAL)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT FINAL)
    Q_PROPERTY(ResumeEntryListModel *entries READ entries CONSTANT FINAL)
    Q_PROPERTY(bool dirty READ dirty NOTIFY dirtyChanged FINAL)
    Q_PROPERTY(bool leavePromptOpen READ leavePromptOpen NOTIFY leavePromptOpenChanged FINAL)
public:
    enum class Kind { PersonalInfo, Experience, Education, Projects, CustomSection };
    Q_ENUM(Kind)

    // A page editor from its route extra; nullptr when the extra does not fit.
    // The editor a route's path opens; nothing for a path of no editor.
    static std::optional<Kind> kindForPath(const QString &path);
    // `keepOne`: the list keeps at least one entry (the dialogs).
    ResumeSectionEditorViewModel(Kind kind, QVariant value, QString sectionTitle, ResumeEditCallback *callback,
                                 bool isNew, bool canDelete, bool keepOne, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString title() const;
    QString dialogTitle() const;
    QString sectionTitle() const { return m_sectionTitle; }
    bool isNew() const { return m_isNew; }
    bool canDelete() const { return m_canDelete; }
    // A field of the contact block or custom section as it opened; empty for other names.
    Q_INVOKABLE QString initialText(const QString &field) const;
    ResumeEntryListModel *entries() const { return m_entries; }
    bool dirty() const { return m_dirty; }
    bool leavePromptOpen() const { return m_leavePromptOpen; }
    // The value as the fields stand.
    QVariant value() const;

    Q_INVOKABLE void setField(const QString &field, const QString &text);
    // A caret or selection move: it counts as a change in the contact and custom editors.
    Q_INVOKABLE void touch();
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();
    // Back, Escape or the app bar's back: closes at once unless something changed.
    Q_INVOKABLE void requestLeave();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void dismissLeavePrompt();
    // Unchanged or already closing: yes at once. Else the leave prompt: Save (the edit is
    // handed on) and Discard let it go, dismissing keeps it.
    QCoro::Task<bool> mayLeave() override;

signals:
    // The language changed: the titles read anew.
    void textsChanged();
    void dirtyChanged();
    void leavePromptOpenChanged();
    // The page closes itself.
    void closeRequested();

private:
    void markDirty();
    void setLeavePromptOpen(bool open);
    void close();
    void answerLeave(bool leave);

    Kind m_kind;
    QString m_sectionTitle;
    QPointer<ResumeEditCallback> m_callback;
    bool m_isNew;
    bool m_canDelete;
    QVariantMap m_initial;
    QVariantMap m_fields;
    ResumeEntryListModel *m_entries = nullptr;
    bool m_dirty = false;
    bool m_leavePromptOpen = false;
    bool m_closing = false;
    // Put by navigations that ask this page; answered "stay" when this goes.
    LeaveQuestion m_leaveQuestion;
};

