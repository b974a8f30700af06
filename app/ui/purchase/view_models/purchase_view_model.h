#pragma once

#include "data/services/analytics/app_analytics_service.h"
#include "domain/models/order/points_offer.h"
#include "ui/purchase/view_models/third_party_payment_panel.h"
#include "ui/core/models/row_list_model.h"
#include "utils/command.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppLifecycle;
class Clock;
class NotificationManager;
class OrderRepository;
class UserRepository;

// The store's purchase of one product. This desktop has no store: every purchase is declined.
class ApplePurchaseGateway {
public:
    virtual ~ApplePurchaseGateway() = default;
    virtual QCoro::Task<bool> buyNonConsumable(QString productId, QString applicationUserName) = 0;
};

class UnavailableApplePurchaseGateway : public ApplePurchaseGateway {
public:
    QCoro::Task<bool> buyNonConsumable(QString, QString) override { co_return false; }
};

// One card of the paywall.
struct PointsPlanRow {
    int index = 0;
    QString pointsText;
    QString priceText;
    QString regularPriceText; // empty without a first-order price
    QString estimateText;
    bool selected = false;
    bool operator==(const PointsPlanRow &) const = default;
};

// What the paywall shows and does: the packs at this account's prices, the chosen pack, the
// payment step with its panel, and the purchase analytics. One per opening of the paywall.
class PurchaseViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the paywall service")
    Q_PROPERTY(CommandBase *loadPointsOffer READ loadPointsOfferCommand CONSTANT FINAL)
    Q_PROPERTY(RowListModel *plans READ plans CONSTANT FINAL)
    Q_PROPERTY(bool firstOrder READ firstOrder NOTIFY changed FINAL)
    Q_PROPERTY(bool onPaymentStep READ onPaymentStep NOTIFY changed FINAL)
    Q_PROPERTY(QString paymentTitle READ paymentTitle NOTIFY changed FINAL)
    Q_PROPERTY(ThirdPartyPaymentPanel *paymentPanel READ paymentPanel NOTIFY changed FINAL)
    Q_PROPERTY(bool completed READ completed NOTIFY changed FINAL)

public:
    struct Services {
        AppAnalyticsService *analytics = nullptr;
        OrderRepository *orders = nullptr;
        UserRepository *users = nullptr;
        NotificationManager *notifications = nullptr;
        Clock *clock = nullptr;
        AppLifecycle *lifecycle = nullptr;
    };

    PurchaseViewModel(AnalyticsProperties baseProperties, Services services, QObject *parent = nullptr);
    ~PurchaseViewModel() override;

    Command0<PointsOffer> *loadPointsOfferCommand() const { return m_loadPointsOffer; }
    Command0<ApplePurchaseContext> *fetchApplePurchaseContextCommand() const { return m_fetchApplePurchaseContext; }
    Command1<void, QString> *buyIosProductCommand() const { return m_buyIosProduct; }
    Command1<PurchaseResponse, PurchaseRequest> *purchaseCommand() const { return m_purchase; }
    Command1<PurchaseResponse, ThirdPartyPurchaseSelection> *purchaseWithThirdPartyCommand() const
    {
        return m_purchaseWithThirdParty;
    }
    Command1<OrderStatusResponse, QString> *getOrderStatusCommand() const { return m_getOrderStatus; }

    // The payment panel's calls: each creation sends its analytics events.
    QCoro::Task<Result<PurchaseResponse>> createThirdPartyOrder(ThirdPartyPurchaseSelection selection);
    QCoro::Task<Result<OrderStatusResponse>> checkOrderStatus(QString orderId);
    ThirdPartyPurchaseSelection thirdPartySelectionFor(
        const PointsPlan &plan, PurchaseRequestProcessor processor = PurchaseRequestProcessor::alipay) const;
    PurchaseRequestUserAgent thirdPartyPaymentUserAgent() const { return PurchaseRequestUserAgent::desktop; }
    // One "purchase_action" event with the base properties and then the extra ones.
    void trackPurchaseAction(const QString &action, std::optional<QString> paymentMethod = std::nullopt,
                             std::optional<QString> planId = std::nullopt, AnalyticsProperties properties = {},
                             std::optional<QString> result = std::nullopt);
    bool hasActiveApplePurchase() const { return m_appleAttempt.has_value() || !m_pendingApplePurchases.isEmpty(); }
    void clearApplePurchaseAttempt();

    // The paywall.
    RowListModel *plans() const { return m_plans; }
    const QList<PointsPlan> &offerPlans() const { return m_offer.plans; }
    bool firstOrder() const { return m_offer.firstOrder(); }
    // The explicit choice while valid, else the 3,000-point pack, else the first; -1 without plans.
    int selectedIndex() const;
    bool onPaymentStep() const { return m_chosenPlan.has_value(); }
    QString paymentTitle() const;
    ThirdPartyPaymentPanel *paymentPanel() const { return m_panel; }
    bool completed() const { return m_completed; }

    Q_INVOKABLE void selectPlan(int index);
    // "Continue": the payment step for the selected plan, paid by WeChat Pay first.
    Q_INVOKABLE void continueToPayment();
    // The payment step's back arrow.
    Q_INVOKABLE void backToPlans();
    // The close button: the paywall closes without a purchase.
    Q_INVOKABLE void close();
    // The dialog has gone, however it was closed. Answers finished() once.
    Q_INVOKABLE void dialogClosed();
    bool dialogGone() const { return m_closed; }

    // What the panel reports.
    void paymentSucceeded(PurchaseRequestProcessor processor);
    void paymentMethodChanged(PurchaseRequestProcessor processor);
    void orderCreationFailed(PurchaseRequestProcessor processor);

signals:
    void changed();
    // The dialog should close (it then calls dialogClosed()).
    void closeRequested();
    // The dialog has closed: whether an order was paid in this opening.
    void finished(bool purchased);

private:
    QCoro::Task<Result<PointsOffer>> _loadPointsOffer();
    QCoro::Task<Result<void>> _buyIosProduct(QString productId);
    QCoro::Task<Result<PurchaseResponse>> _purchase(PurchaseRequest request, QString planId);
    void _setOffer(PointsOffer offer);
    void _refreshRows();
    void _dropPanel();
    std::optional<QString> _currentPlanId() const;

    AnalyticsProperties m_baseProperties;
    Services m_services;
    std::unique_ptr<ApplePurchaseGateway> m_appleGateway;

    Command0<PointsOffer> *m_loadPointsOffer;
    Command0<ApplePurchaseContext> *m_fetchApplePurchaseContext;
    Command1<void, QString> *m_buyIosProduct;
    Command1<PurchaseResponse, PurchaseRequest> *m_purchase;
    Command1<PurchaseResponse, ThirdPartyPurchaseSelection> *m_purchaseWithThirdParty;
    Command1<OrderStatusResponse, QString> *m_getOrderStatus;

    // The store path's attempt (its account token) and purchases waiting for the store.
    std::optional<QString> m_appleAttempt;
    QSet<QString> m_pendingApplePurchases;

    RowList<PointsPlanRow> *m_plans;
    PointsOffer m_offer;
    std::optional<int> m_explicitSelection;
    std::optional<PointsPlan> m_chosenPlan;
    PurchaseRequestProcessor m_currentMethod = PurchaseRequestProcessor::wechat;
    QPointer<ThirdPartyPaymentPanel> m_panel;
    bool m_completed = false;
    bool m_viewedSent = false;
    bool m_closed = false;
};

Q_DECLARE_METATYPE(PurchaseRequest)
Q_DECLARE_METATYPE(ThirdPartyPurchaseSelection)
