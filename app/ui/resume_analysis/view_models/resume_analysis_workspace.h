#pragma once

#include "ui/core/models/row_list_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_report_content.h"
#include "ui/resume_analysis/view_models/resume_analysis_view_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PaywallService;

// ---- texts of the setup, progress and failure faces ---------------------------------------
// Minutes and seconds as two digits each ("00:42"); from one hour on the whole hours go in
// front ("1:02:05"). A negative time counts as zero.
QString resumeAnalysisFormatElapsed(qint64 elapsedMs);
// "About 3 min" for a whole number of minutes, otherwise "About 90 sec".
QString resumeAnalysisDurationLabel(qint64 seconds);
bool resumeAnalysisTierIsFree(const ResumeAnalysisTierOption &option);
// The service's label when it has text, else the built-in name of the display tier.
QString resumeAnalysisTierName(const ResumeAnalysisTierOption &option);
QString resumeAnalysisTierDescription(ResumeAnalysisDisplayTier tier);
QString resumeAnalysisTierCostLabel(const ResumeAnalysisTierOption &option);

// The issue the setup shows: a given issue other than a changed free allowance stands; a
// known shortage of points for the chosen tier comes next; a paid tier with a failed
// balance read shows that failure.
std::optional<ResumeAnalysisIssue> resolveResumeAnalysisSetupIssue(const std::optional<ResumeAnalysisIssue> &issue,
                                                                   std::shared_ptr<const AppException> balanceError,
                                                                   bool knownInsufficientPoints, qint64 selectedTierCost);
// Title and description of an issue; the generic texts without one.
QString resumeAnalysisIssueTitle(const std::optional<ResumeAnalysisIssue> &issue);
QString resumeAnalysisIssueDescription(const std::optional<ResumeAnalysisIssue> &issue);

// ---- what the analysis tab reads and asks ------------------------------------------------
struct ResumeAnalysisWorkspaceState {
    bool isLoading = false;
    bool hasLoadedAttempts = false;
    bool hasAttemptsError = false;
    bool isStartingNew = true;
    bool isLoadingSelectedAttempt = false;
    std::optional<ResumeAnalysisAttemptDetail> selectedAttempt;
    std::optional<qint64> selectedAttemptId;
    std::optional<ResumeAnalysisIssue> issue;
    std::optional<ResumeAnalysisIssue> pollingIssue;
    std::optional<ResumeAnalysisIssue> actionIssue;
    std::shared_ptr<const AppException> balanceError;
    bool hasConfigError = false;
    std::optional<ResumeAnalysisConfig> config;
    std::optional<qint64> balance;
    bool isLoadingConfig = false;
    bool isCreating = false;
    ResumeAnalysisDisplayTier selectedDisplayTier = ResumeAnalysisDisplayTier::standard;
    QList<ResumeAnalysisTierOption> tierOptions;
    std::optional<ResumeAnalysisTierOption> selectedTierOption;
    qint64 selectedTierCost = 0;
    bool hasKnownInsufficientPoints = false;
    bool selectedTierAffordable = false;
    bool canCreate = false;
    ResumeViewModel::SaveStatus resumeSaveStatus = ResumeViewModel::SaveStatus::idle;
    ResumeAnalysisResumeSummary summary;
    std::optional<ResumeAnalysisAttemptSummary> latestSuccessfulAttempt;
    std::optional<ResumeAnalysisAttemptSummary> previousSuccessfulAttempt;
    bool hasFailedUpdateWarning = false;
    bool showingPreviousReportWhileActive = false;
    qint64 pollElapsedMs = 0;
};

// The analysis of one resume as the tab sees it: its state and the operations its controls
// run. The resume analysis view model is the one implementation in the app; tests script one.
class ResumeAnalysisWorkspaceSource {
public:
    virtual ~ResumeAnalysisWorkspaceSource() = default;
    virtual ResumeAnalysisWorkspaceState workspaceState() const = 0;
    virtual QCoro::Task<> refreshAttempts() = 0;
    virtual void selectDisplayTier(ResumeAnalysisDisplayTier tier) = 0;
    virtual QCoro::Task<> createAnalysis() = 0;
    virtual QCoro::Task<> retryResumeSave() = 0;
    // Reloads the tiers and clears the action issue.
    virtual QCoro::Task<> refreshConfig() = 0;
    virtual QCoro::Task<> refreshBalance() = 0;
    virtual void clearActionIssue() = 0;
    virtual void trackTopUpClicked() = 0;
    virtual QCoro::Task<> retrySelectedAttempt() = 0;
    // User-initiated.
    virtual QCoro::Task<> selectAttempt(qint64 attemptId) = 0;
    virtual void pollAttemptUntilTerminal(qint64 attemptId) = 0;
    virtual void startNew() = 0;
};

// The source over the resume analysis view model.
class ResumeAnalysisViewModelSource : public ResumeAnalysisWorkspaceSource {
public:
    explicit ResumeAnalysisViewModelSource(ResumeAnalysisViewModel *viewModel) : m_viewModel(viewModel) {}
    ResumeAnalysisWorkspaceState workspaceState() const override;
    QCoro::Task<> refreshAttempts() override;
    void selectDisplayTier(ResumeAnalysisDisplayTier tier) override;
    QCoro::Task<> createAnalysis() override;
    QCoro::Task<> retryResumeSave() override;
    QCoro::Task<> refreshConfig() override;
    QCoro::Task<> refreshBalance() override;
    void clearActionIssue() override;
    void trackTopUpClicked() override;
    QCoro::Task<> retrySelectedAttempt() override;
    QCoro::Task<> selectAttempt(qint64 attemptId) override;
    void pollAttemptUntilTerminal(qint64 attemptId) override;
    void startNew() override;

private:
    QPointer<ResumeAnalysisViewModel> m_viewModel;
};

// One tier of the setup, with its texts.
struct ResumeAnalysisTierRow {
    QString displayTier; // "standard", "deep", "precision"
    QString name;
    QString description;
    QString costLabel;
    QString durationLabel;
    bool free = false;
    bool selected = false;
    bool operator==(const ResumeAnalysisTierRow &) const = default;
};

// The analysis tab of one resume: which of its five faces shows (loading, setup, progress,
// failure, report) and everything each face shows, with the actions of its controls. Holds no
// state of its own: it reads its source again on every change of it.
class ResumeAnalysisWorkspaceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the resume detail")
    Q_PROPERTY(Face face READ face NOTIFY changed FINAL)
    // ---- failure face
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString failureDescription READ failureDescription NOTIFY changed FINAL)
    // Empty: the failure view's own "Analyze again".
    Q_PROPERTY(QString failureRetryLabel READ failureRetryLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool hasFailureSecondary READ hasFailureSecondary NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *failureRetry READ failureRetryCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *viewPreviousReport READ viewPreviousReportCommand CONSTANT FINAL)
    // ---- setup face
    // Roles: displayTier, name, description, costLabel, durationLabel, free, selected.
    Q_PROPERTY(RowListModel *tiers READ tierRows CONSTANT FINAL)
    Q_PROPERTY(bool loadingOptions READ loadingOptions NOTIFY changed FINAL)
    Q_PROPERTY(bool optionsFailed READ optionsFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool savingResume READ savingResume NOTIFY changed FINAL)
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool creating READ creating NOTIFY changed FINAL)
    Q_PROPERTY(bool startEnabled READ startEnabled NOTIFY changed FINAL)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY changed FINAL)
    // Empty when no listed tier is chosen; the balance line is empty until the balance is known.
    Q_PROPERTY(QString selectedSummary READ selectedSummary NOTIFY changed FINAL)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed FINAL)
    Q_PROPERTY(bool issueShown READ issueShown NOTIFY changed FINAL)
    Q_PROPERTY(bool issueInsufficientPoints READ issueInsufficientPoints NOTIFY changed FINAL)
    Q_PROPERTY(QString issueTitle READ issueTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString issueDescription READ issueDescription NOTIFY changed FINAL)
    // Empty: the notice has no button.
    Q_PROPERTY(QString issueActionLabel READ issueActionLabel NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *create READ createCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *retrySave READ retrySaveCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *retryOptions READ retryOptionsCommand CONSTANT FINAL)
    // The issue notice's button: reload the balance, or top up.
    Q_PROPERTY(CommandBase *issueAction READ issueActionCommand CONSTANT FINAL)
    // ---- progress face
    Q_PROPERTY(bool queued READ queued NOTIFY changed FINAL)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed FINAL)
    // Empty without the attempt's tier.
    Q_PROPERTY(QString estimateText READ estimateText NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPreviousReport READ hasPreviousReport NOTIFY changed FINAL)
    // ---- report face
    Q_PROPERTY(bool updateFailedNotice READ updateFailedNotice NOTIFY changed FINAL)
    Q_PROPERTY(bool previousReportNotice READ previousReportNotice NOTIFY changed FINAL)
    // Empty: the report view's own "Update report".
    Q_PROPERTY(QString updateActionLabel READ updateActionLabel NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *updateReport READ updateReportCommand CONSTANT FINAL)
    // The selected attempt as the report view shows it.
    Q_PROPERTY(ResumeAnalysisReportContent *report READ report CONSTANT FINAL)
public:
    enum Face { LoadingFace, SetupFace, ProgressFace, FailureFace, ReportFace };
    Q_ENUM(Face)

    // paywall: where a top-up opens (none: a top-up only reads the balance again).
    ResumeAnalysisWorkspaceModel(std::unique_ptr<ResumeAnalysisWorkspaceSource> source, PaywallService *paywall,
                                 QObject *parent = nullptr);
    ~ResumeAnalysisWorkspaceModel() override;

    const ResumeAnalysisWorkspaceState &state() const { return m_state; }
    Face face() const;
    QString failureTitle() const;
    QString failureDescription() const;
    QString failureRetryLabel() const;
    bool hasFailureSecondary() const { return failureSecondaryAttempt().has_value(); }
    bool loadingOptions() const { return m_state.isLoadingConfig; }
    bool optionsFailed() const { return !m_state.isLoadingConfig && (m_state.hasConfigError || m_state.tierOptions.isEmpty()); }
    bool savingResume() const { return m_state.resumeSaveStatus == ResumeViewModel::SaveStatus::saving; }
    bool saveFailed() const { return m_state.resumeSaveStatus == ResumeViewModel::SaveStatus::error; }
    bool creating() const { return m_state.isCreating; }
    bool startEnabled() const;
    QString startLabel() const;
    QString selectedSummary() const;
    QString balanceText() const;
    std::optional<ResumeAnalysisIssue> setupIssue() const;
    bool issueShown() const { return !issueTitle().trimmed().isEmpty() || !issueDescription().trimmed().isEmpty(); }
    bool issueInsufficientPoints() const;
    QString issueTitle() const;
    QString issueDescription() const;
    QString issueActionLabel() const;
    bool queued() const;
    QString elapsedText() const { return resumeAnalysisFormatElapsed(m_state.pollElapsedMs); }
    QString estimateText() const;
    bool hasPreviousReport() const { return m_state.previousSuccessfulAttempt.has_value(); }
    bool updateFailedNotice() const { return m_state.hasFailedUpdateWarning; }
    bool previousReportNotice() const { return m_state.showingPreviousReportWhileActive; }
    QString updateActionLabel() const;

    ResumeAnalysisReportContent *report() const { return m_report; }
    // The topic the tab was opened at (the home's likely questions), handed out once: to the
    // first current report shown that has such a topic.
    void setInitialTopicIndex(std::optional<int> index) { m_initialTopic = index; }
    Q_INVOKABLE int takeInitialTopic();

    // The tier the user tapped ("standard", "deep", "precision"); an unknown name does nothing.
    Q_INVOKABLE void selectTier(const QString &displayTier);

    Command0<void> *failureRetryCommand() const { return m_failureRetry; }
    Command0<void> *viewPreviousReportCommand() const { return m_viewPreviousReport; }
    Command0<void> *createCommand() const { return m_create; }
    Command0<void> *retrySaveCommand() const { return m_retrySave; }
    Command0<void> *retryOptionsCommand() const { return m_retryOptions; }
    Command0<void> *issueActionCommand() const { return m_issueAction; }
    Command0<void> *updateReportCommand() const { return m_updateReport; }
    RowList<ResumeAnalysisTierRow> *tierRows() const { return m_tierRows; }

    // The operations behind the commands, for callers that await them.
    QCoro::Task<> failureRetry();
    QCoro::Task<> viewPreviousReport();
    QCoro::Task<> topUp();
    QCoro::Task<> issueAction();
    QCoro::Task<> updateReport();

public slots:
    // The source changed: read it again.
    void sync();

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The attempt the failure face's second button opens, if any.
    std::optional<qint64> failureSecondaryAttempt() const;
    std::optional<ResumeAnalysisTierOption> tierForSelectedAttempt() const;

    std::unique_ptr<ResumeAnalysisWorkspaceSource> m_source;
    QPointer<PaywallService> m_paywall;
    ResumeAnalysisWorkspaceState m_state;
    RowList<ResumeAnalysisTierRow> *m_tierRows;
    Command0<void> *m_failureRetry;
    Command0<void> *m_viewPreviousReport;
    Command0<void> *m_create;
    Command0<void> *m_retrySave;
    Command0<void> *m_retryOptions;
    Command0<void> *m_issueAction;
    Command0<void> *m_updateReport;
    ResumeAnalysisReportContent *m_report;
    std::optional<int> m_initialTopic;
};
