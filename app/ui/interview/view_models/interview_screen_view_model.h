#pragma once

#include "ui/core/notifications/notification_manager.h"
#include "ui/interview/session/copilot_session_models.h"

#include "utils/command.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Clock;
class CopilotViewModel;
class PaywallService;
class ScreenAwake;
class StoreReviewPrompter;
struct InterviewLowBalanceWarning;

// The live interview screen's own state around the session the copilot view model runs:
// the rows it shows, the one-shot notices, typed questions, ending, the low-balance path
// and the paywall. The page shows what it says and forwards the user's actions; dialogs
// are asked for by signals and answered through the invokables, the paywall is the
// window's (PaywallService).
class InterviewScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(CopilotViewModel *copilot READ copilot CONSTANT FINAL)
    Q_PROPERTY(CopilotQuestionListModel *questions READ questions CONSTANT FINAL)
    Q_PROPERTY(CopilotTranscriptListModel *transcript READ transcript CONSTANT FINAL)
    Q_PROPERTY(bool live READ live NOTIFY sessionChanged FINAL)
    Q_PROPERTY(bool starting READ starting NOTIFY sessionChanged FINAL)
    Q_PROPERTY(QDateTime startedAt READ startedAt NOTIFY sessionChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY sessionChanged FINAL)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY sessionChanged FINAL)
    Q_PROPERTY(bool capturesComputerSound READ capturesComputerSound NOTIFY sessionChanged FINAL)
    Q_PROPERTY(bool doubleStream READ doubleStream NOTIFY sessionChanged FINAL)
    Q_PROPERTY(QString statusText READ statusText NOTIFY sessionChanged FINAL)
    Q_PROPERTY(bool statusIsGood READ statusIsGood NOTIFY sessionChanged FINAL)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY sessionChanged FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged FINAL)
    // The question on screen: its row's values, empty ones when there is none.
    Q_PROPERTY(bool hasSelectedQuestion READ hasSelectedQuestion NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(QString selectedQuestionId READ selectedQuestionId NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(int selectedNumber READ selectedNumber NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(QString selectedQuestionText READ selectedQuestionText NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(QString selectedSecondaryText READ selectedSecondaryText NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(QString selectedAnswer READ selectedAnswer NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(QString selectedClockTime READ selectedClockTime NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(bool selectedWriting READ selectedWriting NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(int selectedAnswerStatus READ selectedAnswerStatus NOTIFY selectedQuestionChanged FINAL)
    Q_PROPERTY(QStringList newQuestionIds READ newQuestionIds NOTIFY newQuestionIdsChanged FINAL)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged FINAL)
    Q_PROPERTY(QString questionDraft READ questionDraft WRITE setQuestionDraft NOTIFY questionDraftChanged FINAL)
    Q_PROPERTY(bool paywallOpen READ paywallOpen NOTIFY paywallOpenChanged FINAL)
    // What a screen reader says of the session as it happens: a new question, the answer to the
    // question on screen once written.
    Q_PROPERTY(QString announcement READ announcement NOTIFY announcementChanged FINAL)
    // Start buttons and the restart card; the toasts and dialogs say why a start failed.
    Q_PROPERTY(CommandBase *start READ startCommand CONSTANT FINAL)
public:
    enum SendOutcome { Sent, Cooldown, Failed };
    Q_ENUM(SendOutcome)

    // The copilot view model belongs to the home screen; this one never disposes it.
    InterviewScreenViewModel(CopilotViewModel *copilot, NotificationManager *notifications,
                             StoreReviewPrompter *storeReview, Clock *clock, PaywallService *paywall = nullptr,
                             QObject *parent = nullptr);
    ~InterviewScreenViewModel() override;

    CopilotViewModel *copilot() const { return m_copilot; }
    CopilotQuestionListModel *questions() { return m_lists.questions(); }
    CopilotTranscriptListModel *transcript() { return m_lists.transcript(); }
    CopilotSessionLists &lists() { return m_lists; }

    bool live() const;
    bool starting() const;
    QDateTime startedAt() const;
    QString title() const;
    QString pointsText() const;
    bool capturesComputerSound() const;
    bool doubleStream() const;
    QString statusText() const;
    bool statusIsGood() const;
    bool hasStatus() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    bool hasSelectedQuestion() const { return selectedRow() >= 0; }
    QString announcement() const { return m_announcement; }
    QString selectedQuestionId() const { return selectedValue(CopilotQuestionListModel::IdRole).toString(); }
    int selectedNumber() const { return selectedValue(CopilotQuestionListModel::NumberRole).toInt(); }
    QString selectedQuestionText() const { return selectedValue(CopilotQuestionListModel::QuestionRole).toString(); }
    QString selectedSecondaryText() const
    {
        return selectedValue(CopilotQuestionListModel::SecondaryTextRole).toString();
    }
    QString selectedAnswer() const { return selectedValue(CopilotQuestionListModel::AnswerRole).toString(); }
    QString selectedClockTime() const { return selectedValue(CopilotQuestionListModel::ClockTimeRole).toString(); }
    bool selectedWriting() const { return selectedValue(CopilotQuestionListModel::WritingRole).toBool(); }
    int selectedAnswerStatus() const { return selectedValue(CopilotQuestionListModel::AnswerStatusRole).toInt(); }
    QStringList newQuestionIds() const { return m_newQuestionIds; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString questionDraft() const { return m_questionDraft; }
    void setQuestionDraft(const QString &text);
    bool paywallOpen() const { return m_paywallOpen; }

    Command0<void> *startCommand() const { return m_start; }
    QCoro::Task<> startInterviewTask();
    // Back control: while live, the end dialog that leaves after ending; else leave.
    Q_INVOKABLE void back();
    // The End button: the end dialog that stays.
    Q_INVOKABLE void requestEnd();
    // "End" in the end dialog.
    Q_INVOKABLE void confirmEnd(bool popAfterEnd);
    // A desktop question row was picked.
    Q_INVOKABLE void selectQuestion(int row);
    // The phone's "View" on a new-question card, and the question list sheet.
    Q_INVOKABLE bool selectQuestionById(const QString &id);
    // A typed question; the toasts say why it was not sent.
    Q_INVOKABLE int sendQuestion(const QString &text);
    // What a send's result means for the user: the outcome, and the toast that says why.
    int reportSend(const Result<bool> &result);
    // The typed-question dialog's Send: keeps the draft unless it was sent.
    Q_INVOKABLE int sendDraft();
    Q_INVOKABLE void copyLine(const QString &text);
    // A notice from the in-session settings (a failed save names what was refused).
    Q_INVOKABLE void showMessage(const QString &text, bool isError);

    // Balance path.
    Q_INVOKABLE void buyPointsDuringInterview();
    // The balance-exhausted dialog closed: buy true for "Buy points".
    Q_INVOKABLE void balanceDialogClosed(bool buy);

    // Texts shown for one-shot notices (also what tests compare against).
    static QString errorTitle();
    static QString relayNetworkHint();
    // The error card's message for an error the session reported.
    static QString errorCardMessage(const QString &text);

signals:
    void sessionChanged();
    void currentIndexChanged();
    void selectedQuestionChanged();
    void newQuestionIdsChanged();
    void expandedChanged();
    void questionDraftChanged();
    void paywallOpenChanged();
    void announcementChanged();
    // Asks of the page.
    void endDialogRequested(bool popAfterEnd);
    void balanceExhaustedDialogRequested();
    void popRequested();

private:
    // A start's failures are told by toasts and dialogs, so the run itself always succeeds.
    QCoro::Task<Result<void>> _start();
    // The row of the question on screen, -1 when there is none.
    int selectedRow() const;
    QVariant selectedValue(CopilotQuestionListModel::Role role) const;
    void refreshPresenter();
    void handleErrorMessage();
    void handleAudioNotice();
    void handleNewQuestion();
    // The written answer of a row as it is said, once per question; empty when there is none
    // to say.
    QString writtenAnswerToSay(int row);
    void announceWrittenAnswers(int from, int to);
    void announce(const QString &text);
    void handleLowBalanceWarning();
    void handleBalanceExhausted();
    void handleReturnToLanguageSettings();
    void showLowBalanceWarning(int minutes, bool extendable);
    void showCard(int seconds, const QString &message, const QString &title, TopCard::Options options);
    void later(std::function<void()> step);
    void removeNewQuestionId(const QString &id);
    QCoro::Task<bool> openPaywall(QString source);
    QCoro::Task<> buyPointsTask();
    QCoro::Task<> exhaustedBuyTask();
    void offerRestart();
    void showBalanceExhaustedDialog();

    QPointer<CopilotViewModel> m_copilot;
    QString m_announcement;
    QSet<QString> m_announcedAnswers;
    QPointer<NotificationManager> m_notifications;
    StoreReviewPrompter *m_storeReview = nullptr; // lives as long as the container
    QPointer<Clock> m_clock;
    QPointer<PaywallService> m_paywall;
    ScreenAwake *m_screenAwake = nullptr;
    CopilotSessionLists m_lists;
    QString m_presenterKey;
    QStringList m_newQuestionIds;
    QString m_questionDraft;
    bool m_expanded = true;
    bool m_removed = false;
    bool m_wasLive = false;
    bool m_paywallOpen = false;
    bool m_exhaustedWhilePaywallOpen = false;
    int m_errorReports = 0; // error notices seen, so a start knows whether one explained it
    Command0<void> *m_start;
};
