/*
 * Runs an import from the button press to the saved review, deriving the button's label, icon and
 * enabled state from the import view model's upload stage. Reviewing a batch is one long
 * coroutine: load it, read the free capacity, then present the review in rounds with the purchase
 * page in between. A dialog round waits on the Completion in m_reviewClosed, which reviewClosed()
 * or the destructor completes; a page round waits on the router. The flow may be destroyed during
 * these waits, so a QPointer to it is checked before its members are touched again.
 */
#include "ui/knowledge_base/view_models/knowledge_import_flow.h"

#include "routing/app_router.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/platform/platform_actions.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "utils/completion.h"
#include "utils/detach.h"
#include "utils/language_change.h"
#include "routing/knowledge_base_route_extras.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
using Stage = KnowledgeImportViewModel::UploadStage;

int clampedCapacity(qint64 value)
{
    // Both bounds make the cast lossless: -3 becomes 0 and 3000000000 becomes 2147483647. The
    // explicit qint64 is needed because the bounds are ints and deduction would fail.
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}
} // namespace

KnowledgeImportFlow::KnowledgeImportFlow(KnowledgeImportViewModel *imports, KnowledgeBaseViewModel *knowledgeBase,
                                         NotificationManager *notifications, QObject *parent)
    : QObject(parent), m_imports(imports), m_knowledgeBase(knowledgeBase), m_notifications(notifications)
{
    // Must exist before the connections below, whose handlers write rows into it.
    m_recentImports = KnowledgeImportRecentRows::newModel(this);
    // The recent imports' status texts come from tr().
    followLanguageChanges(this, [this] { _updateRecentImports(); });
    // Rows first, signal second, so a handler of changed() already finds the new rows.
    connect(m_imports, &KnowledgeImportViewModel::changed, this, [this] {
        _updateRecentImports();
        emit changed();
    });
    _updateRecentImports();
}

// The timer's context is the application, since one tied to this object would be dropped with it.
// The lambda holds its own reference to the Completion, and the waiting coroutine then finds its
// QPointer null and returns.
KnowledgeImportFlow::~KnowledgeImportFlow()
{
    // A review dialog still waited for ends once its owner is gone, not while it is going.
    if (m_reviewClosed)
        QTimer::singleShot(0, QCoreApplication::instance(), [closed = m_reviewClosed] { closed->complete(); });
}

QString KnowledgeImportFlow::importLabel() const
{
    return KnowledgeImportStart::actionLabel(m_imports->uploadStage(), m_imports->uploadProgress());
}

QString KnowledgeImportFlow::importIcon() const
{
    // These cases mirror triggerImport() and importEnabled(): "close" appears exactly where a
    // press cancels. A new stage has to be placed in all three.
    switch (m_imports->uploadStage()) {
    case Stage::idle:
        return QStringLiteral("upload");
    case Stage::preparing:
    case Stage::uploading:
        return QStringLiteral("close");
    case Stage::submitting:
        break;
    }
    return QStringLiteral("schedule");
}

bool KnowledgeImportFlow::importEnabled() const
{
    return m_imports->uploadStage() != Stage::submitting;
}

QUrl KnowledgeImportFlow::pickerFolder()
{
    return filePickerFolder();
}

void KnowledgeImportFlow::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

void KnowledgeImportFlow::setDateLocale(const QLocale &locale)
{
    m_dateLocale = locale;
    _updateRecentImports();
}

// Without a router, page reviews end at once and a dialog review ends when it would go on to the
// purchase page.
void KnowledgeImportFlow::setRouter(AppRouter *router)
{
    m_router = router;
}

void KnowledgeImportFlow::_updateRecentImports()
{
    m_recentImports->setRows(KnowledgeImportRecentRows::rowsOf(m_imports->batches(), m_dateLocale));
}

void KnowledgeImportFlow::triggerImport()
{
    switch (m_imports->uploadStage()) {
    case Stage::idle:
        emit filePickRequested();
        return;
    case Stage::preparing:
    case Stage::uploading:
        m_imports->cancelUpload();
        return;
    case Stage::submitting:
        return;
    }
}

void KnowledgeImportFlow::chooseImportFiles(const QVariant &files)
{
    detach(KnowledgeImportStart::start(m_imports, m_notifications, KnowledgeImportStart::urlsFromDialog(files)), this,
           "knowledge import start");
}

// Takes files already picked, and unlike chooseImportFiles() lets the caller await the end of the
// start.
QCoro::Task<> KnowledgeImportFlow::startImport(QList<KnowledgeImportStart::PickedFile> picked)
{
    co_await KnowledgeImportStart::start(m_imports, m_notifications, std::move(picked));
}

void KnowledgeImportFlow::openImportBatch(qint64 batchId)
{
    detach(reviewImportBatch(batchId), this, "knowledge import review");
}

QCoro::Task<> KnowledgeImportFlow::reviewImportBatch(qint64 batchId)
{
    // Turns null if the flow is destroyed while this coroutine is suspended; the toast helper
    // checks it too, before reading a member.
    QPointer<KnowledgeImportFlow> self = this;
    // The loop's toasts keep the language it started in.
    const QString failed = KnowledgeImportStart::failedMessage();
    const QString noCandidates = KnowledgeImportStart::noCandidatesMessage();
    const QString loadFailed = KnowledgeImportStart::loadFailedMessage();
    auto toast = [&](const QString &text) {
        if (self && m_notifications)
            m_notifications->showErrorToast(text);
    };

    const Result<KnowledgeImportBatch> loaded = co_await m_imports->loadBatch(batchId);
    if (!self)
        co_return;
    if (!loaded.isOk()) {
        toast(failed);
        co_return;
    }
    const KnowledgeImportBatch batch = loaded.value();
    // A succeeded batch without pairs is turned away as well, as there would be nothing to review.
    if (batch.status != KnowledgeImportBatchStatus::succeeded || batch.pairs.isEmpty()) {
        toast(noCandidates);
        co_return;
    }
    Result<qint64> capacity = co_await m_knowledgeBase->getImportReviewRemainingCapacity();
    if (!self)
        co_return;
    if (!capacity.isOk()) {
        toast(loadFailed);
        co_return;
    }
    int remaining = clampedCapacity(capacity.value());
    QList<KnowledgeImportReviewDraft> drafts;
    while (self) {
        const auto result = co_await _presentReview(batch, remaining, drafts);
        if (!self || !result)
            co_return;
        // After a save the batch is dismissed before the snapshot is reloaded, so a failed reload
        // costs only a toast. Other outcomes fall through to the purchase page.
        if (result->outcome == KnowledgeImportReviewOutcome::saved) {
            m_imports->dismissBatch(batchId);
            const Result<void> refreshed = co_await m_knowledgeBase->refreshCapacitySnapshot();
            if (!refreshed.isOk())
                toast(loadFailed);
            co_return;
        }
        // Kept so that the next round reopens with the edits made in this one.
        drafts = result->drafts;
        if (!m_router)
            co_return;
        const QString purchase = QStringLiteral("/knowledge-base/purchase");
        const QVariant purchaseExtra = QVariant::fromValue(KnowledgeBasePurchaseRouteExtra{m_knowledgeBase});
        // The page's own result is ignored; the capacity read next shows whether anything was
        // bought.
        co_await m_router->pushForResult(purchase, purchaseExtra);
        if (!self)
            co_return;
        capacity = co_await m_knowledgeBase->getImportReviewRemainingCapacity();
        if (!self)
            co_return;
        // The review still reopens, with its drafts and the previous count: if 20 slots were free
        // before the purchase page, it shows 20 again.
        if (!capacity.isOk()) {
            toast(loadFailed);
            continue;
        }
        remaining = clampedCapacity(capacity.value());
        // The read above leaves the view model's state alone, so its snapshot is reloaded
        // separately. A failure here does not affect the review, which already has its fresh
        // count.
        const Result<void> refreshed = co_await m_knowledgeBase->refreshCapacitySnapshot();
        if (!self)
            co_return;
        if (!refreshed.isOk())
            toast(loadFailed);
    }
}

QCoro::Task<std::optional<KnowledgeImportReviewResult>> KnowledgeImportFlow::_presentReview(
    KnowledgeImportBatch batch, int remainingCapacity, QList<KnowledgeImportReviewDraft> drafts)
{
    QPointer<KnowledgeImportFlow> self = this;
    // Read anew each round: resizing the window does not move an open review, but the next round
    // follows the new layout.
    if (!m_expanded) {
        // The page's route makes its own review from what it needs.
        if (!m_router)
            co_return std::nullopt;
        const QVariant extra
            = QVariant::fromValue(KnowledgeImportReviewRouteExtra{m_imports, batch, remainingCapacity, drafts});
        const QString location = QString::fromLatin1(kReviewLocation);
        const QVariant result = co_await m_router->pushForResult(location, extra);
        // A page left without a result gives a variant of another type, which counts as leaving
        // the review.
        if (!self || result.metaType() != QMetaType::fromType<KnowledgeImportReviewResult>())
            co_return std::nullopt;
        co_return result.value<KnowledgeImportReviewResult>();
    }
    // Parented to the flow, so it is also freed when the flow goes first and the deleteLater()
    // below is not reached.
    auto *review = new KnowledgeImportReviewModel(m_imports, batch, remainingCapacity, drafts, m_notifications, this);
    auto closed = Completion::create();
    // Review, Completion and an emptied result are in place before the signal, because
    // reviewClosed() checks the first two and may be called straight from a handler.
    m_review = review;
    m_reviewClosed = closed;
    m_reviewResult.reset();
    emit reviewRequested(review);
    co_await *closed;
    if (!self)
        co_return std::nullopt;
    m_reviewClosed.reset();
    review->deleteLater();
    // Hands the result over and empties the member; it is nullopt when the dialog closed without
    // one.
    co_return std::exchange(m_reviewResult, std::nullopt);
}

void KnowledgeImportFlow::reviewClosed(KnowledgeImportReviewModel *review, const QVariant &result)
{
    // Ignores a review other than the current one, and late calls after the wait has ended and
    // m_reviewClosed was reset.
    if (!review || review != m_review || !m_reviewClosed)
        return;
    if (result.metaType() == QMetaType::fromType<KnowledgeImportReviewResult>())
        m_reviewResult = result.value<KnowledgeImportReviewResult>();
    // The loop goes on after the dialog has finished closing, not inside its handler.
    QTimer::singleShot(0, this, [closed = m_reviewClosed] { closed->complete(); });
}

void KnowledgeImportFlow::sectionShown()
{
    // Only the step from 0 to 1 starts monitoring. When a new screen overlaps an old one the count
    // goes 1, 2, 1, and monitoring runs on without a restart.
    if (m_sectionsShown++ == 0)
        m_imports->startMonitoring();
}

void KnowledgeImportFlow::sectionGone()
{
    // Only the step from 1 to 0 stops monitoring. The guard keeps the count from reaching -1,
    // after which the next section shown would not start it.
    if (m_sectionsShown > 0 && --m_sectionsShown == 0)
        m_imports->stopMonitoring();
}
