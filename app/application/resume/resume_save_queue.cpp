/*
 * Sends resume edits to the repository, one drain at a time for each resume. An edit is merged
 * into the entry's pending slot; a drain moves it to sending, awaits the answer and loops until
 * nothing waits or a send fails. Callers that arrive during a drain share its end and its outcome.
 * The entries live in a shared state that the drains co-own, so destroying or clearing the queue
 * does not stop a send. After a failure the edit stays pending, and only a retry or the quit flush
 * sends it.
 */
#include "resume_save_queue.h"

#include "data/repositories/interview/interview_repository.h"
#include "utils/completion.h"
#include "utils/detach.h"
#include "utils/pending_saves.h"

#include <QHash>

Q_LOGGING_CATEGORY(lcResumeSaves, "kestrova.resume.saves")

// What every caller waiting on one drain receives when it ends.
struct ResumeSaveDrainEnd {
    std::shared_ptr<Completion> ended = Completion::create();
    Result<void> outcome = Result<void>::ok();

    // Static and given its own shared_ptr, so the end outlives the drain and the entry that
    // pointed to it while a caller is suspended here.
    static QCoro::Task<Result<void>> wait(std::shared_ptr<ResumeSaveDrainEnd> end)
    {
        co_await *end->ended;
        // A copy: QCoro moves from an lvalue handed to co_return, and others read it too.
        const Result<void> outcome = end->outcome;
        co_return outcome;
    }
};

// Entries are not removed one by one: a saved resume stays as an idle entry until clear() replaces
// the whole state. An entry in error always has a pending edit, since a failed send puts its edit
// back unless a newer one waits.
struct ResumeSaveState {
    struct Entry {
        ResumeSaveQueue::Status status = ResumeSaveQueue::Status::idle;
        std::optional<Resume> pending; // the newest edit not yet handed to the service
        std::optional<Resume> sending; // the edit the service is answering
        std::shared_ptr<const AppException> lastError;
        std::shared_ptr<ResumeSaveDrainEnd> running;
    };
    QHash<QString, Entry> entries;
};

namespace {

template <typename T>
void takeChanged(T &out, const T &base, const T &edited)
{
    if (edited != base)
        out = edited;
}

} // namespace

ResumeSaveQueue::ResumeSaveQueue(InterviewRepository *repository, PendingSaves *pendingSaves, QObject *parent)
    : QObject(parent), m_repository(repository), m_pendingSaves(pendingSaves),
      m_state(std::make_shared<ResumeSaveState>())
{
    follow(m_state);
}

ResumeSaveQueue::~ResumeSaveQueue() = default;

void ResumeSaveQueue::follow(const std::shared_ptr<ResumeSaveState> &state)
{
    if (!m_pendingSaves)
        return;
    // Weak: the edits count while this state is the queue's or one of its drains runs.
    const std::weak_ptr<ResumeSaveState> weak = state;
    InterviewRepository *const repository = m_repository;
    const QPointer<ResumeSaveQueue> self(this);
    // Counts resumes, not edits: one that has both a running drain and a waiting edit adds 1. A
    // state that is gone counts 0.
    m_pendingSaves->add(state, PendingSaves::Source{
                                   [weak]() {
                                       int count = 0;
                                       if (const auto s = weak.lock())
                                           for (const ResumeSaveState::Entry &e : std::as_const(s->entries))
                                               count += e.running || e.pending ? 1 : 0;
                                       return count;
                                   },
                                   [weak, repository, self]() { return flushAll(weak, repository, self); }});
}

// Works by whole sections. If the waiting edit changed education and a newer one, made on the
// older base, changed projects, the result has both; where both changed the same section, the
// newer one wins entirely.
Resume ResumeSaveQueue::builtOn(const Resume &onto, const Resume &base, const Resume &edited)
{
    Resume out = onto;
    takeChanged(out.metadata, base.metadata, edited.metadata);
    takeChanged(out.personalInfo, base.personalInfo, edited.personalInfo);
    takeChanged(out.professionalExperience, base.professionalExperience, edited.professionalExperience);
    takeChanged(out.education, base.education, edited.education);
    takeChanged(out.projects, base.projects, edited.projects);
    takeChanged(out.customSections, base.customSections, edited.customSections);
    return out;
}

ResumeSaveQueue::Status ResumeSaveQueue::statusFor(const QString &resumeId) const
{
    // constFind adds no entry for an unknown resume, as operator[] would; such a resume reads as
    // idle.
    const auto it = m_state->entries.constFind(resumeId);
    return it == m_state->entries.cend() ? Status::idle : it->status;
}

std::shared_ptr<const AppException> ResumeSaveQueue::errorFor(const QString &resumeId) const
{
    const auto it = m_state->entries.constFind(resumeId);
    return it == m_state->entries.cend() ? nullptr : it->lastError;
}

bool ResumeSaveQueue::hasPending(const QString &resumeId) const
{
    const auto it = m_state->entries.constFind(resumeId);
    if (it == m_state->entries.cend())
        return false;
    // During a send the edit has left pending, so the status has to be tested as well.
    return it->status != Status::idle || it->pending.has_value();
}

std::optional<Resume> ResumeSaveQueue::unsavedResume(const QString &resumeId) const
{
    const auto it = m_state->entries.constFind(resumeId);
    if (it == m_state->entries.cend())
        return std::nullopt;
    return it->pending ? it->pending : it->sending;
}

QCoro::Task<Result<void>> ResumeSaveQueue::queue(QString resumeId, Resume resume, std::optional<Resume> base)
{
    ResumeSaveState::Entry &entry = m_state->entries[resumeId];
    // What the service has not taken yet stays under the sections this edit did not touch.
    const std::optional<Resume> &unsaved = entry.pending ? entry.pending : entry.sending;
    // When the base equals the unsaved document, the edit was made on top of it and already
    // contains it, so it can replace it whole.
    if (base && unsaved && *unsaved != *base)
        entry.pending = builtOn(*unsaved, *base, resume);
    else
        entry.pending = std::move(resume);
    if (entry.status == Status::error)
        co_return Result<void>::error(entry.lastError); // goes out with the next retry
    // Joins a running drain if there is one. The answer is that of the whole drain, so it can also
    // report the failure of an edit queued after this one.
    co_return co_await ResumeSaveDrainEnd::wait(startDrain(m_state, m_repository, resumeId, this));
}

std::shared_ptr<ResumeSaveDrainEnd> ResumeSaveQueue::startDrain(const std::shared_ptr<ResumeSaveState> &state,
                                                                  InterviewRepository *repository,
                                                                  const QString &resumeId,
                                                                  QPointer<ResumeSaveQueue> queue)
{
    ResumeSaveState::Entry &entry = state->entries[resumeId];
    if (entry.running)
        return entry.running; // the running drain picks up what waits
    auto end = std::make_shared<ResumeSaveDrainEnd>();
    // Set before the drain starts: a drain that finished within the call would clear running
    // first, and setting it afterwards would leave an ended drain here for later callers to join.
    entry.running = end;
    entry.status = Status::saving;
    entry.lastError.reset();
    if (queue)
        emit queue->changed(resumeId);
    detach(drain(state, repository, resumeId, end, queue), nullptr, "resume save");
    return end;
}

QCoro::Task<> ResumeSaveQueue::flushAll(std::weak_ptr<ResumeSaveState> weakState, InterviewRepository *repository,
                                        QPointer<ResumeSaveQueue> queue)
{
    // All drains are started before the first wait, so different resumes are sent side by side.
    // The strong reference to the state ends with the block; each drain holds its own.
    std::vector<std::shared_ptr<ResumeSaveDrainEnd>> answers;
    if (const std::shared_ptr<ResumeSaveState> state = weakState.lock()) {
        // A copy of the ids, because startDrain() emits changed() and a handler may queue another
        // resume, which alters the hash.
        const QList<QString> ids = state->entries.keys();
        for (const QString &id : ids) {
            const ResumeSaveState::Entry &entry = state->entries[id];
            if (entry.running || entry.pending)
                answers.push_back(startDrain(state, repository, id, queue));
        }
    }
    for (const std::shared_ptr<ResumeSaveDrainEnd> &answer : answers)
        (void)co_await ResumeSaveDrainEnd::wait(answer);
}

QCoro::Task<> ResumeSaveQueue::drain(std::shared_ptr<ResumeSaveState> state, InterviewRepository *repository,
                                     QString resumeId, std::shared_ptr<ResumeSaveDrainEnd> end,
                                     QPointer<ResumeSaveQueue> queue)
{
    Result<void> outcome = Result<void>::ok();
    for (;;) {
        ResumeSaveState::Entry &entry = state->entries[resumeId];
        if (!entry.pending) {
            entry.status = Status::idle;
            break;
        }
        // A copy held by the coroutine: pending is cleared for newer edits during the send, and
        // this one is needed again if the send fails. The sending slot lets unsavedResume() and
        // queue() see it meanwhile.
        const Resume sending = *entry.pending;
        entry.sending = sending;
        entry.pending.reset();
        const Result<void> sent = co_await resumeCallOrFailure(repository->updateResume(resumeId, sending));
        // Looked up again after the wait: another resume queued in the meantime may have grown the
        // hash and invalidated the earlier reference.
        ResumeSaveState::Entry &answered = state->entries[resumeId];
        answered.sending.reset();
        if (sent.isOk())
            continue; // an edit made during the send goes next
        if (!answered.pending)
            answered.pending = sending; // a newer edit holds this one already
        answered.status = Status::error;
        answered.lastError = sent.errorPtr();
        outcome = sent;
        qCWarning(lcResumeSaves) << "A resume save failed; the edit waits for a retry";
        break;
    }
    // Cleared before anyone is told, so a handler or a resumed caller that queues again starts a
    // new drain instead of joining this finished one.
    state->entries[resumeId].running.reset();
    // After clear() the queue holds another state, and this drain's result no longer concerns its
    // listeners.
    if (queue && queue->m_state == state)
        emit queue->changed(resumeId);
    // The outcome must be in place before complete(), since the waiting callers read it as soon as
    // they resume.
    end->outcome = outcome;
    end->ended->complete();
}

QCoro::Task<Result<void>> ResumeSaveQueue::retry(QString resumeId)
{
    const auto it = m_state->entries.find(resumeId);
    // No waiting edit means nothing failed or the save is already under way; both answer ok
    // without waiting.
    if (it == m_state->entries.end() || !it->pending)
        co_return Result<void>::ok();
    if (!it->running)
        it->lastError.reset();
    co_return co_await ResumeSaveDrainEnd::wait(startDrain(m_state, m_repository, resumeId, this));
}

QCoro::Task<Result<void>> ResumeSaveQueue::flush(QString resumeId)
{
    const auto it = m_state->entries.find(resumeId);
    if (it == m_state->entries.end())
        co_return Result<void>::ok();
    // Tested before pending: a failed entry also has a waiting edit, which the test below would
    // send.
    if (it->status == Status::error)
        co_return Result<void>::error(it->lastError);
    if (it->running || it->pending)
        co_return co_await ResumeSaveDrainEnd::wait(startDrain(m_state, m_repository, resumeId, this));
    co_return Result<void>::ok();
}

void ResumeSaveQueue::clear()
{
    bool held = false;
    for (const ResumeSaveState::Entry &e : std::as_const(m_state->entries))
        held = held || e.pending || e.running || e.status != Status::idle;
    if (!held)
        return;
    qCInfo(lcResumeSaves) << "The account changed; its unsaved resume edits are dropped";
    // A drain under way keeps the old state to its end and tells nobody here.
    m_state = std::make_shared<ResumeSaveState>();
    follow(m_state);
    // Emitted once the new state is in place, so handlers that ask for a status or an unsaved
    // resume find none.
    emit changed(QString());
}

