/*
 * Drives one opening of the paywall from the offer to the answer. Loading turns the user's profile
 * into an offer, whose packs become rows with one of them selected. Continuing copies that pack
 * into m_chosenPlan and starts a payment panel, which calls back here to create orders, check
 * their status and report the outcome. A payment or the close button only asks the dialog to
 * close; dialogClosed() then sends finished() once. Coroutines that touch members after an await
 * first check a QPointer to this, since the view model can be destroyed while they wait.
 */
#include "purchase_view_model.h"

#include "data/repositories/order/order_repository.h"
#include "data/repositories/user/user_repository.h"
#include "ui/core/utils/formatters.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/purchase/view_models/third_party_payment_panel.h"
#include "utils/detach.h"
#include "utils/language_change.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPurchase, "kestrova.purchase")

namespace {

QString processorName(PurchaseRequestProcessor processor)
{
    return kPurchaseRequestProcessorTable.wire(processor);
}

QString typeWire(PurchaseRequestType type)
{
    return kPurchaseRequestTypeTable.wire(type);
}

// Accepts both ids of a pack, the regular and the first-order one; _buyIosProduct() turns anything
// else away before the gateway sees it.
bool isStoreProduct(const QString &productId)
{
    for (const PointsPack &pack : pointsPacks()) {
        if (productId == QLatin1String(pack.storeProduct) || productId == QLatin1String(pack.storeFirstOrderProduct))
            return true;
    }
    return false;
}

// The interviews a pack lasts at 30 minutes each, and what that is good for.
QString estimateText(qint64 points)
{
    // Whole interviews at 300 points each, rounded down: 3000 points give 10, and 10000 give 33
    // with 100 points left over.
    const qint64 interviews = points / 300;
    if (points >= 10000)
        return PurchaseViewModel::tr("About %n interview(s), enough to apply widely", nullptr, int(interviews));
    if (points < 3000)
        return PurchaseViewModel::tr("About %n interview(s), try one or two companies first", nullptr, int(interviews));
    return PurchaseViewModel::tr("About %n interview(s), enough for a full job search", nullptr, int(interviews));
}

} // namespace

PurchaseViewModel::PurchaseViewModel(AnalyticsProperties baseProperties, Services services, QObject *parent)
    : QObject(parent)
    , m_baseProperties(std::move(baseProperties))
    , m_services(services)
    , m_appleGateway(std::make_unique<UnavailableApplePurchaseGateway>())
{
    m_loadPointsOffer = new Command0<PointsOffer>([this]() { return _loadPointsOffer(); }, this);
    m_fetchApplePurchaseContext = new Command0<ApplePurchaseContext>(
        [this]() { return m_services.orders->getApplePurchaseContext(); }, this);
    m_buyIosProduct = new Command1<void, QString>([this](QString id) { return _buyIosProduct(std::move(id)); }, this);
    m_purchase = new Command1<PurchaseResponse, PurchaseRequest>(
        [this](PurchaseRequest request) {
            // Read before the move: within a single call the order of the arguments is
            // unspecified, and the request could be moved from first.
            const QString planId = typeWire(request.type);
            return _purchase(std::move(request), planId);
        },
        this);
    m_purchaseWithThirdParty = new Command1<PurchaseResponse, ThirdPartyPurchaseSelection>(
        [this](ThirdPartyPurchaseSelection selection) { return createThirdPartyOrder(selection); }, this);
    m_getOrderStatus = new Command1<OrderStatusResponse, QString>(
        [this](QString id) { return checkOrderStatus(std::move(id)); }, this);

    // QML delegates have a built-in index, so the row's own position goes out as planIndex.
    m_plans = new RowList<PointsPlanRow>({rowRole("planIndex", &PointsPlanRow::index),
                                          rowRole("pointsText", &PointsPlanRow::pointsText),
                                          rowRole("priceText", &PointsPlanRow::priceText),
                                          rowRole("regularPriceText", &PointsPlanRow::regularPriceText),
                                          rowRole("estimateText", &PointsPlanRow::estimateText),
                                          rowRole("selected", &PointsPlanRow::selected)},
                                         this);
    // The rows' estimates and the payment title come from tr().
    followLanguageChanges(this, [this] {
        // The rows hold finished strings, so they must be rebuilt in the new language; changed()
        // makes QML read paymentTitle again.
        _refreshRows();
        emit changed();
    });
}

PurchaseViewModel::~PurchaseViewModel()
{
    // The panel drops its order (and its poll) before the view model it reports to goes.
    delete m_panel.data();
}

QCoro::Task<Result<PointsOffer>> PurchaseViewModel::_loadPointsOffer()
{
    QPointer<PurchaseViewModel> self = this;
    // Each load goes back to the default pack, since an index chosen from the old offer may mean
    // another pack in the new one.
    m_explicitSelection.reset();
    _refreshRows();
    const Result<UserProfile> profile = co_await m_services.users->getUserProfile();
    // The view model went during the request: pass on the profile's error, or report "closed" when
    // the profile had arrived.
    if (!self)
        co_return Result<PointsOffer>::error(profile.isError() ? profile.errorPtr()
                                                                : NetworkException(QStringLiteral("closed")).share());
    // An account without a successful payment gets true here, which asks for first-order prices; a
    // profile error passes through map() unchanged.
    Result<PointsOffer> offer = profile.map([](const UserProfile &p) { return PointsOffer::thirdParty(!p.hasSuccessfulPayment); });
    if (offer.isOk())
        _setOffer(offer.value());
    // One event per opening: if the first load fails and a retry succeeds, only the failure is
    // sent.
    if (!m_viewedSent && !m_closed) {
        m_viewedSent = true;
        if (offer.isOk())
            trackPurchaseAction(QStringLiteral("paywall_viewed"), std::nullopt, std::nullopt,
                                {{QStringLiteral("first_order"), offer.value().firstOrder()}});
        else
            trackPurchaseAction(QStringLiteral("paywall_viewed"), std::nullopt, std::nullopt, {},
                                QStringLiteral("failure"));
    }
    co_return offer;
}

QCoro::Task<Result<void>> PurchaseViewModel::_buyIosProduct(QString productId)
{
    QPointer<PurchaseViewModel> self = this;
    trackPurchaseAction(QStringLiteral("payment_started"), QStringLiteral("apple_iap"), productId);
    const auto &context = m_fetchApplePurchaseContext->result();
    if (!context || context->isError())
        co_return Result<void>::error(FormatException(QStringLiteral("Apple purchase context is not ready")));
    if (hasActiveApplePurchase())
        co_return Result<void>::error(FormatException(QStringLiteral("An Apple purchase is already in progress")));
    const QString token = context->value().appAccountToken;
    // Marked before the await, so a second purchase is refused while the gateway is still
    // answering.
    m_appleAttempt = token;
    emit changed();
    if (!isStoreProduct(productId)) {
        clearApplePurchaseAttempt();
        co_return Result<void>::error(FormatException(QStringLiteral("Invalid product id: ") + productId));
    }
    const bool sent = co_await m_appleGateway->buyNonConsumable(productId, token);
    if (!self)
        co_return Result<void>::ok();
    if (!sent) {
        clearApplePurchaseAttempt();
        trackPurchaseAction(QStringLiteral("payment_start_result"), QStringLiteral("apple_iap"), productId, {},
                            QStringLiteral("failure"));
        co_return Result<void>::error(FormatException(QStringLiteral("Failed to send purchase request")));
    }
    // The attempt stays set after a sent request, so hasActiveApplePurchase() keeps refusing
    // others until clearApplePurchaseAttempt() is called.
    trackPurchaseAction(QStringLiteral("payment_start_result"), QStringLiteral("apple_iap"), productId, {},
                        QStringLiteral("success"));
    co_return Result<void>::ok();
}

void PurchaseViewModel::clearApplePurchaseAttempt()
{
    if (!m_appleAttempt)
        return;
    m_appleAttempt.reset();
    emit changed();
}

QCoro::Task<Result<PurchaseResponse>> PurchaseViewModel::createThirdPartyOrder(ThirdPartyPurchaseSelection selection)
{
    const QString planId = typeWire(selection.type);
    // _purchase() adds payment_started and payment_start_result to this event, so one order made
    // here sends three.
    trackPurchaseAction(QStringLiteral("payment_method_selected"), processorName(selection.processor), planId);
    PurchaseRequest request{selection.processor, thirdPartyPaymentUserAgent(), selection.type, selection.discount, 1};
    co_return co_await _purchase(request, planId);
}

QCoro::Task<Result<PurchaseResponse>> PurchaseViewModel::_purchase(PurchaseRequest request, QString planId)
{
    QPointer<PurchaseViewModel> self = this;
    const QString method = processorName(request.processor);
    trackPurchaseAction(QStringLiteral("payment_started"), method, planId);
    // Success means the order was made, not that it was paid; payment is reported later through
    // paymentSucceeded().
    Result<PurchaseResponse> made = co_await m_services.orders->purchase(request);
    // The result goes back to the caller even when the view model has gone; only the event needs
    // it alive.
    if (self)
        trackPurchaseAction(QStringLiteral("payment_start_result"), method, planId, {},
                            made.isOk() ? QStringLiteral("success") : QStringLiteral("failure"));
    co_return made;
}

QCoro::Task<Result<OrderStatusResponse>> PurchaseViewModel::checkOrderStatus(QString orderId)
{
    return m_services.orders->getOrderStatus(std::move(orderId));
}

ThirdPartyPurchaseSelection PurchaseViewModel::thirdPartySelectionFor(const PointsPlan &plan,
                                                                      PurchaseRequestProcessor processor) const
{
    return ThirdPartyPurchaseSelection::forPlan(plan, processor);
}

void PurchaseViewModel::trackPurchaseAction(const QString &action, std::optional<QString> paymentMethod,
                                            std::optional<QString> planId, AnalyticsProperties properties,
                                            std::optional<QString> result)
{
    if (!m_services.analytics)
        return;
    AnalyticsProperties all = m_baseProperties;
    all.append(properties);
    // Not awaited, so a slow or failed event doesn't hold up the purchase.
    detach(m_services.analytics->trackPurchaseAction(action, std::move(paymentMethod), std::move(planId), all,
                                                     std::move(result)),
           this, "purchase analytics");
}

void PurchaseViewModel::_setOffer(PointsOffer offer)
{
    m_offer = std::move(offer);
    _refreshRows();
    emit changed();
}

int PurchaseViewModel::selectedIndex() const
{
    const auto &plans = m_offer.plans;
    // An index outside the current offer counts as no choice: with three packs, 3 falls through to
    // the default.
    if (m_explicitSelection && *m_explicitSelection >= 0 && *m_explicitSelection < plans.size())
        return *m_explicitSelection;
    for (int i = 0; i < plans.size(); ++i) {
        if (plans.at(i).points == 3000)
            return i;
    }
    return plans.isEmpty() ? -1 : 0;
}

void PurchaseViewModel::_refreshRows()
{
    QList<PointsPlanRow> rows;
    const int selected = selectedIndex();
    for (int i = 0; i < m_offer.plans.size(); ++i) {
        const PointsPlan &plan = m_offer.plans.at(i);
        rows.append({i, formatPoints(plan.points), plan.currency + formatPriceAmount(plan.price),
                     plan.regularPrice ? plan.currency + formatPriceAmount(*plan.regularPrice) : QString(),
                     estimateText(plan.points), i == selected});
    }
    m_plans->setRows(rows);
}

QString PurchaseViewModel::paymentTitle() const
{
    if (!m_chosenPlan)
        return {};
    //: The payment step's title: points, then the price with its currency (3000 points · ¥188).
    return tr("%1 points · %2").arg(formatPoints(m_chosenPlan->points), m_chosenPlan->currency + formatPriceAmount(m_chosenPlan->price));
}

void PurchaseViewModel::selectPlan(int index)
{
    // An unset choice equals no index, so tapping the pack selected by default still records it
    // and sends plan_selected; tapping it again does nothing.
    if (index < 0 || index >= m_offer.plans.size() || m_explicitSelection == index)
        return;
    m_explicitSelection = index;
    trackPurchaseAction(QStringLiteral("plan_selected"), std::nullopt, typeWire(m_offer.plans.at(index).type));
    _refreshRows();
    emit changed();
}

void PurchaseViewModel::continueToPayment()
{
    const int index = selectedIndex();
    // A chosen plan means the payment step is already up, so a double tap can't make a second
    // panel.
    if (index < 0 || m_chosenPlan)
        return;
    // A copy, so a later load that replaces the offer can't change the pack being paid for.
    const PointsPlan plan = m_offer.plans.at(index);
    // A regular price comes with a first-order price, so its presence tells that the pack is sold
    // at one.
    trackPurchaseAction(QStringLiteral("continue_tapped"), std::nullopt, typeWire(plan.type),
                        {{QStringLiteral("first_order"), plan.regularPrice.has_value()}});
    m_chosenPlan = plan;
    // Going back and continuing again starts a new panel, so the method is reset from whatever the
    // last one reported.
    m_currentMethod = PurchaseRequestProcessor::wechat;
    m_panel = new ThirdPartyPaymentPanel(this, plan, m_services.clock, m_services.lifecycle, m_services.notifications,
                                         this);
    // Connected before start(), so no report from the panel is missed.
    connect(m_panel, &ThirdPartyPaymentPanel::paymentSucceeded, this, &PurchaseViewModel::paymentSucceeded);
    connect(m_panel, &ThirdPartyPaymentPanel::methodChosen, this, &PurchaseViewModel::paymentMethodChanged);
    connect(m_panel, &ThirdPartyPaymentPanel::orderCreationFailed, this, &PurchaseViewModel::orderCreationFailed);
    emit changed();
    m_panel->start();
}

std::optional<QString> PurchaseViewModel::_currentPlanId() const
{
    if (!m_chosenPlan)
        return std::nullopt;
    return typeWire(m_chosenPlan->type);
}

void PurchaseViewModel::_dropPanel()
{
    if (ThirdPartyPaymentPanel *panel = m_panel.data()) {
        // Cleared first, so paymentPanel() is already null for anything dispose() sets off.
        m_panel.clear();
        // QML may still hold it in the step that is going away.
        panel->dispose();
        panel->deleteLater();
    }
}

void PurchaseViewModel::backToPlans()
{
    if (!m_chosenPlan)
        return;
    // Must come before the reset: _currentPlanId() reads m_chosenPlan and would give no plan id
    // after it.
    trackPurchaseAction(QStringLiteral("purchase_cancelled"), processorName(m_currentMethod), _currentPlanId());
    m_chosenPlan.reset();
    _dropPanel();
    emit changed();
}

void PurchaseViewModel::close()
{
    // Closing from the plans step isn't a cancelled payment; there only paywall_closed follows,
    // from dialogClosed().
    if (m_chosenPlan)
        trackPurchaseAction(QStringLiteral("purchase_cancelled"), processorName(m_currentMethod), _currentPlanId());
    emit closeRequested();
}

void PurchaseViewModel::dialogClosed()
{
    if (m_closed)
        return;
    // Set before finished() goes out: the paywall service reads dialogGone() in its slot to decide
    // whether this object can be deleted already.
    m_closed = true;
    _dropPanel();
    if (!m_completed)
        trackPurchaseAction(QStringLiteral("paywall_closed"));
    emit finished(m_completed);
}

void PurchaseViewModel::paymentSucceeded(PurchaseRequestProcessor processor)
{
    // A late or repeated report is ignored, so the answer given by finished() stays true and the
    // thanks appear once.
    if (m_closed || m_completed)
        return;
    m_completed = true;
    trackPurchaseAction(QStringLiteral("purchase_succeeded"), processorName(processor), _currentPlanId());
    if (m_services.notifications)
        m_services.notifications->showInfoToast(tr("Purchase successful! Thank you for your support"));
    emit changed();
    emit closeRequested();
}

void PurchaseViewModel::paymentMethodChanged(PurchaseRequestProcessor processor)
{
    // Kept so that a purchase_cancelled event can name the method in use.
    m_currentMethod = processor;
}

void PurchaseViewModel::orderCreationFailed(PurchaseRequestProcessor processor)
{
    // The panel and the chosen plan stay, so the user is still on the payment step.
    trackPurchaseAction(QStringLiteral("purchase_failed"), processorName(processor), _currentPlanId(), {},
                        QStringLiteral("order_failed"));
}
