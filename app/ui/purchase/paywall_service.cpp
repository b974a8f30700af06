/*
 * Runs one paywall opening at a time and lets several coroutines wait for its answer.
 * showPaywall() makes an Opening, builds its view model, switches the analytics screen and signals
 * the host, then suspends. finish() takes the Opening out of m_open, stores the answer in it and
 * completes it, which releases the waiters. Each waiter holds its own pointer to the Opening, so
 * the answer outlives m_open.
 */
#include "ui/purchase/paywall_service.h"

#include "data/services/analytics/analytics_context_provider.h"
#include "data/services/analytics/app_analytics_service.h"
#include "ui/purchase/view_models/purchase_view_model.h"
#include "utils/completion.h"
#include "utils/detach.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPaywall, "kestrova.paywall")

namespace {
const QString kPaywallScreen = QStringLiteral("paywall");
}

// One opening of the paywall: every caller that waits for it reads the same answer, even
// when the next opening has already begun.
struct PaywallService::Opening {
    std::shared_ptr<Completion> closed = Completion::create();
    bool purchased = false;
};

PaywallService::PaywallService(ViewModelFactory factory, AnalyticsContextProvider *analyticsContext,
                               AppAnalyticsService *analytics, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_analyticsContext(analyticsContext), m_analytics(analytics)
{
}

PaywallService::~PaywallService()
{
    // m_open is emptied first and purchased keeps its default false, so waiters read that answer.
    if (std::shared_ptr<Opening> open = std::exchange(m_open, nullptr))
        open->closed->complete();
}

QCoro::Task<bool> PaywallService::showPaywall(QString source)
{
    std::shared_ptr<Opening> open = m_open;
    if (open) {
        std::shared_ptr<Completion> closed = open->closed;
        co_await *closed;
        co_return open->purchased;
    }
    if (!m_host) {
        qCWarning(lcPaywall) << "no paywall host; not opened for" << source;
        co_return false;
    }
    // Set before any signal goes out, so a call made from a handler joins this opening instead of
    // starting a second one.
    open = m_open = std::make_shared<Opening>();
    if (m_factory) {
        m_current = m_factory(source);
        m_current->setParent(this);
        connect(m_current, &PurchaseViewModel::finished, this, &PaywallService::finish);
    }
    std::optional<QString> previous;
    if (m_analyticsContext) {
        previous = m_analyticsContext->enterScreen(kPaywallScreen);
        m_analyticsContext->setInteractionContext(source);
        if (previous != kPaywallScreen && m_analytics)
            detach(m_analytics->trackScreenViewed(previous, kPaywallScreen), this, "paywall screen view");
    }
    emit showingChanged();
    emit showRequested(source);

    std::shared_ptr<Completion> closed = open->closed;
    // The service can be destroyed during the wait; its destructor completes the opening, and the
    // members must then stay untouched.
    QPointer<PaywallService> self = this;
    co_await *closed;
    // The screen that opened the paywall is the current one again.
    if (self && m_analyticsContext && m_analyticsContext->screen() == kPaywallScreen) {
        // Without another screen to return to, only the section set above is reset.
        if (!previous || previous == kPaywallScreen)
            m_analyticsContext->setInteractionContext();
        else
            m_analyticsContext->enterScreen(*previous);
    }
    co_return open->purchased;
}

void PaywallService::registerHost(QObject *host)
{
    if (m_host == host)
        return;
    // Otherwise the old host's later destruction would close a paywall shown by the new one.
    if (m_host)
        disconnect(m_host, &QObject::destroyed, this, nullptr);
    m_host = host;
    if (host)
        connect(host, &QObject::destroyed, this, [this] { finish(false); });
}

void PaywallService::finish(bool purchased)
{
    // Taking the opening out makes a second finish() for it do nothing.
    std::shared_ptr<Opening> open = std::exchange(m_open, nullptr);
    if (!open)
        return;
    open->purchased = purchased;
    if (PurchaseViewModel *viewModel = m_current.data()) {
        m_current.clear();
        // A late finished() from this view model would otherwise end the next opening, which may
        // already be running.
        disconnect(viewModel, &PurchaseViewModel::finished, this, &PaywallService::finish);
        // The paywall over it reads it until it has gone: a view model whose dialog is still
        // up goes once that dialog reports closing (the host destroys the dialog first).
        if (!m_host || viewModel->dialogGone())
            viewModel->deleteLater();
        else
            connect(viewModel, &PurchaseViewModel::finished, viewModel, &QObject::deleteLater);
    }
    emit showingChanged();
    open->closed->complete();
}
