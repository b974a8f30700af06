#pragma once

#include "domain/models/resume/resume.h"
#include "ui/resume/view_models/resume_section_editor_view_model.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The resume view's state: the resume handed in and the working copy that every editor's
// result replaces one part of. It saves nothing: each applied edit is announced once with
// the new copy (resumeEdited), and the owner queues the save. Living in the owner's view
// model, the working copy survives the view's switch between its narrow and wide builds.
class ResumeDocumentEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to the screen that shows the resume")
    Q_PROPERTY(bool editable READ editable CONSTANT FINAL)
    Q_PROPERTY(QVariantMap personalInfo READ personalInfo NOTIFY changed FINAL)
    // The avatar's address when it is an http(s) one; nothing else is loaded.
    Q_PROPERTY(QUrl avatarUrl READ avatarUrl NOTIFY changed FINAL)
    // The initial shown when the avatar cannot be loaded.
    Q_PROPERTY(QString avatarInitial READ avatarInitial NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList experiences READ experiences NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList educationList READ educationList NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList projects READ projects NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList customSections READ customSections NOTIFY changed FINAL)
    // The drawn sections in order: {id, title, kind}; kind is the id's stem.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed FINAL)
public:
    explicit ResumeDocumentEditor(Resume resume, bool editable, QObject *parent = nullptr);

    bool editable() const { return m_editable; }
    const Resume &resume() const { return m_resume; }
    const Resume &workingCopy() const { return m_editable ? m_working : m_resume; }
    // A different resume replaces the working copy; an equal one keeps the edits.
    void setResume(const Resume &resume);

    QVariantMap personalInfo() const;
    QUrl avatarUrl() const;
    QString avatarInitial() const;
    QVariantList experiences() const;
    QVariantList educationList() const;
    QVariantList projects() const;
    QVariantList customSections() const;
    QVariantList sections() const;

    // The page editor of a section ("personal-info", "experience", "education", "projects",
    // "custom-<index>", "custom-new"): its route and its extra; an empty route for an id
    // that names no section.
    Q_INVOKABLE QString editorRoute(const QString &sectionId) const;
    Q_INVOKABLE QVariantMap editorExtra(const QString &sectionId);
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
    void resumeEdited(const Resume &resume);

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

    Resume m_resume;
    Resume m_working;
    bool m_editable;
    QPointer<ResumeSectionEditorViewModel> m_dialog;
};
