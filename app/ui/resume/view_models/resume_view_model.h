#pragma once

#include "application/resume/resume_save_queue.h"
#include "domain/models/resume/thread.h"
#include "ui/resume/view_models/resume_save_gate.h"
#include "ui/resume/view_models/resume_thread_list_model.h"
#include "utils/command.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcResumeViewModel)

class DataChanges;
class InterviewRepository;

// The new resume of createResume: its title and first document.
struct ResumeCreateRequest {
    QString title;
    Resume resume;
};

// updateResumeTitle's argument.
struct ResumeTitleChange {
    QString resumeId;
    QString title;
};

// updateResume: queues the edit in the save queue and waits for the queue's answer. It
// never runs in the way of a command and keeps no result, so an edit is never refused while
// an earlier one is being saved; `inFlight` counts the edits waiting for their answer.
class CoalescingResumeUpdateCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to its ResumeViewModel")
    Q_PROPERTY(int inFlight READ inFlight NOTIFY changed FINAL)
public:
    using Queue = std::function<QCoro::Task<Result<void>>(QString resumeId, Resume resume, std::optional<Resume> base)>;
    explicit CoalescingResumeUpdateCommand(Queue queue, QObject *parent = nullptr);

    int inFlight() const { return m_inFlight; }
    // The queue's answer for this edit: the result of the drain that sent it (or of the
    // newer edit that holds it), or at once the standing error of a failed resume. `base`:
    // the document the edit was made on (see ResumeSaveQueue::queue).
    QCoro::Task<Result<void>> execute(QString resumeId, Resume resume, std::optional<Resume> base = std::nullopt);

signals:
    void changed();

private:
    Queue m_queue;
    int m_inFlight = 0;
};

// The resume list of the materials screens, page by page, and the screens' way into the
// resume save queue (ResumeSaveQueue), which never loses an edit: the container's one,
// shared by every screen that edits a resume. Lives as long as the screen that made it;
// work it started runs to its end.
class ResumeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(ResumeThreadListModel *threads READ threadList CONSTANT FINAL)
    Q_PROPERTY(bool threadsLoaded READ threadsLoaded NOTIFY changed FINAL)
    Q_PROPERTY(bool threadsLoadFailed READ threadsLoadFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool hasMoreThreads READ hasMoreThreads NOTIFY changed FINAL)
    // The last read of a later page failed: the list says so and asks again only when told.
    Q_PROPERTY(bool moreThreadsFailed READ moreThreadsFailed NOTIFY changed FINAL)
    // The number of resumes, once it is known (hasTotalResumes).
    Q_PROPERTY(bool hasTotalResumes READ hasTotalResumes NOTIFY changed FINAL)
    Q_PROPERTY(int totalResumes READ totalResumeCount NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *load READ loadCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *deleteResume READ deleteResumeCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *updateResumeTitle READ updateResumeTitleCommand CONSTANT FINAL)
    Q_PROPERTY(CoalescingResumeUpdateCommand *updateResume READ updateResume CONSTANT FINAL)
    Q_PROPERTY(ResumeSaveGate *saveGate READ saveGate CONSTANT FINAL)
public:
    enum class SaveStatus {
        idle,   // nothing running, nothing failed
        saving, // a drain is running
        error,  // the last send failed
    };
    Q_ENUM(SaveStatus)

    // Starts loading the first page at once. Edits go through `saves`; none: a queue of its
    // own, which goes with this view model.
    explicit ResumeViewModel(InterviewRepository *repository, QObject *parent = nullptr,
                             ResumeSaveQueue *saves = nullptr);
    ~ResumeViewModel() override;

    // ---- the list --------------------------------------------------------------------
    const QList<Thread> &threads() const { return m_threads->threads(); }
    ResumeThreadListModel *threadList() const { return m_threads; }
    // The last page loaded (1 before the first answer) and the service's page count.
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    // The first page has been answered, successfully or not, since it was last asked for.
    bool threadsLoaded() const { return m_threadsLoaded; }
    bool threadsLoadFailed() const { return m_threadsLoadFailed; }
    bool hasMoreThreads() const { return m_currentPage < m_totalPages; }
    bool moreThreadsFailed() const { return m_moreThreadsFailed; }
    std::optional<qint64> totalResumes() const;
    bool hasTotalResumes() const { return totalResumes().has_value(); }
    int totalResumeCount() const { return int(totalResumes().value_or(0)); }

    // Loads the first page again, superseding a load under way; the list is replaced when
    // it arrives. (The screens' retry is the load command.)
    void resetThreads();
    // From now on every resume write, wherever it was made, loads the first page again.
    void followChanges(DataChanges *changes);
    // The list reads itself again after writes; without that its screen reloads it.
    bool followsChanges() const { return m_followsChanges; }
    // Loads the page after the last one loaded. One page at a time: a call while a page is
    // loading does nothing; a page that failed is asked for again by the next call.
    Q_INVOKABLE void loadMoreThreads();
    // Works out how many resumes there are while pages remain unloaded: one request for the
    // last page, at most once per page count and list generation.
    void resolveTotalResumes();

    // ---- commands ---------------------------------------------------------------------
    // The first page, from the start (the screens' retry).
    Command0<void> *loadCommand() const { return m_load; }
    // One page, returned as the result; the loaded list is left alone.
    Command1<ListThreads, int> *listResumesCommand() const { return m_listResumes; }
    Command1<void, QString> *deleteResumeCommand() const { return m_deleteResume; }
    // Creates the record, saves its first document directly and reads it back. A failed
    // save leaves the record on the service with its title and an empty document.
    Command1<Thread, ResumeCreateRequest> *createResumeCommand() const { return m_createResume; }
    Command1<Thread, QString> *getResumeCommand() const { return m_getResume; }
    Command1<void, ResumeTitleChange> *updateResumeTitleCommand() const { return m_updateResumeTitle; }
    CoalescingResumeUpdateCommand *updateResume() const { return m_updateResume; }

    // ---- the save queue -----------------------------------------------------------------
    Q_INVOKABLE ResumeViewModel::SaveStatus saveStatusFor(const QString &resumeId) const;
    std::shared_ptr<const AppException> saveErrorFor(const QString &resumeId) const;
    // A save running, failed or waiting.
    Q_INVOKABLE bool hasPendingResumeSave(const QString &resumeId) const;
    Q_INVOKABLE bool canAnalyzeResume(const QString &resumeId) const;
    // The resume as the user last left it where the service may not hold it yet (see
    // ResumeSaveQueue::unsavedResume).
    std::optional<Resume> unsavedResume(const QString &resumeId) const;
    // Sends what waits, or answers the running save; a resume in error answers its standing
    // error without sending.
    QCoro::Task<Result<void>> flushResumeSave(QString resumeId);
    // Sends the waiting edit again after a failure.
    QCoro::Task<Result<void>> retryResumeSave(QString resumeId);

    // The save gate before a screen leaves a resume or hands it on: flushes the resume and,
    // while that fails and the screen is still there, asks through saveGate() whether to
    // retry. True when the resume ends up saved; false keeps the user where they are, with
    // the edit still queued.
    QCoro::Task<bool> ensureResumeSavedBeforeHandoff(QPointer<QObject> screen, QString resumeId);
    ResumeSaveGate *saveGate() const { return m_saveGate; }

signals:
    void changed();

private:
    QCoro::Task<Result<void>> _loadPage(int page);
    QCoro::Task<Result<void>> _loadFirstPage();
    QCoro::Task<> _loadNextPage();
    QCoro::Task<> _resolveTotal();
    QCoro::Task<Result<Thread>> _create(ResumeCreateRequest request);

    QCoro::Task<Result<void>> _queueSave(QString resumeId, Resume resume, std::optional<Resume> base);

    InterviewRepository *m_repository;

    ResumeThreadListModel *m_threads;
    int m_currentPage = 1;
    int m_totalPages = 1;
    bool m_threadsLoaded = false;
    bool m_threadsLoadFailed = false;
    bool m_moreThreadsFailed = false;
    int m_firstPageCount = 0;
    // Newer list loads supersede older ones; a page arriving for an older load is dropped.
    quint64 m_loadSequence = 0;
    // The list load under way (its sequence), 0 when none.
    quint64 m_loadInFlight = 0;
    std::optional<qint64> m_resolvedTotal;
    int m_resolvedForPages = -1;
    bool m_resolving = false;
    // Grows at every successful load of the first page.
    quint64 m_listGeneration = 0;
    bool m_followsChanges = false;

    // The container's (which outlives every screen), or this view model's own.
    ResumeSaveQueue *m_saves;

    Command0<void> *m_load;
    Command1<ListThreads, int> *m_listResumes;
    Command1<void, QString> *m_deleteResume;
    Command1<Thread, ResumeCreateRequest> *m_createResume;
    Command1<Thread, QString> *m_getResume;
    Command1<void, ResumeTitleChange> *m_updateResumeTitle;
    CoalescingResumeUpdateCommand *m_updateResume;
    ResumeSaveGate *m_saveGate;
};

Q_DECLARE_METATYPE(ResumeCreateRequest)
Q_DECLARE_METATYPE(ResumeTitleChange)
