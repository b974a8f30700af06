/*
 * Creates an order for one plan, follows it by polling, and turns the status replies into flags
 * for QML and signals for the owner. _createOrder() gets the order and hands its id to m_poll; the
 * poll's reader and the on-demand _check() then look at that same order. Dropping an order raises
 * m_generation, and both coroutines compare it after their await with the number they began with,
 * so a late reply for a dropped order ends there. A payment seen by either path goes through
 * _settle(), which reports it once.
 */
#include "third_party_payment_panel.h"

#include "application/server_work/server_job.h"
#include "platform/app_lifecycle.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/purchase/view_models/purchase_view_model.h"
#include "utils/command_run.h"
#include "utils/detach.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

ThirdPartyPaymentPanel::ThirdPartyPaymentPanel(PurchaseViewModel *viewModel, PointsPlan plan, Clock *clock,
                                               AppLifecycle *lifecycle, NotificationManager *notifications,
                                               QObject *parent)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_plan(std::move(plan))
    , m_notifications(notifications)
    // Not held behind the window: the user pays in the browser meanwhile.
    , m_poll(new ServerJob({kPollIntervalMs}, clock, nullptr, this))
    , m_check(new Command0<void>([this]() { return ranToEnd(_check()); }, this))
{
    // Back from paying in the browser: read the status at once.
    if (lifecycle) {
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                poll();
        });
    }
}

ThirdPartyPaymentPanel::~ThirdPartyPaymentPanel()
{
    dispose();
}

// Safe to repeat: the destructor calls it again after an owner has. Dropping the order stops the
// poll and outdates pending replies, and no signal is sent.
void ThirdPartyPaymentPanel::dispose()
{
    if (m_disposed)
        return;
    _dropOrder();
    m_disposed = true;
}

bool ThirdPartyPaymentPanel::polling() const
{
    return m_poll->isFollowing();
}

// Fits the first order only. It neither drops an order nor raises the generation, so after a
// second call both replies would count as current.
void ThirdPartyPaymentPanel::start()
{
    m_creating = true;
    emit changed();
    detach(_createOrder(m_method, m_generation), this, "create order");
}

// Clears what belongs to one order. m_settled is kept, so the panel reports at most one payment in
// its life.
void ThirdPartyPaymentPanel::_dropOrder()
{
    // A creation or check still awaiting its reply now holds an older number and ends without
    // touching the new state.
    ++m_generation;
    m_poll->stop();
    m_creating = false;
    m_order.reset();
    m_expired = false;
    m_payPageFailed = false;
}

void ThirdPartyPaymentPanel::_startOrderFor(PurchaseRequestProcessor method)
{
    if (m_disposed)
        return;
    _dropOrder();
    m_method = method;
    m_creating = true;
    emit changed();
    detach(_createOrder(method, m_generation), this, "create order");
}

QCoro::Task<> ThirdPartyPaymentPanel::_createOrder(PurchaseRequestProcessor method, int generation)
{
    // The panel may be destroyed while the request is out, so self has to be tested before a
    // member is read after the await.
    QPointer<ThirdPartyPaymentPanel> self = this;
    if (!m_viewModel)
        co_return;
    const ThirdPartyPurchaseSelection selection = m_viewModel->thirdPartySelectionFor(m_plan, method);
    const Result<PurchaseResponse> made = co_await m_viewModel->createThirdPartyOrder(selection);
    if (!self || m_disposed || generation != m_generation)
        co_return;
    // Reached by the current creation only. If the user switches method while generation 0 is
    // being ordered, the reply for 0 returns above and the flag stays true for generation 1.
    m_creating = false;
    if (made.isError()) {
        emit changed();
        emit orderCreationFailed(method);
        if (m_notifications)
            m_notifications->showErrorToast(tr("Failed to get payment link"));
        co_return;
    }
    m_order = made.value();
    PurchaseViewModel *viewModel = m_viewModel.data(); // the panel's owner: it outlives the poll
    const QString orderId = m_order->orderId;
    m_poll->follow<Result<OrderStatusResponse>>(
        [viewModel, orderId]() { return viewModel->checkOrderStatus(orderId); },
        [this](const Result<OrderStatusResponse> &read) {
            // A failed read is not shown; the next one follows.
            if (m_disposed || read.isError())
                return ServerJob::Next::again;
            // The result decides whether polling goes on: invalid and pending keep it going, the
            // other statuses end it.
            switch (read.value().status) {
            case OrderStatus::invalid:
            case OrderStatus::pending:
                return ServerJob::Next::again;
            case OrderStatus::success:
                _settle();
                break;
            // Ends the polling without a word to the user; only _check() announces a refund.
            case OrderStatus::refunded:
                break;
            case OrderStatus::expired:
                m_expired = true;
                emit changed();
                break;
            }
            return ServerJob::Next::done;
        },
        ServerJob::Start::later);
    emit changed();
    // Alipay is paid on a web page, so that page opens at once. For WeChat Pay the link is only
    // offered through payUrl().
    if (method == PurchaseRequestProcessor::alipay)
        _openPayUrl();
}

void ThirdPartyPaymentPanel::_openPayUrl()
{
    if (!m_order)
        return;
    const QUrl url(m_order->payUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only a web page is handed to the browser; anything else the service names is refused.
    const bool web = url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
    // The test comes first, so a refused link never reaches openUrl() and counts as a failed
    // opening.
    const bool opened = web && QDesktopServices::openUrl(url);
    if (m_disposed)
        return;
    // True only when the flag is out of date. A first success (opened true, failed false) changes
    // nothing; a first failure sets the flag, and a later success clears it. The toast below still
    // appears on each failure.
    if (opened != !m_payPageFailed) {
        m_payPageFailed = !opened;
        emit changed();
    }
    if (!opened && m_notifications)
        m_notifications->showErrorToast(tr("Unable to open payment link. Copy the link and open it in a browser."));
}

void ThirdPartyPaymentPanel::chooseMethod(int choice)
{
    // A number other than WeChatPay is taken as Alipay.
    const PurchaseRequestProcessor method =
        choice == WeChatPay ? PurchaseRequestProcessor::wechat : PurchaseRequestProcessor::alipay;
    if (method == m_method || m_disposed)
        return;
    emit methodChosen(method);
    // An order, or one being made, belongs to the old method and is replaced at once. Without
    // either, as after a failed creation, only the choice is stored and startNewOrder() makes the
    // order.
    if (m_order || m_creating) {
        _startOrderFor(method);
        return;
    }
    m_method = method;
    emit changed();
}

void ThirdPartyPaymentPanel::startNewOrder()
{
    _startOrderFor(m_method);
}

void ThirdPartyPaymentPanel::poll()
{
    if (!m_disposed && m_poll->isFollowing())
        detach(m_poll->readNow(), this, "order status");
}

void ThirdPartyPaymentPanel::_settle()
{
    if (m_settled)
        return;
    m_settled = true;
    // _check() can find the payment while the poll is still following, so the poll is stopped here
    // and not only by its own reader.
    m_poll->stop();
    emit changed();
    emit paymentSucceeded(m_method);
}

QCoro::Task<> ThirdPartyPaymentPanel::_check()
{
    QPointer<ThirdPartyPaymentPanel> self = this;
    if (m_disposed || !m_order || !m_viewModel)
        co_return;
    // Taken before the await, since the user may replace the order while its status is being read.
    const int generation = m_generation;
    const Result<OrderStatusResponse> read = co_await m_viewModel->checkOrderStatus(m_order->orderId);
    // m_settled is tested too: if the poll found the payment in the meantime, this read has
    // nothing to add.
    if (!self || m_disposed || generation != m_generation || m_settled)
        co_return;
    const auto toast = [this](const QString &text) {
        if (m_notifications)
            m_notifications->showErrorToast(text);
    };
    if (read.isError()) {
        toast(tr("Order status abnormal, please try again later"));
        co_return;
    }
    switch (read.value().status) {
    case OrderStatus::success:
        _settle();
        break;
    case OrderStatus::expired:
        // The poll's reader has not seen this status yet, so following must be ended by hand.
        m_poll->stop();
        m_expired = true;
        emit changed();
        break;
    case OrderStatus::refunded:
        m_poll->stop();
        toast(tr("Order refunded, please buy again"));
        break;
    case OrderStatus::pending:
        toast(tr("Order in progress, please try again later"));
        break;
    case OrderStatus::invalid:
        toast(tr("Order status abnormal, please try again later"));
        break;
    }
}

void ThirdPartyPaymentPanel::copyPayLink()
{
    if (!m_order)
        return;
    QGuiApplication::clipboard()->setText(m_order->payUrl);
    if (!m_disposed && m_notifications)
        m_notifications->showInfoToast(tr("Payment link copied"));
}

void ThirdPartyPaymentPanel::reopenPayPage()
{
    _openPayUrl();
}
