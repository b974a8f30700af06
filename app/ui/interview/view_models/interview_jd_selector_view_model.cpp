#include "ui/interview/view_models/interview_jd_selector_view_model.h"

#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "utils/detach.h"

#include <QPointer>

QCoro::Task<Result<JdAnalysisAttemptList>> loadAllJdAnalysisAttempts(JdAnalysisRepository *repository, int maxPages,
                                                                     std::function<bool()> keepGoing)
{
    using R = Result<JdAnalysisAttemptList>;
    const R first = co_await repository->listAttempts(1);
    if (first.isError() || first.value().totalPages <= 1)
        co_return first;
    JdAnalysisAttemptList all = first.value();
    const qint64 last = std::min<qint64>(first.value().totalPages, maxPages);
    for (qint64 page = 2; page <= last; ++page) {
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
    : QObject(parent), m_repository(repository), m_current(std::move(current))
{
}

QVariantList InterviewJdSelectorViewModel::rows() const
{
    QVariantList rows;
    if (m_state != QLatin1String("loaded"))
        return rows;
    bool currentListed = false;
    QVariantList completed;
    for (const JdAnalysisAttemptSummary &attempt : m_attempts) {
        if (attempt.status != JdAnalysisAttemptStatus::succeeded)
            continue;
        const bool selected = m_current && m_current->attemptId == attempt.attemptId;
        currentListed = currentListed || selected;
        completed.append(QVariantMap{{QStringLiteral("attemptId"), attempt.attemptId},
                                     {QStringLiteral("title"), attempt.title},
                                     {QStringLiteral("subtitle"), tr("Completed")},
                                     {QStringLiteral("selected"), selected},
                                     {QStringLiteral("missingCurrent"), false}});
    }
    if (m_current && !currentListed)
        rows.append(QVariantMap{{QStringLiteral("attemptId"), m_current->attemptId},
                                {QStringLiteral("title"), m_current->title},
                                {QStringLiteral("subtitle"), tr("Current JD is not in the completed list")},
                                {QStringLiteral("selected"), true},
                                {QStringLiteral("missingCurrent"), true}});
    return rows + completed;
}

void InterviewJdSelectorViewModel::load()
{
    const quint64 generation = ++m_generation;
    m_state = QStringLiteral("loading");
    m_attempts.clear();
    emit changed();
    detach(_load(generation), this, "JD attempts for the selector");
}

void InterviewJdSelectorViewModel::stop()
{
    ++m_generation;
}

QCoro::Task<> InterviewJdSelectorViewModel::_load(quint64 generation)
{
    QPointer<InterviewJdSelectorViewModel> self = this;
    auto keepGoing = [self, generation] { return self && self->m_generation == generation; };
    const Result<JdAnalysisAttemptList> result = co_await loadAllJdAnalysisAttempts(m_repository, kMaxPages, keepGoing);
    if (!keepGoing())
        co_return;
    if (result.isError()) {
        m_state = QStringLiteral("failed");
    } else {
        m_state = QStringLiteral("loaded");
        m_attempts = result.value().attempts;
    }
    emit changed();
}
