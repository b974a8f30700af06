/*
 * Holds the loaded question and answer pairs, the capacity figures and the pack quantity, and
 * wraps the repository calls in commands. refreshCapacitySnapshot replaces limit, points, total
 * and page 1 together, while _loadQaPairsPage appends a page or replaces the list. These can
 * overlap, so each takes a generation number when it starts and applies its result only if that
 * number is still current. Purchases check the points first and turn a refusal for lack of points
 * into the same exception. State changes are announced through _notify, which falls silent after
 * dispose.
 */
#include "knowledge_base_view_model.h"

#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/knowledge_base_changes.h"
#include "data/repositories/order/order_repository.h"
#include "data/repositories/user/user_profile_store.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "utils/detach.h"

#include <QVariantMap>

#include <algorithm>

namespace {

// These three strings label the analytics events; the order request is described by its own enum
// values.
const QString kPaymentMethod = QStringLiteral("alipay");
const QString kPlanId = QStringLiteral("50_qa_pair_limit");
const QString kPurchaseScreen = QStringLiteral("knowledge_base_purchase");

// An item as QML hands it over: {id, question, answer}.
std::optional<QaPair> qaPairArgument(const QVariant &argument)
{
    // A caller in C++ can pass a QaPair directly; anything else is read as a map.
    if (argument.metaType() == QMetaType::fromType<QaPair>())
        return argument.value<QaPair>();
    const QVariantMap map = argument.toMap();
    // A value that is no map converts to an empty one and is refused here too. A missing id is
    // allowed and becomes an empty string, as for an item not stored yet.
    if (!map.contains(QStringLiteral("question")) || !map.contains(QStringLiteral("answer")))
        return std::nullopt;
    return QaPair{map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("question")).toString(),
                  map.value(QStringLiteral("answer")).toString()};
}

} // namespace

KnowledgeBaseViewModel::KnowledgeBaseViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(services), m_profiles(services.profiles)
{
    // The load command is the refresh itself, so its running and failed states describe the latest
    // triggered load.
    m_load = new Command0<void>([this] { return refreshCapacitySnapshot(); }, this);
    m_getQaPairs = new Command1<GetQaPairsResponse, int>(
        [interviews = m_services.interviews](int page) { return interviews->getQaPairs(page); }, this);
    m_deleteQaPair = new Command1<void, QString>(
        [interviews = m_services.interviews](QString id) { return interviews->deleteQaPair(QStringList{id}); }, this);
    m_updateQaPair = new Command1<void, QaPair>(
        [interviews = m_services.interviews](QaPair pair) { return interviews->updateQaPair(pair); }, this);
    m_storeQaPair = new Command1<void, QaPair>(
        [interviews = m_services.interviews](QaPair pair) { return interviews->storeQaPairs(QList<QaPair>{pair}); },
        this);
    m_getLimit = new Command0<qint64>(
        [interviews = m_services.interviews] { return interviews->getNumberOfQaPairsLimit(); }, this);
    m_purchase = new Command1<PurchaseResponse, int>([this](int quantity) { return _purchase(quantity); }, this);
    // QML cannot build a QaPair, so these two commands get a reader that turns its map into one.
    m_updateQaPair->setArgumentReader(qaPairArgument);
    m_storeQaPair->setArgumentReader(qaPairArgument);
    // A write on any screen (an answer written on the home, an import saved) is shown here too.
    if (m_services.changes)
        connect(m_services.changes, &KnowledgeBaseChanges::changed, this, [this] {
            if (!m_disposed)
                detach(refreshCapacitySnapshot(), this, "knowledge base after a write");
        });
    // The balance moves with every read of the profile and every balance the live session reads.
    if (m_profiles)
        connect(m_profiles, &UserProfileStore::changed, this, &KnowledgeBaseViewModel::_notify);
    // A new instance is already refreshing when it is handed out.
    m_load->trigger();
}

KnowledgeBaseViewModel::~KnowledgeBaseViewModel()
{
    // Nothing is emitted from here on, even if a child going down leads to _notify.
    m_disposed = true;
}

qint64 KnowledgeBaseViewModel::points() const
{
    // The shared store wins when it has a balance; m_points holds the last one read here and
    // serves as the fallback.
    if (m_profiles && m_profiles->points())
        return *m_profiles->points();
    return m_points;
}

KnowledgeBaseViewModel::CapacityState KnowledgeBaseViewModel::capacityState() const
{
    if (!m_hasCapacitySnapshot)
        return CapacityState::loading;
    // A limit of zero or less counts as full, which also keeps the division below from dividing by
    // zero.
    if (m_limit <= 0 || m_total >= m_limit)
        return CapacityState::full;
    // With a limit of 100, 74 items are available, 75 are nearLimit and 100 are full.
    if (double(m_total) / double(m_limit) >= 0.75)
        return CapacityState::nearLimit;
    return CapacityState::available;
}

qint64 KnowledgeBaseViewModel::remainingCapacity() const
{
    // More items than the limit give 0, not a negative number: 60 items with a limit of 50 leave
    // no room.
    if (!m_hasCapacitySnapshot || m_total >= m_limit)
        return 0;
    return m_limit - m_total;
}

QCoro::Task<Result<void>> KnowledgeBaseViewModel::refreshCapacitySnapshot()
{
    // The latest refresh wins. If a second one starts while the first waits, the counter moves
    // from 1 to 2, and the first finds its 1 outdated and changes nothing.
    const int generation = ++m_snapshotGeneration;
    ++m_pageGeneration; // a page load still running applies nothing
    // The page load just made outdated returns without clearing this flag, so it must be cleared
    // here or later loads would be blocked.
    m_isLoadingMore = false;
    m_isRefreshingCapacity = true;
    _notify();

    // Tested after each wait, because the view model can be destroyed in between. A refresh whose
    // owner is gone ends as Ok.
    QPointer<KnowledgeBaseViewModel> self(this);
    InterviewRepository *interviews = m_services.interviews;
    UserRepository *users = m_services.users;

    // The three reads run in turn, and the first failure ends the refresh with the earlier
    // snapshot untouched.
    const Result<qint64> limit = co_await interviews->getNumberOfQaPairsLimit();
    if (!self)
        co_return Result<void>::ok();
    if (limit.isError())
        co_return _finishRefreshWithError(generation, limit.errorPtr());

    const Result<UserProfile> profile = co_await users->getUserProfile();
    if (!self)
        co_return Result<void>::ok();
    if (profile.isError())
        co_return _finishRefreshWithError(generation, profile.errorPtr());

    const Result<GetQaPairsResponse> page = co_await interviews->getQaPairs(1);
    if (!self)
        co_return Result<void>::ok();
    if (page.isError())
        co_return _finishRefreshWithError(generation, page.errorPtr());

    // Limit, points, total and list are set together and announced once, so listeners do not see a
    // new limit beside an old total.
    if (generation == m_snapshotGeneration) {
        ++m_pageGeneration;
        m_isLoadingMore = false;
        m_limit = limit.value();
        m_points = profile.value().point;
        m_total = page.value().total;
        m_qaPairs = page.value().pairs;
        // The list now holds only page 1, so loading more continues with page 2 even if further
        // pages had been loaded before.
        m_currentPage = 1;
        m_totalPage = page.value().totalPage;
        m_loadMoreError.reset();
        m_hasCapacitySnapshot = true;
        m_isRefreshingCapacity = false;
        _notify();
    }
    co_return Result<void>::ok();
}

// Ends a refresh that failed without touching the figures or the list. Only the current refresh
// may take the flag down; for an older one it now belongs to its successor.
Result<void> KnowledgeBaseViewModel::_finishRefreshWithError(int generation, std::shared_ptr<const AppException> error)
{
    if (generation != m_snapshotGeneration)
        return Result<void>::ok(); // superseded: its failure is nobody's concern
    m_isRefreshingCapacity = false;
    _notify();
    return Result<void>::error(std::move(error));
}

QCoro::Task<Result<void>> KnowledgeBaseViewModel::_loadQaPairsPage(int page, bool replace, bool force)
{
    // An ordinary request is dropped while a page is loading. A forced one goes ahead, and the new
    // generation below makes the running load outdated.
    if (m_isLoadingMore && !force)
        co_return Result<void>::ok();
    const int generation = ++m_pageGeneration;
    m_isLoadingMore = true;
    _notify();

    QPointer<KnowledgeBaseViewModel> self(this);
    InterviewRepository *interviews = m_services.interviews;
    // Optional, because the result is created inside the try block and used after it.
    std::optional<Result<GetQaPairsResponse>> answer;
    try {
        answer.emplace(co_await interviews->getQaPairs(page));
    } catch (...) {
        // Without this an exception would leave the flag set and block further page loads. It is
        // thrown on so that the caller still learns of it.
        if (self && generation == m_pageGeneration) {
            m_isLoadingMore = false;
            _notify();
        }
        throw;
    }
    // An outdated load leaves the flag alone, since a newer load or refresh has taken it over.
    if (!self || generation != m_pageGeneration)
        co_return Result<void>::ok();

    const Result<GetQaPairsResponse> &read = *answer;
    if (read.isOk()) {
        // The old rows are cleared only once the new page has arrived, so the list is not empty
        // during a reload.
        if (replace)
            m_qaPairs.clear();
        m_qaPairs.append(read.value().pairs);
        m_currentPage = page;
        // The counts come with each page, so items added or removed elsewhere since the last read
        // are taken into account.
        m_totalPage = read.value().totalPage;
        m_total = read.value().total;
        m_loadMoreError.reset();
        m_isLoadingMore = false;
        _notify();
        co_return Result<void>::ok();
    }
    // A failed replacing load leaves the list as it was and sets no page error.
    if (!replace)
        m_loadMoreError = read.errorPtr();
    m_isLoadingMore = false;
    _notify();
    co_return Result<void>::error(read.errorPtr());
}

void KnowledgeBaseViewModel::loadMoreQaPairs()
{
    // A page error blocks further loads until retryLoadMoreQaPairs clears it, so repeated calls do
    // not repeat a failing request. On the last page, such as 3 of 3, nothing is left to load.
    if (m_isRefreshingCapacity || m_isLoadingMore || m_loadMoreError || m_currentPage >= m_totalPage)
        return;
    detach(_loadQaPairsPage(m_currentPage + 1, false), this, "load the next knowledge-base page");
}

void KnowledgeBaseViewModel::retryLoadMoreQaPairs()
{
    if (!m_loadMoreError)
        return;
    // Must be cleared before the call below, which returns at once while an error is set.
    m_loadMoreError.reset();
    _notify();
    loadMoreQaPairs();
}

void KnowledgeBaseViewModel::resetQaPairs()
{
    ++m_snapshotGeneration; // a running refresh applies nothing
    // Worked out before the flag is cleared below, since it depends on that flag.
    const bool supersedesFirstRefresh = m_isRefreshingCapacity && !m_hasCapacitySnapshot;
    if (m_isRefreshingCapacity) {
        // The refresh made outdated above will not clear the flag itself, and loadMoreQaPairs
        // would stay blocked.
        m_isRefreshingCapacity = false;
        _notify();
    }
    m_loadMoreError.reset();
    if (supersedesFirstRefresh) {
        // Without a snapshot the usage would wait for a manual refresh: read one after the page.
        detach(_resetThenRefresh(), this, "reload the knowledge base");
        return;
    }
    // Forced, so that a page load under way gives way to the reload, and replacing, so that page 1
    // does not follow the old rows.
    detach(_loadQaPairsPage(1, true, true), this, "reload the knowledge base");
}

QCoro::Task<> KnowledgeBaseViewModel::_resetThenRefresh()
{
    QPointer<KnowledgeBaseViewModel> self(this);
    co_await _loadQaPairsPage(1, true, true);
    // Another refresh may have started, or already brought a snapshot, while the page was read; a
    // second one would only repeat it.
    if (self && !m_hasCapacitySnapshot && !m_isRefreshingCapacity)
        co_await refreshCapacitySnapshot();
}

// Reads the limit and total afresh and leaves the figures shown by this view model as they are.
// After the first wait it uses only locals, so it does not depend on this object still existing.
QCoro::Task<Result<qint64>> KnowledgeBaseViewModel::getImportReviewRemainingCapacity()
{
    InterviewRepository *interviews = m_services.interviews;
    const Result<qint64> limit = co_await interviews->getNumberOfQaPairsLimit();
    if (limit.isError())
        co_return limit;
    // Spares the page request, and keeps the clamp below from getting an upper bound under its
    // lower one.
    if (limit.value() <= 0)
        co_return Result<qint64>::ok(0);
    const Result<GetQaPairsResponse> page = co_await interviews->getQaPairs(1);
    if (page.isError())
        co_return Result<qint64>::error(page.errorPtr());
    const qint64 total = std::max<qint64>(0, page.value().total);
    // A limit of 100 with 30 items leaves 70; with 120 items the difference is -20 and the result
    // 0.
    co_return Result<qint64>::ok(std::clamp<qint64>(limit.value() - total, 0, limit.value()));
}

void KnowledgeBaseViewModel::increasePurchaseQuantity()
{
    // At the bound the call returns without a notification, as nothing has changed.
    if (m_purchaseQuantity >= kMaxPurchaseQuantity)
        return;
    ++m_purchaseQuantity;
    _notify();
}

void KnowledgeBaseViewModel::decreasePurchaseQuantity()
{
    if (m_purchaseQuantity <= kMinPurchaseQuantity)
        return;
    --m_purchaseQuantity;
    _notify();
}

QCoro::Task<Result<PurchaseResponse>> KnowledgeBaseViewModel::_purchase(int quantity)
{
    const qint64 price = qint64(quantity) * kPointsPerCapacityPack;
    // The points can be checked here only once a snapshot exists; before that the order service
    // decides. At 250 points a pack, 3 packs cost 750, so a balance of 700 ends here without a
    // request.
    if (m_hasCapacitySnapshot && points() < price)
        co_return Result<PurchaseResponse>::error(KnowledgeBaseInsufficientPointsException(price, points()));

    // Sent after the check above, so an attempt stopped for lack of points is not counted as a
    // started payment.
    _trackPurchase(QStringLiteral("payment_started"), quantity, std::nullopt);
    QPointer<KnowledgeBaseViewModel> self(this);
    OrderRepository *orders = m_services.orders;
    PurchaseRequest request;
    request.processor = PurchaseRequestProcessor::alipay;
    request.userAgent = PurchaseRequestUserAgent::mobile;
    request.type = PurchaseRequestType::fiftyPairLimit;
    request.discount = PurchaseRequestDiscount::none;
    request.quantity = quantity;
    Result<PurchaseResponse> result = co_await orders->purchase(request);
    // The order's result is still returned when the view model is gone, but the second event is
    // skipped, as sending it needs the members.
    if (!self)
        co_return result;
    _trackPurchase(QStringLiteral("payment_start_result"), quantity,
                   result.isOk() ? QStringLiteral("success") : QStringLiteral("failure"));

    const auto *refused = result.errorAs<ApiError>();
    if (refused && refused->isInsufficientPoints()) {
        // The service's refusal shows that the balance held here may be outdated, so it is read
        // again before the exception quotes it. The purchase page then handles this case like the
        // check made up front.
        co_await _reloadUserPoints();
        if (!self)
            co_return result;
        co_return Result<PurchaseResponse>::error(KnowledgeBaseInsufficientPointsException(price, points()));
    }
    // The larger limit is not read here; the page model refreshes the capacity after the purchase
    // page closes.
    co_return result;
}

void KnowledgeBaseViewModel::_trackPurchase(const QString &action, int quantity, std::optional<QString> result)
{
    AnalyticsProperties properties{{QStringLiteral("screen"), kPurchaseScreen}, {QStringLiteral("quantity"), quantity}};
    // Detached, so the purchase does not wait for the tracking call.
    detach(m_services.analytics->trackPurchaseAction(action, kPaymentMethod, kPlanId, std::move(properties),
                                                     std::move(result)),
           nullptr, "track a knowledge-base purchase");
}

QCoro::Task<> KnowledgeBaseViewModel::_reloadUserPoints()
{
    QPointer<KnowledgeBaseViewModel> self(this);
    const Result<UserProfile> profile = co_await m_services.users->getUserProfile();
    // A failed read keeps the old balance and reports nothing; the purchase error is what the
    // caller gets.
    if (!self || profile.isError())
        co_return;
    m_points = profile.value().point;
    _notify();
}

void KnowledgeBaseViewModel::dispose()
{
    // Silences changed and ignores later writes. Reads already running still finish and may update
    // the fields.
    m_disposed = true;
}

void KnowledgeBaseViewModel::_notify()
{
    if (!m_disposed)
        emit changed();
}
