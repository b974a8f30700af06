#pragma once

#include "domain/models/resume/resume.h"
#include "utils/app_exception.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcResumeSaves)

class InterviewRepository;
class PendingSaves;
struct ResumeSaveDrainEnd;
struct ResumeSaveState;

// A failure that reached the save queue as something other than an AppException.
class ResumeSaveFailure : public AppException {
public:
    explicit ResumeSaveFailure(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("ResumeSaveFailure: ") + message; }
    KESTROVA_EXCEPTION_SHARE(ResumeSaveFailure)
    QString message;
};

// The resume call's own Result, or its throw as a failure.
template <typename T>
QCoro::Task<Result<T>> resumeCallOrFailure(QCoro::Task<Result<T>> call)
{
    try {
        co_return co_await std::move(call);
    } catch (const AppException &e) {
        co_return Result<T>::error(e.share());
    } catch (const std::exception &e) {
        co_return Result<T>::error(ResumeSaveFailure(QString::fromUtf8(e.what())));
    } catch (...) {
        co_return Result<T>::error(ResumeSaveFailure(QStringLiteral("unknown failure")));
    }
}

// The edits of every resume on their way to the service, one entry per resume whichever
// screen made them: at most one save of a resume runs at a time, an edit made meanwhile
// waits and builds on the one that waits before it, and a failed save keeps its edit and its
// failure until a retry. The container holds one for the whole run, so an edit outlives the
// page it was made on and a page opened later shows it; a sign-out forgets them all.
class ResumeSaveQueue : public QObject {
    Q_OBJECT
public:
    enum class Status {
        idle,   // nothing running, nothing failed
        saving, // a drain is running
        error,  // the last send failed
    };

    // With pendingSaves, what waits is sent before the application quits.
    explicit ResumeSaveQueue(InterviewRepository *repository, PendingSaves *pendingSaves = nullptr,
                             QObject *parent = nullptr);
    ~ResumeSaveQueue() override;

    Status statusFor(const QString &resumeId) const;
    std::shared_ptr<const AppException> errorFor(const QString &resumeId) const;
    // A save running, failed or waiting.
    bool hasPending(const QString &resumeId) const;
    // The newest document of the resume the service may not hold yet: the edit that waits,
    // else the one on its way. None once the service has taken every edit.
    std::optional<Resume> unsavedResume(const QString &resumeId) const;

    // Queues `resume` and answers when the drain that sends it ends, or at once with the
    // standing error of a resume whose last save failed (the edit then goes with the retry).
    // `base` is the document the edit was made on: the sections it left as they were keep
    // what an edit still waiting holds, so a newer edit never takes back an older one. Without
    // a base the resume replaces whatever waits.
    QCoro::Task<Result<void>> queue(QString resumeId, Resume resume, std::optional<Resume> base = std::nullopt);
    // Sends what waits, or answers the running save; a resume in error answers its standing
    // error without sending.
    QCoro::Task<Result<void>> flush(QString resumeId);
    // Sends the waiting edit again after a failure.
    QCoro::Task<Result<void>> retry(QString resumeId);

    // Forgets every edit (the account they belong to has gone); a drain under way ends unheard.
    void clear();

    // The sections of `edited` that differ from `base`, laid over `onto`.
    static Resume builtOn(const Resume &onto, const Resume &base, const Resume &edited);

signals:
    // A save of the resume started or ended, or the queue was cleared (an empty id).
    void changed(const QString &resumeId);

private:
    // Registers the state's edits with the quit flush.
    void follow(const std::shared_ptr<ResumeSaveState> &state);
    // Starts a drain of the resume, or answers the running one.
    static std::shared_ptr<ResumeSaveDrainEnd> startDrain(const std::shared_ptr<ResumeSaveState> &state,
                                                            InterviewRepository *repository, const QString &resumeId,
                                                            QPointer<ResumeSaveQueue> queue);
    // Sends the resume's waiting edits one after another until none waits or one fails.
    // Runs to its end even when the queue goes first, so no edit is lost.
    static QCoro::Task<> drain(std::shared_ptr<ResumeSaveState> state, InterviewRepository *repository,
                               QString resumeId, std::shared_ptr<ResumeSaveDrainEnd> end,
                               QPointer<ResumeSaveQueue> queue);
    // Sends every waiting edit, failed ones included, and waits for the answers.
    static QCoro::Task<> flushAll(std::weak_ptr<ResumeSaveState> state, InterviewRepository *repository,
                                  QPointer<ResumeSaveQueue> queue);

    InterviewRepository *m_repository;
    PendingSaves *m_pendingSaves;
    // Shared with the drains, which may outlive the queue.
    std::shared_ptr<ResumeSaveState> m_state;
};
