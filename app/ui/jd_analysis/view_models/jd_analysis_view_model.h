#pragma once

#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "ui/core/models/row_list_model.h"
#include "utils/command.h"
#include "utils/result.h"

#include <QCoroTask>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Clock;
class JdAnalysisRepository;
class ServerJob;
class JdAnalysisUploadCancellation;
class UserProfileStore;
class UserRepository;

// One screenshot of the draft. Replaced, never changed in place.
struct JdAnalysisAttachedImage {
    QString localId;
    QString name;
    qint64 size = 0;
    QString contentType;
    std::optional<QString> key;     // the storage key once uploaded
    bool uploading = false;
    std::optional<QString> error;   // the upload's failure
    std::shared_ptr<JdAnalysisUploadCancellation> cancellation; // only while uploading

    // The finished upload: key or error, no longer uploading, no longer cancellable.
    JdAnalysisAttachedImage copyWith(std::optional<QString> newKey, std::optional<QString> newError = std::nullopt) const;
    bool operator==(const JdAnalysisAttachedImage &) const = default;
};

// attachImage's argument; the screen hands it over as {bytes, contentType, fileName}.
struct JdAnalysisImageFile {
    QByteArray bytes;
    QString contentType;
    QString fileName;
};

// Everything the JD analysis screen and its create form show and change: configuration and
// tiers, page 1 of the attempts, the open attempt, the draft with its screenshots and their
// uploads, starting an analysis and following it every 2 s until it ends, and the points
// balance. The screen that gets it loads it and owns it; a destroyed or disposed view model
// ignores every late result and never notifies again.
class JdAnalysisViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its route")
    Q_PROPERTY(bool loadingConfig READ isLoadingConfig NOTIFY changed FINAL)
    Q_PROPERTY(bool loadingAttempts READ isLoadingAttempts NOTIFY changed FINAL)
    Q_PROPERTY(bool loadingAttempt READ isLoadingAttempt NOTIFY changed FINAL)
    // The newest read of the configuration, or of the list, failed: the screen says so and
    // offers to read it again, never that there are no tiers or no jobs.
    Q_PROPERTY(bool configLoadFailed READ configLoadFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool attemptsLoadFailed READ attemptsLoadFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool creating READ isCreating NOTIFY changed FINAL)
    Q_PROPERTY(bool hasUploadingImages READ hasUploadingImages NOTIFY changed FINAL)
    Q_PROPERTY(bool polling READ isPolling NOTIFY changed FINAL)
    Q_PROPERTY(QString draftText READ draftText WRITE setDraftText NOTIFY changed FINAL)
    // Empty when no tier is chosen.
    Q_PROPERTY(QString selectedTierId READ selectedTierIdText WRITE setSelectedTierIdText NOTIFY changed FINAL)
    // Empty when there is nothing to show.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed FINAL)
    // pointsBalance is 0 until the profile has been read once (hasPointsBalance).
    Q_PROPERTY(bool hasPointsBalance READ hasPointsBalance NOTIFY changed FINAL)
    Q_PROPERTY(qint64 pointsBalance READ pointsBalanceValue NOTIFY changed FINAL)
    Q_PROPERTY(bool hasSelectedAttempt READ hasSelectedAttempt NOTIFY changed FINAL)
    Q_PROPERTY(int selectedAttemptId READ selectedAttemptIdValue NOTIFY changed FINAL)
    Q_PROPERTY(bool hasSelectingAttempt READ hasSelectingAttempt NOTIFY changed FINAL)
    Q_PROPERTY(int selectingAttemptId READ selectingAttemptIdValue NOTIFY changed FINAL)
    Q_PROPERTY(int attemptsTotalPages READ attemptsTotalPagesValue NOTIFY changed FINAL)
    // Roles: tiers tierId, label, points, freeQuota; attempts attemptId, status, title, createdAt,
    // updatedAt; images localId, name, size, contentType, uploaded, uploading, error.
    Q_PROPERTY(RowListModel *selectableTiers READ selectableTierRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *attempts READ attemptRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *images READ imageRows CONSTANT FINAL)
    // The screen's actions; each reports its failure through errorMessage.
    Q_PROPERTY(CommandBase *load READ loadCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *reloadConfig READ reloadConfigCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *refreshAttempts READ refreshAttemptsCommand CONSTANT FINAL)
    // Argument {bytes, contentType, fileName}.
    Q_PROPERTY(CommandBase *attachImage READ attachImageCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *createAnalysis READ createAnalysisCommand CONSTANT FINAL)
    // Argument: the attempt id.
    Q_PROPERTY(CommandBase *selectAttempt READ selectAttemptCommand CONSTANT FINAL)
public:
    static constexpr qint64 kPollIntervalMs = 2000;

    // profiles may be null (the balance is then the page's own reads). initialTopicIndex is
    // kept only with an initialAttemptId.
    JdAnalysisViewModel(JdAnalysisRepository *repository, UserRepository *users, UserProfileStore *profiles,
                        Clock *clock, std::optional<qint64> initialAttemptId = std::nullopt,
                        std::optional<qint64> initialTopicIndex = std::nullopt, QObject *parent = nullptr);
    ~JdAnalysisViewModel() override;

    // State.
    const std::optional<JdAnalysisConfig> &config() const { return m_config; }
    const QList<JdAnalysisAttemptSummary> &attemptList() const { return m_attempts; }
    qint64 attemptsTotalPages() const { return m_attemptsTotalPages; }
    const std::optional<JdAnalysisAttemptDetail> &selectedAttempt() const { return m_selectedAttempt; }
    std::optional<qint64> selectingAttemptId() const { return m_selectingAttemptId; }
    const QString &draftText() const { return m_draftText; }
    void setDraftText(const QString &text);
    const std::optional<QString> &selectedTierId() const { return m_selectedTierId; }
    void setSelectedTierId(std::optional<QString> tierId);
    const QList<JdAnalysisAttachedImage> &imageList() const { return m_images; }
    bool isLoadingConfig() const { return m_loadingConfig; }
    bool isLoadingAttempts() const { return m_loadingAttempts; }
    bool isLoadingAttempt() const { return m_loadingAttempt; }
    bool configLoadFailed() const { return m_configLoadFailed; }
    bool attemptsLoadFailed() const { return m_attemptsLoadFailed; }
    bool isCreating() const { return m_creating; }
    bool isPolling() const;
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    std::optional<qint64> pointsBalance() const { return m_pointsBalance; }
    bool isDisposed() const { return m_disposed; }

    // Tiers that may be chosen now: a free-quota tier drops out once the free quota is used.
    QList<JdAnalysisTier> selectableTiers() const;
    std::optional<JdAnalysisTier> selectedTier() const;
    bool hasUploadingImages() const;

    // Operations; each completes when done and reports failures through errorMessage.
    // Balance (not awaited), then configuration, page 1 of the attempts and the initial attempt.
    QCoro::Task<> load();
    // The configuration again, after a failed read of it.
    QCoro::Task<> reloadConfig();
    QCoro::Task<> refreshAttempts();
    QCoro::Task<> refreshPointsBalance();
    // Checks, attaches and uploads one screenshot at once.
    QCoro::Task<> attachImage(QByteArray bytes, QString contentType, QString fileName);
    QCoro::Task<> createAnalysis();
    QCoro::Task<> selectAttempt(qint64 attemptId);

    // The same operations as the screen's commands.
    Command0<void> *loadCommand() const { return m_loadCommand; }
    Command0<void> *reloadConfigCommand() const { return m_reloadConfigCommand; }
    Command0<void> *refreshAttemptsCommand() const { return m_refreshAttemptsCommand; }
    Command1<void, JdAnalysisImageFile> *attachImageCommand() const { return m_attachImageCommand; }
    Command0<void> *createAnalysisCommand() const { return m_createAnalysisCommand; }
    Command1<void, qint64> *selectAttemptCommand() const { return m_selectAttemptCommand; }

    RowList<JdAnalysisTier> *selectableTierRows() const { return m_tierRows; }
    RowList<JdAnalysisAttemptSummary> *attemptRows() const { return m_attemptRows; }
    RowList<JdAnalysisAttachedImage> *imageRows() const { return m_imageRows; }

    // Cancels its upload and drops it.
    Q_INVOKABLE void removeImage(const QString &localId);
    // Follows that attempt every 2 s until it ends, replacing any other poll.
    Q_INVOKABLE void pollAttemptUntilTerminal(qint64 attemptId);
    // While paused (the app is in the background) no poll starts; resuming reads at once when
    // a poll was due.
    void setPollingPaused(bool paused);
    bool isPollingPaused() const;
    // Leaves the open attempt and shows the empty form; the draft stays.
    Q_INVOKABLE void startNew();
    // The route's topic for the route's attempt, handed out once.
    std::optional<qint64> takeInitialTopicIndex(qint64 attemptId);
    // The same for the screen: -1 when there is none.
    Q_INVOKABLE int takeInitialTopic(int attemptId);
    // Stops everything: polling, uploads, notifications. Also run on destruction.
    Q_INVOKABLE void dispose();

signals:
    void changed();

private:
    QCoro::Task<> _loadConfig();
    // Stores the attempt or the failure; the caller decides whether the result still counts.
    void _applyAttempt(const Result<JdAnalysisAttemptDetail> &result);
    void _cancelPolling();
    void _notify();
    static QString _newRequestId();

    QString selectedTierIdText() const { return m_selectedTierId.value_or(QString()); }
    void setSelectedTierIdText(const QString &id);
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    void _syncRows();
    bool hasPointsBalance() const { return m_pointsBalance.has_value(); }
    qint64 pointsBalanceValue() const { return m_pointsBalance.value_or(0); }
    bool hasSelectedAttempt() const { return m_selectedAttempt.has_value(); }
    int selectedAttemptIdValue() const { return m_selectedAttempt ? int(m_selectedAttempt->attemptId) : 0; }
    bool hasSelectingAttempt() const { return m_selectingAttemptId.has_value(); }
    int selectingAttemptIdValue() const { return int(m_selectingAttemptId.value_or(0)); }
    int attemptsTotalPagesValue() const { return int(m_attemptsTotalPages); }

    JdAnalysisRepository *m_repository;
    UserRepository *m_users;
    QPointer<UserProfileStore> m_profiles;
    ServerJob *m_poll;
    RowList<JdAnalysisTier> *m_tierRows;
    RowList<JdAnalysisAttemptSummary> *m_attemptRows;
    RowList<JdAnalysisAttachedImage> *m_imageRows;
    Command0<void> *m_loadCommand;
    Command0<void> *m_reloadConfigCommand;
    Command0<void> *m_refreshAttemptsCommand;
    Command1<void, JdAnalysisImageFile> *m_attachImageCommand;
    Command0<void> *m_createAnalysisCommand;
    Command1<void, qint64> *m_selectAttemptCommand;

    std::optional<JdAnalysisConfig> m_config;
    QList<JdAnalysisAttemptSummary> m_attempts;
    qint64 m_attemptsTotalPages = 1;
    std::optional<JdAnalysisAttemptDetail> m_selectedAttempt;
    std::optional<qint64> m_selectingAttemptId;
    QString m_draftText;
    std::optional<QString> m_selectedTierId;
    QList<JdAnalysisAttachedImage> m_images;
    bool m_loadingConfig = false;
    bool m_loadingAttempts = false;
    bool m_loadingAttempt = false;
    bool m_configLoadFailed = false;
    bool m_attemptsLoadFailed = false;
    bool m_creating = false;
    std::optional<QString> m_errorMessage;
    std::optional<qint64> m_pointsBalance;
    std::optional<qint64> m_initialAttemptId;
    std::optional<qint64> m_initialTopicIndex;

    // A newer choice supersedes an older one: a selection's result counts only while no later
    // selection or new form came. The poll drops its own superseded answers.
    quint64 m_selectionGeneration = 0;
    quint64 m_attemptsRead = 0; // the newest list read; an older one's answer is dropped
    std::optional<qint64> m_polledAttemptId; // while the poll follows it
    bool m_disposed = false;
};

Q_DECLARE_METATYPE(JdAnalysisImageFile)
