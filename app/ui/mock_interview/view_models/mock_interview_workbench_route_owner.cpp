/*
 * Drives a workbench view model from outside: the first page creation loads it, later appearances
 * read it again, and application state changes either run its foreground recovery or hold its
 * polling. The route owner starts these coroutines detached and navigates through a router it is
 * given after construction, so each push first checks that there is one. Opening a session chains
 * the prepare call, a push that waits for the live page to go, and a report back to the workbench.
 * The create page object listens to a workbench's changed signal and turns a finished generation
 * into a queued close request.
 */
#include "ui/mock_interview/view_models/mock_interview_workbench_route_owner.h"

#include "platform/app_lifecycle.h"
#include "routing/app_router.h"
#include "routing/route_extras.h"
#include "ui/mock_interview/view_models/mock_interview_live_callback.h"
#include "utils/command_run.h"
#include "utils/detach.h"

#include <memory>

MockInterviewWorkbenchRouteOwner::MockInterviewWorkbenchRouteOwner(MockInterviewWorkbenchViewModel *workbench,
                                                                   std::optional<qint64> jdAttempt,
                                                                   AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent),
      m_workbench(workbench),
      m_jdAttempt(jdAttempt),
      m_lifecycle(lifecycle),
      m_openPlan(new Command1<void, qint64>([this](qint64 id) { return ranToEnd(openSession(id)); }, this))
{
    // Makes the workbench a child of this object, so it is destroyed with the owner whatever
    // parent it had before.
    m_workbench->setParent(this);
    if (m_lifecycle)
        connect(m_lifecycle, &AppLifecycle::stateChanged, this, &MockInterviewWorkbenchRouteOwner::onLifecycle);
}

MockInterviewWorkbenchRouteOwner::~MockInterviewWorkbenchRouteOwner()
{
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    // Disposing advances the workbench's generations, so answers that arrive during teardown count
    // as outdated.
    m_workbench->dispose();
}

QCoro::Task<> MockInterviewWorkbenchRouteOwner::start()
{
    if (m_started)
        co_return;
    // Set before the first await, so a second call made during the load returns at once.
    m_started = true;
    QPointer<MockInterviewWorkbenchRouteOwner> self = this;
    co_await m_workbench->load();
    // Has to follow the load, because selectJdAttempt ignores an id that is not in the loaded
    // list; the default choice then stays.
    if (self && m_jdAttempt)
        m_workbench->selectJdAttempt(*m_jdAttempt);
}

void MockInterviewWorkbenchRouteOwner::setRouter(AppRouter *router)
{
    m_router = router;
}

void MockInterviewWorkbenchRouteOwner::pageMade()
{
    if (m_started)
        pageShown();
    else
        detach(start(), this, "mock interview workbench load");
}

void MockInterviewWorkbenchRouteOwner::pageShown()
{
    // A resume or job analysis finished through the page's links, or anywhere else, since; and
    // a read that failed while the page was last shown gets another go.
    if (m_started)
        detach(m_workbench->readAgain(), this, "mock interview workbench reads on show");
}

void MockInterviewWorkbenchRouteOwner::onLifecycle(Qt::ApplicationState state)
{
    // States other than active all pause, ApplicationInactive included, so losing focus is enough
    // to hold polling.
    if (state == Qt::ApplicationActive)
        detach(m_workbench->onForeground(), this, "mock interview workbench foreground");
    else
        m_workbench->pausePolling();
}

void MockInterviewWorkbenchRouteOwner::openCreate()
{
    if (m_router)
        m_router->push(QStringLiteral("/mock-interview/create"),
                       QVariant::fromValue(MockInterviewCreateRouteExtra{m_workbench}));
}

void MockInterviewWorkbenchRouteOwner::openResumes()
{
    if (m_router)
        m_router->push(QStringLiteral("/resumes"));
}

void MockInterviewWorkbenchRouteOwner::openJdAnalysis()
{
    if (m_router)
        m_router->push(QStringLiteral("/jd-analysis"));
}

QCoro::Task<> MockInterviewWorkbenchRouteOwner::openSession(qint64 planId)
{
    const std::optional<MockInterviewPlanSummary> plan = m_workbench->planById(planId);
    if (!plan)
        co_return;
    QPointer<MockInterviewWorkbenchRouteOwner> self = this;
    const std::optional<MockInterviewPrepareResult> prepared = co_await m_workbench->prepare(*plan);
    if (!self || !prepared || !m_router)
        co_return;
    // Shared between this coroutine and the lambda; it stays false when the live page closes
    // without the callback having notified.
    auto ended = std::make_shared<bool>(false);
    auto *callback = new MockInterviewLiveCallback(this);
    connect(callback, &MockInterviewLiveCallback::notified, this, [ended](const QString &) { *ended = true; });
    MockInterviewLiveRouteExtra extra;
    extra.sessionId = prepared->sessionId;
    extra.webSocketUrl = prepared->wsUrl;
    extra.rawJdTitle = plan->jdTitle;
    extra.onboardingTrial = false;
    extra.callback = callback;
    const QString location = mockInterviewLiveLocation(prepared->sessionId);
    const QVariant routeExtra = QVariant::fromValue(extra);
    co_await m_router->pushForResult(location, routeExtra);
    if (!self)
        co_return;
    callback->deleteLater();
    co_await m_workbench->onSessionClosed(prepared->sessionId, *ended);
}

MockInterviewCreatePage::MockInterviewCreatePage(MockInterviewWorkbenchViewModel *workbench, QObject *parent)
    : QObject(parent)
{
    setWorkbench(workbench);
}

void MockInterviewCreatePage::setWorkbench(MockInterviewWorkbenchViewModel *workbench)
{
    if (m_workbench == workbench)
        return;
    disconnect(m_connection);
    m_workbench = workbench;
    // A generation already running counts as seen, while a plan that was ready beforehand does not
    // close the page.
    m_sawGeneration = workbench && workbench->isGenerating();
    m_closedPlanId.reset();
    m_closeScheduled = false;
    if (workbench)
        m_connection = connect(workbench, &MockInterviewWorkbenchViewModel::changed, this, &MockInterviewCreatePage::onChanged);
    emit workbenchChanged();
}

void MockInterviewCreatePage::onChanged()
{
    if (!m_workbench)
        return;
    if (m_workbench->isGenerating()) {
        m_sawGeneration = true;
        return;
    }
    const std::optional<qint64> planId = m_workbench->readyPlanId();
    // With plan 7 ready after a seen generation, closeDue(7) is posted once; later changed signals
    // stop because 7 equals m_closedPlanId.
    if (m_workbench->generationStage() != MockInterviewWorkbenchViewModel::Stage::Ready || !m_sawGeneration || !planId
        || planId == m_closedPlanId || m_closeScheduled)
        return;
    m_closedPlanId = planId;
    m_closeScheduled = true;
    const qint64 id = *planId;
    // Queued so that the close is not asked for inside the workbench's changed emission; Qt drops
    // the call if this object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            m_closeScheduled = false;
            emit closeDue(id);
        },
        Qt::QueuedConnection);
}
