/*
 * Turns the state of the knowledge base into what the card shows and opens the pages and dialogs
 * that change it. The display getters compute from the knowledge base view model on demand, and
 * its signals are passed on as this model's changed. Opening a page goes through _pushThenRefresh,
 * which waits for the page to close and then reads a new capacity snapshot; a closed dialog
 * reaches the same _refresh through releaseEditor. The card is the parent of both view models, so
 * they live as long as it does.
 */
#include "ui/knowledge_base/view_models/materials_knowledge_base_card_model.h"

#include "routing/app_router.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "utils/detach.h"
#include "routing/knowledge_base_route_extras.h"

#include <algorithm>
#include <limits>

namespace {
using State = KnowledgeBaseViewModel::CapacityState;
} // namespace

MaterialsKnowledgeBaseCardModel::MaterialsKnowledgeBaseCardModel(KnowledgeBaseViewModel *knowledgeBase,
                                                                 KnowledgeImportViewModel *knowledgeImport,
                                                                 NotificationManager *notifications, QObject *parent)
    : QObject(parent), m_knowledgeBase(knowledgeBase), m_knowledgeImport(knowledgeImport),
      m_notifications(notifications)
{
    m_knowledgeBase->setParent(this);
    m_knowledgeImport->setParent(this);
    // Made after the view models are reparented; the list and the flow work on the same knowledge
    // base object as the card, so they share its state.
    m_items = new KnowledgeBaseItemListModel(m_knowledgeBase, this);
    m_importFlow = new KnowledgeImportFlow(m_knowledgeImport, m_knowledgeBase, notifications, this);
    connect(m_knowledgeBase, &KnowledgeBaseViewModel::changed, this, &MaterialsKnowledgeBaseCardModel::changed);
    // loading() and failed() also depend on the load command, so its changes have to be passed on
    // as well.
    connect(m_knowledgeBase->loadCommand(), &CommandBase::changed, this, &MaterialsKnowledgeBaseCardModel::changed);
}

MaterialsKnowledgeBaseCardModel::~MaterialsKnowledgeBaseCardModel()
{
    // Disposed here, while the card's members still exist; the children themselves are deleted
    // later, by the QObject destructor.
    m_knowledgeBase->dispose();
    m_knowledgeImport->dispose();
    // An editor dialog still open outlives the card until the next turn of the event loop.
    for (auto *open : findChildren<KnowledgeBaseItemEditor *>(Qt::FindDirectChildrenOnly)) {
        // Without a parent the editor escapes the deletion of the card's children, which would
        // otherwise happen at once.
        open->setParent(nullptr);
        open->deleteLater();
    }
}

bool MaterialsKnowledgeBaseCardModel::loading() const
{
    // A snapshot outranks the command: once there is one, a failed reload shows neither loading
    // nor failed, and the card keeps its content.
    return !m_knowledgeBase->hasCapacitySnapshot() && !m_knowledgeBase->loadCommand()->failed();
}

bool MaterialsKnowledgeBaseCardModel::failed() const
{
    return !m_knowledgeBase->hasCapacitySnapshot() && m_knowledgeBase->loadCommand()->failed();
}

bool MaterialsKnowledgeBaseCardModel::empty() const
{
    // Needs a snapshot, so a total of 0 before the first load does not count as empty.
    return m_knowledgeBase->hasCapacitySnapshot() && m_knowledgeBase->total() < 1;
}

bool MaterialsKnowledgeBaseCardModel::warn() const
{
    const State state = m_knowledgeBase->capacityState();
    return state == State::nearLimit || state == State::full;
}

int MaterialsKnowledgeBaseCardModel::limit() const
{
    // Narrowed for the int property: 3000000000 becomes 2147483647, and a negative limit becomes
    // 0.
    return int(std::clamp<qint64>(m_knowledgeBase->limit(), 0, std::numeric_limits<int>::max()));
}

QString MaterialsKnowledgeBaseCardModel::capacityNoticeText() const
{
    return knowledgeBaseCapacityNoticeText(*m_knowledgeBase);
}

bool MaterialsKnowledgeBaseCardModel::canAdd() const
{
    const State state = m_knowledgeBase->capacityState();
    // Near the limit adding is still allowed although warn() is true as well; when full, only the
    // warning remains.
    return state == State::available || state == State::nearLimit;
}

bool MaterialsKnowledgeBaseCardModel::startersActive() const
{
    return m_knowledgeBase->capacityState() == State::available;
}

QString MaterialsKnowledgeBaseCardModel::seeAllText() const
{
    return tr("All %n item(s)", nullptr, int(m_knowledgeBase->total()));
}

void MaterialsKnowledgeBaseCardModel::setRouter(AppRouter *router)
{
    // Held weakly; while there is no router, _pushThenRefresh returns without opening a page or
    // reading anything.
    m_router = router;
    m_importFlow->setRouter(router);
}

void MaterialsKnowledgeBaseCardModel::retry()
{
    m_knowledgeBase->loadCommand()->trigger();
}

void MaterialsKnowledgeBaseCardModel::seeAll()
{
    detach(_pushThenRefresh(QStringLiteral("/knowledge-base"), QVariant()), this, "materials knowledge base");
}

void MaterialsKnowledgeBaseCardModel::expandCapacity()
{
    detach(_pushThenRefresh(QStringLiteral("/knowledge-base/purchase"),
                            QVariant::fromValue(KnowledgeBasePurchaseRouteExtra{m_knowledgeBase})),
           this, "materials knowledge-base purchase");
}

KnowledgeBaseItemEditor *MaterialsKnowledgeBaseCardModel::newDialogEditor(int row, const QString &initialQuestion)
{
    std::optional<QaPair> pair;
    // Any row outside the list, not only -1, leaves the pair empty and so means a new item. The
    // initial question is used only then.
    if (row >= 0 && row < m_items->rowCount())
        pair = m_items->qaPairAt(row);
    // The card as parent is what releaseEditor checks and what the destructor searches for.
    return new KnowledgeBaseItemEditor(m_knowledgeBase, pair, pair ? QString() : initialQuestion,
                                       KnowledgeBaseItemEditor::Form::dialog, m_notifications, this);
}

void MaterialsKnowledgeBaseCardModel::releaseEditor(QObject *editor, bool changed)
{
    // An editor with another parent is left alone, but the refresh below depends on the changed
    // flag only.
    if (editor && editor->parent() == this)
        editor->deleteLater();
    if (changed)
        detach(_refresh(), this, "materials knowledge base refresh");
}

void MaterialsKnowledgeBaseCardModel::openItemPage(int row, const QString &initialQuestion)
{
    std::optional<QaPair> pair;
    if (row >= 0 && row < m_items->rowCount())
        pair = m_items->qaPairAt(row);
    const QVariant extra
        = QVariant::fromValue(KnowledgeBaseItemRouteExtra{m_knowledgeBase, pair, pair ? QString() : initialQuestion});
    detach(_pushThenRefresh(QStringLiteral("/knowledge-base/item"), extra), this, "materials knowledge-base item");
}

// Location and extra are taken by value, because the coroutine goes on after the caller's
// temporaries are gone.
QCoro::Task<> MaterialsKnowledgeBaseCardModel::_pushThenRefresh(QString location, QVariant extra)
{
    if (!m_router)
        co_return;
    QPointer<MaterialsKnowledgeBaseCardModel> self = this;
    const QVariant result = co_await m_router->pushForResult(location, extra);
    // An editor that says it changed nothing (false) needs no new snapshot.
    const bool unchanged = result.metaType() == QMetaType::fromType<bool>() && !result.toBool();
    // Only a real bool false skips the refresh. A page that returns nothing, or a value of another
    // type such as the int 0, counts as a change.
    if (self && !unchanged)
        co_await _refresh();
}

QCoro::Task<> MaterialsKnowledgeBaseCardModel::_refresh()
{
    QPointer<MaterialsKnowledgeBaseCardModel> self = this;
    const Result<void> result = co_await m_knowledgeBase->refreshCapacitySnapshot();
    // self comes first because m_notifications is a member; the manager is held weakly and may be
    // gone too.
    if (self && result.isError() && m_notifications)
        m_notifications->showErrorToast(tr("Failed to load"));
}
