/*
 * Loads the user's JD analysis attempts page by page and turns the succeeded ones into selector
 * rows. The load command runs _load, which walks the pages through loadAllJdAnalysisAttempts; a
 * change of that command rebuilds the rows in makeRows and then emits changed. _load and stop
 * share m_generation: once it is raised, a walk that holds the old number ends before its next
 * page.
 */
#include "ui/interview/view_models/interview_jd_selector_view_model.h"

#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "utils/detach.h"
#include "utils/language_change.h"

#include <QPointer>

QCoro::Task<Result<JdAnalysisAttemptList>> loadAllJdAnalysisAttempts(JdAnalysisRepository *repository, int maxPages,
                                                                     std::function<bool()> keepGoing)
{
    using R = Result<JdAnalysisAttemptList>;
    const R first = co_await repository->listAttempts(1);
    if (first.isError() || first.value().totalPages <= 1)
        co_return first;
    JdAnalysisAttemptList all = first.value();
    // With 120 pages reported and maxPages 50, last is 50 and the loop asks for pages 2 to 50.
    const qint64 last = std::min<qint64>(first.value().totalPages, maxPages);
    for (qint64 page = 2; page <= last; ++page) {
        // Asked before a request goes out, so a page already under way is still awaited and added.
        if (!keepGoing())
            break;
        const R next = co_await repository->listAttempts(page);
        if (next.isError())
            co_return next;
        all.attempts += next.value().attempts;
    }
    co_return R::ok(all);
}

InterviewJdSelectorViewModel::InterviewJdSelectorViewModel(JdAnalysisRepository *repository,
                                                           std::optional<InterviewJdAttachment> current,
                                                           QObject *parent)
    : QObject(parent), m_repository(repository), m_current(std::move(current)),
      m_rows(new RowList<InterviewJdSelectorRow>(
          {rowRole("attemptId", &InterviewJdSelectorRow::attemptId), rowRole("title", &InterviewJdSelectorRow::title),
           rowRole("subtitle", &InterviewJdSelectorRow::subtitle),
           rowRole("selected", &InterviewJdSelectorRow::selected),
           rowRole("missingCurrent", &InterviewJdSelectorRow::missingCurrent)},
          this)),
      m_load(new Command0<QList<JdAnalysisAttemptSummary>>([this] { return _load(); }, this))
{
    connect(m_load, &CommandBase::changed, this, [this] {
        // The rows are replaced before the signal, so a listener that reads state and rows
        // together finds them in step.
        m_rows->setRows(makeRows());
        emit changed();
    });
    // The subtitles are translated text stored in the rows, so a new language needs new rows.
    followLanguageChanges(this, [this] { m_rows->setRows(makeRows()); });
}

QString InterviewJdSelectorViewModel::state() const
{
    if (m_load->running() || !m_load->hasResult())
        return QStringLiteral("loading");
    return m_load->succeeded() ? QStringLiteral("loaded") : QStringLiteral("failed");
}

QList<InterviewJdSelectorRow> InterviewJdSelectorViewModel::makeRows() const
{
    QList<InterviewJdSelectorRow> rows;
    if (m_load->running() || !m_load->succeeded())
        return rows;
    bool currentListed = false;
    QList<InterviewJdSelectorRow> completed;
    for (const JdAnalysisAttemptSummary &attempt : m_load->result()->value()) {
        if (attempt.status != JdAnalysisAttemptStatus::succeeded)
            continue;
        const bool selected = m_current && m_current->attemptId == attempt.attemptId;
        // Counts succeeded attempts alone: an attached JD whose attempt has another status gets
        // the extra row below, ahead of the completed ones.
        currentListed = currentListed || selected;
        completed.append({attempt.attemptId, attempt.title, tr("Completed"), selected, false});
    }
    if (m_current && !currentListed)
        rows.append({m_current->attemptId, m_current->title, tr("Current JD is not in the completed list"), true, true});
    return rows + completed;
}

void InterviewJdSelectorViewModel::stop()
{
    ++m_generation;
}

QCoro::Task<Result<QList<JdAnalysisAttemptSummary>>> InterviewJdSelectorViewModel::_load()
{
    using R = Result<QList<JdAnalysisAttemptSummary>>;
    // Raising the number also ends an earlier walk, whose keepGoing still compares with its own
    // copy.
    const quint64 generation = ++m_generation;
    QPointer<InterviewJdSelectorViewModel> self = this;
    auto keepGoing = [self, generation] { return self && self->m_generation == generation; };
    const Result<JdAnalysisAttemptList> result = co_await loadAllJdAnalysisAttempts(m_repository, kMaxPages, keepGoing);
    // From here on no member is touched, because the view model may be gone after the await.
    if (result.isError())
        co_return R::error(result.error());
    co_return R::ok(result.value().attempts);
}
