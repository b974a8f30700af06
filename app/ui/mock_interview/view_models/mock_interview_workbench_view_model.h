#pragma once

#include "application/server_work/pending_create.h"
#include "data/repositories/mock_interview/mock_interview_prep_pending_store.h"
#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "domain/models/mock_interview/mock_interview_plan.h"
#include "domain/models/resume_analysis/resume_analysis_models.h"
#include "ui/core/models/row_list_model.h"
#include "utils/command.h"
#include "utils/local_text.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ServerJob;

enum class ServerJobNext;
class ClockTimer;
class Completion;
class JdAnalysisRepository;
class MockInterviewRepository;
class ResumeAnalysisRepository;
class ResumeImportAccountScopeProvider;

// One plan as the workbench lists it: the texts and the state of its start button.
struct MockInterviewPlanRow {
    qint64 attemptId = 0;
    QString title;
    QString line;
    QString actionLabel;
    bool actionEnabled = false;
    bool preparing = false;
    bool operator==(const MockInterviewPlanRow &) const = default;
};

// A material or tier a picker offers.
struct MockInterviewPickerRow {
    QString key; // the attempt id in decimal, or the tier id
    QString text;
    bool operator==(const MockInterviewPickerRow &) const = default;
};

// The succeeded attempts of a paged list, and whether a page failed before its end.
template <typename Summary>
struct CollectedAttempts {
    QList<Summary> attempts;
    bool failed = false;
};

// The mock interview plans workbench: the account, the succeeded resume and JD analyses a plan
// is made from, the offered tiers, the selection, the pages of plans, a plan creation that
// survives restarts (the pending record is stored per account before ensure and cleared only
// when its exact copy is still stored), and the start of sessions from ready plans. It polls
// every 2 s while something is in flight, pauses behind the window and repairs itself when the
// app comes back. Every awaited result is checked against generations of the account, the load
// and the poll, and dropped when stale; after dispose nothing notifies.
class MockInterviewWorkbenchViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workbench route")
    // Roles: key (attempt id), label.
    Q_PROPERTY(RowListModel *resumeOptions READ resumeOptionRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *jdOptions READ jdOptionRows CONSTANT FINAL)
    // Roles: key (tier id), label ("label · points").
    Q_PROPERTY(RowListModel *tierOptions READ tierOptionRows CONSTANT FINAL)
    // Roles: attemptId, title, line, actionLabel, actionEnabled, preparing.
    Q_PROPERTY(RowListModel *plans READ planRows CONSTANT FINAL)
    // The picked rows of the pickers, -1 without a selection (or one no longer listed).
    Q_PROPERTY(int selectedResumeIndex READ selectedResumeIndex NOTIFY changed FINAL)
    Q_PROPERTY(int selectedJdIndex READ selectedJdIndex NOTIFY changed FINAL)
    Q_PROPERTY(int selectedTierIndex READ selectedTierIndex NOTIFY changed FINAL)
    Q_PROPERTY(bool selectionLocked READ selectionLocked NOTIFY changed FINAL)
    Q_PROPERTY(Stage generationStage READ generationStage NOTIFY changed FINAL)
    Q_PROPERTY(bool generating READ isGenerating NOTIFY changed FINAL)
    Q_PROPERTY(Failure creationFailure READ creationFailure NOTIFY changed FINAL)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY changed FINAL)
    Q_PROPERTY(bool statusRefreshFailed READ statusRefreshFailed NOTIFY changed FINAL)
    // The last read of a list (or of the tiers) failed: what it shows may be missing, never
    // "none". readAgain() reads it again.
    Q_PROPERTY(bool resumeAnalysesFailed READ resumeAnalysesFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool jdAnalysesFailed READ jdAnalysesFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool tiersFailed READ tiersFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool plansFailed READ plansFailed NOTIFY changed FINAL)
    // errorMessage tells a failed plan read, which the retry reads again.
    Q_PROPERTY(bool errorOffersRetry READ errorOffersRetry NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed FINAL)
    Q_PROPERTY(bool hasMorePlans READ hasMorePlans NOTIFY changed FINAL)
    // 0 without one.
    Q_PROPERTY(double readyPlanId READ readyPlanIdValue NOTIFY changed FINAL)
    Q_PROPERTY(double preparingPlanId READ preparingPlanIdValue NOTIFY changed FINAL)
    // The create form's button: its label and whether it acts (submit or retry).
    Q_PROPERTY(QString createButtonLabel READ createButtonLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool createButtonActive READ createButtonActive NOTIFY changed FINAL)
    // The form's generation panel ("" while idle).
    Q_PROPERTY(QString generationStatusText READ generationStatusText NOTIFY changed FINAL)
    // createPlan while the stage is not failed, retryCreate while it is.
    Q_PROPERTY(CommandBase *create READ createCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *loadMore READ loadMoreCommand CONSTANT FINAL)
    // The failure notices' retry: readAgain().
    Q_PROPERTY(CommandBase *retry READ retryCommand CONSTANT FINAL)
public:
    enum class Stage { Idle, Submitting, AnalyzingFit, GeneratingProtocol, Ready, Failed };
    Q_ENUM(Stage)
    enum class Failure { None, PendingStateUnavailable, PersistenceUnavailable, InsufficientPoints, FreeQuotaExhausted, Service };
    Q_ENUM(Failure)

    using RequestIdGenerator = std::function<QString()>;
    static constexpr qint64 kPollIntervalMs = 2000;
    // The analyses offered as material come from at most this many pages of each listing.
    static constexpr qint64 kMaxMaterialPages = 200;

    struct Services {
        MockInterviewRepository *plans = nullptr;
        ResumeAnalysisRepository *resumeAnalyses = nullptr;
        JdAnalysisRepository *jdAnalyses = nullptr;
        MockInterviewPrepPendingStore *pending = nullptr;
        ResumeImportAccountScopeProvider *scopes = nullptr;
        Clock *clock = nullptr;
        RequestIdGenerator requestIds; // UUID version 4 texts when not given
    };

    explicit MockInterviewWorkbenchViewModel(Services services, QObject *parent = nullptr);
    ~MockInterviewWorkbenchViewModel() override;

    // ---- state ---------------------------------------------------------------------------
    const QList<ResumeAnalysisAttemptSummary> &resumeAttempts() const { return m_resumeAttempts; }
    const QList<JdAnalysisAttemptSummary> &jdAttempts() const { return m_jdAttempts; }
    const QList<MockInterviewPrepTier> &tiers() const { return m_tiers; }
    std::optional<qint64> selectedResumeAttemptId() const { return m_selectedResume; }
    std::optional<qint64> selectedJdAttemptId() const { return m_selectedJd; }
    std::optional<QString> selectedTierId() const { return m_selectedTier; }
    bool selectionLocked() const { return m_selectionLocked; }
    Stage generationStage() const { return m_stage; }
    bool isGenerating() const;
    Failure creationFailure() const { return m_failure; }
    // The message of the last failed action, else the failed plan read's.
    std::optional<QString> errorMessage() const;
    bool statusRefreshFailed() const { return m_statusRefreshFailed; }
    bool resumeAnalysesFailed() const { return m_resumeAnalysesFailed; }
    bool jdAnalysesFailed() const { return m_jdAnalysesFailed; }
    bool tiersFailed() const { return m_tiersFailed; }
    bool plansFailed() const { return !m_failedPlanPages.isEmpty(); }
    bool errorOffersRetry() const { return !m_errorMessage && plansFailed(); }
    bool isLoading() const { return m_loading; }
    std::optional<qint64> readyPlanId() const { return m_readyPlanId; }
    std::optional<qint64> preparingPlanId() const { return m_preparingPlanId; }
    QList<MockInterviewPlanSummary> plans() const;
    bool hasMorePlans() const;
    bool isPollArmed() const;
    bool isDisposed() const { return m_disposed; }
    const std::optional<MockInterviewPrepPendingRecord> &pendingRecord() const { return m_pendingRecord; }
    bool canSubmit() const;
    bool canRetry() const;

    // ---- operations -----------------------------------------------------------------------
    QCoro::Task<> load();
    // Reads the finished resume and job analyses again (the page is shown again after the
    // user may have made one elsewhere); nothing before the first load or while one runs.
    QCoro::Task<> reloadMaterials();
    // The page shown again, or its retry pressed: the analyses again, and the tiers (also
    // while none is offered) and the plan pages whose last read failed. What read fine is not
    // read again. Nothing before the first load; asked during a load, it runs after it.
    QCoro::Task<> readAgain();
    QCoro::Task<> loadMorePlans();
    QCoro::Task<> refreshLoadedPlanPages();
    Q_INVOKABLE void selectResumeAttempt(qint64 attemptId);
    Q_INVOKABLE void selectJdAttempt(qint64 attemptId);
    Q_INVOKABLE void selectTier(const QString &tierId);
    // The pickers' rows as QML has them.
    Q_INVOKABLE void selectResumeAt(int index);
    Q_INVOKABLE void selectJdAt(int index);
    Q_INVOKABLE void selectTierAt(int index);
    QCoro::Task<std::optional<MockInterviewPrepareResult>> prepare(MockInterviewPlanSummary plan);
    std::optional<MockInterviewPlanSummary> planById(qint64 attemptId) const;
    Q_INVOKABLE bool listsPlan(double attemptId) const { return planById(qint64(attemptId)).has_value(); }
    bool isSavingSession(const MockInterviewPlanSummary &plan) const;
    QCoro::Task<> onSessionClosed(qint64 sessionId, bool ended);
    Q_INVOKABLE void clearReadyMarker();
    Q_INVOKABLE void pausePolling();
    QCoro::Task<> onForeground();
    Q_INVOKABLE void dispose();
    QCoro::Task<> createPlan();
    QCoro::Task<> retryCreate();

    Command0<void> *createCommand() const { return m_createCommand; }
    Command0<void> *loadMoreCommand() const { return m_loadMoreCommand; }
    Command0<void> *retryCommand() const { return m_retryCommand; }
    RowList<MockInterviewPickerRow> *resumeOptionRows() const { return m_resumeRows; }
    RowList<MockInterviewPickerRow> *jdOptionRows() const { return m_jdRows; }
    RowList<MockInterviewPickerRow> *tierOptionRows() const { return m_tierRows; }
    RowList<MockInterviewPlanRow> *planRows() const { return m_planRows; }

    // The fixed texts of the flow.
    static LocalText planLoadFailedText();
    static LocalText unsafeCreateText();

signals:
    void changed();

private:
    enum class ScopeStatus { resolved, unavailable, superseded };
    struct ScopeResolution {
        ScopeStatus status = ScopeStatus::superseded;
        quint64 accountGeneration = 0;
        QString scope;
        bool changed = false;
    };
    struct RecoveryContext {
        quint64 loadGeneration = 0;
        quint64 accountGeneration = 0;
        QString scope;
        std::optional<quint64> observation;
    };
    struct LoadOptions {
        std::optional<quint64> observation;
        std::optional<quint64> obligationToken;
        std::optional<RecoveryContext> context;
        std::optional<quint64> manualOwner;
    };
    struct ForegroundOutcome {
        quint64 loadGeneration = 0;
        bool completed = false;
        bool pendingAdvanced = false;
    };
    enum class Cleanup { completed, superseded, failed };
    struct CleanupOutcome {
        Cleanup disposition = Cleanup::completed;
        std::optional<MockInterviewPrepPendingRecord> found;
    };

    // ---- loading (mock_interview_workbench_view_model.cpp) ---------------------------------
    QCoro::Task<ScopeResolution> _resolveAccountScope(quint64 loadGeneration);
    void _switchAccount(const QString &scope);
    QCoro::Task<> _loadSuccessfulMaterials(quint64 accountGeneration, QString scope, RecoveryContext context);
    QCoro::Task<CollectedAttempts<ResumeAnalysisAttemptSummary>> _collectResumeAttempts(RecoveryContext context);
    QCoro::Task<CollectedAttempts<JdAnalysisAttemptSummary>> _collectJdAttempts(RecoveryContext context);
    QCoro::Task<bool> _loadPrepConfig(quint64 accountGeneration, QString scope, LoadOptions options);
    std::optional<QString> _defaultTierId(const MockInterviewPrepConfig &config) const;
    QCoro::Task<bool> _loadPlanPage(qint64 page, quint64 accountGeneration, QString scope, LoadOptions options);
    QCoro::Task<bool> _refreshLoadedPlanPagesWith(quint64 accountGeneration, QString scope, LoadOptions options);
    enum class PageWork { more, refresh, failed };
    // A read the user asked for, holding the loading state: the next page, every loaded page,
    // or the tiers and pages whose last read failed.
    QCoro::Task<> _manualPageWork(PageWork work);
    qint64 _nextPlanPage() const;

    quint64 _claimLoadingOwnership(bool manual = false);
    std::optional<quint64> _takeLoadingOwnershipIfActive();
    void _releaseLoadingOwnership(std::optional<quint64> token, bool notify = true);
    // A reload of the lists, or of what failed, asked for while a load ran.
    void _runDueReads();
    // The tiers and the plan pages whose last read failed; the tiers also while none is offered.
    QCoro::Task<> _readFailedAgain();
    bool _tiersWanted() const { return m_tiersFailed || m_tiers.isEmpty(); }

    bool _isCurrent(quint64 accountGeneration, const QString &scope) const;
    bool _isObservationCurrent(quint64 accountGeneration, const QString &scope, std::optional<quint64> observation) const;
    bool _isRecoveryContextCurrent(const RecoveryContext &context) const;
    bool _isDeferredReadyRefreshCurrent(quint64 accountGeneration, const QString &scope, quint64 token,
                                        std::optional<quint64> observation) const;
    bool _isLoadResultCurrent(quint64 accountGeneration, const QString &scope, const LoadOptions &options) const;
    bool _canContinuePolling(quint64 accountGeneration, const QString &scope, quint64 observation) const;

    void _cancelPollTimer();
    void _schedulePollingIfNeeded();
    // One poll of what is being watched; it arms the next itself.
    QCoro::Task<ServerJobNext> _pollTick();
    bool _hasActivePlans() const;
    QCoro::Task<> _refreshDeferredReadyIfNeeded(quint64 accountGeneration, QString scope, quint64 token,
                                                std::optional<quint64> observation);
    QCoro::Task<ForegroundOutcome> _recoverOnForeground();
    void _finishRecovery(quint64 generation, std::optional<quint64> token, bool contextCurrent);
    QCoro::Task<bool> _recoverResolvedForeground(RecoveryContext context, bool reloadAll, bool pagesTakenOver);
    // The materials, the tiers and the first plan page, with the pending record when the scope
    // was confirmed: the first load, and a recovery or retry that took one over. Answers
    // whether the record was read.
    QCoro::Task<bool> _loadAll(RecoveryContext context, bool restorePending);
    // Whether what a finished first load shows is missing: a load that was taken over, or
    // that failed, left it out.
    bool _firstLoadMissing() const;
    // A load (not a page the user asked for) holds the loading state.
    bool _loadUnderWay() const { return m_loading && m_loadingOwner != m_manualOwner; }
    RecoveryContext _captureContext(quint64 loadGeneration) const;

    // ---- creation (mock_interview_workbench_view_model_create.cpp) ------------------------
    QCoro::Task<bool> _restorePendingSelection(RecoveryContext context);
    void _adoptRecord(const MockInterviewPrepPendingRecord &record);
    QCoro::Task<> _startCreate(std::optional<quint64> observation);
    QCoro::Task<> _createOrRecover(std::optional<quint64> observation);
    QCoro::Task<> _submitEnsure(MockInterviewPrepPendingRecord record, quint64 accountGeneration,
                                std::optional<quint64> observation);
    QCoro::Task<> _pollPending(MockInterviewPrepPendingRecord record, quint64 accountGeneration,
                               std::optional<quint64> observation);
    QCoro::Task<> _pollProtocol(MockInterviewPrepPendingRecord record, quint64 accountGeneration,
                                std::optional<quint64> observation);
    QCoro::Task<bool> _commitTerminalTransition(MockInterviewPrepPendingRecord record, quint64 accountGeneration,
                                                std::optional<quint64> observation, std::function<void()> apply);
    static QCoro::Task<bool> commitInsideLock(QPointer<MockInterviewWorkbenchViewModel> self,
                                              MockInterviewPrepPendingRecord record, quint64 accountGeneration,
                                              std::optional<quint64> observation, std::function<void()> apply);
    QCoro::Task<CleanupOutcome> _clearPendingIfExactUnlocked(MockInterviewPrepPendingRecord record);
    bool _applyCleanupOutcome(const CleanupOutcome &outcome);
    QCoro::Task<> _finishReady(MockInterviewPrepPendingRecord record, quint64 accountGeneration,
                               std::optional<quint64> observation, qint64 planId);
    QCoro::Task<> _finishTerminal(MockInterviewPrepPendingRecord record, quint64 accountGeneration,
                                  std::optional<quint64> observation);
    QCoro::Task<> _finishBusinessRejection(MockInterviewPrepPendingRecord record, quint64 accountGeneration,
                                           std::optional<quint64> observation, Failure failure, LocalText text);
    void _clearCreationState();
    void _failCreation(const LocalText &text, Failure failure = Failure::Service);
    void _setGenerationStage(Stage stage);
    void _setStatusRefreshFailed(bool value);
    bool _isPendingObservationCurrent(const MockInterviewPrepPendingRecord &record, quint64 accountGeneration,
                                      std::optional<quint64> observation) const;
    bool _canSubmitEnsure(const MockInterviewPrepPendingRecord &record, quint64 accountGeneration,
                          std::optional<quint64> observation) const;
    bool _isTerminalReconciliationCurrent(const MockInterviewPrepPendingRecord &record, quint64 accountGeneration) const;
    PendingCreate<MockInterviewPrepPendingRecord>::Slot _createSlot();

    void _notify();
    void _syncRows();
    MockInterviewPlanRow _planRow(const MockInterviewPlanSummary &plan) const;

    int selectedResumeIndex() const;
    int selectedJdIndex() const;
    int selectedTierIndex() const;
    QString errorText() const { return errorMessage().value_or(QString()); }
    double readyPlanIdValue() const { return double(m_readyPlanId.value_or(0)); }
    double preparingPlanIdValue() const { return double(m_preparingPlanId.value_or(0)); }
    QString createButtonLabel() const;
    bool createButtonActive() const { return !isGenerating() && (canSubmit() || canRetry()); }
    QString generationStatusText() const;

    Services m_services;
    // Its run is the poll's observation: a step that awaited checks it still counts.
    ServerJob *m_poll = nullptr;
    Command0<void> *m_createCommand;
    Command0<void> *m_loadMoreCommand;
    Command0<void> *m_retryCommand;
    RowList<MockInterviewPickerRow> *m_resumeRows;
    RowList<MockInterviewPickerRow> *m_jdRows;
    RowList<MockInterviewPickerRow> *m_tierRows;
    RowList<MockInterviewPlanRow> *m_planRows;

    QList<ResumeAnalysisAttemptSummary> m_resumeAttempts;
    QList<JdAnalysisAttemptSummary> m_jdAttempts;
    QList<MockInterviewPrepTier> m_tiers;
    // Set when the lists, or the tiers, of this account were taken in.
    bool m_materialsLoaded = false;
    bool m_configLoaded = false;
    // The last read of each failed (a list may still hold what its earlier pages gave).
    bool m_resumeAnalysesFailed = false;
    bool m_jdAnalysesFailed = false;
    bool m_tiersFailed = false;
    QSet<qint64> m_failedPlanPages;
    std::optional<qint64> m_selectedResume;
    std::optional<qint64> m_selectedJd;
    std::optional<QString> m_selectedTier;
    bool m_selectionLocked = false;
    Stage m_stage = Stage::Idle;
    Failure m_failure = Failure::None;
    std::optional<LocalText> m_errorMessage; // read in the language of the moment
    bool m_statusRefreshFailed = false;
    bool m_loading = false;
    bool m_materialsReloadDue = false;
    bool m_failedReadsDue = false;
    std::optional<qint64> m_readyPlanId;
    std::optional<qint64> m_preparingPlanId;

    std::optional<QString> m_accountScope;
    quint64 m_accountGeneration = 0;
    bool m_scopeResolved = false;
    bool m_pendingRestored = false;
    quint64 m_loadGeneration = 0;
    std::optional<quint64> m_recoveryOwner;
    quint64 m_ownershipCounter = 0;
    std::optional<quint64> m_loadingOwner;
    std::optional<quint64> m_manualOwner;
    bool m_disposed = false;
    QMap<qint64, QList<MockInterviewPlanSummary>> m_planPages;
    qint64 m_totalPlanPages = 0;
    std::optional<qint64> m_pinnedPlanId;
    QSet<qint64> m_savingSessionIds;
    bool m_tierNeedsDefault = false;
    std::optional<QString> m_deferredReadyScope;
    std::optional<quint64> m_deferredReadyToken;
    std::optional<qint64> m_deferredReadyPlanId;
    quint64 m_deferredReadyCounter = 0;
    std::optional<MockInterviewPrepPendingRecord> m_pendingRecord;
    // Its request id goes out again on every ensure until the plan ends; the endings remove it
    // only while the store still holds exactly it (another window may have moved on).
    PendingCreate<MockInterviewPrepPendingRecord> m_create{this, _createSlot()};
    bool m_fitSucceeded = false;
    std::shared_ptr<Completion> m_createOperation;
};
