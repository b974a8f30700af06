/*
 * Collects the attempts of all resumes in one paged read and answers summaryFor from them. load
 * and refresh ask the poll job to read now, the job runs _read, and the value _read returns tells
 * the job whether to read again. A pass publishes its groups only when the last page has arrived,
 * so a failed pass leaves the previous summaries in use. m_refreshing keeps passes from
 * overlapping, and m_refreshAgain makes a running pass start over when data changes under it.
 */
#include "resume_analysis_summary_coordinator.h"

#include "application/server_work/server_job.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "utils/data_changes.h"
#include "utils/detach.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcResumeAnalysisSummary, "kestrova.resume_analysis")

ResumeAnalysisSummaryCoordinator::ResumeAnalysisSummaryCoordinator(ResumeAnalysisRepository *repository, Clock *clock,
                                                                   QObject *parent)
    : QObject(parent), m_repository(repository), m_poll(new ServerJob({kPollIntervalMs}, clock, nullptr, this))
{
    m_poll->follow<ServerJobNext>([this]() { return _read(); }, [](ServerJobNext next) { return next; },
                                  ServerJob::Start::idle);
}

ResumeAnalysisSummaryCoordinator::~ResumeAnalysisSummaryCoordinator()
{
    m_disposed = true;
}

bool ResumeAnalysisSummaryCoordinator::hasActiveAttempts() const
{
    for (const auto &group : m_attemptsByResumeId) {
        for (const auto &attempt : group) {
            if (isResumeAnalysisAttemptActive(attempt.status))
                return true;
        }
    }
    return false;
}

bool ResumeAnalysisSummaryCoordinator::isPollArmed() const
{
    return m_poll->isArmed();
}

QCoro::Task<> ResumeAnalysisSummaryCoordinator::load()
{
    co_await refresh(!m_hasLoaded);
}

QCoro::Task<> ResumeAnalysisSummaryCoordinator::refresh(bool showLoading)
{
    if (m_disposed || m_refreshing)
        co_return;
    m_showLoadingNext = showLoading;
    co_await m_poll->readNow();
}

QCoro::Task<ServerJobNext> ResumeAnalysisSummaryCoordinator::_read()
{
    // Taken before the early return, so a request for the loading indicator cannot stay behind and
    // light it up in a later background pass.
    const bool showLoading = std::exchange(m_showLoadingNext, false);
    if (m_disposed || m_refreshing)
        co_return ServerJobNext::done;
    // The object can be destroyed while a page is awaited. After each await self is tested first,
    // since even m_disposed is unreadable then.
    QPointer<ResumeAnalysisSummaryCoordinator> self(this);
    m_refreshing = true;
    if (showLoading)
        m_loading = true;
    _notify();
    // After a failed pass this judges the groups of the last success: an attempt that was active
    // there keeps the reads going, while a first load that fails ends them.
    const auto next = [this]() { return !m_disposed && hasActiveAttempts() ? ServerJobNext::again : ServerJobNext::done; };

    // Runs on every way out, the exception's too.
    struct Finally {
        QPointer<ResumeAnalysisSummaryCoordinator> self;
        ~Finally()
        {
            if (!self)
                return;
            self->m_loading = false;
            self->m_refreshing = false;
            self->_notify();
        }
    } finally{self};

    // A change that arrives during the read is read again in the same pass.
    QList<ResumeAnalysisAttemptSummary> collected;
    qint64 pageCount = 1;
    m_refreshAgain = false;
    for (qint64 page = 1; page <= pageCount; ++page) {
        if (page > kMaxPages) {
            qCWarning(lcResumeAnalysisSummary) << "Attempt list kept growing past" << kMaxPages << "pages";
            m_error = FormatException(QStringLiteral("Too many resume analysis attempt pages")).share();
            co_return next();
        }
        const std::optional<qint64> noFilter;
        const Result<ResumeAnalysisAttemptList> result = co_await m_repository->listAttempts(page, noFilter);
        if (!self || m_disposed)
            co_return ServerJobNext::done;
        if (result.isError()) {
            m_error = result.errorPtr();
            co_return next();
        }
        collected.append(result.value().attempts);
        pageCount = std::max<qint64>(1, result.value().totalPages);
        // Checked on the last page only. If a change arrives during page 2 of 3, page 3 is still
        // read, then the rows are dropped and page goes from 0 to 1 by the loop's increment.
        if (page == pageCount && std::exchange(m_refreshAgain, false)) {
            collected.clear();
            pageCount = 1;
            page = 0;
        }
    }

    QHash<qint64, QList<ResumeAnalysisAttemptSummary>> grouped;
    for (const auto &attempt : std::as_const(collected))
        grouped[attempt.resumeId].append(attempt);
    m_attemptsByResumeId = std::move(grouped);
    m_hasLoaded = true;
    m_error.reset();
    co_return next();
}

ResumeAnalysisResumeSummary ResumeAnalysisSummaryCoordinator::summaryFor(const QString &resumeId) const
{
    bool ok = false;
    const qint64 id = resumeId.toLongLong(&ok);
    // Once a pass has succeeded, a later error no longer hides the summaries. A valid id without
    // attempts gets the summary of an empty list.
    if (!ok || id < 1 || (!m_hasLoaded && m_error))
        return {ResumeAnalysisResumeStatus::unavailable, {}, {}, {}};
    return summarizeResumeAnalysis(m_attemptsByResumeId.value(id));
}

void ResumeAnalysisSummaryCoordinator::followChanges(DataChanges *changes)
{
    if (!changes)
        return;
    connect(changes, &DataChanges::changed, this, [this] {
        if (m_disposed)
            return;
        // refresh would return at once while a pass runs, so the change is left as a flag for that
        // pass.
        if (m_refreshing)
            m_refreshAgain = true;
        else
            detach(refresh(), this, "resume analysis summaries after a change");
    });
}

void ResumeAnalysisSummaryCoordinator::setResumeIds(const QStringList &resumeIds)
{
    QSet<qint64> ids;
    for (const QString &text : resumeIds) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (ok && id > 0)
            ids.insert(id);
    }
    if (ids != m_resumeIds)
        m_resumeIds = std::move(ids);
}

void ResumeAnalysisSummaryCoordinator::resume()
{
    if (!m_disposed)
        m_poll->setHeld(false);
}

void ResumeAnalysisSummaryCoordinator::pause()
{
    m_poll->setHeld(true);
}

void ResumeAnalysisSummaryCoordinator::dispose()
{
    // Set before the stop, so that anything the stop sets off finds the coordinator silent.
    m_disposed = true;
    m_poll->stop();
}

void ResumeAnalysisSummaryCoordinator::_notify()
{
    if (!m_disposed)
        emit changed();
}
