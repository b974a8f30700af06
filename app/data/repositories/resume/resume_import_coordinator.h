#pragma once

#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/resume/resume_changes.h"
#include "data/repositories/resume/resume_import_pending_store.h"
#include "data/repositories/resume/resume_import_repository.h"
#include "domain/models/resume/resume_import_job.h"
#include "domain/models/resume/resume_import_preview.h"
#include "domain/models/resume/thread.h"
#include "utils/completion.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcResumeImportCoordinator)

class Clock;
class ClockTimer;

// The client's view of where an import stands:
//   preparing      the session was just made, or the upload target is being asked for
//   uploading      the bytes are going out (uploadProgress rises 0 to 1)
//   submitting     uploaded; the job is being created or looked up (with retries)
//   queued         the service holds the job queued (also a session rebuilt after a restart,
//                  until its job is known)
//   processing     the job runs; the preview fills
//   loadingResult  the job succeeded; the imported resume is being read
//   completed      the imported resume is in `thread`
//   failed         the job failed, or the import failed here; `message` says why
// queued and processing may alternate; completed and failed are final.
enum class ResumeImportClientPhase { preparing, uploading, submitting, queued, processing, loadingResult, completed, failed };

// One import, keyed by its request id. A value: every change replaces it, so a copy read
// from the coordinator never changes under its reader.
struct ResumeImportSession {
    QString requestId; // the client's request id (UUID version 4)
    // The server's status as far as known: queued until a job is known, failed after a
    // failure here.
    ResumeImportJobStatus status = ResumeImportJobStatus::queued;
    ResumeImportClientPhase phase = ResumeImportClientPhase::preparing;
    std::optional<ResumeImportJob> job;     // the newest job seen for this request
    std::optional<Thread> thread;           // the imported resume, once read
    std::optional<QString> message;         // the failure text for the user, translated
    double uploadProgress = 0;              // 0..1; 1 once uploaded and for recovered imports
    ResumeImportPreviewState preview;       // the live preview, newest at every read
    bool acknowledged = false;              // the user has seen the finished import
    std::optional<int> createFailureCode;   // the business code when the create was refused

    bool isTerminal() const { return ::isTerminal(status); }
    std::optional<qint64> resumeId() const;
};

// The one app-wide owner of resume imports (the container makes it; it lives as long as the
// process). It uploads the file, creates the server job under a request id so the create
// can be repeated safely, follows the job by its event stream and by polling, reads the
// imported resume, and keeps a per-account pending record so an import survives a restart.
// One running import at a time; there is no cancel.
//
// Screens: beginImport() gives the request id to follow; on changed() read sessions(),
// activeSession() or sessionForRequest(). changed() carries no data and comes on every
// change of a session (phase, progress, job, resume, failure, acknowledgement, dismissal,
// sessions dropped at sign-out), except preview changes, which are told at most every
// 120 ms per import. A finished import stays until the user has seen it: acknowledge(),
// then dismiss(). Failures a user should see end in phase failed with a message; passing
// trouble (time-outs, 5xx, lost streams) is retried here and never shown.
// The app shell calls onAuthenticationChanged() and onForeground().
class ResumeImportCoordinator : public QObject {
    Q_OBJECT
public:
    using ResumeLoader = std::function<QCoro::Task<Result<Thread>>(QString id)>;
    using UuidSource = std::function<QString()>;

    static constexpr qint64 kRequestLimitMs = 10'000;
    static constexpr qint64 kFileReadLimitMs = 30'000;
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr qint64 kRetryDelayMs = 2'000;
    static constexpr qint64 kPreviewNotifyMs = 120;
    static constexpr qint64 kShortRunMs = 10'000;
    static constexpr int kMaxShortRuns = 6;
    static constexpr int kRecoverableLimit = 20;

    // Not owned: the collaborators live as long as the container. clock and uuid default to
    // the system's.
    ResumeImportCoordinator(ResumeImportAccountScopeProvider *scopes, ResumeLoader loadResume,
                            ResumeImportPendingStore *pendingStore, ResumeImportRepository *repository,
                            Clock *clock = nullptr, UuidSource uuid = {}, QObject *parent = nullptr);
    ~ResumeImportCoordinator() override;
    // Takes over the repository it talks to, replacing the one given at construction.
    void adoptRepository(std::unique_ptr<ResumeImportRepository> repository);
    // Told each time an imported resume has been read back (none: nobody follows them).
    void setResumeChanges(ResumeChanges *changes) { m_resumeChanges = changes; }

    // Signed in: take up the account (recovering it the first time). Signed out: drop every
    // session and all work, and clear that account's pending record.
    virtual QCoro::Task<> onAuthenticationChanged(bool signedIn);
    // Back in the foreground while signed in: recover again.
    virtual QCoro::Task<> onForeground();
    QCoro::Task<> activate(bool forceRecovery = false);
    // Picks up the account's pending record and the service's recoverable jobs; a second
    // call while one runs joins it. Until the service's list has been read once, every
    // activation recovers again.
    QCoro::Task<> recover();

    // The request id of the import that runs: a new one, or the one already running (the
    // file is then not used). Throws InvalidArgumentException for a points policy without
    // a price above 0.
    QString beginImport(const QString &filePath,
                        ResumeImportPaymentPolicy paymentPolicy = ResumeImportPaymentPolicy::quotaOnly,
                        std::optional<qint64> expectedPointPrice = std::nullopt);

    // Newest job first (by its updatedAt); sessions without a job last.
    QList<ResumeImportSession> sessions() const;
    // The first session, in the order they came, that is not finished.
    std::optional<ResumeImportSession> activeSession() const;
    std::optional<ResumeImportSession> sessionForRequest(const QString &requestId) const;
    std::optional<QString> accountScope() const { return m_accountScope; }

    // Marks a finished import as seen (telling the service when it has a job); anything
    // else is left alone. A failed call changes nothing and may be repeated.
    QCoro::Task<> acknowledge(QString requestId);
    // Removes a finished, acknowledged session; anything else is left alone.
    void dismiss(const QString &requestId);
    // Ends all work; no notification follows.
    virtual void dispose();

    // The log category of a failure; never the failure's own text.
    static QString safeFailureCategory(const AppException &error);

signals:
    // Some session changed; read the sessions again.
    void changed();

protected:
    // For fakes of the start-up: a coordinator that talks to nothing.
    explicit ResumeImportCoordinator(QObject *parent);

private:
    enum class Slot { pollOrRetry, resumeLoad, streamReconnect, previewNotify };
    struct Stream;

    bool isCurrent(const QString &scope, quint64 generation) const;
    void notify();
    void switchAccount(const QString &scope);
    void cancelAllWork();
    void clearInFlight();
    ResumeImportSession *session(const QString &requestId);

    // Creation path.
    QCoro::Task<> _uploadAndCreate(QString requestId, QString filePath, ResumeImportPaymentPolicy policy,
                                   std::optional<qint64> price);
    QCoro::Task<> _submitCreate(ResumeImportPendingRecord record, quint64 generation, bool lookupAllowed);
    QCoro::Task<> _lookupRequest(ResumeImportPendingRecord record, quint64 generation, bool resubmitAllowed);
    QCoro::Task<> _acceptJob(ResumeImportPendingRecord record, ResumeImportJob job, quint64 generation);
    void _failLocally(const QString &requestId, const QString &text, std::optional<int> createFailureCode = {});
    void _setProgress(const QString &requestId, ResumeImportClientPhase phase, double value);

    // Following jobs.
    void _mergeJob(const ResumeImportJob &job, quint64 generation);
    QCoro::Task<> _loadResume(ResumeImportJob job, quint64 generation);
    QCoro::Task<> _pollJob(qint64 jobId, quint64 generation, std::optional<QString> unresolvedRequestId = {});
    void _schedulePoll(const ResumeImportJob &job, quint64 generation);
    void _scheduleAcceptedRetry(qint64 jobId, const QString &requestId, quint64 generation);
    void _scheduleLookupRetry(const ResumeImportPendingRecord &record, quint64 generation);
    void _scheduleResumeLoad(const ResumeImportJob &job, quint64 generation);
    void _openStream(const ResumeImportJob &job, quint64 generation);
    void _finishRun(qint64 jobId, const std::shared_ptr<Stream> &run, quint64 generation, bool reconnect);
    void _mergePreview(qint64 jobId, const ResumeImportPreviewStreamEvent &event, quint64 generation);
    void _stopObserving(const QString &requestId, qint64 jobId);
    void _cancelTimer(const QString &requestId, Slot slot);
    void _schedule(const QString &requestId, Slot slot, qint64 delayMs, std::function<void()> fire);
    QCoro::Task<> _recoverRun(QString scope, quint64 generation);

    // The pending store, one operation at a time in the order asked.
    QCoro::Task<Result<std::optional<ResumeImportPendingRecord>>> _readPending(QString scope);
    QCoro::Task<Result<void>> _writePending(ResumeImportPendingRecord record);
    QCoro::Task<Result<void>> _clearPending(QString scope);
    QCoro::Task<> _clearPendingIfRequest(QString scope, QString requestId);
    QCoro::Task<> _clearPendingIfSame(ResumeImportPendingRecord record);

    template <typename T>
    QCoro::Task<Result<T>> _limited(QCoro::Task<Result<T>> task, qint64 limitMs = kRequestLimitMs);

    ResumeImportAccountScopeProvider *m_scopes = nullptr;
    ResumeLoader m_loadResume;
    ResumeImportPendingStore *m_pendingStore = nullptr;
    ResumeImportRepository *m_repository = nullptr;
    std::unique_ptr<ResumeImportRepository> m_ownedRepository;
    QPointer<ResumeChanges> m_resumeChanges;
    Clock *m_clock = nullptr;
    UuidSource m_uuid;

    std::optional<QString> m_accountScope;
    quint64 m_generation = 0;
    bool m_authenticated = true;
    bool m_disposed = false;
    bool m_recovered = false;
    bool m_listedRecoverable = false; // the last recovery read the service's list
    std::shared_ptr<Completion> m_recovery;

    QList<ResumeImportSession> m_sessions; // in order of first insertion

    QHash<QString, QHash<int, ClockTimer *>> m_timers;
    QHash<qint64, std::shared_ptr<Stream>> m_streams;
    QHash<QString, int> m_shortRuns;
    QSet<QString> m_givenUp;
    QSet<qint64> m_polling;
    QSet<QString> m_loading;
    QSet<qint64> m_acknowledging;
};
