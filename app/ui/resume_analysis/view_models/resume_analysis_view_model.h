#pragma once

#include "application/server_work/pending_create.h"
#include "data/repositories/resume_analysis/resume_analysis_pending_create_store.h"
#include "domain/models/resume_analysis/resume_analysis_summary.h"
#include "ui/core/models/row_list_model.h"
#include "ui/resume/view_models/resume_view_model.h"
#include "utils/command.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppAnalyticsService;
class Clock;
class ServerJob;

enum class ServerJobNext;
class Completion;
class ResumeAnalysisRepository;
class UserProfileStore;
class UserRepository;

// The tier the user picks; its name is what the pending record stores and analytics send.
enum class ResumeAnalysisDisplayTier { standard, deep, precision };
QString resumeAnalysisDisplayTierName(ResumeAnalysisDisplayTier tier);
std::optional<ResumeAnalysisDisplayTier> resumeAnalysisDisplayTierFromName(const QString &name);

struct ResumeAnalysisTierOption {
    ResumeAnalysisDisplayTier displayTier = ResumeAnalysisDisplayTier::standard;
    ResumeAnalysisTier backendTier;
    qint64 estimatedDurationSeconds = 0;
    bool operator==(const ResumeAnalysisTierOption &) const = default;
};

// standard ("free" while the free quota is unused, else "general"), deep ("good"),
// precision ("best"), in that order; a tier the configuration lacks is left out.
QList<ResumeAnalysisTierOption> resumeAnalysisTierOptions(const ResumeAnalysisConfig &config);

enum class ResumeAnalysisIssueKind {
    invalidResumeId,
    configLoadFailed,
    balanceLoadFailed,
    attemptsLoadFailed,
    attemptLoadFailed,
    saveFailed,
    createFailed,
    insufficientPoints,
    freeQuotaChanged,
    pollingTimedOut,
    pollingInterrupted,
    attemptResumeMismatch,
};
QString resumeAnalysisIssueKindName(ResumeAnalysisIssueKind kind);

struct ResumeAnalysisIssue {
    ResumeAnalysisIssueKind kind = ResumeAnalysisIssueKind::createFailed;
    std::shared_ptr<const AppException> error;
    std::optional<int> businessCode;
};

// How a watched attempt is polled: every 1 s for the first 30 s, every 3 s until 120 s,
// then every 5 s; the watch ends after 1560 s or 3 failed polls in a row.
struct ResumeAnalysisPollingPolicy {
    static constexpr qint64 fastIntervalMs = 1000;
    static constexpr qint64 mediumIntervalMs = 3000;
    static constexpr qint64 slowIntervalMs = 5000;
    static constexpr qint64 fastPhaseMs = 30'000;
    static constexpr qint64 mediumPhaseMs = 120'000;
    static constexpr qint64 timeoutMs = 1'560'000;
    static constexpr int maxConsecutiveErrors = 3;
    static qint64 intervalAt(qint64 elapsedMs)
    {
        if (elapsedMs < fastPhaseMs)
            return fastIntervalMs;
        return elapsedMs < mediumPhaseMs ? mediumIntervalMs : slowIntervalMs;
    }
};

// The analysis tab of one resume: configuration, balance and every attempt of the resume,
// the tier choice, a create that survives a crash (the intent with its request id is stored
// before the request leaves and resolved by finding the attempt it made), the selected
// attempt, and paced polling of an active attempt. Lives and dies with the screen that shows
// the resume; after dispose nothing it started changes anything or notifies.
class ResumeAnalysisViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the resume detail presenter")
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed FINAL)
    Q_PROPERTY(bool creating READ isCreating NOTIFY changed FINAL)
    Q_PROPERTY(bool startingNew READ isStartingNew NOTIFY changed FINAL)
    Q_PROPERTY(bool hasLoadedAttempts READ hasLoadedAttempts NOTIFY changed FINAL)
    // The newest read of the attempts failed: what the screens list is not all there is.
    Q_PROPERTY(bool attemptsLoadFailed READ attemptsLoadFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed FINAL)
    // "standard", "deep" or "precision"; an unknown name or a pending create changes nothing.
    Q_PROPERTY(QString selectedDisplayTier READ selectedDisplayTierName WRITE setSelectedDisplayTierName NOTIFY changed FINAL)
    // balance is 0 until the profile was read (hasBalance).
    Q_PROPERTY(bool hasBalance READ hasBalance NOTIFY changed FINAL)
    Q_PROPERTY(qint64 balance READ balanceValue NOTIFY changed FINAL)
    // Roles: attempts attemptId, status, title, createdAt; tiers displayTier, label, points,
    // freeQuota, estimatedDurationSeconds.
    Q_PROPERTY(RowListModel *attempts READ attemptRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *tierOptions READ tierOptionRows CONSTANT FINAL)
    // The screen's actions; their failures show as the issue.
    Q_PROPERTY(CommandBase *load READ loadCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *createAnalysis READ createAnalysisCommand CONSTANT FINAL)
    // Argument: the attempt id.
    Q_PROPERTY(CommandBase *selectAttempt READ selectAttemptCommand CONSTANT FINAL)
    // The issue kind's name, empty without one.
    Q_PROPERTY(QString issueKind READ issueKindName NOTIFY changed FINAL)
public:
    using RequestIdGenerator = std::function<QString()>;
    // Save flushes before a create; an edit that keeps arriving ends it as saveFailed.
    static constexpr int kMaxSaveFlushes = 5;
    // A total_pages that keeps growing ends the attempt load as attemptsLoadFailed.
    static constexpr qint64 kMaxAttemptPages = 200;

    // requestIds: UUID version 4 texts when not given.
    ResumeAnalysisViewModel(AppAnalyticsService *analytics, ResumeAnalysisPendingCreateStore *pendingStore,
                            ResumeAnalysisRepository *repository, ResumeViewModel *resumes, QString resumeId,
                            UserRepository *users, Clock *clock, RequestIdGenerator requestIds = {},
                            QObject *parent = nullptr);
    ~ResumeAnalysisViewModel() override;

    // ---- state ---------------------------------------------------------------------------
    std::optional<qint64> resumeId() const { return m_resumeId; }
    bool hasValidResumeId() const { return m_resumeId.has_value(); }
    const QList<ResumeAnalysisAttemptSummary> &attempts() const { return m_attempts; }
    const std::optional<ResumeAnalysisAttemptDetail> &selectedAttempt() const { return m_selectedAttempt; }
    std::optional<qint64> selectedAttemptId() const { return m_selectedAttemptId; }
    const std::optional<ResumeAnalysisConfig> &config() const { return m_config; }
    ResumeAnalysisDisplayTier selectedDisplayTier() const { return m_selectedDisplayTier; }
    // The profile store's balance once it holds one (whoever read it), else this page's own read.
    std::optional<qint64> balance() const;
    bool isLoading() const { return m_loading; }
    bool isLoadingConfig() const { return m_loadingConfig; }
    bool isLoadingAttempts() const { return m_loadingAttempts; }
    bool isLoadingBalance() const { return m_loadingBalance; }
    bool isLoadingSelectedAttempt() const { return m_loadingSelectedAttempt; }
    bool hasLoadedAttempts() const { return m_hasLoadedAttempts; }
    bool attemptsLoadFailed() const { return m_attemptsError != nullptr; }
    bool isCreating() const { return m_creating; }
    bool isStartingNew() const { return m_startingNew; }
    const std::shared_ptr<const AppException> &configError() const { return m_configError; }
    const std::shared_ptr<const AppException> &attemptsError() const { return m_attemptsError; }
    const std::shared_ptr<const AppException> &balanceError() const { return m_balanceError; }
    const std::shared_ptr<const AppException> &selectedAttemptError() const { return m_selectedAttemptError; }
    const std::optional<ResumeAnalysisIssue> &actionIssue() const { return m_actionIssue; }
    const std::optional<ResumeAnalysisIssue> &pollingIssue() const { return m_pollingIssue; }
    bool hasPendingCreate() const { return m_pendingCreate.has_value(); }
    const std::optional<ResumeAnalysisPendingCreateRecord> &pendingCreate() const { return m_pendingCreate; }
    std::optional<qint64> pollingAttemptId() const { return m_pollingAttemptId; }
    bool isPollingPaused() const;
    bool isDisposed() const { return m_disposed; }

    // ---- derived ---------------------------------------------------------------------------
    QList<ResumeAnalysisTierOption> tierOptions() const;
    std::optional<ResumeAnalysisTierOption> selectedTierOption() const;
    qint64 selectedTierCost() const;
    bool selectedTierAffordable() const;
    bool selectedTierBalanceReady() const;
    bool hasKnownInsufficientPoints() const;
    bool resumeReadyForAnalysis() const;
    ResumeViewModel::SaveStatus resumeSaveStatus() const;
    std::shared_ptr<const AppException> resumeSaveError() const;
    bool canCreate() const;
    // The issue to show, by fixed priority.
    std::optional<ResumeAnalysisIssue> issue() const;
    ResumeAnalysisResumeSummary summary() const;
    std::optional<ResumeAnalysisAttemptSummary> activeAttempt() const;
    std::optional<ResumeAnalysisAttemptSummary> latestSuccessfulAttempt() const;
    std::optional<ResumeAnalysisAttemptSummary> previousSuccessfulAttempt() const;
    bool showingPreviousReportWhileActive() const;
    bool hasFailedUpdateWarning() const;
    // Since the watch began; zero without one.
    qint64 pollElapsedMs() const;

    // ---- operations -----------------------------------------------------------------------
    QCoro::Task<> load();
    QCoro::Task<> refreshConfig(bool clearActionIssue = false);
    // A call while the attempts are being read returns at once; that read then lists once more.
    QCoro::Task<> refreshAttempts(bool applyDefaultSelection = true);
    QCoro::Task<> refreshBalance();
    // From now on shows the store's balance and follows it (none: only its own reads).
    void followUserProfiles(UserProfileStore *profiles);
    void selectDisplayTier(ResumeAnalysisDisplayTier tier);
    // Single flight: a call while one runs waits for that one.
    QCoro::Task<> createAnalysis();
    QCoro::Task<Result<void>> retryResumeSave();
    QCoro::Task<> selectAttempt(qint64 attemptId, bool userInitiated = true);
    QCoro::Task<> retrySelectedAttempt();
    Q_INVOKABLE void startNew();
    Q_INVOKABLE void clearActionIssue();
    Q_INVOKABLE void pollAttemptUntilTerminal(qint64 attemptId);
    Q_INVOKABLE void pausePolling();
    Q_INVOKABLE void resumePolling();
    Q_INVOKABLE void trackHistoryOpened();
    void trackStartInterview(std::optional<qint64> attemptId);
    Q_INVOKABLE void trackTopUpClicked();
    Q_INVOKABLE void dispose();

    // The same operations as the screen's commands.
    Command0<void> *loadCommand() const { return m_loadCommand; }
    Command0<void> *createAnalysisCommand() const { return m_createAnalysisCommand; }
    Command1<void, qint64> *selectAttemptCommand() const { return m_selectAttemptCommand; }
    RowList<ResumeAnalysisAttemptSummary> *attemptRows() const { return m_attemptRows; }
    RowList<ResumeAnalysisTierOption> *tierOptionRows() const { return m_tierOptionRows; }

signals:
    void changed();

private:
    QCoro::Task<> _createAnalysis();
    QCoro::Task<> _restorePendingCreate();
    QCoro::Task<bool> _recoverPendingCreateFromLoadedAttempts(std::optional<ResumeAnalysisPendingCreateRecord> operation);
    QCoro::Task<> _clearPendingCreate();
    QCoro::Task<> _handleCreateError(std::shared_ptr<const AppException> error, ResumeAnalysisPendingCreateRecord intent);
    QCoro::Task<bool> _recoverUncertainCreate(ResumeAnalysisPendingCreateRecord intent);
    QCoro::Task<> _applyDefaultSelectionOnce();
    QCoro::Task<> _revalidateSelectedReportAfterSave();
    void _ensureCreatedAttempt(const ResumeAnalysisCreateResult &answer);
    void _upsertAttemptFromDetail(const ResumeAnalysisAttemptDetail &detail);
    bool _belongsToCurrentResume(const ResumeAnalysisAttemptDetail &detail) const;
    void _handleResumeSaveChanged();
    PendingCreate<ResumeAnalysisPendingCreateRecord>::Slot _createSlot();

    void _startPolling(qint64 attemptId);
    ServerJobNext _applyPoll(const Result<ResumeAnalysisAttemptDetail> &result);
    void _cancelPolling();
    void _finishPollingWithIssue(ResumeAnalysisIssueKind kind, std::shared_ptr<const AppException> error = nullptr);

    void _track(const QString &action, QList<QPair<QString, QVariant>> properties = {});
    void _notify();

    QString selectedDisplayTierName() const { return resumeAnalysisDisplayTierName(m_selectedDisplayTier); }
    void setSelectedDisplayTierName(const QString &name);
    bool hasBalance() const { return balance().has_value(); }
    qint64 balanceValue() const { return balance().value_or(0); }
    void _syncRows();
    QString issueKindName() const;

    AppAnalyticsService *m_analytics;
    ResumeAnalysisPendingCreateStore *m_pendingStore;
    ResumeAnalysisRepository *m_repository;
    QPointer<ResumeViewModel> m_resumes;
    QPointer<UserProfileStore> m_profiles;
    QString m_resumeIdText;
    std::optional<qint64> m_resumeId;
    UserRepository *m_users;
    Clock *m_clock;
    RequestIdGenerator m_requestIds;
    ServerJob *m_poll;
    RowList<ResumeAnalysisAttemptSummary> *m_attemptRows;
    RowList<ResumeAnalysisTierOption> *m_tierOptionRows;
    Command0<void> *m_loadCommand;
    Command0<void> *m_createAnalysisCommand;
    Command1<void, qint64> *m_selectAttemptCommand;
    QMetaObject::Connection m_resumeConnection;

    QList<ResumeAnalysisAttemptSummary> m_attempts;
    std::optional<ResumeAnalysisAttemptDetail> m_selectedAttempt;
    std::optional<qint64> m_selectedAttemptId;
    std::optional<ResumeAnalysisConfig> m_config;
    ResumeAnalysisDisplayTier m_selectedDisplayTier = ResumeAnalysisDisplayTier::standard;
    std::optional<qint64> m_balance;
    bool m_loading = false;
    bool m_loadingConfig = false;
    bool m_loadingAttempts = false;
    bool m_attemptsReadAgain = false; // asked for while the attempts were being read
    bool m_loadingBalance = false;
    bool m_loadingSelectedAttempt = false;
    bool m_hasLoadedAttempts = false;
    bool m_creating = false;
    bool m_startingNew = true;
    std::shared_ptr<const AppException> m_configError;
    std::shared_ptr<const AppException> m_attemptsError;
    std::shared_ptr<const AppException> m_balanceError;
    std::shared_ptr<const AppException> m_selectedAttemptError;
    std::optional<ResumeAnalysisIssue> m_actionIssue;
    std::optional<ResumeAnalysisIssue> m_pollingIssue;
    std::optional<ResumeAnalysisPendingCreateRecord> m_pendingCreate; // the intent in memory
    PendingCreate<ResumeAnalysisPendingCreateRecord> m_create;
    bool m_defaultSelectionApplied = false;
    quint64 m_selectionGeneration = 0;
    std::shared_ptr<Completion> m_createInFlight;

    std::optional<qint64> m_pollingAttemptId;
    std::shared_ptr<const AppException> m_lastPollError;

    bool m_disposed = false;
    ResumeViewModel::SaveStatus m_lastResumeSaveStatus = ResumeViewModel::SaveStatus::idle;
};
