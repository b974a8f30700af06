#pragma once

#include "application/server_work/pending_create.h"
#include "data/repositories/onboarding/onboarding_progress.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/services/analytics/app_analytics_service.h"
#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "domain/models/mock_interview/mock_interview_plan.h"
#include "domain/models/resume/resume.h"
#include "domain/models/resume_analysis/resume_analysis_models.h"
#include "utils/local_text.h"

#include <QCoroTask>
#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Clock;
class AppLifecycle;
class ServerJob;

enum class ServerJobNext;
class InterviewDefaultJdStore;
class InterviewRepository;
class JdAnalysisRepository;
class MockInterviewRepository;
class OnboardingRepository;
class ResumeAnalysisRepository;
class ResumeImportAccountScopeProvider;

Q_DECLARE_LOGGING_CATEGORY(lcOnboarding)

// The state of one server task as the pages show it.
enum class OnboardingTaskStatus { idle, running, succeeded, failed };

// One attached JD screenshot; replaced as a whole when it changes.
struct OnboardingJdImage {
    QString id; // local, a UUID
    QByteArray bytes;
    QString contentType;
    std::optional<QString> uploadedKey;
    bool uploading = false;
    bool failed = false;
    bool operator==(const OnboardingJdImage &) const = default;
};

// What the pages show of the imported resume.
struct OnboardingResumeSummary {
    QString name;
    int experienceCount = 0;
    int projectCount = 0;
    int educationCount = 0;
    std::optional<ResumeExperienceItem> firstExperience;

    static OnboardingResumeSummary fromResume(const Resume &resume);
    bool operator==(const OnboardingResumeSummary &) const = default;
};

// A built-in target job. The texts are data (a job description sent for analysis), read
// from the module's resources.
struct OnboardingJdPreset {
    QString id;
    QString label;
    QString jobTitle;
    QString jdText;
    QString labelEn; // the tile's text in the English interface
    bool operator==(const OnboardingJdPreset &) const = default;
};
const QList<OnboardingJdPreset> &onboardingJdPresets();
std::optional<OnboardingJdPreset> onboardingJdPresetById(const std::optional<QString> &id);

// What prepareMock hands the ready page to open the trial's live screen.
struct OnboardingMockLaunch {
    qint64 sessionId = 0;
    QString wsUrl;
    bool onboardingTrial = false;
    bool operator==(const OnboardingMockLaunch &) const = default;
};

// The controller of the first-run onboarding: loads or creates the account's progress record
// and writes it after every change, drives the resume import, collects the target job, starts
// and follows the server tasks (resume analysis, JD analysis, interviewer preparation) and the
// trial mock interview, reports the flow's analytics, and finishes or skips the onboarding.
// Its server tasks and the trial live in onboarding_flow_view_model_tasks.cpp.
class OnboardingFlowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding route")
    Q_PROPERTY(Step step READ currentStep NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY changed FINAL)
    Q_PROPERTY(QString importError READ importErrorText NOTIFY changed FINAL)
    Q_PROPERTY(bool skipping READ skipping NOTIFY changed FINAL)
    Q_PROPERTY(bool closingMock READ closingMock NOTIFY changed FINAL)
    Q_PROPERTY(QString resumeFileName READ resumeFileNameText NOTIFY changed FINAL)
public:
    // Mirrors OnboardingStep for QML.
    enum Step { ImportResume, TargetJob, Analysis, Ready, Finished };
    Q_ENUM(Step)

    static constexpr qint64 kPollIntervalMs = 3'000;
    static constexpr qint64 kMaxJdImageBytes = 10 * 1024 * 1024;
    static constexpr int kMaxJdImages = 3;
    static constexpr int kStateAttempts = 3;

    struct Services {
        ResumeImportAccountScopeProvider *scopes = nullptr;
        AppAnalyticsService *analytics = nullptr;
        InterviewDefaultJdStore *defaultJd = nullptr; // optional
        InterviewRepository *interviews = nullptr;
        JdAnalysisRepository *jdAnalysis = nullptr;
        MockInterviewRepository *mockInterviews = nullptr;
        OnboardingRepository *onboarding = nullptr;
        OnboardingProgressStore *progress = nullptr;
        ResumeAnalysisRepository *resumeAnalysis = nullptr;
        ResumeImportCoordinator *imports = nullptr;
        Clock *clock = nullptr;                 // default: the system's
        AppLifecycle *lifecycle = nullptr;      // optional: the poll waits behind the window
        std::function<QString()> uuid;          // default: random UUID version 4 texts
    };

    explicit OnboardingFlowViewModel(Services services, QObject *parent = nullptr);
    ~OnboardingFlowViewModel() override;

    // Lifecycle.
    Q_INVOKABLE void retryStart();
    QCoro::Task<> start();
    void dispose();

    // Steps.
    QCoro::Task<> goBack();
    QCoro::Task<> restartImport();
    Q_INVOKABLE void back();

    // Resume import.
    QCoro::Task<> importResume(QString filePath, QString fileName);
    std::optional<ResumeImportClientPhase> importPhase() const;
    std::optional<QString> resumeFileName() const;

    // JD input.
    void updateJdDraft(const QString &text);
    void selectPreset(const OnboardingJdPreset &preset);
    QCoro::Task<> attachJdImage(QByteArray bytes, QString contentType);
    void removeJdImage(const QString &id);
    bool canSubmitJd() const;
    QCoro::Task<> submitJd();

    // Leaving.
    QCoro::Task<bool> skip(QString reason);
    QCoro::Task<> complete();

    // Server tasks and the trial.
    QCoro::Task<> retryResumeAnalysis();
    QCoro::Task<> retryJdAnalysis();
    QCoro::Task<> retryPrep();
    QCoro::Task<> openInterviewer();
    std::optional<QString> jobTitle() const;
    QCoro::Task<> markResumeInsightSeen();
    QCoro::Task<std::optional<OnboardingMockLaunch>> prepareMock();
    QCoro::Task<> onMockClosed(std::optional<QString> endReason);

    // State, read by the pages and the tests.
    const std::optional<OnboardingProgress> &progress() const { return m_progress; }
    OnboardingStep step() const { return m_progress ? m_progress->step : OnboardingStep::importResume; }
    Step currentStep() const { return Step(int(step())); }
    bool loading() const { return m_loading; }
    std::optional<QString> loadError() const { return textOf(m_loadError); }
    QString loadErrorText() const { return textOf(m_loadError).value_or(QString()); }
    std::optional<QString> importError() const { return textOf(m_importError); }
    QString importErrorText() const { return textOf(m_importError).value_or(QString()); }
    QString resumeFileNameText() const { return resumeFileName().value_or(QString()); }
    const std::optional<OnboardingResumeSummary> &resumeSummary() const { return m_resumeSummary; }
    OnboardingTaskStatus resumeAnalysisStatus() const { return m_resumeAnalysisStatus; }
    const std::optional<ResumeAnalysisAttemptDetail> &resumeAnalysis() const { return m_resumeAnalysis; }
    const std::optional<QDateTime> &resumeAnalysisStartedAt() const { return m_resumeAnalysisStartedAt; }
    const QString &jdDraft() const { return m_jdDraft; }
    const std::optional<QString> &selectedPresetId() const { return m_selectedPresetId; }
    const QList<OnboardingJdImage> &jdImages() const { return m_jdImages; }
    bool submittingJd() const { return m_submittingJd; }
    std::optional<QString> jdError() const { return textOf(m_jdError); }
    OnboardingTaskStatus jdAnalysisStatus() const { return m_jdAnalysisStatus; }
    const std::optional<JdAnalysisAttemptDetail> &jdAnalysis() const { return m_jdAnalysis; }
    OnboardingTaskStatus prepStatus() const { return m_prepStatus; }
    const std::optional<QDateTime> &prepStartedAt() const { return m_prepStartedAt; }
    const std::optional<MockInterviewProtocolStatus> &protocolStatus() const { return m_protocolStatus; }
    bool preparingMock() const { return m_preparingMock; }
    std::optional<QString> mockError() const { return textOf(m_mockError); }
    const std::optional<MockInterviewSessionDetail> &mockSession() const { return m_mockSession; }
    bool closingMock() const { return m_closingMock; }
    bool hasPendingMockEnd() const { return m_pendingMockEnd.has_value(); }
    bool skipping() const { return m_skipping; }
    bool polling() const { return m_polling; }
    bool pollScheduled() const;
    // The flow's time, which the pages' estimates read too.
    Clock *clock() const { return m_clock; }

signals:
    void changed();

private:
    // A pending trial end: its reason, none when the live screen reported none.
    struct PendingMockEnd {
        std::optional<QString> endReason;
    };

    bool gone(const QPointer<OnboardingFlowViewModel> &self) const { return !self || m_disposed; }
    void notify();
    QString newUuid() const;
    QCoro::Task<> save();
    void saveDetached();
    QCoro::Task<> goTo(OnboardingStep step);
    void reportPageView();
    void report(const QString &screen, const QString &action, AnalyticsProperties extra = {});
    // Sent at most once per key for the life of the record.
    void reportOutcome(const QString &action, qint64 attemptId, AnalyticsProperties extra = {});
    AnalyticsProperties elapsedSince(const std::optional<QDateTime> &started) const;
    QString currentScreenName() const;

    QCoro::Task<> _recoverImport();
    void checkImport();
    QCoro::Task<> loadResumeSummary(qint64 resumeId);
    QCoro::Task<> handOver();

    // Server tasks (onboarding_flow_view_model_tasks.cpp).
    QCoro::Task<> restoreTasks();
    QCoro::Task<> createResumeAnalysis();
    QCoro::Task<bool> createJdAnalysis(QStringList keys, std::optional<QString> presetLabel,
                                       std::optional<OnboardingJdSource> source, QString text);
    // The next poll of the server tasks, on the next turn of the clock.
    void schedulePoll();
    // Whether to poll again.
    QCoro::Task<ServerJobNext> poll();
    QCoro::Task<> pollResumeAnalysis();
    QCoro::Task<> pollJdAnalysis();
    QCoro::Task<> pollPrep();
    QCoro::Task<> startPrep();
    void resetPrep();
    QCoro::Task<> loadSessionDetail();
    QCoro::Task<bool> settleIfReusedSessionEnded();
    QCoro::Task<> settleEnd(std::optional<QString> endReason, std::optional<MockInterviewSessionDetail> detail);
    QCoro::Task<> withClosingGuard(std::function<QCoro::Task<>()> settle);
    // A create's request id kept in the progress record, saved before the call.
    PendingCreate<QString>::Slot progressSlot(std::optional<QString> OnboardingProgress::*field);

    Services m_services;
    Clock *m_clock;
    ServerJob *m_poll = nullptr;

    std::optional<OnboardingProgress> m_progress;
    bool m_loading = true;
    std::optional<LocalText> m_loadError;
    std::optional<LocalText> m_importError;
    std::optional<ResumeImportClientPhase> m_lastImportPhase;
    std::optional<OnboardingResumeSummary> m_resumeSummary;
    OnboardingTaskStatus m_resumeAnalysisStatus = OnboardingTaskStatus::idle;
    std::optional<ResumeAnalysisAttemptDetail> m_resumeAnalysis;
    std::optional<QDateTime> m_resumeAnalysisStartedAt;
    QString m_jdDraft;
    std::optional<QString> m_selectedPresetId;
    QList<OnboardingJdImage> m_jdImages;
    bool m_submittingJd = false;
    std::optional<LocalText> m_jdError;
    std::optional<QString> m_submittedJdText;
    QStringList m_submittedJdImageKeys;
    OnboardingTaskStatus m_jdAnalysisStatus = OnboardingTaskStatus::idle;
    std::optional<JdAnalysisAttemptDetail> m_jdAnalysis;
    std::optional<QDateTime> m_jdAnalysisStartedAt;
    OnboardingTaskStatus m_prepStatus = OnboardingTaskStatus::idle;
    std::optional<QDateTime> m_prepStartedAt;
    std::optional<MockInterviewProtocolStatus> m_protocolStatus;
    bool m_preparingMock = false;
    std::optional<LocalText> m_mockError;
    std::optional<MockInterviewSessionDetail> m_mockSession;
    bool m_closingMock = false;
    std::optional<PendingMockEnd> m_pendingMockEnd;
    bool m_skipping = false;
    bool m_insightSeenSent = false;
    std::optional<OnboardingStep> m_lastViewedStep;
    bool m_disposed = false;
    bool m_polling = false;
    QMetaObject::Connection m_importConnection;
    PendingCreate<QString> m_resumeAnalysisCreate{this, progressSlot(&OnboardingProgress::resumeAnalysisRequestId)};
    PendingCreate<QString> m_jdCreate{this, progressSlot(&OnboardingProgress::jdPendingRequestId)};
    PendingCreate<QString> m_prepCreate{this, progressSlot(&OnboardingProgress::prepRequestId)};
};
