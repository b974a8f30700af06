#pragma once

#include "ui/knowledge_base/view_models/knowledge_base_item_editor.h"
#include "ui/knowledge_base/view_models/knowledge_base_item_list_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_flow.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"

#include <QObject>
#include <algorithm>
#include <limits>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppRouter;
class NotificationManager;

// The capacity notice of the knowledge-base pages: full, or how many items still fit (0
// before a snapshot has loaded), with the pack's fixed terms.
QString knowledgeBaseCapacityNoticeText(const KnowledgeBaseViewModel &viewModel);
// The pages' horizontal inset for a window width: 20 below the sidebar layout, 56 from
// 1140 px, 36 between.
double knowledgeBasePageInset(double windowWidth);

// The "/knowledge-base" page for one visit: the knowledge base with its item rows, the
// capacity notice, and the item editors it opens (a dialog on wide windows, the item page
// on narrow ones, after which the list reloads from page 1); file imports with their recent
// batches, and the review of a finished batch with the capacity purchase in between.
class KnowledgeBasePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(KnowledgeBaseViewModel *knowledgeBase READ knowledgeBase CONSTANT FINAL)
    Q_PROPERTY(KnowledgeBaseItemListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(QString capacityNoticeText READ capacityNoticeText NOTIFY changed FINAL)
    Q_PROPERTY(bool warn READ warn NOTIFY changed FINAL)
    Q_PROPERTY(int limit READ limit NOTIFY changed FINAL)
    // A snapshot with room: adding by hand is allowed.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed FINAL)
    // The import button, the recent batches and their review.
    Q_PROPERTY(KnowledgeImportFlow *importFlow READ importFlow CONSTANT FINAL)

public:
    // Takes over both view models and disposes them when it goes.
    KnowledgeBasePageModel(KnowledgeBaseViewModel *knowledgeBase, KnowledgeImportViewModel *imports,
                           NotificationManager *notifications, QObject *parent = nullptr);
    ~KnowledgeBasePageModel() override;

    KnowledgeBaseViewModel *knowledgeBase() const { return m_knowledgeBase; }
    KnowledgeBaseItemListModel *items() const { return m_items; }
    QString capacityNoticeText() const { return knowledgeBaseCapacityNoticeText(*m_knowledgeBase); }
    bool warn() const;
    int limit() const { return int(std::clamp<qint64>(m_knowledgeBase->limit(), 0, std::numeric_limits<int>::max())); }
    bool canAdd() const;
    bool loading() const;
    bool loadFailed() const;
    KnowledgeImportFlow *importFlow() const { return m_importFlow; }
    // The page hands over its router for the item page and the purchase page.
    Q_INVOKABLE void setRouter(AppRouter *router);
    Q_INVOKABLE double pageInset(double windowWidth) const { return knowledgeBasePageInset(windowWidth); }
    // A dialog editor for the row's item (row -1: a new item), until released.
    Q_INVOKABLE KnowledgeBaseItemEditor *newDialogEditor(int row);
    Q_INVOKABLE void releaseEditor(QObject *editor);
    // The item page for the row's item (row -1: a new item); the list reloads when it closes.
    Q_INVOKABLE void openItemPage(int row);
    // After a successful save or deletion.
    Q_INVOKABLE void reload();
    // The capacity purchase page over this knowledge base; the capacity is read again after.
    Q_INVOKABLE void openPurchase();
    // Deletes the row's item; Ok(true) once deleted, the list then reloads from page 1.
    Q_INVOKABLE void deleteItem(int row);
    Q_INVOKABLE QString itemId(int row) const { return m_items->qaPairAt(row).id; }
    // The capacity and the recent batches again; a failed capacity read shows the toast.
    QCoro::Task<> refresh();

signals:
    void changed();
    // The deletion asked for ended; the dialog closes on success.
    void deleteFinished(bool deleted);

private:
    QCoro::Task<> _openItemPage(std::optional<QaPair> pair);
    QCoro::Task<> _openPurchase();
    QCoro::Task<> _delete(QString id);

    KnowledgeBaseViewModel *m_knowledgeBase;
    KnowledgeBaseItemListModel *m_items;
    KnowledgeImportViewModel *m_imports;
    KnowledgeImportFlow *m_importFlow;
    QPointer<NotificationManager> m_notifications;
    QPointer<AppRouter> m_router;
};
