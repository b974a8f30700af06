#pragma once

#include "domain/models/interview/qa_pair.h"
#include "routing/route_leave_check.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "utils/command.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class NotificationManager;

// One knowledge-base item in an editor, as a page or a dialog. Saving checks that neither
// text is blank, stores a new item or changes the given one through the knowledge base's
// commands and reports the outcome with a toast; the dialog saves trimmed texts, the page
// the texts as typed. As a page, a navigation that would take it away with changed texts (a
// quit) puts the page's own save-changes question first.
class KnowledgeBaseItemEditor : public QObject, public RouteLeaveCheck {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveCheck)
    QML_ELEMENT
    QML_UNCREATABLE("Made by its knowledge-base screen")
    Q_PROPERTY(bool creating READ creating CONSTANT FINAL)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged FINAL)
    Q_PROPERTY(QString initialQuestion READ initialQuestion CONSTANT FINAL)
    Q_PROPERTY(QString initialAnswer READ initialAnswer CONSTANT FINAL)
    // Runs with {question, answer}; Ok(true) once saved, when the editor closes.
    Q_PROPERTY(CommandBase *save READ saveBase CONSTANT FINAL)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged FINAL)
    // The texts as the page's fields hold them; the item's own until edited.
    Q_PROPERTY(QString draftQuestion READ draftQuestion WRITE setDraftQuestion NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString draftAnswer READ draftAnswer WRITE setDraftAnswer NOTIFY draftChanged FINAL)

public:
    enum class Form { page, dialog };
    struct Draft {
        QString question;
        QString answer;
    };

    KnowledgeBaseItemEditor(KnowledgeBaseViewModel *knowledgeBase, std::optional<QaPair> qaPair,
                            const QString &initialQuestion, Form form, NotificationManager *notifications,
                            QObject *parent = nullptr);

    bool creating() const { return !m_given; }
    QString title() const;
    QString initialQuestion() const { return m_initial.question; }
    QString initialAnswer() const { return m_initial.answer; }
    bool saving() const { return m_save->running(); }
    Command1<bool, Draft> *saveCommand() const { return m_save; }

    // Whether the texts differ from the item's, white space included.
    Q_INVOKABLE bool isModified(const QString &question, const QString &answer) const;

    QString draftQuestion() const { return m_draftQuestion; }
    QString draftAnswer() const { return m_draftAnswer; }
    void setDraftQuestion(const QString &text);
    void setDraftAnswer(const QString &text);
    // Unchanged: yes at once; saving: no. Else the page asks (leaveAsked): Discard lets it go
    // (answerLeave), Save lets it go once saved, anything else keeps it.
    QCoro::Task<bool> mayLeave() override;
    Q_INVOKABLE void answerLeave(bool leave);

    static QString blankMessage();
    static QString failedMessage();
    static QString savedMessage();

signals:
    // The language changed: the title reads anew.
    void textsChanged();
    void savingChanged();
    // A save succeeded: the editor closes.
    void saved();
    void draftChanged();
    // The page shows its save-changes question for a navigation.
    void leaveAsked();

private:
    CommandBase *saveBase() const { return m_save; }
    QCoro::Task<Result<bool>> _save(Draft draft);
    QCoro::Task<Result<bool>> _store(Draft draft);
    void toast(bool error, const QString &message);

    QPointer<KnowledgeBaseViewModel> m_knowledgeBase;
    bool m_given;
    QaPair m_initial;
    Form m_form;
    QPointer<NotificationManager> m_notifications;
    Command1<bool, Draft> *m_save;
    QString m_draftQuestion;
    QString m_draftAnswer;
    // Put by navigations that ask this page; answered "stay" when this goes.
    LeaveQuestion m_leaveQuestion;
};
