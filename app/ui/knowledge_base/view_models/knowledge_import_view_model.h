#pragma once

#include "domain/models/interview/knowledge_import.h"
#include "utils/app_exception.h"
#include "utils/completion.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcKnowledgeImportViewModel)

class AppLifecycle;
class Clock;
class ServerJob;

enum class ServerJobNext;
class ClockTimer;
class InterviewRepository;
class KnowledgeImportDismissals;
class SharedPreferencesService;

// An import that ended because it was cancelled; screens show nothing for it.
class KnowledgeImportCancelledException : public AppException {
public:
    QString toString() const override { return QStringLiteral("KnowledgeImportCancelledException"); }
    KESTROVA_EXCEPTION_SHARE(KnowledgeImportCancelledException)
};

// A save attempt the service marked failed.
class KnowledgeImportSaveException : public AppException {
public:
    KnowledgeImportSaveException(std::optional<QString> errorCode, QString message)
        : errorCode(std::move(errorCode)), message(std::move(message))
    {
    }
    bool isCapacityExceeded() const { return errorCode == QStringLiteral("capacity_exceeded"); }
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(KnowledgeImportSaveException)
    std::optional<QString> errorCode;
    QString message;
};

// An operation refused because of the view model's state (another import or save runs, or
// the view model went away while it waited).
class KnowledgeImportStateException : public AppException {
public:
    explicit KnowledgeImportStateException(QString message) : message(std::move(message)) {}
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(KnowledgeImportStateException)
    QString message;
};

// The client side of knowledge import: uploads one to five files and creates one extraction
// batch over them; follows the recent batches while monitoring is on and some batch is
// queued or running (the poll pauses while the app is in the background); hides the batches
// dismissed on any screen (the app's one KnowledgeImportDismissals); saves reviewed candidates through an idempotent save
// attempt that it follows until it ends. Every timer comes from the injected clock.
class KnowledgeImportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its screen")
    Q_PROPERTY(UploadStage uploadStage READ uploadStage NOTIFY changed FINAL)
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY changed FINAL)
    // No import runs: a new one may start.
    Q_PROPERTY(bool isUploadIdle READ isUploadIdle NOTIFY changed FINAL)
    Q_PROPERTY(bool hasErrorMessage READ hasErrorMessage NOTIFY changed FINAL)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed FINAL)
    Q_PROPERTY(bool isRefreshingBatches READ isRefreshingBatches NOTIFY changed FINAL)
    Q_PROPERTY(bool isSavingCandidates READ isSavingCandidates NOTIFY changed FINAL)
    Q_PROPERTY(bool hasActiveBatches READ hasActiveBatches NOTIFY changed FINAL)
public:
    // In this order: the import button's label relies on it.
    enum class UploadStage { idle, preparing, uploading, submitting };
    Q_ENUM(UploadStage)

    static constexpr int kMaxFiles = 5;
    static constexpr int kListLimit = 20;
    static constexpr qint64 kPollIntervalMs = 3'000;
    static constexpr qint64 kSaveTimeoutMs = 600'000;

    struct Services {
        InterviewRepository *interviews = nullptr;
        SharedPreferencesService *preferences = nullptr; // the dismissed batch ids, without dismissals
        Clock *clock = nullptr;                          // the system's when none
        AppLifecycle *lifecycle = nullptr;               // optional: the poll pauses behind the window
        std::function<QString()> uuid;                   // UUID version 4 texts; random when none
        // The dismissed batches every screen shares; a holder of its own over the preferences
        // when none.
        KnowledgeImportDismissals *dismissals = nullptr;
    };
    explicit KnowledgeImportViewModel(Services services, QObject *parent = nullptr);
    ~KnowledgeImportViewModel() override;

    UploadStage uploadStage() const { return m_uploadStage; }
    double uploadProgress() const { return m_uploadProgress; }
    bool isUploadIdle() const { return m_uploadStage == UploadStage::idle; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool isRefreshingBatches() const { return m_isRefreshingBatches; }
    bool isSavingCandidates() const { return m_isSavingCandidates; }
    // The known batches without the dismissed ones, newest first.
    QList<KnowledgeImportBatch> batches() const;
    // Dismissed batches count too.
    bool hasActiveBatches() const;
    bool isMonitoring() const { return m_isMonitoring; }

    QCoro::Task<Result<KnowledgeImportBatch>> importFiles(QList<KnowledgeImportFile> files);
    // While preparing or uploading only; the import then ends as cancelled.
    Q_INVOKABLE void cancelUpload();
    Q_INVOKABLE void startMonitoring();
    Q_INVOKABLE void stopMonitoring();
    // A call while the batches are being read returns at once; that read then lists once more.
    QCoro::Task<Result<void>> refreshBatches();
    // The recent section's retry: refreshBatches without waiting.
    Q_INVOKABLE void retryBatches();
    QCoro::Task<Result<KnowledgeImportBatch>> loadBatch(qint64 batchId);
    Q_INVOKABLE void dismissBatch(qint64 batchId);
    // scope: "batch:" + the batch id. The same scope and candidates retried reuse the request
    // id (and follow the same attempt once there is one); the number of pairs inserted.
    QCoro::Task<Result<qint64>> saveCandidates(QList<KnowledgeImportCandidate> candidates, QString scope);
    // Resolves once every queued write of dismissed ids has reached the store.
    std::shared_ptr<Completion> dismissedIdsWritten() const;
    // No notification after this; running operations finish quietly.
    void dispose();

    // Poll delay after n consecutive failed refreshes: 3 s doubling up to 48 s.
    static qint64 backoffMs(int failures);

signals:
    void changed();

private:
    struct SaveOperation {
        QString snapshotKey;
        QString requestId;
        QList<KnowledgeImportCandidate> candidates;
        std::optional<qint64> attemptId;
        std::optional<KnowledgeImportSaveAttempt> attempt;
    };

    Result<KnowledgeImportBatch> _failImport(std::shared_ptr<const AppException> error);
    void _mergeBatch(const KnowledgeImportBatch &batch);
    void _schedulePollIfNeeded();
    // One read of the batches; whether to read again.
    QCoro::Task<ServerJobNext> _listBatches();
    void _setError(const AppException &error) { m_errorMessage = error.toString(); }
    QCoro::Task<Result<qint64>> _followSave(std::shared_ptr<SaveOperation> operation, qint64 deadlineMs);
    Result<qint64> _endSave(Result<qint64> result);
    QString _newUuid() const;
    void _notify();

    Services m_services;
    Clock *m_clock;
    QList<KnowledgeImportBatch> m_batches;
    ServerJob *m_poll;
    KnowledgeImportDismissals *m_dismissals;
    std::shared_ptr<KnowledgeImportUploadCancellation> m_uploadCancellation;
    std::shared_ptr<SaveOperation> m_saveOperation;
    bool m_isDisposed = false;
    bool m_isMonitoring = false;
    bool m_isRefreshingBatches = false;
    bool m_readAgain = false; // a change or a refresh came while the batches were being read
    Result<void> m_lastRefresh = Result<void>::ok();
    bool m_isSavingCandidates = false;
    UploadStage m_uploadStage = UploadStage::idle;
    double m_uploadProgress = 0.0;
    std::optional<QString> m_errorMessage;
};
