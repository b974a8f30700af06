#pragma once

#include "routing/route_leave_check.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"
#include "utils/command.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppRouter;
class KnowledgeBaseViewModel;
class NotificationManager;

// One likely question answered in the user's words and stored as a new knowledge-base item.
// Owns a knowledge-base view model of its own for its life (the capacity and the store
// command); a successful save marks the question in the home's index. As a page, a navigation
// that would take it away with a written answer asks the page's own discard question first.
class WriteMyAnswerViewModel : public QObject, public RouteLeaveCheck {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveCheck)
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen or the route")
    Q_PROPERTY(QString question READ question CONSTANT FINAL)
    Q_PROPERTY(QString topic READ topic CONSTANT FINAL)
    Q_PROPERTY(KnowledgeBaseViewModel *knowledgeBase READ knowledgeBase CONSTANT FINAL)
    // Runs with the answer text; Ok(true) once stored, when the view closes.
    Q_PROPERTY(CommandBase *save READ saveBase CONSTANT FINAL)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged FINAL)
    Q_PROPERTY(bool full READ full NOTIFY capacityChanged FINAL)
    Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY capacityChanged FINAL)
    // The usage line shows only with a snapshot that has room.
    Q_PROPERTY(bool showsUsage READ showsUsage NOTIFY capacityChanged FINAL)
    Q_PROPERTY(QString usageText READ usageText NOTIFY capacityChanged FINAL)
    // The answer as written so far; the page keeps it here.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged FINAL)

public:
    static constexpr int kAnswerMaxCharacters = 1000;
    enum Limits { AnswerMaxCharacters = kAnswerMaxCharacters };
    Q_ENUM(Limits)

    // Takes over the knowledge base and disposes it when it goes.
    WriteMyAnswerViewModel(const QString &question, const QString &topic, KnowledgeBaseViewModel *knowledgeBase,
                           KnowledgeBaseQuestionIndex *index, NotificationManager *notifications,
                           QObject *parent = nullptr);
    ~WriteMyAnswerViewModel() override;

    QString question() const { return m_question; }
    QString topic() const { return m_topic; }
    KnowledgeBaseViewModel *knowledgeBase() const { return m_knowledgeBase; }
    bool saving() const { return m_saving; }
    bool full() const;
    bool hasRoom() const;
    bool showsUsage() const;
    QString usageText() const;
    Command1<bool, QString> *saveCommand() const { return m_save; }

    // Whether the text has something besides white space.
    Q_INVOKABLE bool hasAnswer(const QString &answer) const;
    // User-perceived characters, for the counter.
    Q_INVOKABLE int characterCount(const QString &answer) const;
    // The text cut to the limit without splitting a character.
    Q_INVOKABLE QString limited(const QString &answer) const;
    // Reads the capacity again (after the purchase page closed, or a failed save).
    Q_INVOKABLE void refreshCapacity();
    // The purchase page over this knowledge base, then the capacity read again; the written
    // answer stays.
    Q_INVOKABLE void expandCapacity(AppRouter *router);

    QString draft() const { return m_draft; }
    void setDraft(const QString &draft);
    // A navigation would take the page away: with a written answer the page asks whether to
    // discard it (leaveAsked, answered by answerLeave); saving, it stays.
    QCoro::Task<bool> mayLeave() override;
    // The answer to leaveAsked: true discards the written answer.
    Q_INVOKABLE void answerLeave(bool discard);

    static QString savedMessage();
    static QString failedMessage();

signals:
    void savingChanged();
    void capacityChanged();
    // Stored: the view closes with true.
    void saved();
    void draftChanged();
    // The page shows its discard question and answers with answerLeave.
    void leaveAsked();

private:
    CommandBase *saveBase() const { return m_save; }
    QCoro::Task<Result<bool>> _save(QString answer);
    QCoro::Task<> _expandCapacity(QPointer<AppRouter> router);

    QString m_asked; // as passed in: what the index marks
    QString m_question;
    QString m_topic;
    KnowledgeBaseViewModel *m_knowledgeBase;
    QPointer<KnowledgeBaseQuestionIndex> m_index;
    QPointer<NotificationManager> m_notifications;
    bool m_saving = false;
    Command1<bool, QString> *m_save;
    QString m_draft;
    // Put by navigations that ask this page; answered "stay" when this goes.
    LeaveQuestion m_leaveQuestion;
};
