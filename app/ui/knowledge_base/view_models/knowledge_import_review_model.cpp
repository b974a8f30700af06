/*
 * Holds an editable working copy of one import batch's question and answer candidates and drives
 * the page that reviews them. The drafts are the source of truth: a setter changes a draft, then
 * _refresh() rebuilds the list rows and emits changed, on which QML reads the counts and labels
 * again. Saving runs as a command whose running state locks edits, purchase and close requests.
 * Two flags steer the end: m_isConfirmingClose while the discard prompt waits for its answer, and
 * m_allowPop once the review is over, which lets the page leave and turns later saves and
 * completions into no-ops.
 */
#include "knowledge_import_review_model.h"

#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"
#include "utils/unicode_text.h"
#include "utils/language_change.h"

#include <QEvent>

#include <algorithm>

KnowledgeImportReviewModel::KnowledgeImportReviewModel(KnowledgeImportViewModel *viewModel, KnowledgeImportBatch batch,
                                                       int remainingCapacity,
                                                       QList<KnowledgeImportReviewDraft> initialDrafts,
                                                       NotificationManager *notifications, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_batch(std::move(batch)), m_remainingCapacity(remainingCapacity),
      m_notifications(notifications),
      m_save(new Command0<void>([this]() { return _save(); }, this))
{
    // canSave and canToggleAll depend on whether the command is running, so its start and end must
    // reach QML as a change of this model.
    connect(m_save, &CommandBase::changed, this, &KnowledgeImportReviewModel::changed);
    using Row = KnowledgeImportReviewRow;
    m_rows = new RowList<Row>({rowRole("rowIndex", &Row::rowIndex), rowRole("title", &Row::title),
                               rowRole("question", &Row::question), rowRole("answer", &Row::answer),
                               rowRole("evidence", &Row::evidence), rowRole("hasEvidence", &Row::hasEvidence),
                               rowRole("selected", &Row::selected), rowRole("expanded", &Row::expanded)},
                              this);
    // Fallback titles are translated strings stored in the rows, so a language change has to
    // rebuild the rows, not just the bindings.
    followLanguageChanges(this, [this] { _refresh(); });
    // Returned drafts are matched to the batch by count alone; with any other count they are
    // ignored and the drafts are built afresh.
    if (initialDrafts.size() == m_batch.pairs.size()) {
        // Back from a purchase: the drafts as they were, even a selection past the capacity.
        m_drafts = std::move(initialDrafts);
    } else {
        // A negative capacity counts as 0. With capacity 3 and 5 pairs the first three start
        // selected; with capacity 10 all five do.
        const qsizetype preselected = std::min<qsizetype>(std::max(m_remainingCapacity, 0), m_batch.pairs.size());
        for (qsizetype i = 0; i < m_batch.pairs.size(); ++i) {
            const KnowledgeImportCandidate &candidate = m_batch.pairs.at(i);
            const bool selected = i < preselected;
            // The initial values equal the current ones, the automatic selection included, so a
            // freshly opened review has no unsaved changes.
            m_drafts.append({candidate.question, candidate.answer, candidate.evidence, selected, candidate.question,
                             candidate.answer, selected});
        }
    }
    if (!m_drafts.isEmpty())
        m_expandedIndex = 0;
    if (m_viewModel)
        connect(m_viewModel, &KnowledgeImportViewModel::changed, this, &KnowledgeImportReviewModel::changed);
    // Must come after m_rows, the drafts and the expanded index are set, as it reads all three.
    _refresh();
}

void KnowledgeImportReviewModel::_refresh()
{
    // The whole list is rebuilt from the drafts on each call, which keeps rows and drafts aligned
    // by position. The rows are replaced before changed is emitted, so a listener finds them up to
    // date.
    QList<KnowledgeImportReviewRow> rows;
    rows.reserve(m_drafts.size());
    for (int i = 0; i < m_drafts.size(); ++i) {
        const KnowledgeImportReviewDraft &draft = m_drafts.at(i);
        const QString question = unicode_text::trimmed(draft.question);
        const QString evidence = unicode_text::trimmed(draft.evidence);
        // Trimming serves the title and the evidence flag; the row keeps the raw texts for
        // editing. A question of spaces at index 2 is titled "Question 3".
        rows.append({i, question.isEmpty() ? tr("Question %1").arg(i + 1) : question, draft.question, draft.answer,
                     draft.evidence, !evidence.isEmpty(), draft.selected, m_expandedIndex == i});
    }
    m_rows->setRows(rows);
    emit changed();
}

QString KnowledgeImportReviewModel::sourceFileName() const
{
    if (m_batch.source && !m_batch.source->files.isEmpty())
        return m_batch.source->files.first().fileName;
    return tr("Source file");
}

qint64 KnowledgeImportReviewModel::extractedCount() const
{
    return m_batch.extractedCount.value_or(m_batch.pairs.size());
}

bool KnowledgeImportReviewModel::qualityIsClear() const
{
    // A missing quality matches none of the accepted words, so it is labelled "Review carefully",
    // as is any unknown word.
    const QString quality = m_batch.documentQuality.value_or(QString()).toLower();
    return quality == QLatin1String("good") || quality == QLatin1String("high") || quality == QLatin1String("clear");
}

QString KnowledgeImportReviewModel::qualityLabel() const
{
    return qualityIsClear() ? tr("Clear") : tr("Review carefully");
}

QString KnowledgeImportReviewModel::warningsPreview() const
{
    return m_batch.warnings.mid(0, 2).join(QStringLiteral(" · "));
}

int KnowledgeImportReviewModel::selectedCount() const
{
    return int(std::count_if(m_drafts.cbegin(), m_drafts.cend(),
                             [](const KnowledgeImportReviewDraft &draft) { return draft.selected; }));
}

int KnowledgeImportReviewModel::selectionLimit() const
{
    // Without this a negative capacity would come out of the minimum below as a negative limit.
    if (m_remainingCapacity < 1)
        return 0;
    return std::min(m_remainingCapacity, int(m_drafts.size()));
}

QString KnowledgeImportReviewModel::toggleAllLabel() const
{
    // The full selection is tested first, because at that point toggleAll() clears. With 5 drafts
    // and capacity 2, one ticked row gives "Select up to capacity (2)" and two give "Clear
    // selection". A restored selection above the limit differs from it too, so it is offered the
    // trim, not the clearing.
    const int limit = selectionLimit();
    if (limit > 0 && selectedCount() == limit)
        return tr("Clear selection");
    if (limit >= m_drafts.size())
        return tr("Select all");
    return tr("Select up to capacity (%1)").arg(limit);
}

bool KnowledgeImportReviewModel::hasUnsavedChanges() const
{
    return std::any_of(m_drafts.cbegin(), m_drafts.cend(),
                       [](const KnowledgeImportReviewDraft &draft) { return draft.hasChanges(); });
}

void KnowledgeImportReviewModel::setSelected(int index, bool selected)
{
    if (_saving() || !_validIndex(index) || m_drafts.at(index).selected == selected)
        return;
    // Unticking skips this check, which is how a selection restored above the capacity can be
    // brought back under it by hand.
    if (selected && selectedCount() >= selectionLimit()) {
        if (m_notifications)
            m_notifications->showErrorToast(tr("Not enough remaining capacity. Select fewer items or expand capacity."));
        return;
    }
    m_drafts[index].selected = selected;
    _refresh();
}

void KnowledgeImportReviewModel::toggleAll()
{
    if (!canToggleAll())
        return;
    const int limit = selectionLimit();
    // This test must match the one in toggleAllLabel(), or the button would do something other
    // than what it says.
    if (limit >= 1 && selectedCount() == limit) {
        for (KnowledgeImportReviewDraft &draft : m_drafts)
            draft.selected = false;
    } else {
        // The budget goes to the rows already picked first, then to the rest, in batch order.
        int budget = limit;
        // Example with a limit of 3 and rows 1 and 4 of five ticked: this pass keeps both and
        // leaves a budget of 1, which the next pass spends on row 0. With all five ticked, rows 0
        // to 2 stay and 3 and 4 are dropped.
        for (KnowledgeImportReviewDraft &draft : m_drafts) {
            if (!draft.selected)
                continue;
            if (budget > 0)
                --budget;
            else
                draft.selected = false;
        }
        for (KnowledgeImportReviewDraft &draft : m_drafts) {
            if (!draft.selected && budget > 0) {
                draft.selected = true;
                --budget;
            }
        }
    }
    _refresh();
}

void KnowledgeImportReviewModel::toggleExpanded(int index)
{
    if (_saving() || !_validIndex(index))
        return;
    if (m_expandedIndex == index)
        m_expandedIndex.reset();
    else
        m_expandedIndex = index;
    _refresh();
}

void KnowledgeImportReviewModel::setQuestion(int index, const QString &text)
{
    // Setting the same text again returns before the refresh, so it causes no row rebuild and no
    // change signal. The text is stored untrimmed; _save() trims it.
    if (_saving() || !_validIndex(index) || m_drafts.at(index).question == text)
        return;
    m_drafts[index].question = text;
    _refresh();
}

void KnowledgeImportReviewModel::setAnswer(int index, const QString &text)
{
    if (_saving() || !_validIndex(index) || m_drafts.at(index).answer == text)
        return;
    m_drafts[index].answer = text;
    _refresh();
}

QString KnowledgeImportReviewModel::questionText(int index) const
{
    return _validIndex(index) ? m_drafts.at(index).question : QString();
}

QString KnowledgeImportReviewModel::answerText(int index) const
{
    return _validIndex(index) ? m_drafts.at(index).answer : QString();
}

void KnowledgeImportReviewModel::_expandAndFocus(int index, bool question)
{
    m_expandedIndex = index;
    // The row has to be marked expanded before the focus signal goes out, since the signal names a
    // field inside it.
    _refresh();
    emit focusRequested(index, question);
}

QCoro::Task<> KnowledgeImportReviewModel::saveSelected()
{
    // Going through the command, not _save() directly, is what makes _saving() true for the length
    // of the run.
    return m_save->execute();
}

// Every outcome shows itself (a toast, a focused field, the review's end): the run is Ok.
QCoro::Task<Result<void>> KnowledgeImportReviewModel::_save()
{
    // The same conditions as canSave, checked again because the command can be executed without
    // asking that property first.
    if (m_allowPop || selectedCount() == 0 || overCapacity() || !m_viewModel)
        co_return Result<void>::ok();
    QList<KnowledgeImportCandidate> candidates;
    // Checks and collects in one pass: the first selected row that fails ends the run before
    // anything is sent. Unselected rows may be empty or too long.
    for (int i = 0; i < m_drafts.size(); ++i) {
        const KnowledgeImportReviewDraft &draft = m_drafts.at(i);
        if (!draft.selected)
            continue;
        const QString question = unicode_text::trimmed(draft.question);
        const QString answer = unicode_text::trimmed(draft.answer);
        if (question.isEmpty() || answer.isEmpty()) {
            // When both texts are empty, the question gets the focus.
            _expandAndFocus(i, question.isEmpty());
            if (m_notifications)
                m_notifications->showErrorToast(tr("Enter matching keywords and a reference answer"));
            co_return Result<void>::ok();
        }
        // Lengths are measured on the trimmed text in code points, so a character stored as two
        // UTF-16 units counts once. A question of exactly 200 passes, 201 does not.
        const bool longQuestion = unicode_text::codePointCount(question) > kMaxQuestionCodePoints;
        if (longQuestion || unicode_text::codePointCount(answer) > kMaxAnswerCodePoints) {
            _expandAndFocus(i, longQuestion);
            if (m_notifications)
                m_notifications->showErrorToast(tr("An error occurred, please try again later."));
            co_return Result<void>::ok();
        }
        candidates.append({question, answer, draft.evidence});
    }
    // The model can be destroyed while the save is awaited, so members may be touched afterwards
    // only once this pointer has been tested.
    QPointer<KnowledgeImportReviewModel> self(this);
    auto saving = m_viewModel->saveCandidates(candidates, QStringLiteral("batch:") + QString::number(m_batch.id));
    const Result<qint64> saved = co_await saving;
    // The order matters: m_allowPop is read only if the model still exists. It is true when the
    // review ended during the save, for instance by a discard, and then no toast or second outcome
    // follows.
    if (!self || m_allowPop)
        co_return Result<void>::ok();
    if (saved.isOk()) {
        if (m_notifications)
            m_notifications->showInfoToast(tr("Knowledge candidates saved"));
        _complete(KnowledgeImportReviewOutcome::saved);
        co_return Result<void>::ok();
    }
    // Running out of capacity ends the review with its drafts handed back, so they can be passed
    // in again as initialDrafts. Other failures leave the page open with the edits intact for
    // another try.
    if (const auto *failed = saved.errorAs<KnowledgeImportSaveException>(); failed && failed->isCapacityExceeded()) {
        _complete(KnowledgeImportReviewOutcome::needCapacity);
        co_return Result<void>::ok();
    }
    if (m_notifications)
        m_notifications->showErrorToast(tr("Failed to save knowledge candidates. Try again."));
    co_return Result<void>::ok();
}

void KnowledgeImportReviewModel::purchase()
{
    if (!_saving())
        _complete(KnowledgeImportReviewOutcome::needCapacity);
}

void KnowledgeImportReviewModel::_complete(KnowledgeImportReviewOutcome outcome)
{
    if (m_allowPop)
        return;
    // Set before the signal, so a listener that navigates away at once gets a yes from mayLeave().
    // It also limits the review to one completion.
    m_allowPop = true;
    emit completed(QVariant::fromValue(KnowledgeImportReviewResult{outcome, m_drafts}));
}

void KnowledgeImportReviewModel::requestClose()
{
    if (_saving() || m_isConfirmingClose || m_allowPop)
        return;
    if (!hasUnsavedChanges()) {
        emit closeRequested();
        return;
    }
    // Raised before the signal, so a repeated close request or a navigation does not open a second
    // prompt.
    m_isConfirmingClose = true;
    emit confirmCloseRequested();
}

void KnowledgeImportReviewModel::answerClose(bool discard)
{
    if (!m_isConfirmingClose)
        return;
    // Lowered for both answers: after "stay", a later close request can ask again.
    m_isConfirmingClose = false;
    // A navigation waiting for the answer goes on once the page has closed itself.
    m_leaveQuestion.answer(discard);
    if (!discard)
        return;
    // The drafts still differ from their initial values after a discard, so without this flag
    // mayLeave() would ask again about the page being closed.
    m_allowPop = true;
    emit closeRequested();
}

QCoro::Task<bool> KnowledgeImportReviewModel::mayLeave()
{
    if (m_allowPop)
        co_return true;
    if (_saving())
        co_return false;
    if (!hasUnsavedChanges())
        co_return true;
    // Shares one prompt with requestClose(): if that is already open, this just waits, and the
    // single answerClose() settles both.
    co_return co_await m_leaveQuestion.ask([this] {
        if (!m_isConfirmingClose) {
            m_isConfirmingClose = true;
            emit confirmCloseRequested();
        }
    });
}
