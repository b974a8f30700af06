#pragma once

#include "domain/models/interview/get_qa_pairs_response.h"
#include "domain/models/order/order_models.h"
#include "ui/core/utils/formatters.h"
#include "utils/app_exception.h"
#include "utils/command.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppAnalyticsService;
class KnowledgeBaseChanges;
class InterviewRepository;
class OrderRepository;
class UserProfileStore;
class UserRepository;

// A capacity purchase the points cannot pay for, before or after the order.
class KnowledgeBaseInsufficientPointsException : public AppException {
    Q_DECLARE_TR_FUNCTIONS(KnowledgeBaseInsufficientPointsException)
public:
    KnowledgeBaseInsufficientPointsException(qint64 required, qint64 available)
        : required(required), available(available)
    {
    }
    QString toString() const override
    {
        return tr("Not enough points: the expansion needs %1 points, you have %2.")
            .arg(formatPoints(required), formatPoints(available));
    }
    KESTROVA_EXCEPTION_SHARE(KnowledgeBaseInsufficientPointsException)
    qint64 required;
    qint64 available;
};

// The state of every knowledge-base screen: a capacity snapshot (limit, points, item count),
// the items loaded page by page, the add/change/delete commands and the capacity purchase.
// Lives as long as the screen or dialog that made it; its first refresh starts at once.
class KnowledgeBaseViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its screen")
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed FINAL)
    Q_PROPERTY(int totalPage READ totalPage NOTIFY changed FINAL)
    Q_PROPERTY(int total READ total NOTIFY changed FINAL)
    Q_PROPERTY(qint64 limit READ limit NOTIFY changed FINAL)
    Q_PROPERTY(qint64 points READ points NOTIFY changed FINAL)
    Q_PROPERTY(bool hasCapacitySnapshot READ hasCapacitySnapshot NOTIFY changed FINAL)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed FINAL)
    Q_PROPERTY(bool isRefreshingCapacity READ isRefreshingCapacity NOTIFY changed FINAL)
    Q_PROPERTY(bool hasLoadMoreError READ hasLoadMoreError NOTIFY changed FINAL)
    Q_PROPERTY(int purchaseQuantity READ purchaseQuantity NOTIFY changed FINAL)
    Q_PROPERTY(CapacityState capacityState READ capacityState NOTIFY changed FINAL)
    Q_PROPERTY(qint64 remainingCapacity READ remainingCapacity NOTIFY changed FINAL)
    Q_PROPERTY(bool hasMorePages READ hasMorePages NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *load READ loadCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *deleteQaPair READ deleteQaPairCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *updateQaPair READ updateQaPairCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *storeQaPair READ storeQaPairCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *purchaseKnowledgeBaseCapacity READ purchaseCommand CONSTANT FINAL)
public:
    enum class CapacityState { loading, available, nearLimit, full };
    Q_ENUM(CapacityState)

    static constexpr qint64 kPointsPerCapacityPack = 250;
    static constexpr qint64 kItemsPerCapacityPack = 50;
    static constexpr int kMinPurchaseQuantity = 1;
    static constexpr int kMaxPurchaseQuantity = 100;

    struct Services {
        AppAnalyticsService *analytics = nullptr;
        InterviewRepository *interviews = nullptr;
        OrderRepository *orders = nullptr;
        UserRepository *users = nullptr;
        // none: only this view model's own reads and writes change what it shows
        KnowledgeBaseChanges *changes = nullptr;
        // none: the balance is the one this view model read last
        UserProfileStore *profiles = nullptr;
    };
    explicit KnowledgeBaseViewModel(Services services, QObject *parent = nullptr);
    ~KnowledgeBaseViewModel() override;

    const QList<QaPair> &qaPairs() const { return m_qaPairs; }
    int currentPage() const { return m_currentPage; }
    int totalPage() const { return m_totalPage; }
    int total() const { return m_total; }
    qint64 limit() const { return m_limit; }
    // The account's balance as the profile store holds it, whoever read it.
    qint64 points() const;
    bool hasCapacitySnapshot() const { return m_hasCapacitySnapshot; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool isRefreshingCapacity() const { return m_isRefreshingCapacity; }
    bool hasLoadMoreError() const { return m_loadMoreError != nullptr; }
    const std::shared_ptr<const AppException> &loadMoreError() const { return m_loadMoreError; }
    int purchaseQuantity() const { return m_purchaseQuantity; }
    CapacityState capacityState() const;
    qint64 remainingCapacity() const;
    bool hasMorePages() const { return m_currentPage < m_totalPage; }

    Command0<void> *loadCommand() const { return m_load; }
    Command1<GetQaPairsResponse, int> *getQaPairsCommand() const { return m_getQaPairs; }
    Command1<void, QString> *deleteQaPairCommand() const { return m_deleteQaPair; }
    Command1<void, QaPair> *updateQaPairCommand() const { return m_updateQaPair; }
    Command1<void, QaPair> *storeQaPairCommand() const { return m_storeQaPair; }
    Command0<qint64> *getNumberOfQaPairsLimitCommand() const { return m_getLimit; }
    Command1<PurchaseResponse, int> *purchaseCommand() const { return m_purchase; }

    // Reloads limit, points and page 1, one after the other; only the newest refresh applies,
    // and a superseded one reports Ok whatever happened to it.
    QCoro::Task<Result<void>> refreshCapacitySnapshot();
    // The next page, appended, unless a refresh or a page load runs, a page failed or this is
    // the last page.
    Q_INVOKABLE void loadMoreQaPairs();
    Q_INVOKABLE void retryLoadMoreQaPairs();
    // Supersedes a running refresh and reloads page 1 in place of the list.
    Q_INVOKABLE void resetQaPairs();
    // Free slots for an import review, read fresh without touching the state.
    QCoro::Task<Result<qint64>> getImportReviewRemainingCapacity();
    Q_INVOKABLE void increasePurchaseQuantity();
    Q_INVOKABLE void decreasePurchaseQuantity();
    // No notification after this.
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<Result<void>> _loadQaPairsPage(int page, bool replace, bool force = false);
    QCoro::Task<Result<PurchaseResponse>> _purchase(int quantity);
    QCoro::Task<> _reloadUserPoints();
    QCoro::Task<> _resetThenRefresh();
    Result<void> _finishRefreshWithError(int generation, std::shared_ptr<const AppException> error);
    void _trackPurchase(const QString &action, int quantity, std::optional<QString> result);
    void _notify();

    Services m_services;
    QPointer<UserProfileStore> m_profiles;
    QList<QaPair> m_qaPairs;
    int m_currentPage = 1;
    int m_totalPage = 1;
    int m_total = 0;
    qint64 m_limit = 0;
    qint64 m_points = 0;
    bool m_hasCapacitySnapshot = false;
    bool m_isLoadingMore = false;
    bool m_isRefreshingCapacity = false;
    std::shared_ptr<const AppException> m_loadMoreError;
    int m_purchaseQuantity = 1;
    int m_snapshotGeneration = 0;
    int m_pageGeneration = 0;
    bool m_disposed = false;

    Command0<void> *m_load;
    Command1<GetQaPairsResponse, int> *m_getQaPairs;
    Command1<void, QString> *m_deleteQaPair;
    Command1<void, QaPair> *m_updateQaPair;
    Command1<void, QaPair> *m_storeQaPair;
    Command0<qint64> *m_getLimit;
    Command1<PurchaseResponse, int> *m_purchase;
};
