#pragma once

#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"
#include "ui/onboarding/view_models/onboarding_flow_view_model.h"
#include "ui/onboarding/view_models/onboarding_report_contents.h"
#include "ui/resume_analysis/view_models/resume_analysis_report_content.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;

// What the analysis page reads of the flow: a plain snapshot.
struct OnboardingAnalysisState {
    OnboardingTaskStatus resumeAnalysisStatus = OnboardingTaskStatus::idle;
    OnboardingTaskStatus jdAnalysisStatus = OnboardingTaskStatus::idle;
    OnboardingTaskStatus prepStatus = OnboardingTaskStatus::idle;
    std::optional<QString> importError;
    std::optional<QString> jdError;
    std::optional<QDateTime> resumeAnalysisStartedAt;
    std::optional<QDateTime> prepStartedAt;
    bool hasProtocolStatus = false;
    std::optional<ResumeImportClientPhase> importPhase;
    std::optional<OnboardingResumeSummary> resumeSummary;
    std::optional<ResumeAnalysisAttemptDetail> resumeAnalysis;
    std::optional<JdAnalysisAttemptDetail> jdAnalysis;
};

// The narrow side of the flow that the analysis page uses: its state, its clock and the
// operations behind the page's taps. The flow implements it through
// newOnboardingAnalysisModel; tests script it.
class OnboardingAnalysisSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual OnboardingAnalysisState analysisState() const = 0;
    virtual Clock *clock() const = 0;
    virtual QCoro::Task<> openInterviewer() = 0;
    virtual QCoro::Task<> retryResumeAnalysis() = 0;
    virtual QCoro::Task<> retryJdAnalysis() = 0;
    virtual QCoro::Task<> retryPrep() = 0;
    virtual QCoro::Task<> restartImport() = 0;
    virtual QCoro::Task<> markResumeInsightSeen() = 0;

signals:
    void changed();
};

// The analysis step's page state and rules, one per page instance: the displayed statuses
// (never idle), the current tab (the chosen one, else the first to finish, else the resume),
// the time estimates refreshed every 10 seconds while something runs, the bottom bar with its
// failure priority, the tabs' faces and cards, and the one insight report.
class OnboardingAnalysisModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding page")
    Q_PROPERTY(Status resumeStatus READ resumeStatus NOTIFY changed FINAL)
    Q_PROPERTY(Status jdStatus READ jdStatus NOTIFY changed FINAL)
    Q_PROPERTY(Tab currentTab READ currentTab NOTIFY changed FINAL)
    // The bar: its kind ("ready", "failed", "preparing") and key (the kinds and the failures
    // told apart), texts, progress (preparing) and whether its button acts.
    Q_PROPERTY(QString barKind READ barKind NOTIFY changed FINAL)
    Q_PROPERTY(QString barKey READ barKey NOTIFY changed FINAL)
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString barSubtitle READ barSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString barButton READ barButton NOTIFY changed FINAL)
    Q_PROPERTY(double barProgress READ barProgress NOTIFY changed FINAL)
    // What each tab shows: "report", "empty", "failed" or "running".
    Q_PROPERTY(QString resumeFace READ resumeFace NOTIFY changed FINAL)
    Q_PROPERTY(QString jdFace READ jdFace NOTIFY changed FINAL)
    Q_PROPERTY(QString resumeFailedTitle READ resumeFailedTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString resumeFailedDetail READ resumeFailedDetail NOTIFY changed FINAL)
    Q_PROPERTY(QString jdFailedDetail READ jdFailedDetail NOTIFY changed FINAL)
    Q_PROPERTY(QString resumeWaitingMessage READ resumeWaitingMessage NOTIFY changed FINAL)
    // The resume summary card while the analysis runs: shown once the summary is known; the
    // identity line's bold part and the rest after " · " (both empty: no line); the facts.
    Q_PROPERTY(bool hasResumeSummary READ hasResumeSummary NOTIFY changed FINAL)
    Q_PROPERTY(QString summaryIdentityLead READ summaryIdentityLead NOTIFY changed FINAL)
    Q_PROPERTY(QString summaryIdentityRest READ summaryIdentityRest NOTIFY changed FINAL)
    Q_PROPERTY(QStringList summaryFacts READ summaryFacts NOTIFY changed FINAL)
    // The facts as one line, as screen readers hear them.
    Q_PROPERTY(QString summaryFactsLine READ summaryFactsLine NOTIFY changed FINAL)
    Q_PROPERTY(ResumeAnalysisReportContent *resumeReport READ resumeReport CONSTANT FINAL)
    Q_PROPERTY(JdAnalysisReportContent *jdReport READ jdReport CONSTANT FINAL)
    // The contents of each tab's report and the part read there (two-column layout).
    Q_PROPERTY(OnboardingContentsModel *resumeContents READ resumeContents CONSTANT FINAL)
    Q_PROPERTY(OnboardingContentsModel *jdContents READ jdContents CONSTANT FINAL)
public:
    enum Status { Running, Succeeded, Failed };
    Q_ENUM(Status)
    enum Tab { ResumeTab, JdTab };
    Q_ENUM(Tab)

    static constexpr qint64 kTickMs = 10'000;

    // Takes the source as a child when it has no parent.
    explicit OnboardingAnalysisModel(OnboardingAnalysisSource *source, QObject *parent = nullptr);
    ~OnboardingAnalysisModel() override;

    Status resumeStatus() const { return m_resumeStatus; }
    Status jdStatus() const { return m_jdStatus; }
    Tab currentTab() const;
    QString barKind() const;
    QString barKey() const { return m_barKey; }
    QString barTitle() const;
    QString barSubtitle() const;
    QString barButton() const;
    double barProgress() const { return prepProgress(analysesDone()); }
    QString resumeFace() const;
    QString jdFace() const;
    QString resumeFailedTitle() const;
    QString resumeFailedDetail() const;
    QString jdFailedDetail() const;
    QString resumeWaitingMessage() const;
    bool hasResumeSummary() const { return m_state.resumeSummary.has_value(); }
    QString summaryIdentityLead() const;
    QString summaryIdentityRest() const;
    QStringList summaryFacts() const;
    QString summaryFactsLine() const { return summaryFacts().join(QStringLiteral(" · ")); }
    ResumeAnalysisReportContent *resumeReport() const { return m_resumeReport; }
    JdAnalysisReportContent *jdReport() const { return m_jdReport; }
    OnboardingContentsModel *resumeContents() const { return m_resumeContents; }
    OnboardingContentsModel *jdContents() const { return m_jdContents; }

    // The estimates and the progress, read by the bar and the waiting card.
    int resumeMinutesLeft() const;
    int prepElapsedSeconds() const;
    int prepMinutesLeft() const;
    int analysesDone() const;
    double prepProgress(int done) const;
    bool tickerRunning() const;
    bool insightReported() const { return m_insightReported; }

    // A tapped segment: its tab wins from now on.
    Q_INVOKABLE void chooseTab(int tab);
    // The bar's tap; a tap while an action runs is swallowed.
    Q_INVOKABLE void barAction();

    // Runs the action unless one runs already; the flag clears also when it throws.
    QCoro::Task<> act(std::function<QCoro::Task<>()> action);

signals:
    void changed();

private:
    void refresh();
    void rebuild();
    std::function<QCoro::Task<>()> barActionFor(const QString &key);
    int elapsedSeconds(const QDateTime &since) const;

    QPointer<OnboardingAnalysisSource> m_source;
    Clock *m_clock;
    ClockTimer *m_ticker;
    OnboardingAnalysisState m_state;
    Status m_resumeStatus = Running;
    Status m_jdStatus = Running;
    std::optional<Tab> m_chosenTab;
    std::optional<Tab> m_firstFinishedTab;
    QString m_barKey;
    bool m_insightReported = false;
    bool m_actionBusy = false;
    ResumeAnalysisReportContent *m_resumeReport;
    JdAnalysisReportContent *m_jdReport;
    OnboardingContentsModel *m_resumeContents;
    OnboardingContentsModel *m_jdContents;
};

// The model of one analysis page over the flow.
OnboardingAnalysisModel *newOnboardingAnalysisModel(OnboardingFlowViewModel *flow, QObject *parent);
