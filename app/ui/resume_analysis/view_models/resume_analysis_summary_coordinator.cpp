#include "resume_analysis_summary_coordinator.h"

#include "clock.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "utils/detach.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcResumeAnalysisSummary, "kestrova.resume_analysis")

ResumeAnalysisSummaryCoordinator::ResumeAnalysisSummaryCoordinator(ResumeAnalysisRepository *repository, Clock *clock,
                                                                   QObject *parent)
    : QObject(parent), m_repository(repository), m_pollTimer(clock->createTimer(this))
{
    m_pollTimer->setSingleShot(true);
    connect(m_pollTimer, &ClockTimer::timeout, this, [this]() { detach(refresh(), this, "resume analysis summaries"); });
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
    return m_pollTimer->isActive();
}

QCoro::Task<> ResumeAnalysisSummaryCoordinator::load()
{
    co_await refresh(!m_hasLoaded);
}

QCoro::Task<> ResumeAnalysisSummaryCoordinator::refresh(bool showLoading)
{
    if (m_disposed || m_refreshing)
        co_return;
    QPointer<ResumeAnalysisSummaryCoordinator> self(this);
    m_refreshing = true;
    if (showLoading)
        m_loading = true;
    _notify();

    // Runs on every way out, the exception's too.
    struct Finally {
        QPointer<ResumeAnalysisSummaryCoordinator> self;
        ~Finally()
        {
            if (!self)
                return;
            self->m_loading = false;
            self->m_refreshing = false;
            self->_schedulePollingIfNeeded();
            self->_notify();
        }
    } finally{self};

    QList<ResumeAnalysisAttemptSummary> collected;
    qint64 pageCount = 1;
    for (qint64 page = 1; page <= pageCount; ++page) {
        if (page > kMaxPages) {
            qCWarning(lcResumeAnalysisSummary) << "Attempt list kept growing past" << kMaxPages << "pages";
            m_error = FormatException(QStringLiteral("Too many resume analysis attempt pages")).share();
            co_return;
        }
        const std::optional<qint64> noFilter;
        const Result<ResumeAnalysisAttemptList> result = co_await m_repository->listAttempts(page, noFilter);
        if (!self || m_disposed)
            co_return;
        if (result.isError()) {
            m_error = result.errorPtr();
            co_return;
        }
        collected.append(result.value().attempts);
        pageCount = std::max<qint64>(1, result.value().totalPages);
    }

    QHash<qint64, QList<ResumeAnalysisAttemptSummary>> grouped;
    for (const auto &attempt : std::as_const(collected))
        grouped[attempt.resumeId].append(attempt);
    m_attemptsByResumeId = std::move(grouped);
    m_hasLoaded = true;
    m_error.reset();
}

ResumeAnalysisResumeSummary ResumeAnalysisSummaryCoordinator::summaryFor(const QString &resumeId) const
{
    bool ok = false;
    const qint64 id = resumeId.toLongLong(&ok);
    if (!ok || id < 1 || (!m_hasLoaded && m_error))
        return {ResumeAnalysisResumeStatus::unavailable, {}, {}, {}};
    return summarizeResumeAnalysis(m_attemptsByResumeId.value(id));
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
    if (!m_disposed && hasActiveAttempts())
        detach(refresh(), this, "resume analysis summaries");
}

void ResumeAnalysisSummaryCoordinator::pause()
{
    m_pollTimer->stop();
}

void ResumeAnalysisSummaryCoordinator::dispose()
{
    m_disposed = true;
    m_pollTimer->stop();
}

void ResumeAnalysisSummaryCoordinator::_schedulePollingIfNeeded()
{
    m_pollTimer->stop();
    if (!m_disposed && hasActiveAttempts())
        m_pollTimer->start(kPollIntervalMs);
}

void ResumeAnalysisSummaryCoordinator::_notify()
{
    if (!m_disposed)
        emit changed();
}
