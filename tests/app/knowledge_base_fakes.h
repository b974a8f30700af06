#pragma once

#include "data/repositories/order/order_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "event_wait.h"
#include "fake_user_repository.h"
#include "resume_only_interview_repository.h"
#include "test_latch.h"

#include <QCoroTimer>
#include <QHash>
#include <QSet>
#include <QTest>

#include <chrono>
#include <optional>

// The interview repository's knowledge-base calls over a list in memory. Every read waits
// one turn of the event loop, as a real request does, so requests started together are in
// flight together; a closed gate holds reads until it opens.
class FakeKnowledgeBaseRepository : public UnusedInterviewRepository {
public:
    QList<QaPair> items;
    int pageSize = 10;
    qint64 limit = 100;
    QSet<int> failingPages;
    bool limitFails = false;
    std::shared_ptr<Latch> gate;     // page reads wait while it is set and closed
    std::shared_ptr<Latch> limitGate;
    std::optional<Result<void>> writeResult; // what the writes answer; Ok by default

    QList<int> pagesAsked;           // in the order requested
    QHash<int, int> answeredBefore;  // page → reads already answered when it was requested
    int answered = 0;
    int inFlight = 0;
    int peakInFlight = 0;
    int limitReads = 0;
    QList<QList<QaPair>> stored;
    QList<QaPair> updated;
    QList<QStringList> deleted;
    int pending = 0; // calls not answered yet, of every kind

    // Lets every held call go and waits until none is left, so nothing resumes after the fake.
    bool drain()
    {
        if (gate)
            gate->open();
        if (limitGate)
            limitGate->open();
        return QTest::qWaitFor([this] { return pending == 0; }, testsupport::kEventWaitMs);
    }

    static QList<QaPair> numbered(int count, const QString &prefix = QStringLiteral("Q"))
    {
        QList<QaPair> out;
        for (int i = 1; i <= count; ++i)
            out.append({QStringLiteral("id-%1").arg(i), prefix + QString::number(i), QStringLiteral("A")});
        return out;
    }

    QCoro::Task<Result<GetQaPairsResponse>> getQaPairs(int page) override
    {
        ++pending;
        pagesAsked.append(page);
        answeredBefore.insert(page, answered);
        peakInFlight = std::max(peakInFlight, ++inFlight);
        const auto held = gate; // the gate in place when the request was made
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (held)
            co_await waitForLatch(held);
        --inFlight;
        ++answered;
        --pending;
        if (failingPages.contains(page))
            co_return Result<GetQaPairsResponse>::error(ApiError(500, 0, QStringLiteral("failed")));
        GetQaPairsResponse out;
        out.total = int(items.size());
        out.totalPage = std::max(1, int((items.size() + pageSize - 1) / pageSize));
        out.pairs = items.mid((page - 1) * pageSize, pageSize);
        co_return Result<GetQaPairsResponse>::ok(out);
    }
    QCoro::Task<Result<qint64>> getNumberOfQaPairsLimit() override
    {
        ++limitReads;
        ++pending;
        const auto held = limitGate;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (held)
            co_await waitForLatch(held);
        --pending;
        if (limitFails)
            co_return Result<qint64>::error(ApiError(500, 0, QStringLiteral("failed")));
        co_return Result<qint64>::ok(limit);
    }
    QCoro::Task<Result<void>> storeQaPairs(QList<QaPair> pairs) override
    {
        stored.append(pairs);
        ++pending;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --pending;
        co_return writeResult.value_or(Result<void>::ok());
    }
    QCoro::Task<Result<void>> updateQaPair(QaPair pair) override
    {
        updated.append(pair);
        ++pending;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --pending;
        co_return writeResult.value_or(Result<void>::ok());
    }
    QCoro::Task<Result<void>> deleteQaPair(QStringList ids) override
    {
        deleted.append(ids);
        ++pending;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --pending;
        co_return writeResult.value_or(Result<void>::ok());
    }

};

// Orders by request; a refusal code answers every order while set.
class FakeKnowledgeBaseOrders : public OrderRepository {
public:
    QList<PurchaseRequest> purchases;
    std::optional<int> refuseWith;
    int pending = 0;
    QCoro::Task<Result<PurchaseResponse>> purchase(PurchaseRequest request) override
    {
        purchases.append(request);
        ++pending;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --pending;
        if (refuseWith)
            co_return Result<PurchaseResponse>::error(ApiError(200, *refuseWith, QStringLiteral("refused")));
        co_return Result<PurchaseResponse>::ok({QStringLiteral("https://pay.example/O1"), QStringLiteral("O1")});
    }
    QCoro::Task<Result<OrderStatusResponse>> getOrderStatus(QString) override
    {
        co_return Result<OrderStatusResponse>::error(NetworkException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<ApplePurchaseContext>> getApplePurchaseContext() override
    {
        co_return Result<ApplePurchaseContext>::error(NetworkException(QStringLiteral("unused")));
    }
};

// Every event as its name and properties.
class FakeKnowledgeBaseAnalytics : public AppAnalyticsService {
public:
    QList<QPair<QString, AnalyticsProperties>> events;
    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties = {}) override
    {
        events.append({eventName, properties});
        co_return true;
    }
};

// The four services a knowledge-base view model is made with.
struct KnowledgeBaseServices {
    KnowledgeBaseServices() { users.points = 1000; }
    FakeKnowledgeBaseRepository interviews;
    FakeKnowledgeBaseOrders orders;
    FakeUserRepository users{std::chrono::milliseconds(1)};
    FakeKnowledgeBaseAnalytics analytics;
};
