#pragma once

#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class NotificationManager;
class PaywallService;

// The capacity purchase page over its opener's knowledge base (never owned: the opener lives
// below this page): the card's figures, the pack stepper and the buy flow, which proposes
// the paywall when the points do not cover the packs.
class KnowledgeBasePurchasePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed FINAL)
    Q_PROPERTY(int used READ used NOTIFY changed FINAL)
    Q_PROPERTY(int limit READ limit NOTIFY changed FINAL)
    Q_PROPERTY(bool warn READ warn NOTIFY changed FINAL)
    Q_PROPERTY(int quantity READ quantity NOTIFY changed FINAL)
    Q_PROPERTY(bool canDecrease READ canDecrease NOTIFY changed FINAL)
    Q_PROPERTY(bool canIncrease READ canIncrease NOTIFY changed FINAL)
    Q_PROPERTY(QString packText READ packText NOTIFY changed FINAL)
    Q_PROPERTY(QString capacityAfterText READ capacityAfterText NOTIFY changed FINAL)
    Q_PROPERTY(QString costText READ costText NOTIFY changed FINAL)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed FINAL)
    // The compact layout's bottom button: the label with the cost.
    Q_PROPERTY(QString buyWithCostText READ buyWithCostText NOTIFY changed FINAL)
    // Buys the chosen packs; success asks to leave, short points ask pointsShortRequested.
    Q_PROPERTY(CommandBase *buy READ buyCommand CONSTANT FINAL)
public:
    KnowledgeBasePurchasePage(KnowledgeBaseViewModel *knowledgeBase, PaywallService *paywall,
                              NotificationManager *notifications, QObject *parent = nullptr);

    bool loaded() const;
    int used() const;
    int limit() const;
    bool warn() const;
    int quantity() const;
    bool canDecrease() const;
    bool canIncrease() const;
    QString packText() const;
    QString capacityAfterText() const;
    QString costText() const;
    QString balanceText() const;
    QString buyWithCostText() const;
    Command0<void> *buyCommand() const { return m_buy; }

    Q_INVOKABLE void increase();
    Q_INVOKABLE void decrease();
    Q_INVOKABLE double pageInset(double windowWidth) const;
    // The points dialog's answer: true opens the paywall, after which the capacity is read again.
    Q_INVOKABLE void answerPointsShort(bool buyPoints);

    // The points dialog's text.
    static QString pointsShortText(qint64 required, qint64 available);

signals:
    void changed();
    void leaveRequested();
    void pointsShortRequested(const QString &text);

private:
    QCoro::Task<Result<void>> _buy(int quantity);
    QCoro::Task<> _topUp();

    QPointer<KnowledgeBaseViewModel> m_knowledgeBase;
    QPointer<PaywallService> m_paywall;
    QPointer<NotificationManager> m_notifications;
    Command0<void> *m_buy;
};
