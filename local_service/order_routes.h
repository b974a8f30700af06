#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

// The order endpoints: point packs paid by WeChat Pay or Alipay (pending until a test or the
// run command marks them), knowledge-base capacity settled at once against the points, and
// the store purchase context. Signed like the account endpoints.
void registerOrderRoutes(LocalService &service);

struct OrderRoutesState {
    static constexpr int kInvalidRequest = 400301;
    static constexpr int kOrderNotFound = 404301;
    static constexpr int kInsufficientPoints = 407002;
    static constexpr int kCapacityPackPoints = 250;

    // The integers the status endpoint answers with.
    enum Status { invalid = 0, pending = 1, success = 2, refunded = 3, expired = 4 };

    struct Order {
        QString id;
        QString accountKey;
        int processor = 0;
        QString type;
        QString discount;
        qint64 quantity = 0;
        int status = pending;
        int statusReads = 0;
    };

    QHash<QString, Order> orders;
    QStringList orderIds; // in the order they were made
    int nextOrder = 1;

    // Switches that break the service's answers, for tests.
    bool replyOrderIdKey = false;          // "order_id" in place of "order"
    std::optional<int> refuseSubscribe;    // a business code for the next creates
    std::optional<QByteArray> rawStatus;   // the status member's JSON text, as written
    std::optional<QString> payUrlOverride; // the pay address every new order names
    QString appAccountToken = QStringLiteral("  3F2504E0-4F89-41D3-9A0C-0305E82C3301 ");

    // The last order made, or null.
    const Order *lastOrder() const;
    // Sets an order's status; a paid point pack credits its points and marks the account's
    // first payment. False for an unknown order.
    bool setStatus(LocalService &service, const QString &orderId, int status);
};
OrderRoutesState &orderRoutesState(LocalService &service);
