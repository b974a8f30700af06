#pragma once

#include "data/services/analytics/app_analytics_service.h"
#include "domain/models/interview/interview_edge_node.h"
#include "domain/models/interview/interview_home_choices.h"
#include "domain/models/interview/interview_jd_attachment.h"
#include "domain/models/resume/thread.h"
#include "domain/models/user/user_profile.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcHomeController)

#include "ui/home/view_models/home_copilot_session.h"
class InterviewDefaultJdStore;
class InterviewHomeHandoff;
class InterviewHomePrefsStore;
class UserProfileStore;
class UserRepository;

// Owner of what the user chooses on the home screen before a live interview: mode, answer
// surface, resume, JD, edge node and the balance against the start cost. Remembers the
// choices across runs, applies hand-offs from other screens once the remembered ones are
// restored, and keeps the balance in step with the app-wide points signal.
class HomeInterviewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")
    Q_PROPERTY(int mode READ modeValue NOTIFY changed FINAL)
    Q_PROPERTY(int answerSurface READ answerSurfaceValue NOTIFY changed FINAL)
    // The balance once read; pointsBalance is 0 until then.
    Q_PROPERTY(bool hasPointsBalance READ hasPointsBalance NOTIFY changed FINAL)
    Q_PROPERTY(qint64 pointsBalance READ pointsBalance NOTIFY changed FINAL)
    Q_PROPERTY(bool hasEnoughPoints READ hasEnoughPoints NOTIFY changed FINAL)
    Q_PROPERTY(int requiredStartPoints READ requiredStartPoints NOTIFY changed FINAL)
    Q_PROPERTY(bool restored READ isRestored NOTIFY changed FINAL)
    // The account's phone number as shown masked; empty without one.
    Q_PROPERTY(QString maskedPhone READ maskedPhone NOTIFY changed FINAL)
    Q_PROPERTY(QObject *copilot READ copilotViewModel CONSTANT FINAL)

public:
    struct Services {
        AppAnalyticsService *analytics = nullptr;
        UserRepository *users = nullptr;
        InterviewHomePrefsStore *homePrefs = nullptr; // optional
        InterviewDefaultJdStore *defaultJd = nullptr; // optional
        UserProfileStore *profiles = nullptr;         // optional: the balance every screen shows
        InterviewHomeHandoff *handoff = nullptr;      // optional
    };

    // Takes over the session (disposed with the controller). Starts restoring and the
    // first balance read at once.
    HomeInterviewController(Services services, HomeCopilotSession *copilot, bool desktop = true,
                            QObject *parent = nullptr);
    ~HomeInterviewController() override;

    HomeInterviewMode mode() const { return m_mode; }
    DesktopAnswerSurface answerSurface() const { return m_answerSurface; }
    const std::optional<UserProfile> &profile() const { return m_profile; }
    bool hasPointsBalance() const { return m_profile.has_value(); }
    qint64 pointsBalance() const { return m_profile ? m_profile->point : 0; }
    QString maskedPhone() const;
    HomeCopilotSession *copilot() const { return m_copilot; }
    QObject *copilotViewModel() const;
    bool isDesktop() const { return m_desktop; }
    bool isRestored() const { return m_restored; }
    bool isDisposed() const { return m_disposed; }

    // An unknown balance never blocks a start.
    bool hasEnoughPoints() const;
    int requiredStartPoints() const;

    QCoro::Task<> refreshPoints();
    void selectMode(HomeInterviewMode mode);
    void selectAnswerSurface(DesktopAnswerSurface surface);
    Q_INVOKABLE void selectMode(int mode) { selectMode(static_cast<HomeInterviewMode>(mode)); }
    Q_INVOKABLE void selectAnswerSurface(int surface) { selectAnswerSurface(static_cast<DesktopAnswerSurface>(surface)); }
    void selectResume(const Thread &resume);
    // From the resume picker: a resume of the loaded list; an unknown id changes nothing.
    Q_INVOKABLE void selectResumeById(const QString &resumeId);
    void selectJob(const InterviewJdAttachment &job);
    QCoro::Task<bool> needsSoundCheck();
    QCoro::Task<> markSoundChecked();
    // A phone's start through a scanned computer code: the address to prefill the scanner
    // with ("host:port", from the copilot or the stored address), and the address to use.
    QCoro::Task<std::optional<QString>> lastComputerAddress();
    void useComputerAddress(const QString &host, int port);

    // One "home_action" event with the home's base properties; given keys replace them.
    void track(const QString &action, const AnalyticsProperties &properties = {});
    Q_INVOKABLE void trackAction(const QString &action, const QVariantMap &properties);

    void dispose();

signals:
    void changed();

private:
    int modeValue() const { return static_cast<int>(m_mode); }
    int answerSurfaceValue() const { return static_cast<int>(m_answerSurface); }

    QCoro::Task<> restore();
    void onCopilotChanged();
    void applyRememberedResume();
    QCoro::Task<> fetchRememberedResume(QString id);
    void applyRememberedEdge();
    void rememberChoices();
    void applyHandoff();
    void onProfilesChanged();
    void notifyGuarded();

    Services m_services;
    // The app-wide signals may go before a page's controller when the app shuts down.
    QPointer<UserProfileStore> m_profiles;
    QPointer<QObject> m_handoffSignal;
    QPointer<HomeCopilotSession> m_copilot;
    bool m_desktop = true;
    bool m_disposed = false;
    HomeInterviewMode m_mode = HomeInterviewMode::advanced;
    DesktopAnswerSurface m_answerSurface = DesktopAnswerSurface::thisComputer;
    std::optional<UserProfile> m_profile;
    bool m_restored = false;
    std::optional<QString> m_rememberedResumeId;
    bool m_resumeApplied = false;
    bool m_resumeFetchPending = false;
    std::optional<QString> m_lastWrittenResumeId;
    std::optional<InterviewEdgeChoice> m_rememberedEdge;
    bool m_edgeApplied = false;
    std::optional<QString> m_lastEdgeKey;
    std::optional<qint64> m_lastJdAttemptId;
    bool m_jdTracking = false;
};
