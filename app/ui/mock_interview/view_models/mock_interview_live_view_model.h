#pragma once

#include "application/mock_interview/mock_interview_session_coordinator.h"
#include "platform/window/desktop_window_client.h"
#include "ui/mock_interview/session/mock_session_lists.h"
#include "ui/mock_interview/session/mock_turn.h"
#include "ui/mock_interview/view_models/mock_interview_live_callback.h"
#include "utils/command.h"
#include "utils/completion.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppAnalyticsService;
class AppLifecycle;
class Clock;
class ClockTimer;
class MockInterviewAnswerChoiceStore;
class NotificationManager;

// The page of one live mock interview: the preflight (audio support, microphone permission,
// the answer choice), one session run by its coordinator, and the failure or ended page. It
// keeps the window's close guard on while the session runs and answers the host's close and
// quit requests itself: confirm, stop waiting at most kStopWaitMs, then quit for a quit.
class MockInterviewLiveViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(bool trial READ trial CONSTANT FINAL)
    Q_PROPERTY(Page page READ page NOTIFY changed FINAL)
    Q_PROPERTY(PreflightState preflight READ preflight NOTIFY changed FINAL)
    Q_PROPERTY(QString microphoneStatus READ microphoneStatus NOTIFY changed FINAL)
    Q_PROPERTY(bool hasFailure READ hasFailure NOTIFY changed FINAL)
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed FINAL)
    Q_PROPERTY(bool failureIsMicrophone READ failureIsMicrophone NOTIFY changed FINAL)
    Q_PROPERTY(bool answerChoice READ answerChoice NOTIFY changed FINAL)
    Q_PROPERTY(bool showsAnswers READ showsAnswers NOTIFY changed FINAL)
    Q_PROPERTY(bool running READ running NOTIFY changed FINAL)
    Q_PROPERTY(MockTurnIndicator *indicator READ indicator CONSTANT FINAL)
    // The question cards (roles of the live interview's question list, plus "questionTag", a
    // QuestionTag) and the transcript, for the live interview's views.
    Q_PROPERTY(RowListModel *questions READ questions CONSTANT FINAL)
    Q_PROPERTY(CopilotTranscriptRows *transcript READ transcript CONSTANT FINAL)
    // The session's deadline; invalid while the service has given none.
    Q_PROPERTY(QDateTime endsAt READ endsAt NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *checkPreflight READ checkPreflightCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *requestPermission READ requestPermissionCommand CONSTANT FINAL)
public:
    enum class Page { Preflight, Session, Failure, Ended };
    Q_ENUM(Page)
    enum class PreflightState { Checking, PermissionRequired, PermissionBlocked, Ready, Unsupported, Error };
    Q_ENUM(PreflightState)
    // MockQuestionTag, in its order.
    enum class QuestionTag { NoTag, PreviousQuestion, LiveAssist };
    Q_ENUM(QuestionTag)

    static constexpr qint64 kStopWaitMs = 10'000;

    struct Arguments {
        qint64 sessionId = 0;
        QString socketPath;
        std::optional<QString> jdTitle;
        bool onboardingTrial = false;
        QPointer<MockInterviewLiveCallback> callback;
    };
    struct Services {
        MockInterviewAudioEngine *engine = nullptr; // owned from here on
        std::shared_ptr<MockInterviewSessionTransport> transport;
        MockInterviewAnswerChoiceStore *answerChoices = nullptr;
        AppAnalyticsService *analytics = nullptr; // optional
        // Guarded: at quit the container's services go before the pages that hold them.
        QPointer<DesktopWindowClient> window;
        AppLifecycle *lifecycle = nullptr;
        NotificationManager *notifications = nullptr; // optional
        Clock *clock = nullptr;
        std::function<QCoro::Task<>()> openMicrophoneSettings;
    };

    MockInterviewLiveViewModel(Arguments arguments, Services services, QObject *parent = nullptr);
    ~MockInterviewLiveViewModel() override;

    QString title() const;
    bool trial() const { return m_args.onboardingTrial; }
    Page page() const;
    PreflightState preflight() const { return m_preflight; }
    QString microphoneStatus() const;
    bool hasFailure() const { return shownFailure().has_value(); }
    QString failureTitle() const;
    QString failureMessage() const;
    bool failureIsMicrophone() const;
    bool answerChoice() const { return m_answerChoice; }
    bool showsAnswers() const { return m_showsAnswers; }
    bool running() const;
    MockTurnIndicator *indicator() { return &m_indicator; }
    MockQuestionListModel *questions() { return m_lists.questions(); }
    MockTranscriptListModel *transcript() { return m_lists.transcript(); }
    QDateTime endsAt() const { return m_endsAt; }
    CommandBase *checkPreflightCommand() { return m_checkPreflight; }
    CommandBase *requestPermissionCommand() { return m_requestPermission; }
    MockInterviewSessionCoordinator *session() const { return m_session; }

    QCoro::Task<> checkPreflight();
    QCoro::Task<> requestPermission();
    // The primary button of a ready preflight (the trial starts by itself).
    Q_INVOKABLE void startInterview();
    Q_INVOKABLE void chooseAnswers(bool shows);
    // Every back action: asks before ending a running session, else leaves.
    Q_INVOKABLE void leave();
    // The session's end button: asks in the end dialog, then stops.
    Q_INVOKABLE void endNow();
    Q_INVOKABLE void openMicrophoneSettings();
    // The end dialog's answer; closing it any other way is false.
    Q_INVOKABLE void answerEndDialog(bool end);
    Q_INVOKABLE void copyLine(const QString &text);

    // The host's request, as the window client hands it over.
    QCoro::Task<> answerWindowRequest(DesktopWindowRequest request);
    void dispose();

signals:
    void changed();
    void endDialogRequested();
    void endDialogDismissed();
    // Leave the page (pop its route).
    void popRequested();

private:
    QCoro::Task<> loadAnswerChoice();
    void showPermission(MockInterviewAudioPermissionStatus status, bool requested);
    QCoro::Task<> recheckPermission();
    QCoro::Task<bool> confirmEnd();
    QCoro::Task<> stopAndWait();
    QCoro::Task<> leaveRunning();
    void sessionChanged();
    void syncCloseGuard();
    void reportDiagnostic(const QString &event, const QVariantMap &properties);
    void syncTicker();
    void refreshIndicator();
    std::optional<MockInterviewFailure> shownFailure() const;

    Arguments m_args;
    Services m_services;
    MockInterviewSessionCoordinator *m_session = nullptr;
    PreflightState m_preflight = PreflightState::Checking;
    std::optional<MockInterviewFailure> m_preflightFailure;
    bool m_android = false;
    bool m_requestingPermission = false;
    bool m_closing = false;
    bool m_endReported = false;
    bool m_closeGuard = false;
    bool m_showsAnswers = false;
    bool m_answerChoice = false;
    bool m_answerChosen = false;
    bool m_answeringWindowRequest = false;
    bool m_quitRequested = false;
    bool m_disposed = false;
    std::shared_ptr<Completion> m_endDialog;
    bool m_endDialogAnswer = false;
    MockTurnIndicator m_indicator;
    MockSessionLists m_lists;
    std::optional<qint64> m_deadlineMs;
    QDateTime m_endsAt;
    ClockTimer *m_ticker = nullptr;
    Command0<void> *m_checkPreflight;
    Command0<void> *m_requestPermission;
};
