#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"

#include "routing/app_router.h"
#include "ui/core/layout/app_layout.h"
#include "ui/core/notifications/notification_manager.h"
#include "utils/completion.h"
#include "utils/detach.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

QString knowledgeBaseCapacityNoticeText(const KnowledgeBaseViewModel &viewModel)
{
    if (viewModel.capacityState() == KnowledgeBaseViewModel::CapacityState::full)
        return KnowledgeBasePageModel::tr("Knowledge base full. Expand by 50 items for 250 points, valid for one year.");
    return KnowledgeBasePageModel::tr("%1 more items fit. Expand by 50 items for 250 points, valid for one year.")
        .arg(viewModel.remainingCapacity());
}

double knowledgeBasePageInset(double windowWidth)
{
    if (!AppLayout::forWidth(windowWidth).usesSidebarShell())
        return 20;
    return windowWidth - 240 >= 900 ? 56 : 36;
}

KnowledgeBasePageModel::KnowledgeBasePageModel(KnowledgeBaseViewModel *knowledgeBase,
                                               KnowledgeImportViewModel *imports, NotificationManager *notifications,
                                               QObject *parent)
    : QObject(parent), m_knowledgeBase(knowledgeBase), m_imports(imports), m_notifications(notifications)
{
    m_knowledgeBase->setParent(this);
    m_imports->setParent(this);
    m_items = new KnowledgeBaseItemListModel(m_knowledgeBase, this);
    m_recentImports = KnowledgeImportRecentRows::newModel(this);
    connect(m_knowledgeBase, &KnowledgeBaseViewModel::changed, this, &KnowledgeBasePageModel::changed);
    connect(m_knowledgeBase->loadCommand(), &CommandBase::changed, this, &KnowledgeBasePageModel::changed);
    connect(m_imports, &KnowledgeImportViewModel::changed, this, [this] {
        _updateRecentImports();
        emit changed();
    });
    _updateRecentImports();
}

KnowledgeBasePageModel::~KnowledgeBasePageModel()
{
    // A review still waited for ends once the page is gone, not while it is going.
    if (m_reviewClosed)
        QTimer::singleShot(0, QCoreApplication::instance(), [closed = m_reviewClosed] { closed->complete(); });
    m_imports->dispose();
    m_knowledgeBase->dispose();
    // An item dialog still open goes with the page after this: its editor outlives it until
    // the next turn of the event loop (it saves nothing more, its knowledge base is gone).
    for (auto *open : findChildren<KnowledgeBaseItemEditor *>(Qt::FindDirectChildrenOnly)) {
        open->setParent(nullptr);
        open->deleteLater();
    }
}

bool KnowledgeBasePageModel::warn() const
{
    const auto state = m_knowledgeBase->capacityState();
    return state == KnowledgeBaseViewModel::CapacityState::nearLimit
        || state == KnowledgeBaseViewModel::CapacityState::full;
}

bool KnowledgeBasePageModel::canAdd() const
{
    const auto state = m_knowledgeBase->capacityState();
    return state != KnowledgeBaseViewModel::CapacityState::loading
        && state != KnowledgeBaseViewModel::CapacityState::full;
}

bool KnowledgeBasePageModel::loading() const
{
    return m_knowledgeBase->loadCommand()->running();
}

bool KnowledgeBasePageModel::loadFailed() const
{
    return !loading() && m_knowledgeBase->loadCommand()->failed();
}

void KnowledgeBasePageModel::setRouter(AppRouter *router)
{
    m_router = router;
}

KnowledgeBaseItemEditor *KnowledgeBasePageModel::newDialogEditor(int row)
{
    std::optional<QaPair> pair;
    if (row >= 0 && row < m_items->rowCount())
        pair = m_items->qaPairAt(row);
    return new KnowledgeBaseItemEditor(m_knowledgeBase, pair, QString(), KnowledgeBaseItemEditor::Form::dialog,
                                       m_notifications, this);
}

void KnowledgeBasePageModel::releaseEditor(QObject *editor)
{
    if (editor && editor->parent() == this)
        editor->deleteLater();
}

void KnowledgeBasePageModel::openItemPage(int row)
{
    std::optional<QaPair> pair;
    if (row >= 0 && row < m_items->rowCount())
        pair = m_items->qaPairAt(row);
    detach(_openItemPage(pair), this, "knowledge-base item page");
}

QCoro::Task<> KnowledgeBasePageModel::_openItemPage(std::optional<QaPair> pair)
{
    if (!m_router)
        co_return;
    QPointer<KnowledgeBasePageModel> self = this;
    const QVariant extra = QVariant::fromValue(KnowledgeBaseItemRouteExtra{m_knowledgeBase, pair, QString()});
    co_await m_router->pushForResult(QStringLiteral("/knowledge-base/item"), extra);
    // Whatever happened there, the list reads page 1 again.
    if (self)
        m_knowledgeBase->resetQaPairs();
}

void KnowledgeBasePageModel::reload()
{
    m_knowledgeBase->resetQaPairs();
}

void KnowledgeBasePageModel::openPurchase()
{
    detach(_openPurchase(), this, "knowledge-base purchase");
}

QCoro::Task<> KnowledgeBasePageModel::_openPurchase()
{
    if (!m_router)
        co_return;
    QPointer<KnowledgeBasePageModel> self = this;
    const QVariant extra = QVariant::fromValue<QObject *>(m_knowledgeBase);
    co_await m_router->pushForResult(QStringLiteral("/knowledge-base/purchase"), extra);
    if (self)
        co_await refresh();
}

QCoro::Task<> KnowledgeBasePageModel::refresh()
{
    QPointer<KnowledgeBasePageModel> self = this;
    // Both together; only the capacity's outcome is reported.
    auto batches = m_imports->refreshBatches();
    const Result<void> snapshot = co_await m_knowledgeBase->refreshCapacitySnapshot();
    (void)co_await batches;
    if (self && !snapshot.isOk() && m_notifications)
        m_notifications->showErrorToast(KnowledgeImportStart::loadFailedMessage());
}

QString KnowledgeBasePageModel::importLabel() const
{
    return KnowledgeImportStart::actionLabel(m_imports->uploadStage(), m_imports->uploadProgress());
}

QString KnowledgeBasePageModel::importIcon() const
{
    switch (m_imports->uploadStage()) {
    case KnowledgeImportViewModel::UploadStage::idle:
        return QStringLiteral("upload");
    case KnowledgeImportViewModel::UploadStage::preparing:
    case KnowledgeImportViewModel::UploadStage::uploading:
        return QStringLiteral("close");
    case KnowledgeImportViewModel::UploadStage::submitting:
        break;
    }
    return QStringLiteral("schedule");
}

QUrl KnowledgeBasePageModel::pickerFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QUrl::fromLocalFile(documents);
    return QUrl::fromLocalFile(QDir::homePath());
}

void KnowledgeBasePageModel::setDateLocale(const QLocale &locale)
{
    m_dateLocale = locale;
    _updateRecentImports();
}

void KnowledgeBasePageModel::_updateRecentImports()
{
    m_recentImports->setRows(KnowledgeImportRecentRows::rowsOf(m_imports->batches(), m_dateLocale));
}

void KnowledgeBasePageModel::triggerImport()
{
    switch (m_imports->uploadStage()) {
    case KnowledgeImportViewModel::UploadStage::idle:
        emit filePickRequested();
        return;
    case KnowledgeImportViewModel::UploadStage::preparing:
    case KnowledgeImportViewModel::UploadStage::uploading:
        m_imports->cancelUpload();
        return;
    case KnowledgeImportViewModel::UploadStage::submitting:
        return;
    }
}

void KnowledgeBasePageModel::chooseImportFiles(const QVariant &files)
{
    detach(startImport(KnowledgeImportStart::pickedFromDialog(files)), this, "knowledge import start");
}

QCoro::Task<> KnowledgeBasePageModel::startImport(QList<KnowledgeImportStart::PickedFile> picked)
{
    co_await KnowledgeImportStart::start(m_imports, m_notifications, std::move(picked));
}

void KnowledgeBasePageModel::openImportBatch(qint64 batchId)
{
    detach(reviewImportBatch(batchId), this, "knowledge import review");
}

QCoro::Task<> KnowledgeBasePageModel::reviewImportBatch(qint64 batchId)
{
    QPointer<KnowledgeBasePageModel> self = this;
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
    int remaining = int(std::clamp<qint64>(capacity.value(), 0, std::numeric_limits<int>::max()));
    QList<KnowledgeImportReviewDraft> drafts;
    while (self) {
        const auto result = co_await _presentReview(batch, remaining, drafts);
        if (!self || !result)
            co_return;
        if (result->outcome == KnowledgeImportReviewOutcome::saved) {
            m_imports->dismissBatch(batchId);
            const Result<void> refreshed = co_await m_knowledgeBase->refreshCapacitySnapshot();
            if (!refreshed.isOk())
                toast(loadFailed);
            co_return;
        }
        drafts = result->drafts;
        if (!m_router)
            co_return;
        co_await m_router->pushForResult(QStringLiteral("/knowledge-base/purchase"),
                                         QVariant::fromValue<QObject *>(m_knowledgeBase));
        if (!self)
            co_return;
        capacity = co_await m_knowledgeBase->getImportReviewRemainingCapacity();
        if (!self)
            co_return;
        if (!capacity.isOk()) {
            toast(loadFailed);
            continue;
        }
        remaining = int(std::clamp<qint64>(capacity.value(), 0, std::numeric_limits<int>::max()));
        const Result<void> refreshed = co_await m_knowledgeBase->refreshCapacitySnapshot();
        if (!self)
            co_return;
        if (!refreshed.isOk())
            toast(loadFailed);
    }
}

QCoro::Task<std::optional<KnowledgeImportReviewResult>> KnowledgeBasePageModel::_presentReview(
    KnowledgeImportBatch batch, int remainingCapacity, QList<KnowledgeImportReviewDraft> drafts)
{
    QPointer<KnowledgeBasePageModel> self = this;
    auto *review = new KnowledgeImportReviewModel(m_imports, batch, remainingCapacity, drafts, m_notifications, this);
    auto closed = Completion::create();
    m_review = review;
    m_reviewClosed = closed;
    m_reviewResult.reset();
    emit reviewRequested(review);
    co_await *closed;
    if (!self)
        co_return std::nullopt;
    m_reviewClosed.reset();
    review->deleteLater();
    co_return std::exchange(m_reviewResult, std::nullopt);
}

void KnowledgeBasePageModel::reviewClosed(KnowledgeImportReviewModel *review, const QVariant &result)
{
    if (!review || review != m_review || !m_reviewClosed)
        return;
    if (result.canConvert<KnowledgeImportReviewResult>())
        m_reviewResult = result.value<KnowledgeImportReviewResult>();
    // The loop goes on after the dialog has finished closing, not inside its handler.
    QTimer::singleShot(0, this, [closed = m_reviewClosed] { closed->complete(); });
}

void KnowledgeBasePageModel::deleteItem(int row)
{
    detach(_delete(itemId(row)), this, "knowledge-base delete");
}

QCoro::Task<> KnowledgeBasePageModel::_delete(QString id)
{
    QPointer<KnowledgeBasePageModel> self = this;
    Command1<void, QString> *command = m_knowledgeBase->deleteQaPairCommand();
    const bool startedFresh = !command->running();
    co_await command->execute(id);
    if (!self)
        co_return;
    const bool deleted = startedFresh && command->result() && command->result()->isOk();
    if (deleted)
        m_knowledgeBase->resetQaPairs();
    else if (m_notifications)
        m_notifications->showErrorToast(KnowledgeBaseItemEditor::failedMessage());
    emit deleteFinished(deleted);
}
