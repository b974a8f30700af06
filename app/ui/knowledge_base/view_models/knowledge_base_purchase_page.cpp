/*
 * Presents a capacity purchase over a knowledge base that belongs to someone else. The figures are
 * computed on demand from that view model, with fallbacks for when it is gone, and its changed
 * signal is passed on so that they are read again. Buying runs the view model's purchase command
 * and turns its result into a signal or a toast. If the points fall short, the dialog's answer
 * comes back through answerPointsShort, which leads to the paywall and then to a fresh snapshot.
 */
#include "ui/knowledge_base/view_models/knowledge_base_purchase_page.h"

#include "ui/core/notifications/notification_manager.h"
#include "ui/core/utils/formatters.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "ui/purchase/paywall_service.h"
#include "utils/detach.h"

#include <algorithm>
#include <limits>

namespace {

using State = KnowledgeBaseViewModel::CapacityState;

// Values beyond the int range stop at its ends instead of wrapping. The bounds are widened to
// qint64, so the comparison happens before the narrowing.
int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// The buy command calls quantity() when it runs, not when it is made, so it takes the packs chosen
// at that moment.
KnowledgeBasePurchasePage::KnowledgeBasePurchasePage(KnowledgeBaseViewModel *knowledgeBase, PaywallService *paywall,
                                                     NotificationManager *notifications, QObject *parent)
    : QObject(parent),
      m_knowledgeBase(knowledgeBase),
      m_paywall(paywall),
      m_notifications(notifications),
      m_buy(new Command0<void>([this]() { return _buy(quantity()); }, this))
{
    if (!m_knowledgeBase)
        return;
    connect(m_knowledgeBase, &KnowledgeBaseViewModel::changed, this, &KnowledgeBasePurchasePage::changed);
    // Qt clears QPointers before it emits destroyed, so getters read in answer to this signal
    // already see null and return their fallbacks.
    connect(m_knowledgeBase, &QObject::destroyed, this, &KnowledgeBasePurchasePage::changed);
}

bool KnowledgeBasePurchasePage::loaded() const
{
    return m_knowledgeBase && m_knowledgeBase->hasCapacitySnapshot();
}

int KnowledgeBasePurchasePage::used() const
{
    return m_knowledgeBase ? m_knowledgeBase->total() : 0;
}

int KnowledgeBasePurchasePage::limit() const
{
    return m_knowledgeBase ? clampToInt(m_knowledgeBase->limit()) : 0;
}

bool KnowledgeBasePurchasePage::warn() const
{
    if (!m_knowledgeBase)
        return false;
    const State state = m_knowledgeBase->capacityState();
    return state == State::nearLimit || state == State::full;
}

int KnowledgeBasePurchasePage::quantity() const
{
    // The minimum is the fallback, which keeps the cost and capacity texts computable and makes
    // canDecrease false without a knowledge base.
    return m_knowledgeBase ? m_knowledgeBase->purchaseQuantity() : KnowledgeBaseViewModel::kMinPurchaseQuantity;
}

bool KnowledgeBasePurchasePage::canDecrease() const
{
    return quantity() > KnowledgeBaseViewModel::kMinPurchaseQuantity;
}

bool KnowledgeBasePurchasePage::canIncrease() const
{
    // Needs its own test for the knowledge base: the fallback quantity is the minimum, which would
    // otherwise look as if it could grow.
    return m_knowledgeBase && quantity() < KnowledgeBaseViewModel::kMaxPurchaseQuantity;
}

QString KnowledgeBasePurchasePage::packText() const
{
    return tr("%1 items per pack · %2")
        .arg(KnowledgeBaseViewModel::kItemsPerCapacityPack)
        .arg(pointsAmount(KnowledgeBaseViewModel::kPointsPerCapacityPack));
}

QString KnowledgeBasePurchasePage::capacityAfterText() const
{
    // Widened before the multiplication, so the product is computed in 64 bits. With 3 packs of 50
    // items and a limit of 100, the text gives 250 items, or +150 items while no snapshot tells
    // the limit.
    const qint64 added = qint64(quantity()) * KnowledgeBaseViewModel::kItemsPerCapacityPack;
    if (!loaded())
        return tr("+%1 items").arg(added);
    return tr("%1 items").arg(m_knowledgeBase->limit() + added);
}

QString KnowledgeBasePurchasePage::costText() const
{
    return pointsAmount(qint64(quantity()) * KnowledgeBaseViewModel::kPointsPerCapacityPack);
}

QString KnowledgeBasePurchasePage::balanceText() const
{
    // Empty without a knowledge base, so that no balance of zero is shown for one that is unknown.
    return m_knowledgeBase ? pointsAmount(m_knowledgeBase->points()) : QString();
}

QString KnowledgeBasePurchasePage::buyWithCostText() const
{
    return tr("Purchase · %1").arg(costText());
}

void KnowledgeBasePurchasePage::increase()
{
    if (m_knowledgeBase)
        m_knowledgeBase->increasePurchaseQuantity();
}

void KnowledgeBasePurchasePage::decrease()
{
    if (m_knowledgeBase)
        m_knowledgeBase->decreasePurchaseQuantity();
}

double KnowledgeBasePurchasePage::pageInset(double windowWidth) const
{
    return knowledgeBasePageInset(windowWidth);
}

QString KnowledgeBasePurchasePage::pointsShortText(qint64 required, qint64 available)
{
    return tr("The expansion needs %1 points; you have %2.").arg(formatPoints(required), formatPoints(available));
}

// Every outcome shows itself (leaving, the points dialog, a toast): the run is Ok.
QCoro::Task<Result<void>> KnowledgeBasePurchasePage::_buy(int quantity)
{
    // Both pointers are locals because the coroutine may resume after the page is destroyed, when
    // m_knowledgeBase can no longer be read.
    QPointer<KnowledgeBasePurchasePage> self = this;
    QPointer<KnowledgeBaseViewModel> knowledgeBase = m_knowledgeBase;
    if (!knowledgeBase)
        co_return Result<void>::ok();
    auto *command = knowledgeBase->purchaseCommand();
    // The outcome is taken from the command afterwards, which is why a missing result is tested
    // below along with the two pointers.
    co_await command->execute(quantity);
    // Nothing shows once the page or its knowledge base is gone.
    if (!self || !knowledgeBase || !command->result())
        co_return Result<void>::ok();
    const auto &result = *command->result();
    if (result.isOk()) {
        emit leaveRequested();
        if (m_notifications)
            m_notifications->showInfoToast(tr("Purchase successful! Thank you for your support"));
    } else if (const auto *shortOf = result.template errorAs<KnowledgeBaseInsufficientPointsException>()) {
        // The figures come from the exception, so the dialog shows the price and balance that the
        // purchase was refused with. The page stays open for the answer.
        emit pointsShortRequested(pointsShortText(shortOf->required, shortOf->available));
    } else if (m_notifications) {
        // Other errors also leave the page open with the chosen quantity, so the purchase can be
        // tried again.
        m_notifications->showErrorToast(tr("An error occurred, please try again later."));
    }
    co_return Result<void>::ok();
}

void KnowledgeBasePurchasePage::answerPointsShort(bool buyPoints)
{
    // Declining needs no work: the purchase has already ended and the quantity is unchanged.
    if (buyPoints)
        detach(_topUp(), this, "knowledge-base points top-up");
}

QCoro::Task<> KnowledgeBasePurchasePage::_topUp()
{
    QPointer<KnowledgeBasePurchasePage> self = this;
    // The paywall's result is ignored. The refresh below runs either way, and also when there is
    // no paywall service, so the balance shown comes from a new read.
    if (m_paywall)
        (void)co_await m_paywall->showPaywall(QStringLiteral("knowledge_base_capacity"));
    // The page is tested before its member m_knowledgeBase, since either can vanish while the
    // paywall is open.
    if (self && m_knowledgeBase)
        (void)co_await m_knowledgeBase->refreshCapacitySnapshot();
}
