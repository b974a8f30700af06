#pragma once

#include "domain/models/order/points_offer.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppLifecycle;
class Clock;
class NotificationManager;
class PurchaseViewModel;
class ServerJob;

// The paywall's payment step for one pack: it orders the pack for the chosen method at once,
// shows the WeChat Pay code or opens the Alipay page, follows the order every 3 seconds (and
// when the app comes back to the front) until it is paid, refunded or expired, and checks it
// on demand. Its owner follows it through signals. Dropping an order bumps a generation, so
// late replies of older orders change nothing.
class ThirdPartyPaymentPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the purchase view model")
    Q_PROPERTY(Method method READ method NOTIFY changed FINAL)
    Q_PROPERTY(bool creating READ creating NOTIFY changed FINAL)
    Q_PROPERTY(bool hasOrder READ hasOrder NOTIFY changed FINAL)
    Q_PROPERTY(QString payUrl READ payUrl NOTIFY changed FINAL)
    Q_PROPERTY(bool expired READ expired NOTIFY changed FINAL)
    // The Alipay page could not be handed to the browser: the link is there to copy.
    Q_PROPERTY(bool payPageFailed READ payPageFailed NOTIFY changed FINAL)
    // "I have paid": reads the order's status now and says what it found.
    Q_PROPERTY(CommandBase *check READ checkBase CONSTANT FINAL)

public:
    enum Method { WeChatPay, Alipay };
    Q_ENUM(Method)

    static constexpr qint64 kPollIntervalMs = 3000;

    ThirdPartyPaymentPanel(PurchaseViewModel *viewModel, PointsPlan plan, Clock *clock, AppLifecycle *lifecycle,
                           NotificationManager *notifications, QObject *parent = nullptr);
    ~ThirdPartyPaymentPanel() override;

    // Orders the plan by WeChat Pay.
    void start();
    // The panel is going: its order is dropped and nothing it awaits reports any more.
    void dispose();

    Method method() const { return m_method == PurchaseRequestProcessor::wechat ? WeChatPay : Alipay; }
    PurchaseRequestProcessor processor() const { return m_method; }
    bool creating() const { return m_creating; }
    bool hasOrder() const { return m_order.has_value(); }
    QString payUrl() const { return m_order ? m_order->payUrl : QString(); }
    QString orderId() const { return m_order ? m_order->orderId : QString(); }
    bool expired() const { return m_expired; }
    bool payPageFailed() const { return m_payPageFailed; }
    Command0<void> *checkCommand() const { return m_check; }
    bool settled() const { return m_settled; }
    bool polling() const;
    int generation() const { return m_generation; }

    // A Method; QML hands enumerations over as numbers.
    Q_INVOKABLE void chooseMethod(int method);
    // "Get a new one", the expired Alipay page's button and "Confirm payment": a new order for
    // the current method.
    Q_INVOKABLE void startNewOrder();
    Q_INVOKABLE void copyPayLink();
    Q_INVOKABLE void reopenPayPage();

    // Reads the status unless a read of this order is under way (timer ticks, back to front).
    void poll();

signals:
    void changed();
    // Each with the method of the order concerned.
    void paymentSucceeded(PurchaseRequestProcessor method);
    void methodChosen(PurchaseRequestProcessor method);
    void orderCreationFailed(PurchaseRequestProcessor method);

private:
    QCoro::Task<> _createOrder(PurchaseRequestProcessor method, int generation);
    QCoro::Task<> _check();
    CommandBase *checkBase() const { return m_check; }
    void _dropOrder();
    void _startOrderFor(PurchaseRequestProcessor method);
    void _settle();
    void _openPayUrl();

    QPointer<PurchaseViewModel> m_viewModel;
    PointsPlan m_plan;
    NotificationManager *m_notifications;
    ServerJob *m_poll;
    Command0<void> *m_check;

    PurchaseRequestProcessor m_method = PurchaseRequestProcessor::wechat;
    int m_generation = 0;
    bool m_creating = true;
    std::optional<PurchaseResponse> m_order;
    bool m_expired = false;
    bool m_payPageFailed = false;
    bool m_settled = false;
    bool m_disposed = false;
};
