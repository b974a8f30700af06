#include "ui/purchase/paywall_service.h"

#include "utils/completion.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPaywall, "kestrova.paywall")

// One opening of the paywall: every caller that waits for it reads the same answer, even
// when the next opening has already begun.
struct PaywallService::Opening {
    std::shared_ptr<Completion> closed = Completion::create();
    bool purchased = false;
};

PaywallService::PaywallService(QObject *parent) : QObject(parent) {}

PaywallService::~PaywallService()
{
    if (std::shared_ptr<Opening> open = std::exchange(m_open, nullptr))
        open->closed->complete();
}

QCoro::Task<bool> PaywallService::showPaywall(QString source)
{
    std::shared_ptr<Opening> open = m_open;
    if (!open) {
        if (!m_host) {
            qCWarning(lcPaywall) << "no paywall host; not opened for" << source;
            co_return false;
        }
        open = m_open = std::make_shared<Opening>();
        emit showingChanged();
        emit showRequested(source);
    }
    std::shared_ptr<Completion> closed = open->closed;
    co_await *closed;
    co_return open->purchased;
}

void PaywallService::registerHost(QObject *host)
{
    if (m_host == host)
        return;
    if (m_host)
        disconnect(m_host, &QObject::destroyed, this, nullptr);
    m_host = host;
    if (host)
        connect(host, &QObject::destroyed, this, [this] { finish(false); });
}

void PaywallService::finish(bool purchased)
{
    std::shared_ptr<Opening> open = std::exchange(m_open, nullptr);
    if (!open)
        return;
    open->purchased = purchased;
    emit showingChanged();
    open->closed->complete();
}
