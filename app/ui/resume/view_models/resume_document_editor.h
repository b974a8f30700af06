#pragma once

#include "domain/models/resume/resume.h"
#include "ui/core/models/row_list_model.h"
#include "ui/resume/view_models/resume_section_editor_view_model.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// One drawn section of the resume view. kind is the id's stem ("personal-info",
// "experience", "education", "projects", "custom"); content only for a custom section.
struct ResumeSectionRow {
    QString sectionId;
    QString title;
    QString kind;
    QString content;
    bool operator==(const ResumeSectionRow &) const = default;
};

// One entry of a list section as the view draws it: the heading (company, school or
// project name) and the line under it (position, degree or role).
struct ResumeEntryRow {
    int entryIndex = 0; // entries have no identity of their own: a row is its place
    QString heading;
    QString subheading;
    QString duration;
    QString location;
    QString description;
    bool operator==(const ResumeEntryRow &) const = default;
};

// The resume view's state: the resume handed in and the working copy that every editor's
// result replaces one part of. It saves nothing: each applied edit is announced once with
// the new copy (resumeEdited), and the owner queues the save. Living in the owner's view
// model, the working copy survives the view's switch between its narrow and wide builds.
class ResumeDocumentEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to the screen that shows the resume")
    Q_PROPERTY(bool editable READ editable CONSTANT FINAL)
    // The contact block.
    Q_PROPERTY(QString personName READ personName NOTIFY changed FINAL)
    Q_PROPERTY(QString phone READ phone NOTIFY changed FINAL)
    Q_PROPERTY(QString email READ email NOTIFY changed FINAL)
    Q_PROPERTY(QString other READ other NOTIFY changed FINAL)
    // The resume names an avatar; avatarUrl is its address when it is an http(s) one, and
    // nothing else is loaded.
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed FINAL)
    Q_PROPERTY(QUrl avatarUrl READ avatarUrl NOTIFY changed FINAL)
    // The initial shown when the avatar cannot be loaded.
    Q_PROPERTY(QString avatarInitial READ avatarInitial NOTIFY changed FINAL)
    // Rows: heading, subheading, duration, location, description.
    Q_PROPERTY(RowListModel *experiences READ experienceRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *educationList READ educationRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *projects READ projectRows CONSTANT FINAL)
    // Rows: sectionTitle, sectionContent.
    Q_PROPERTY(RowListModel *customSections READ customSectionRows CONSTANT FINAL)
    // The drawn sections in order. Rows: sectionId, title, kind, content.
    Q_PROPERTY(RowListModel *sections READ sectionRows CONSTANT FINAL)
public:
    explicit ResumeDocumentEditor(Resume resume, bool editable, QObject *parent = nullptr);

    bool editable() const { return m_editable; }
    const Resume &resume() const { return m_resume; }
    const Resume &workingCopy() const { return m_editable ? m_working : m_resume; }
    // A different resume replaces the working copy; an equal one keeps the edits.
    void setResume(const Resume &resume);

    QString personName() const { return workingCopy().personalInfo.name; }
    QString phone() const { return workingCopy().personalInfo.phone; }
    QString email() const { return workingCopy().personalInfo.email; }
    QString other() const { return workingCopy().personalInfo.other; }
    bool hasAvatar() const { return !workingCopy().personalInfo.avatar.isEmpty(); }
    QUrl avatarUrl() const;
    QString avatarInitial() const;
    RowList<ResumeEntryRow> *experienceRows() const { return m_experiences; }
    RowList<ResumeEntryRow> *educationRows() const { return m_education; }
    RowList<ResumeEntryRow> *projectRows() const { return m_projects; }
    RowList<ResumeCustomSectionItem> *customSectionRows() const { return m_customSections; }
    RowList<ResumeSectionRow> *sectionRows() const { return m_sections; }
    // The drawn sections of the working copy.
    QList<ResumeSectionRow> sections() const;

    // The page editor of a section ("personal-info", "experience", "education", "projects",
    // "custom-<index>", "custom-new"): its route and its extra; an empty route for an id
    // that names no section.
    // The extra holds a ResumeSectionEditorRouteExtra; nothing when the view is not editable.
    Q_INVOKABLE QString editorRoute(const QString &sectionId) const;
    Q_INVOKABLE QVariant editorExtra(const QString &sectionId);
    // The dialog editor of a section; it lives until the next one opens or the view goes.
    Q_INVOKABLE ResumeSectionEditorViewModel *openDialogEditor(const QString &sectionId);

    // The edits, as the editors' callbacks apply them.
    void applyPersonalInfo(const ResumePersonalInfo &value);
    void applyEntries(ResumeListSection section, const QVariantList &entries);
    void appendCustomSection(const ResumeCustomSectionItem &section);
    // At `index` when it still holds `original`; answers whether it did.
    bool replaceCustomSection(int index, const ResumeCustomSectionItem &original,
                              const ResumeCustomSectionItem &section);
    bool removeCustomSection(int index, const ResumeCustomSectionItem &original);

signals:
    void changed();
    // The new working copy, and the one the edit was made on.
    void resumeEdited(const Resume &resume, const Resume &base);

private:
    struct Opening {
        ResumeSectionEditorViewModel::Kind kind;
        ResumeEditCallback::Target target;
        QVariant value;
        QString title;
        int customIndex = -1;
    };
    std::optional<Opening> opening(const QString &sectionId) const;
    void update(Resume copy);
    // The rows follow the working copy; a row changes only where its values did.
    void syncRows();

    Resume m_resume;
    Resume m_working;
    bool m_editable;
    QPointer<ResumeSectionEditorViewModel> m_dialog;
    RowList<ResumeEntryRow> *m_experiences;
    RowList<ResumeEntryRow> *m_education;
    RowList<ResumeEntryRow> *m_projects;
    RowList<ResumeCustomSectionItem> *m_customSections;
    RowList<ResumeSectionRow> *m_sections;
};
