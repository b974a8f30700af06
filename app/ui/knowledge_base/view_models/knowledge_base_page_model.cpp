/*
 * Joins the knowledge base, its rows and the import flow into one object for the page. State is
 * read straight from the view model, and its signals are forwarded as changed. Actions that wait,
 * such as opening another page, refreshing or deleting, run as detached coroutines that check
 * through a QPointer whether the page still exists before going on. The list is read again from
 * page 1 after the item page closes or a deletion succeeds.
 */
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"

#include "routing/app_router.h"
#include "ui/core/layout/app_layout.h"
#include "ui/core/notifications/notification_manager.h"
#include "utils/detach.h"
#include "routing/knowledge_base_route_extras.h"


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
    // At 1140 the width left is 900 and the inset 56; at 1139 it is 899 and the inset 36.
    return windowWidth - 240 >= 900 ? 56 : 36;
}

KnowledgeBasePageModel::KnowledgeBasePageModel(KnowledgeBaseViewModel *knowledgeBase,
                                               KnowledgeImportViewModel *imports, NotificationManager *notifications,
                                               QObject *parent)
    : QObject(parent), m_knowledgeBase(knowledgeBase), m_imports(imports), m_notifications(notifications)
{
    // Parenting makes this object the owner of both view models, so QObject deletes them after the
    // destructor body has run.
    m_knowledgeBase->setParent(this);
    m_imports->setParent(this);
    m_items = new KnowledgeBaseItemListModel(m_knowledgeBase, this);
    m_importFlow = new KnowledgeImportFlow(m_imports, m_knowledgeBase, notifications, this);
    connect(m_knowledgeBase, &KnowledgeBaseViewModel::changed, this, &KnowledgeBasePageModel::changed);
    // loading and loadFailed are read from the command, so its own changes must also reach the
    // bindings that listen to changed.
    connect(m_knowledgeBase->loadCommand(), &CommandBase::changed, this, &KnowledgeBasePageModel::changed);
}

KnowledgeBasePageModel::~KnowledgeBasePageModel()
{
    m_imports->dispose();
    // Silences the knowledge base's changed signal before QObject deletes it as a child of this
    // page.
    m_knowledgeBase->dispose();
    // An item dialog still open goes with the page after this: its editor outlives it until
    // the next turn of the event loop (it saves nothing more, its knowledge base is gone).
    for (auto *open : findChildren<KnowledgeBaseItemEditor *>(Qt::FindDirectChildrenOnly)) {
        // Clearing the parent takes the editor out of the children that QObject deletes right
        // after this body. The loop walks a separate list, so reparenting does not disturb it.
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
    // Until a first snapshot has loaded the room is unknown, so loading refuses an addition just
    // as full does.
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
    // A retry under way hides the failure of the run before it.
    return !loading() && m_knowledgeBase->loadCommand()->failed();
}

void KnowledgeBasePageModel::setRouter(AppRouter *router)
{
    m_router = router;
    m_importFlow->setRouter(router);
}

KnowledgeBaseItemEditor *KnowledgeBasePageModel::newDialogEditor(int row)
{
    // A row outside the list leaves the pair empty, which stands for a new item. The editor gets a
    // copy, so a later sync of the rows cannot change what it was opened with.
    std::optional<QaPair> pair;
    if (row >= 0 && row < m_items->rowCount())
        pair = m_items->qaPairAt(row);
    return new KnowledgeBaseItemEditor(m_knowledgeBase, pair, QString(), KnowledgeBaseItemEditor::Form::dialog,
                                       m_notifications, this);
}

void KnowledgeBasePageModel::releaseEditor(QObject *editor)
{
    // Only an editor still parented to this page is released; null and foreign objects are
    // ignored. deleteLater lets the calling handler finish first.
    if (editor && editor->parent() == this)
        editor->deleteLater();
}

void KnowledgeBasePageModel::openItemPage(int row)
{
    // The item is copied before the navigation starts, because the row may hold another item once
    // the list changes.
    std::optional<QaPair> pair;
    if (row >= 0 && row < m_items->rowCount())
        pair = m_items->qaPairAt(row);
    detach(_openItemPage(pair), this, "knowledge-base item page");
}

QCoro::Task<> KnowledgeBasePageModel::_openItemPage(std::optional<QaPair> pair)
{
    if (!m_router)
        co_return;
    // The page can be destroyed while the coroutine waits for the pushed page, so members are
    // touched again only after this pointer is tested.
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
    const QVariant extra = QVariant::fromValue(KnowledgeBasePurchaseRouteExtra{m_knowledgeBase});
    co_await m_router->pushForResult(QStringLiteral("/knowledge-base/purchase"), extra);
    // The limit may have grown and the points shrunk on the purchase page, so both are read again
    // whatever its result was.
    if (self)
        co_await refresh();
}

QCoro::Task<> KnowledgeBasePageModel::refresh()
{
    QPointer<KnowledgeBasePageModel> self = this;
    // Both together; only the capacity's outcome is reported.
    auto batches = m_imports->refreshBatches();
    // The batch task has already started when this wait begins, so the two reads overlap instead
    // of running one after the other.
    const Result<void> snapshot = co_await m_knowledgeBase->refreshCapacitySnapshot();
    (void)co_await batches;
    // The page is tested first, since m_notifications is one of its members.
    if (self && !snapshot.isOk() && m_notifications)
        m_notifications->showErrorToast(KnowledgeImportStart::loadFailedMessage());
}

void KnowledgeBasePageModel::deleteItem(int row)
{
    // The row is turned into an id at once; a reload while the deletion runs could put another
    // item there.
    detach(_delete(itemId(row)), this, "knowledge-base delete");
}

QCoro::Task<> KnowledgeBasePageModel::_delete(QString id)
{
    QPointer<KnowledgeBasePageModel> self = this;
    Command1<void, QString> *command = m_knowledgeBase->deleteQaPairCommand();
    // Read before execute: if a deletion was already running, the command's result may belong to
    // that one and must not count as success for this id.
    const bool startedFresh = !command->running();
    co_await command->execute(id);
    if (!self)
        co_return;
    // A missing result counts as a failure, the same as an error result.
    const bool deleted = startedFresh && command->result() && command->result()->isOk();
    if (deleted)
        m_knowledgeBase->resetQaPairs();
    else if (m_notifications)
        m_notifications->showErrorToast(KnowledgeBaseItemEditor::failedMessage());
    // Sent after success and failure alike, so a waiting dialog gets its answer as long as the
    // page exists.
    emit deleteFinished(deleted);
}
