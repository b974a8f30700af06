/*
 * Keeps a short list of recent attempts and their total count for the materials page, and reads
 * them again for as long as a shown attempt is unfinished. User refreshes and poll ticks both go
 * through m_poll into read(), which lists page one, has resolveTotal() settle the count, then
 * fills the rows and emits changed. What read() returns decides whether polling goes on. Pages
 * opened from here are pushed through open(), and the list is refreshed once they return. Because
 * reads suspend, m_refreshing, m_readAgain and m_disposed carry the state that keeps them from
 * overlapping or reporting after disposal.
 */
#include "ui/resume/view_models/materials_jd_attempts_view_model.h"

#include "application/server_work/server_job.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "routing/app_router.h"
#include "routing/route_extras.h"
#include "ui/core/utils/formatters.h"
#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"
#include "utils/detach.h"
#include "utils/language_change.h"

#include <QDateTime>

#include <algorithm>

MaterialsJdAttemptsViewModel::MaterialsJdAttemptsViewModel(JdAnalysisRepository *repository, Clock *clock,
                                                           AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent), m_repository(repository), m_poll(new ServerJob({kPollIntervalMs}, clock, lifecycle, this)),
      m_rows(new RowList<JdAnalysisAttemptSummary>(
          {{"attemptId", [](const JdAnalysisAttemptSummary &a) { return QVariant(a.attemptId); }},
           {"rowTitle", [](const JdAnalysisAttemptSummary &a) { return QVariant(jd_report::attemptRowTitle(a)); }},
           {"rowSubtitle",
            [](const JdAnalysisAttemptSummary &a) {
                return QVariant(jd_report::attemptRowSubtitle(a, QDateTime::currentDateTime()));
            }},
           {"rowCue", [](const JdAnalysisAttemptSummary &a) { return QVariant(jd_report::attemptRowCue(a.status)); }}},
          this))
{
    // The work is this section's own read; it says itself whether to read again.
    m_poll->follow<ServerJobNext>([this]() { return read(); }, [](ServerJobNext next) { return next; },
                                  ServerJob::Start::idle);
    // The rows' texts and the counts come from tr() when read.
    followLanguageChanges(this, [this] {
        m_rows->redrawAll();
        emit changed();
    });
}

MaterialsJdAttemptsViewModel::~MaterialsJdAttemptsViewModel()
{
    dispose();
}

bool MaterialsJdAttemptsViewModel::hasActiveAttempts() const
{
    // Looks at the shown rows alone, so an unfinished attempt further down the list does not keep
    // the polling going.
    const auto shown = recent();
    return std::any_of(shown.begin(), shown.end(),
                       [](const JdAnalysisAttemptSummary &a) { return !isJdAnalysisAttemptStatusTerminal(a.status); });
}

bool MaterialsJdAttemptsViewModel::hasMore() const
{
    // Until a total is known, the size of the first page stands in for it.
    return m_total.value_or(m_attempts.size()) > kRecentCount;
}

QString MaterialsJdAttemptsViewModel::countText() const
{
    // Empty both for an unknown total and for a total of 0.
    return m_total && *m_total >= 1 ? tr("%1 in all").arg(*m_total) : QString();
}

QString MaterialsJdAttemptsViewModel::seeAllText() const
{
    return m_total ? tr("All %n job(s)", nullptr, int(*m_total)) : tr("See all jobs");
}

bool MaterialsJdAttemptsViewModel::isPaused() const
{
    return m_poll->isWaiting();
}

QCoro::Task<> MaterialsJdAttemptsViewModel::refresh()
{
    if (m_disposed)
        co_return;
    // The read under way may have listed before what changed: it reads once more before it ends.
    if (m_refreshing) {
        // This caller returns at once; the loop in read() sees the flag and lists again.
        m_readAgain = true;
        co_return;
    }
    // Tells read() that a user asked for this run, so the total is counted afresh.
    m_readInFront = true;
    co_await m_poll->readNow();
}

void MaterialsJdAttemptsViewModel::startRefresh()
{
    detach(refresh(), this, "materials JD refresh");
}

QCoro::Task<ServerJobNext> MaterialsJdAttemptsViewModel::read()
{
    // Taking the flag also clears it, so the next poll tick counts as background.
    bool background = !std::exchange(m_readInFront, false);
    if (m_refreshing || m_disposed || !m_repository)
        co_return ServerJobNext::done;
    m_refreshing = true;
    // An old error is cleared up front only while nothing has loaded; after that it stays until a
    // read succeeds.
    if (!m_hasLoaded && m_error) {
        m_error.reset();
        notify();
    }
    const QPointer<MaterialsJdAttemptsViewModel> self(this);
    do {
        // Cleared before the request, so that a refresh() arriving during the wait is not lost.
        m_readAgain = false;
        const Result<JdAnalysisAttemptList> result = co_await m_repository->listAttempts(1);
        // The view model may be destroyed during the wait; from then on no member may be touched.
        if (!self)
            co_return ServerJobNext::done;
        if (m_disposed) {
            m_refreshing = false;
            co_return ServerJobNext::done;
        }
        if (result.isOk()) {
            m_attempts = result.value().attempts;
            m_hasLoaded = true;
            m_error.reset();
            co_await resolveTotal(result.value().totalPages, int(m_attempts.size()), background);
            if (!self)
                co_return ServerJobNext::done;
        } else {
            // The earlier attempts and total are kept, so a failed read leaves the rows in place
            // and polling continues if one is unfinished.
            m_error = result.error().toString();
        }
        background = false; // a read again is the user's
    } while (m_readAgain && !m_disposed);
    // Cleared before notify(), so a handler of changed no longer finds a read under way.
    m_refreshing = false;
    if (m_disposed)
        co_return ServerJobNext::done;
    m_rows->setRows(recent());
    notify();
    co_return hasActiveAttempts() ? ServerJobNext::again : ServerJobNext::done;
}

QCoro::Task<> MaterialsJdAttemptsViewModel::resolveTotal(qint64 pageCount, int firstPageCount, bool background)
{
    // A poll that again finds, say, 3 pages with 20 attempts on the first keeps m_total and spares
    // reading the other pages.
    if (background && pageCount == m_lastPageCount && firstPageCount == m_lastFirstPageCount)
        co_return;
    const QPointer<MaterialsJdAttemptsViewModel> self(this);
    // Captured in place of this, so the loader does not depend on the view model still existing.
    JdAnalysisRepository *repository = m_repository;
    PageCountLoader loader = [repository](int page) -> QCoro::Task<Result<int>> {
        const Result<JdAnalysisAttemptList> read = co_await repository->listAttempts(page);
        if (read.isError())
            co_return Result<int>::error(read.errorPtr());
        co_return Result<int>::ok(int(read.value().attempts.size()));
    };
    auto resolving = resolvePagedTotal(firstPageCount, loader, int(pageCount));
    const std::optional<qint64> total = co_await std::move(resolving);
    if (!self || m_disposed)
        co_return;
    m_total = total;
    m_lastPageCount = pageCount;
    m_lastFirstPageCount = firstPageCount;
}

void MaterialsJdAttemptsViewModel::pause()
{
    m_poll->setHeld(true);
}

void MaterialsJdAttemptsViewModel::resume()
{
    m_poll->setHeld(false);
}

void MaterialsJdAttemptsViewModel::dispose()
{
    if (m_disposed)
        return;
    // Set before stopping the job; a suspended read finds it on resuming and ends without emitting
    // changed.
    m_disposed = true;
    m_poll->stop();
}

void MaterialsJdAttemptsViewModel::notify()
{
    if (!m_disposed)
        emit changed();
}

void MaterialsJdAttemptsViewModel::openCreate(AppRouter *router)
{
    open(router, int(JdAnalysisCompactMode::create), std::nullopt);
}

void MaterialsJdAttemptsViewModel::openAll(AppRouter *router)
{
    open(router, int(JdAnalysisCompactMode::dashboard), std::nullopt);
}

void MaterialsJdAttemptsViewModel::openAttempt(AppRouter *router, int attemptId)
{
    open(router, int(JdAnalysisCompactMode::detail), attemptId);
}

void MaterialsJdAttemptsViewModel::open(AppRouter *router, int mode, std::optional<qint64> attemptId)
{
    if (!router)
        return;
    // Pushed over the materials page at every width, so its back action, Escape and the
    // materials entry lead back here.
    const auto compactMode = JdAnalysisCompactMode(mode);
    const QString location = jdAnalysisLocation(compactMode, attemptId);
    const JdAnalysisRouteExtra extra{false, compactMode, compactMode == JdAnalysisCompactMode::dashboard};
    detach(pushAndRefresh(router, location, QVariant::fromValue(extra)), this, "materials JD page");
}

QCoro::Task<> MaterialsJdAttemptsViewModel::pushAndRefresh(QPointer<AppRouter> router, QString location, QVariant extra)
{
    const QPointer<MaterialsJdAttemptsViewModel> self(this);
    // Suspends until the pushed page returns, and the view model may be gone by then. Attempts may
    // have changed meanwhile, hence the refresh.
    co_await router->pushForResult(location, extra);
    if (self && !m_disposed)
        co_await refresh();
}
