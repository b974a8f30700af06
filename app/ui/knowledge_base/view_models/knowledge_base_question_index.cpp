/*
 * Keeps a set of normalized question texts so that contains answers without a request. refresh
 * starts one detached _run, which calls _load to read the pages and swap in a new set; callers
 * share its Completion. A write reported by DataChanges starts a reload, or marks one more to
 * follow the one under way. Lookups and markSaved build their keys through _keyFor, which must
 * stay in step with the keys _load builds.
 */
#include "knowledge_base_question_index.h"

#include "data/repositories/interview/interview_repository.h"
#include "utils/completion.h"
#include "utils/data_changes.h"
#include "utils/detach.h"
#include "utils/unicode_text.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcQuestionIndex, "kestrova.knowledge_base")
} // namespace

// Trimming comes first, so leading white space does not use up part of the 200 code points.
QString knowledgeBaseQuestionText(const QString &text)
{
    return unicode_text::truncateToRunes(unicode_text::trimmed(text),
                                         KnowledgeBaseQuestionIndex::kQuestionMaxCodePoints);
}

KnowledgeBaseQuestionIndex::KnowledgeBaseQuestionIndex(InterviewRepository *repository, QObject *parent)
    : QObject(parent), m_repository(repository)
{
}

// A detached _run may go on after this: it holds a QPointer and its own reference to the
// Completion, not this object.
KnowledgeBaseQuestionIndex::~KnowledgeBaseQuestionIndex()
{
    // Whoever waits on a reload still running is let go.
    if (const auto refreshing = m_refreshing)
        refreshing->complete();
}

QCoro::Task<> KnowledgeBaseQuestionIndex::refresh()
{
    // m_refreshing is set before _run starts, so a refresh called from a changed handler joins
    // this run instead of starting a second.
    if (!m_refreshing) {
        m_refreshing = Completion::create();
        _notify();
        detach(_run(QPointer<KnowledgeBaseQuestionIndex>(this), m_repository, m_refreshing), nullptr,
               "reload the knowledge-base question index");
    }
    // The run may already have ended and cleared the member, which leaves nothing to wait for.
    // Otherwise the copy keeps the Completion alive during the wait.
    const auto waiting = m_refreshing;
    if (waiting)
        co_await *waiting;
}

void KnowledgeBaseQuestionIndex::followChanges(DataChanges *changes)
{
    if (!changes)
        return;
    connect(changes, &DataChanges::changed, this, [this] {
        if (m_disposed)
            return;
        // The reload under way may have read before the write.
        if (m_refreshing)
            m_refreshAgain = true;
        else
            detach(refresh(), this, "knowledge-base question index after a write");
    });
}

// Static with a QPointer, because the index can be destroyed during the reads; members are reached
// only through self after a test.
QCoro::Task<> KnowledgeBaseQuestionIndex::_run(QPointer<KnowledgeBaseQuestionIndex> self, InterviewRepository *repository,
                                               std::shared_ptr<Completion> refreshing)
{
    try {
        co_await _load(self, repository);
    } catch (const std::exception &e) {
        // Nothing thrown may reach the event loop; the set stays as it was.
        qCWarning(lcQuestionIndex) << "reload failed:" << e.what();
    }
    // Only the run that owns the current Completion clears it. It is cleared before complete
    // below, so a resumed waiter sees isRefreshing as false and can start a new reload.
    if (self && self->m_refreshing == refreshing) {
        self->m_refreshing.reset();
        self->_notify();
    }
    refreshing->complete();
    // The exchange takes the flag down as it is read, so several writes during one reload cause
    // one further reload.
    if (self && !self->m_disposed && std::exchange(self->m_refreshAgain, false))
        detach(self->refresh(), self.data(), "knowledge-base question index after a write");
}

QCoro::Task<> KnowledgeBaseQuestionIndex::_load(QPointer<KnowledgeBaseQuestionIndex> self, InterviewRepository *repository)
{
    // The limit is read beside the pages; a failed read fails the reload, its value is unused.
    auto limit = repository->getNumberOfQaPairsLimit();
    // Page 1 is read alone because it tells how many pages there are.
    const auto first = co_await repository->getQaPairs(1);
    if (first.isError()) {
        co_await limit;
        co_return;
    }
    QList<GetQaPairsResponse> pages{first.value()};
    const int lastPage = first.value().totalPage;
    // Limits the requests in flight. With 10 pages the groups are 2 to 5, 6 to 9, and 10 alone.
    for (int groupStart = 2; groupStart <= lastPage; groupStart += kPageGroupSize) {
        const int groupEnd = std::min(lastPage, groupStart + kPageGroupSize - 1);
        std::vector<QCoro::Task<Result<GetQaPairsResponse>>> group;
        group.reserve(kPageGroupSize);
        for (int page = groupStart; page <= groupEnd; ++page)
            group.push_back(repository->getQaPairs(page));
        bool failed = false;
        for (auto &request : group) {
            // The group is awaited to its end even after a failure, so no request is still running
            // when the reload gives up.
            const auto page = co_await request;
            if (page.isError())
                failed = true;
            else if (!failed)
                pages.append(page.value());
        }
        if (failed) {
            co_await limit;
            co_return;
        }
    }
    const Result<qint64> limitRead = co_await limit;
    // The old set is replaced only past this point, so a failure at any step leaves it whole.
    if (limitRead.isError() || !self)
        co_return;

    QSet<QString> questions;
    for (const GetQaPairsResponse &page : std::as_const(pages)) {
        for (const QaPair &pair : page.pairs) {
            QString key = unicode_text::oneLine(pair.question);
            if (!key.isEmpty())
                questions.insert(std::move(key));
        }
    }
    self->m_savedQuestions = std::move(questions);
}

// Cuts the question as it is cut for storing, then makes it one line. A question of 230 code
// points thus gets the key of its stored form of at most 200, which is what _load finds in the
// pages.
QString KnowledgeBaseQuestionIndex::_keyFor(const QString &question)
{
    return unicode_text::oneLine(knowledgeBaseQuestionText(question));
}

bool KnowledgeBaseQuestionIndex::contains(const QString &question) const
{
    const QString key = _keyFor(question);
    // A blank question has an empty key and never counts as saved.
    return !key.isEmpty() && m_savedQuestions.contains(key);
}

void KnowledgeBaseQuestionIndex::markSaved(const QString &question)
{
    const QString key = _keyFor(question);
    if (key.isEmpty())
        return;
    // Shows the question as saved at once, without a reload. The next successful reload replaces
    // the whole set.
    m_savedQuestions.insert(key);
    _notify();
}

void KnowledgeBaseQuestionIndex::dispose()
{
    // Also stops reloads after writes. A load already running may still replace the set, but
    // without a signal.
    m_disposed = true;
}

void KnowledgeBaseQuestionIndex::_notify()
{
    if (!m_disposed)
        emit changed();
}
