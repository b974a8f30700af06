// Settings that may change during a session, answer instructions with their ordered writes,
// typed questions, the diagnostics payload and the recording of interview minutes.

#include "ui/interview/view_models/copilot_view_model.h"

#include "application/interview/interview_diagnostics_payload.h"
#include "application/interview/interview_session_coordinator.h"
#include "application/rating/store_review_prompter.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "utils/detach.h"

#include "clock.h"

#include <QLoggingCategory>

#include <stdexcept>

// Keeps the session settings in step between memory, the stored preferences and, for some of them,
// the server. The plain setters skip an unchanged value, and the loaders read stored values back
// or fall back to a default. Answer instructions take a longer path: a change is applied in
// memory, written through a queue that runs one write at a time, and sent to the server only once
// stored. A failed write is undone in memory unless a newer change has come, which a generation
// counter tells. Typed questions pass a cooldown, and a finished interview is turned into minutes
// for the ratings.
Q_DECLARE_LOGGING_CATEGORY(lcCopilot)

namespace {

class InstructionWriteException : public AppException {
public:
    explicit InstructionWriteException(QString message) : message(std::move(message)) {}
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(InstructionWriteException)
    QString message;
};

// Lets an empty choice take part in comparisons: two empty choices are equal, and an empty one
// differs from each real id.
std::optional<QString> idOf(const std::optional<InterviewAnswerInstruction> &instruction)
{
    return instruction ? std::optional<QString>(instruction->id()) : std::nullopt;
}

int indexOfId(const QList<InterviewAnswerInstruction> &list, const QString &id)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).id() == id)
            return i;
    return -1;
}

// Call only on a failed result; it passes on the same error object under the Result<bool> type.
Result<bool> failureOf(const VoidResult &result) { return Result<bool>::error(result.errorPtr()); }

} // namespace

QString toString(CopilotViewModel::ShowTranslation value)
{
    switch (value) {
    case CopilotViewModel::ShowTranslation::onlyTranslation:
        return QStringLiteral("ShowTranslation.onlyTranslation");
    case CopilotViewModel::ShowTranslation::onlyOriginal:
        return QStringLiteral("ShowTranslation.onlyOriginal");
    // Leaves the switch for the shared return below, which also gives the function a result for a
    // value outside the enum.
    case CopilotViewModel::ShowTranslation::both:
        break;
    }
    return QStringLiteral("ShowTranslation.both");
}

// --- knowledge base, model tier, silence timeout, auto jump, translation display ---

bool CopilotViewModel::sendKnowledgeBaseStatusToServer(bool enabled)
{
    // False without a coordinator. Only the field named here is filled in, so the other settings
    // are not part of the message.
    return m_coordinator && m_coordinator->sendSettings({.knowledgeBase = enabled});
}

void CopilotViewModel::setInterviewKnowledgeBaseEnabled(bool enabled)
{
    if (m_settings.knowledgeBaseEnabled == enabled)
        return;
    // The outcome is ignored on purpose of the flow: the switch changes in memory and in the
    // preferences even when nothing could be sent.
    sendKnowledgeBaseStatusToServer(enabled);
    m_settings = m_settings.copyWith({.knowledgeBaseEnabled = enabled});
    detach(m_preferences->saveKnowledgeBaseEnabled(enabled), this, "store the knowledge-base switch");
    emit stateChanged();
}

InterviewModelTier CopilotViewModel::interviewModelTier() const
{
    // Throws instead of making up a tier, so callers must wait until _loadModelTiers or
    // setInterviewModelTier has set one.
    if (!m_settings.modelTier)
        throw std::logic_error("Interview model tier has not been loaded");
    return *m_settings.modelTier;
}

bool CopilotViewModel::sendModelTierToServer(const QString &tierId)
{
    return m_coordinator && m_coordinator->sendSettings({.modelTier = tierId});
}

void CopilotViewModel::setInterviewModelTier(const InterviewModelTierRef &tier)
{
    // Tiers are compared by id, so another object with the same id is no change. A null tier is
    // ignored, which keeps the getter above usable.
    if (!tier || (m_settings.modelTier && m_settings.modelTier->id == tier->id))
        return;
    sendModelTierToServer(tier->id);
    m_settings = m_settings.copyWith({.modelTier = tier});
    detach(m_preferences->saveModelTier(tier->id), this, "store the model tier");
    emit stateChanged();
}

void CopilotViewModel::setInterviewSilenceTimeout(int milliseconds)
{
    // Unlike the knowledge-base and tier setters, this one sends nothing to the server itself; it
    // updates memory and the preferences.
    if (m_settings.silenceTimeout == milliseconds)
        return;
    m_settings = m_settings.copyWith({.silenceTimeout = milliseconds});
    detach(m_preferences->saveSilenceTimeout(milliseconds), this, "store the silence timeout");
    emit stateChanged();
}

void CopilotViewModel::setAutoJumpToNewQuestion(bool enabled)
{
    if (m_autoJumpToNewQuestion == enabled)
        return;
    m_autoJumpToNewQuestion = enabled;
    detach(m_preferences->saveAutoJumpToNewQuestion(enabled), this, "store the auto-jump switch");
    emit stateChanged();
}

void CopilotViewModel::setShowTranslation(ShowTranslation value)
{
    // The display choice is held in memory only; it is neither stored nor sent.
    if (m_showTranslation == value)
        return;
    m_showTranslation = value;
    emit stateChanged();
}

QCoro::Task<Result<void>> CopilotViewModel::_loadKnowledgeBase()
{
    QPointer<CopilotViewModel> self = this;
    const auto stored = co_await m_preferences->getKnowledgeBaseEnabled();
    if (!self || m_disposed)
        co_return Result<void>::ok();
    if (stored.isOk() && stored.value()) {
        m_settings = m_settings.copyWith({.knowledgeBaseEnabled = *stored.value()});
    } else {
        // Without a usable stored value the switch is on. The default is written back only when
        // the read succeeded and found nothing; after a failed read it stays in memory, so a
        // stored value that could not be read is not overwritten.
        m_settings = m_settings.copyWith({.knowledgeBaseEnabled = true});
        if (stored.isOk())
            (void)co_await m_preferences->saveKnowledgeBaseEnabled(true);
    }
    // Checked again because the save above may have suspended, and the view model may be gone by
    // now.
    if (self)
        emit stateChanged();
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> CopilotViewModel::_loadModelTiers()
{
    QPointer<CopilotViewModel> self = this;
    const auto catalog = co_await m_repository->getInterviewModelTiers();
    if (!self || m_disposed)
        co_return Result<void>::ok();
    if (catalog.isError())
        co_return Result<void>::error(catalog.errorPtr());
    // An empty catalogue counts as a failure and returns before m_modelTierCatalog is set, so a
    // catalogue loaded earlier stays in place.
    if (catalog.value().tiers.isEmpty())
        co_return Result<void>::error(InstructionWriteException(QStringLiteral("Interview model tiers are not available")));
    m_modelTierCatalog = catalog.value();
    const auto stored = co_await m_preferences->getModelTier();
    if (!self || m_disposed)
        co_return Result<void>::ok();
    if (stored.isOk()) {
        const std::optional<QString> storedId = stored.value();
        const InterviewModelTierRef tier = m_modelTierCatalog->tierForId(storedId.value_or(QString()));
        m_settings = m_settings.copyWith({.modelTier = tier});
        // Writes the id back when the catalogue resolved to another tier than the stored one. An
        // empty stored id differs from each real id, so a first run stores its tier too.
        if (tier && storedId != tier->id) {
            const QString id = tier->id;
            (void)co_await m_preferences->saveModelTier(id);
        }
    } else {
        // The read failed, so the default tier is used for now without replacing what is stored.
        m_settings = m_settings.copyWith({.modelTier = m_modelTierCatalog->defaultTier()});
    }
    if (self)
        emit stateChanged();
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> CopilotViewModel::_loadSilenceTimeout()
{
    // In milliseconds. As with the knowledge-base switch, it is stored only when the read
    // succeeded and found no value.
    constexpr int kDefault = 800;
    QPointer<CopilotViewModel> self = this;
    const auto stored = co_await m_preferences->getSilenceTimeout();
    if (!self || m_disposed)
        co_return Result<void>::ok();
    if (stored.isOk() && stored.value()) {
        m_settings = m_settings.copyWith({.silenceTimeout = int(*stored.value())});
    } else {
        m_settings = m_settings.copyWith({.silenceTimeout = kDefault});
        if (stored.isOk())
            (void)co_await m_preferences->saveSilenceTimeout(kDefault);
    }
    if (self)
        emit stateChanged();
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> CopilotViewModel::_loadAutoJump()
{
    QPointer<CopilotViewModel> self = this;
    const auto stored = co_await m_preferences->getAutoJumpToNewQuestion();
    if (!self || m_disposed)
        co_return Result<void>::ok();
    if (stored.isOk() && stored.value()) {
        m_autoJumpToNewQuestion = *stored.value();
    } else {
        // Off unless stored otherwise, and written back only after a read that succeeded and found
        // nothing.
        m_autoJumpToNewQuestion = false;
        if (stored.isOk())
            (void)co_await m_preferences->saveAutoJumpToNewQuestion(false);
    }
    if (self)
        emit stateChanged();
    co_return Result<void>::ok();
}

// --- answer instructions ---

bool CopilotViewModel::sendAnswerInstructionToServer(const QString &text)
{
    return m_coordinator && m_coordinator->sendSettings({.answerInstruction = text});
}

void CopilotViewModel::_setCurrentAnswerInstruction(std::optional<InterviewAnswerInstruction> current)
{
    // The outer optional says that the field is given, the inner one is the new value. Without the
    // nesting, clearing the instruction could not be told from leaving it alone.
    m_settings = m_settings.copyWith(
        {.currentInterviewAnswerInstruction = std::optional<std::optional<InterviewAnswerInstruction>>(std::move(current))});
}

void CopilotViewModel::_replaceAnswerInstructionState(QList<InterviewAnswerInstruction> list,
                                                      std::optional<InterviewAnswerInstruction> current)
{
    // List and current choice change together and no signal is emitted here; the caller emits once
    // both are in place.
    m_answerInstructions = std::move(list);
    _setCurrentAnswerInstruction(std::move(current));
}

QCoro::Task<Result<void>> CopilotViewModel::_loadAnswerInstructions()
{
    QPointer<CopilotViewModel> self = this;
    const auto list = co_await m_preferences->getInterviewAnswerInstructions();
    if (list.isError())
        co_return Result<void>::error(list.errorPtr());
    const auto storedId = co_await m_preferences->getCurrentInterviewAnswerInstructionId();
    if (storedId.isError())
        co_return Result<void>::error(storedId.errorPtr());
    if (!self || m_disposed)
        co_return Result<void>::ok();

    const QList<InterviewAnswerInstruction> instructions = list.value();
    const std::optional<QString> id = storedId.value();
    std::optional<InterviewAnswerInstruction> chosen;
    // An empty stored id means that no instruction was chosen, while a missing id means that
    // nothing was ever stored. Only the first leaves the choice empty when the list has entries.
    const bool defaultChosen = id && id->isEmpty();
    if (!defaultChosen) {
        // With the list a, c and the stored id b, the search gives -1, the first entry a is
        // chosen, and its id is then stored in place of b.
        const int at = id ? indexOfId(instructions, *id) : -1;
        if (at >= 0)
            chosen = instructions.at(at);
        else if (!instructions.isEmpty())
            chosen = instructions.first();
    }
    _replaceAnswerInstructionState(instructions, chosen);
    // An empty stored id and an empty choice mean the same but compare as different, so the first
    // test prevents a needless write on each load.
    if (!(defaultChosen && !chosen) && idOf(chosen) != id) {
        // Goes through the queue, so it cannot overtake a write that a user action has already
        // started.
        const Result<bool> saved = co_await _saveCurrentAnswerInstructionIdInOrder(idOf(chosen));
        if (saved.isError())
            co_return Result<void>::error(saved.errorPtr());
    }
    if (self)
        emit stateChanged();
    co_return Result<void>::ok();
}

QCoro::Task<Result<bool>>
CopilotViewModel::_enqueueAnswerInstructionPersistence(std::function<QCoro::Task<Result<bool>>()> action)
{
    // Each write waits for the one before; a failed or throwing write still lets the next run.
    const std::shared_ptr<Completion> previous = m_answerInstructionPersistence;
    const std::shared_ptr<Completion> done = Completion::create();
    // Becomes the tail of the queue before the first wait, so a call arriving meanwhile lines up
    // behind this one. With writes A, B and C, B waits for A and C waits for B.
    m_answerInstructionPersistence = done;
    if (previous)
        co_await *previous;
    std::optional<Result<bool>> result;
    try {
        // The action is a by-value parameter and so lives in this coroutine's frame. The lambda's
        // task reads its captures from that object, which must therefore outlast the wait.
        result = co_await action();
    } catch (const AppException &e) {
        // Caught ahead of std::exception to keep the original error object; other exceptions are
        // reduced to their text.
        result = Result<bool>::error(e.share());
    } catch (const std::exception &e) {
        result = Result<bool>::error(InstructionWriteException(QString::fromUtf8(e.what())));
    } catch (...) {
        result = Result<bool>::error(InstructionWriteException(QStringLiteral("Unknown failure")));
    }
    // Reached after success and after each caught failure. A path that skipped it would leave
    // later writes waiting forever.
    done->complete();
    co_return *result;
}

QCoro::Task<Result<bool>> CopilotViewModel::_saveCurrentAnswerInstructionIdInOrder(std::optional<QString> id)
{
    // The action captures the repository rather than this, so a queued write can still run after
    // the view model is gone. The repository has to outlive the queue.
    InterviewSharedPreferencesRepository *preferences = m_preferences;
    std::function<QCoro::Task<Result<bool>>()> action = [preferences, id]() -> QCoro::Task<Result<bool>> {
        const VoidResult saved = co_await preferences->saveCurrentInterviewAnswerInstructionId(id);
        co_return saved.isError() ? failureOf(saved) : Result<bool>::ok(true);
    };
    co_return co_await _enqueueAnswerInstructionPersistence(std::move(action));
}

QCoro::Task<Result<bool>> CopilotViewModel::_saveAnswerInstructionSnapshotInOrder(QList<InterviewAnswerInstruction> list,
                                                                                  std::optional<QString> id)
{
    InterviewSharedPreferencesRepository *preferences = m_preferences;
    std::function<QCoro::Task<Result<bool>>()> action = [preferences, list, id]() -> QCoro::Task<Result<bool>> {
        const VoidResult savedList = co_await preferences->saveInterviewAnswerInstructions(list);
        // The list goes first and its failure ends the write, so the stored id is not moved to an
        // entry whose list was never saved.
        if (savedList.isError())
            co_return failureOf(savedList);
        const VoidResult savedId = co_await preferences->saveCurrentInterviewAnswerInstructionId(id);
        co_return savedId.isError() ? failureOf(savedId) : Result<bool>::ok(true);
    };
    co_return co_await _enqueueAnswerInstructionPersistence(std::move(action));
}

QCoro::Task<Result<bool>>
CopilotViewModel::selectInterviewAnswerInstruction(std::optional<InterviewAnswerInstruction> instruction)
{
    std::optional<InterviewAnswerInstruction> found;
    if (instruction) {
        // Looks the entry up by id and uses the one in the list, so an outdated copy held by the
        // caller does not become current. An id not in the list gives ok(false).
        const int at = indexOfId(m_answerInstructions, instruction->id());
        if (at < 0)
            co_return Result<bool>::ok(false);
        found = m_answerInstructions.at(at);
    }
    const std::optional<InterviewAnswerInstruction> previous = m_settings.currentInterviewAnswerInstruction;
    if (idOf(found) == idOf(previous))
        co_return Result<bool>::ok(false);
    // Taken before the wait. If A is chosen as 5 and B as 6, a failure of A finds 6 and leaves B
    // selected.
    const quint64 generation = ++m_answerInstructionGeneration;
    _setCurrentAnswerInstruction(found);
    emit stateChanged();

    QPointer<CopilotViewModel> self = this;
    const QList<InterviewAnswerInstruction> list = m_answerInstructions;
    const std::optional<QString> id = idOf(found);
    const Result<bool> saved = co_await _saveAnswerInstructionSnapshotInOrder(list, id);
    // The view model is gone, so only the result of the write is reported; no member may be
    // touched from here on.
    if (!self)
        co_return saved.isError() ? saved : Result<bool>::ok(true);
    const bool current = generation == m_answerInstructionGeneration;
    if (saved.isError()) {
        if (current) {
            _setCurrentAnswerInstruction(previous);
            emit stateChanged();
        }
        co_return saved;
    }
    // Sent only after the write succeeded and only by the newest change; a change that was
    // overtaken leaves the sending to its successor. An empty text stands for no instruction.
    if (current)
        sendAnswerInstructionToServer(found ? found->description() : QString());
    co_return Result<bool>::ok(true);
}

QCoro::Task<Result<bool>> CopilotViewModel::addInterviewAnswerInstruction(InterviewAnswerInstruction instruction)
{
    const InterviewAnswerInstruction normalized = instruction.normalized();
    QStringList ids;
    for (const InterviewAnswerInstruction &i : m_answerInstructions)
        ids << i.id();
    // Checked after normalizing and against the ids already in use, before anything changes, so a
    // refused instruction leaves memory and storage as they were.
    if (const auto failure = normalized.validationFailure(true, ids))
        co_return Result<bool>::error(InterviewAnswerInstructionValidationException(*failure));
    const QList<InterviewAnswerInstruction> oldList = m_answerInstructions;
    const std::optional<InterviewAnswerInstruction> oldCurrent = m_settings.currentInterviewAnswerInstruction;
    QList<InterviewAnswerInstruction> newList = oldList;
    newList.append(normalized);
    // The first instruction of an empty list becomes the current one; later additions leave the
    // choice alone.
    const std::optional<InterviewAnswerInstruction> newCurrent =
        oldList.isEmpty() ? std::optional<InterviewAnswerInstruction>(normalized) : oldCurrent;
    co_return co_await _applyAndPersistAnswerInstructionState(oldCurrent, oldList, newCurrent, newList);
}

QCoro::Task<Result<bool>> CopilotViewModel::updateInterviewAnswerInstruction(InterviewAnswerInstruction oldInstruction,
                                                                             InterviewAnswerInstruction newInstruction)
{
    const int at = indexOfId(m_answerInstructions, oldInstruction.id());
    if (at < 0)
        co_return Result<bool>::ok(false);
    // The old id is forced onto the new content, so an edit keeps its place in the list and its
    // selection whatever id the caller passed.
    const InterviewAnswerInstruction replacement = newInstruction.copyWith(oldInstruction.id()).normalized();
    if (const auto failure = replacement.validationFailure())
        co_return Result<bool>::error(InterviewAnswerInstructionValidationException(*failure));
    const QList<InterviewAnswerInstruction> oldList = m_answerInstructions;
    const std::optional<InterviewAnswerInstruction> oldCurrent = m_settings.currentInterviewAnswerInstruction;
    QList<InterviewAnswerInstruction> newList = oldList;
    newList[at] = replacement;
    // The current choice is a copy, not a reference into the list, so it must be replaced too or
    // it would keep the old text.
    const std::optional<InterviewAnswerInstruction> newCurrent =
        idOf(oldCurrent) == oldInstruction.id() ? std::optional<InterviewAnswerInstruction>(replacement) : oldCurrent;
    co_return co_await _applyAndPersistAnswerInstructionState(oldCurrent, oldList, newCurrent, newList);
}

QCoro::Task<Result<bool>> CopilotViewModel::removeInterviewAnswerInstruction(InterviewAnswerInstruction instruction)
{
    const int at = indexOfId(m_answerInstructions, instruction.id());
    if (at < 0)
        co_return Result<bool>::ok(false);
    const QList<InterviewAnswerInstruction> oldList = m_answerInstructions;
    const std::optional<InterviewAnswerInstruction> oldCurrent = m_settings.currentInterviewAnswerInstruction;
    QList<InterviewAnswerInstruction> newList = oldList;
    newList.removeAt(at);
    std::optional<InterviewAnswerInstruction> newCurrent = oldCurrent;
    if (idOf(oldCurrent) == instruction.id()) {
        // The entry that moves into the gap becomes current, or the new last one. Removing index 2
        // of a, b, c gives min(2, 1) = 1, so b; removing index 0 also gives b.
        if (newList.isEmpty())
            newCurrent.reset();
        else
            newCurrent = newList.at(std::min(at, int(newList.size()) - 1));
    }
    co_return co_await _applyAndPersistAnswerInstructionState(oldCurrent, oldList, newCurrent, newList);
}

QCoro::Task<Result<bool>>
CopilotViewModel::_applyAndPersistAnswerInstructionState(std::optional<InterviewAnswerInstruction> oldCurrent,
                                                         QList<InterviewAnswerInstruction> oldList,
                                                         std::optional<InterviewAnswerInstruction> newCurrent,
                                                         QList<InterviewAnswerInstruction> newList)
{
    // Shared by add, update and remove. The view shows the new state at once, while storage and
    // server follow.
    const quint64 generation = ++m_answerInstructionGeneration;
    _replaceAnswerInstructionState(newList, newCurrent);
    emit stateChanged();

    QPointer<CopilotViewModel> self = this;
    InterviewSharedPreferencesRepository *preferences = m_preferences;
    // The rollback of a failed id write happens only while this change is still the newest.
    auto stillCurrent = [self, generation] { return self && generation == self->m_answerInstructionGeneration; };
    std::function<QCoro::Task<Result<bool>>()> action = [preferences, stillCurrent, oldList, oldCurrent, newList,
                                                         newCurrent]() -> QCoro::Task<Result<bool>> {
        const VoidResult savedList = co_await preferences->saveInterviewAnswerInstructions(newList);
        if (savedList.isError())
            co_return failureOf(savedList);
        const VoidResult savedId = co_await preferences->saveCurrentInterviewAnswerInstructionId(idOf(newCurrent));
        if (savedId.isError()) {
            // The list was already saved when the id failed, so both are written back to the old
            // state. The results of these writes are ignored, and the caller gets the original
            // failure.
            if (stillCurrent()) {
                (void)co_await preferences->saveInterviewAnswerInstructions(oldList);
                (void)co_await preferences->saveCurrentInterviewAnswerInstructionId(idOf(oldCurrent));
            }
            co_return failureOf(savedId);
        }
        co_return Result<bool>::ok(true);
    };
    const Result<bool> saved = co_await _enqueueAnswerInstructionPersistence(std::move(action));
    if (!self)
        co_return saved;
    const bool current = generation == m_answerInstructionGeneration;
    if (saved.isError()) {
        if (current) {
            // Undoes memory to match, again only for the newest change; an older one would wipe
            // out what the user did since.
            _replaceAnswerInstructionState(oldList, oldCurrent);
            emit stateChanged();
        }
        co_return saved;
    }
    // The server receives only the description, so an edit that leaves it alone, or adding an
    // entry that does not become current, sends nothing.
    const bool changed = idOf(oldCurrent) != idOf(newCurrent)
        || (oldCurrent && newCurrent && oldCurrent->description() != newCurrent->description());
    if (current && changed)
        sendAnswerInstructionToServer(newCurrent ? newCurrent->description() : QString());
    co_return Result<bool>::ok(true);
}

// --- typed questions and the question in view ---

Result<bool> CopilotViewModel::sendUserInputQuestion(const QString &text)
{
    // ok(false) means the question was not sent, while an error means the cooldown is still
    // running.
    if (!isConnected())
        return Result<bool>::ok(false);
    const qint64 now = m_clock->nowMs();
    if (m_lastUserQuestionAtMs) {
        const qint64 elapsed = now - *m_lastUserQuestionAtMs;
        // Elapsed time is cut to whole seconds, so 1900 ms counts as 1. With a cooldown of whole
        // seconds the remainder is thus rounded up and is at least 1.
        if (elapsed < kTypedQuestionCooldownMs)
            return Result<bool>::error(CooldownActiveException(int(kTypedQuestionCooldownMs / 1000 - elapsed / 1000)));
    }
    if (!m_coordinator->sendSettings({.question = text}))
        return Result<bool>::ok(false);
    // Set only after a successful send, so a question that could not be sent may be retried at
    // once.
    m_lastUserQuestionAtMs = now;
    return Result<bool>::ok(true);
}

bool CopilotViewModel::selectQuestionById(const QString &id)
{
    // The index is a position in this list of pairs, not among all messages. An unknown id leaves
    // the current question as it is.
    const QList<InterviewCopilotMessage> pairs = questionAnswerPairs();
    for (int i = 0; i < pairs.size(); ++i)
        if (pairs.at(i).id == id) {
            setCurrentQuestionIndex(i);
            return true;
        }
    return false;
}

// --- interview minutes, store review and diagnostics ---

QCoro::Task<> CopilotViewModel::recordInterviewDuration(bool endedByUser)
{
    // The start time doubles as the mark of a running interview, so a second call for the same one
    // does nothing.
    if (!m_durationStartedAt)
        co_return;
    try {
        // Milliseconds times 1000 give microseconds: 90000 ms become 90000000, which count as 1
        // minute below.
        const std::chrono::microseconds duration{(m_clock->nowMs() - m_durationStartedAt->toMSecsSinceEpoch()) * 1000};
        // Cleared before the wait further down, so a call arriving during it cannot record the
        // same interview twice.
        m_durationStartedAt.reset();
        // Assigned in both cases, so a session that does not qualify also clears one left from
        // before.
        m_storeReviewEligibleSession = StoreReviewPrompter::isEligibleSession(duration, endedByUser)
            ? std::optional<std::chrono::microseconds>(duration)
            : std::nullopt;
        if (m_ratings) {
            // Whole minutes, cut off: 119 seconds give 1, and 59 seconds are still recorded, as 0.
            const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
            co_await m_ratings->recordInterviewDuration(minutes);
        }
    } catch (const std::exception &e) {
        // The failure ends here as a log line, so ending an interview does not fail because of it.
        qCWarning(lcCopilot) << "Recording the interview duration failed:" << e.what();
    }
}

std::optional<std::chrono::microseconds> CopilotViewModel::takeStoreReviewEligibleSession()
{
    // Reading empties the field, so one eligible session can be taken only once.
    return std::exchange(m_storeReviewEligibleSession, std::nullopt);
}

OrderedJsonObject CopilotViewModel::buildDiagnosticsPayload(const InterviewSessionDiagnosticsSnapshot &snapshot) const
{
    InterviewDiagnosticsViewState view;
    view.isRecording = m_isRecording;
    view.microphonePermissionGranted = m_microphonePermissionGranted;
    // The two desktop fields are filled only with native capture; otherwise they keep their
    // defaults, as the capture mode would say nothing.
    if (m_usesNativeAudioCapture) {
        view.desktopCaptureMode = captureModeName();
        view.desktopExpectedSources = expectedCaptureSourceNames();
    }
    return interviewDiagnosticsPayload(snapshot, view, m_clock->nowMs());
}

QString CopilotViewModel::captureModeName() const
{
    return m_captureMode == CaptureMode::advanced ? QStringLiteral("advanced") : QStringLiteral("automatic");
}

QString CopilotViewModel::expectedCaptureSourceNames() const
{
    // Depends on the same m_captureMode as captureModeName(), so a new mode needs a branch in both
    // or the payload contradicts itself.
    return m_captureMode == CaptureMode::advanced ? QStringLiteral("system,microphone") : QStringLiteral("microphone");
}
