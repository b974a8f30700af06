/*
 * Takes one answer from draft to stored knowledge-base item. The page keeps its text in the draft
 * and runs the save command, whose _save trims it, checks for room, stores it through the owned
 * knowledge base and reports the outcome by toast and signal. The capacity getters read that
 * knowledge base at call time, and its changed signal is passed on so that bindings read them
 * again. The saving flag links _save and mayLeave: while it is set, a second save and a navigation
 * are both refused.
 */
#include "ui/knowledge_base/view_models/write_my_answer_view_model.h"

#include "routing/app_router.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_base_question_index.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "utils/detach.h"
#include "utils/unicode_text.h"
#include "routing/knowledge_base_route_extras.h"

#include <QDateTime>
#include <QTextBoundaryFinder>

WriteMyAnswerViewModel::WriteMyAnswerViewModel(const QString &question, const QString &topic,
                                               KnowledgeBaseViewModel *knowledgeBase, KnowledgeBaseQuestionIndex *index,
                                               NotificationManager *notifications, QObject *parent)
    : QObject(parent), m_asked(question), m_question(knowledgeBaseQuestionText(question)),
      m_topic(unicode_text::trimmed(topic)), m_knowledgeBase(knowledgeBase), m_index(index),
      m_notifications(notifications)
{
    // As a child it is deleted together with this object. The pointer is used unchecked here and
    // in the capacity getters, so it must not be null.
    m_knowledgeBase->setParent(this);
    connect(m_knowledgeBase, &KnowledgeBaseViewModel::changed, this, &WriteMyAnswerViewModel::capacityChanged);
    m_save = new Command1<bool, QString>([this](QString answer) { return _save(std::move(answer)); }, this);
}

WriteMyAnswerViewModel::~WriteMyAnswerViewModel()
{
    // Runs before the QObject base destructor deletes the children, so the knowledge base still
    // exists here.
    m_knowledgeBase->dispose();
}

void WriteMyAnswerViewModel::setDraft(const QString &draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

QCoro::Task<bool> WriteMyAnswerViewModel::mayLeave()
{
    if (m_saving)
        co_return false; // nothing takes it away while it saves
    // A draft of white space alone counts as nothing to lose, so the page goes without asking.
    if (!hasAnswer(m_draft))
        co_return true;
    co_return co_await m_leaveQuestion.ask([this] { emit leaveAsked(); });
}

void WriteMyAnswerViewModel::answerLeave(bool discard)
{
    m_leaveQuestion.answer(discard);
}

bool WriteMyAnswerViewModel::full() const
{
    return m_knowledgeBase->capacityState() == KnowledgeBaseViewModel::CapacityState::full;
}

// With a snapshot and a limit of 50, a total of 49 leaves room and 50 does not; a limit of 0 never
// does.
bool WriteMyAnswerViewModel::hasRoom() const
{
    // Before a snapshot has been applied the service has the last word.
    return !m_knowledgeBase->hasCapacitySnapshot()
        || (m_knowledgeBase->limit() > 0 && m_knowledgeBase->total() < m_knowledgeBase->limit());
}

// Differs from hasRoom only without a snapshot: saving is allowed then, but there are no numbers
// to show.
bool WriteMyAnswerViewModel::showsUsage() const
{
    return m_knowledgeBase->hasCapacitySnapshot() && m_knowledgeBase->limit() > 0
        && m_knowledgeBase->total() < m_knowledgeBase->limit();
}

QString WriteMyAnswerViewModel::usageText() const
{
    // The limit is passed as the count so that %n picks the plural form in translations; the total
    // fills %1 afterwards.
    return tr("Knowledge base: %1 / %n item(s) used", nullptr, int(m_knowledgeBase->limit())).arg(m_knowledgeBase->total());
}

bool WriteMyAnswerViewModel::hasAnswer(const QString &answer) const
{
    return !unicode_text::trimmed(answer).isEmpty();
}

// Steps from one grapheme boundary to the next until the finder returns -1, so a letter plus a
// combining accent counts once although it is two QChars. Empty text gives 0.
int WriteMyAnswerViewModel::characterCount(const QString &answer) const
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, answer);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString WriteMyAnswerViewModel::limited(const QString &answer) const
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, answer);
    int count = 0;
    qsizetype end = 0;
    while (count < kAnswerMaxCharacters) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before the limit, so it is returned whole.
        if (next < 0)
            return answer;
        end = next;
        ++count;
    }
    // For 1001 plain letters the loop stops with end at 1000 and the last letter is cut; with
    // exactly 1000, end equals the size and nothing is cut.
    return end < answer.size() ? answer.left(end) : answer;
}

void WriteMyAnswerViewModel::refreshCapacity()
{
    detach(m_knowledgeBase->refreshCapacitySnapshot(), this, "write-my-answer capacity");
}

void WriteMyAnswerViewModel::expandCapacity(AppRouter *router)
{
    detach(_expandCapacity(router), this, "write-my-answer expansion");
}

QCoro::Task<> WriteMyAnswerViewModel::_expandCapacity(QPointer<AppRouter> router)
{
    if (!router)
        co_return;
    // This object may be destroyed while the purchase page is open, so it is checked again before
    // its members are used.
    QPointer<WriteMyAnswerViewModel> self = this;
    const QVariant extra = QVariant::fromValue(KnowledgeBasePurchaseRouteExtra{m_knowledgeBase});
    co_await router->pushForResult(QStringLiteral("/knowledge-base/purchase"), extra);
    if (self)
        (void)co_await m_knowledgeBase->refreshCapacitySnapshot();
}

QString WriteMyAnswerViewModel::savedMessage() { return tr("Saved to the knowledge base"); }
QString WriteMyAnswerViewModel::failedMessage() { return tr("Save failed, please try again later"); }

QCoro::Task<Result<bool>> WriteMyAnswerViewModel::_save(QString answer)
{
    const QString trimmed = unicode_text::trimmed(answer);
    // A refused save is Ok(false), not an error, and shows no toast.
    if (m_saving || trimmed.isEmpty() || !hasRoom())
        co_return Result<bool>::ok(false);
    // Set before the first suspension, so that a second call arriving during the store already
    // finds it.
    m_saving = true;
    emit savingChanged();
    const QaPair pair{QString::number(QDateTime::currentMSecsSinceEpoch()), m_question,
                      unicode_text::truncateToRunes(trimmed, kAnswerMaxCharacters)};
    QPointer<WriteMyAnswerViewModel> self = this;
    Command1<void, QaPair> *store = m_knowledgeBase->storeQaPairCommand();
    // Must be read before execute: if the command was already running, the result seen afterwards
    // may belong to that other run and must not count as this answer being stored.
    const bool startedFresh = !store->running();
    co_await store->execute(pair);
    if (!self)
        co_return Result<bool>::ok(false);
    if (startedFresh && store->result() && store->result()->isOk()) {
        // Saving stays set: the view is closing.
        if (m_notifications)
            m_notifications->showInfoToast(savedMessage());
        // Marks the question as it was passed in, not the converted text that was stored with the
        // pair.
        if (m_index)
            m_index->markSaved(m_asked);
        emit saved();
        co_return Result<bool>::ok(true);
    }
    // Cleared only on failure, so that the user can try again or leave; the draft is untouched.
    m_saving = false;
    emit savingChanged();
    if (m_notifications)
        m_notifications->showErrorToast(failedMessage());
    // A knowledge base that filled up meanwhile shows the full notice.
    refreshCapacity();
    co_return Result<bool>::ok(false);
}
