#pragma once

#include "ui/knowledge_base/view_models/knowledge_base_item_editor.h"
#include "ui/knowledge_base/view_models/knowledge_base_item_list_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_flow.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppRouter;
class NotificationManager;

// The knowledge base's card on the materials hub: usage, the first items, the invitation
// with starter topics when it is empty, the two ways to add knowledge, the import button and
// the recent imports with their review. Owns the knowledge base and the import view model the hub's route made;
// every page it opens is followed by a fresh capacity snapshot.
class MaterialsKnowledgeBaseCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the materials hub")
    Q_PROPERTY(KnowledgeBaseViewModel *knowledgeBase READ knowledgeBase CONSTANT FINAL)
    Q_PROPERTY(KnowledgeImportViewModel *knowledgeImport READ knowledgeImport CONSTANT FINAL)
    // The import button, the recent batches and their review.
    Q_PROPERTY(KnowledgeImportFlow *importFlow READ importFlow CONSTANT FINAL)
    Q_PROPERTY(KnowledgeBaseItemListModel *items READ items CONSTANT FINAL)
    // No snapshot yet and the last load did not fail.
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)
    Q_PROPERTY(bool warn READ warn NOTIFY changed FINAL)
    Q_PROPERTY(int used READ used NOTIFY changed FINAL)
    Q_PROPERTY(int limit READ limit NOTIFY changed FINAL)
    Q_PROPERTY(QString capacityNoticeText READ capacityNoticeText NOTIFY changed FINAL)
    // Adding by hand: room left in a loaded knowledge base.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed FINAL)
    // The starter topics react only while the knowledge base has plenty of room.
    Q_PROPERTY(bool startersActive READ startersActive NOTIFY changed FINAL)
    Q_PROPERTY(QString seeAllText READ seeAllText NOTIFY changed FINAL)

public:
    static constexpr int kWideRows = 3;
    static constexpr int kNarrowRows = 2;

    // Takes over both view models and disposes them when it goes.
    MaterialsKnowledgeBaseCardModel(KnowledgeBaseViewModel *knowledgeBase, KnowledgeImportViewModel *knowledgeImport,
                                    NotificationManager *notifications, QObject *parent = nullptr);
    ~MaterialsKnowledgeBaseCardModel() override;

    KnowledgeBaseViewModel *knowledgeBase() const { return m_knowledgeBase; }
    KnowledgeImportViewModel *knowledgeImport() const { return m_knowledgeImport; }
    KnowledgeImportFlow *importFlow() const { return m_importFlow; }
    KnowledgeBaseItemListModel *items() const { return m_items; }
    bool loading() const;
    bool failed() const;
    bool empty() const;
    bool warn() const;
    int used() const { return m_knowledgeBase->total(); }
    int limit() const;
    QString capacityNoticeText() const;
    bool canAdd() const;
    bool startersActive() const;
    QString seeAllText() const;

    Q_INVOKABLE void setRouter(AppRouter *router);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void seeAll();
    Q_INVOKABLE void expandCapacity();
    // A dialog editor for the row's item (row -1: a new item with the initial question).
    Q_INVOKABLE KnowledgeBaseItemEditor *newDialogEditor(int row, const QString &initialQuestion);
    // The dialog closed; false: nothing changed, so nothing is read again.
    Q_INVOKABLE void releaseEditor(QObject *editor, bool changed);
    // The item page for the row's item (row -1: a new item with the initial question).
    Q_INVOKABLE void openItemPage(int row, const QString &initialQuestion);

signals:
    void changed();

private:
    QCoro::Task<> _pushThenRefresh(QString location, QVariant extra);
    QCoro::Task<> _refresh();

    KnowledgeBaseViewModel *m_knowledgeBase;
    KnowledgeImportViewModel *m_knowledgeImport;
    KnowledgeImportFlow *m_importFlow;
    KnowledgeBaseItemListModel *m_items;
    QPointer<NotificationManager> m_notifications;
    QPointer<AppRouter> m_router;
};
