#pragma once

#include "ui/knowledge_base/view_models/knowledge_base_item_editor.h"
#include "ui/knowledge_base/view_models/knowledge_base_item_list_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppRouter;
class NotificationManager;

// The knowledge base's card on the materials hub: usage, the first items, the invitation
// with starter topics when it is empty, the two ways to add knowledge and the import
// button's state. Owns the knowledge base and the import view model the hub's route made;
// every page it opens is followed by a fresh capacity snapshot.
class MaterialsKnowledgeBaseCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the materials hub")
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder CONSTANT FINAL)
    Q_PROPERTY(KnowledgeBaseViewModel *knowledgeBase READ knowledgeBase CONSTANT FINAL)
    Q_PROPERTY(KnowledgeImportViewModel *knowledgeImport READ knowledgeImport CONSTANT FINAL)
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
    Q_PROPERTY(QString importLabel READ importLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString importIcon READ importIcon NOTIFY changed FINAL)
    Q_PROPERTY(bool importEnabled READ importEnabled NOTIFY changed FINAL)

public:
    static constexpr int kWideRows = 3;
    static constexpr int kNarrowRows = 2;

    // Takes over both view models and disposes them when it goes.
    MaterialsKnowledgeBaseCardModel(KnowledgeBaseViewModel *knowledgeBase, KnowledgeImportViewModel *knowledgeImport,
                                    NotificationManager *notifications, QObject *parent = nullptr);
    ~MaterialsKnowledgeBaseCardModel() override;

    KnowledgeBaseViewModel *knowledgeBase() const { return m_knowledgeBase; }
    KnowledgeImportViewModel *knowledgeImport() const { return m_knowledgeImport; }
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
    QString importLabel() const;
    QString importIcon() const;
    bool importEnabled() const;

    // The import button's label for the upload stage.
    static QString importActionLabel(const KnowledgeImportViewModel &knowledgeImport);

    Q_INVOKABLE void setRouter(AppRouter *router);
    Q_INVOKABLE void retry();
    // Idle: asks for the file picker (importRequested); uploading: cancels it.
    Q_INVOKABLE void importOrCancel();
    // The picker's choice: checked, read and imported, or refused with a toast.
    Q_INVOKABLE void chooseImportFiles(const QVariant &files);
    // Where the picker opens: the knowledge base page's folder.
    static QUrl pickerFolder();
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
    void importRequested();

private:
    QCoro::Task<> _pushThenRefresh(QString location, QVariant extra);
    QCoro::Task<> _refresh();

    KnowledgeBaseViewModel *m_knowledgeBase;
    KnowledgeImportViewModel *m_knowledgeImport;
    KnowledgeBaseItemListModel *m_items;
    QPointer<NotificationManager> m_notifications;
    QPointer<AppRouter> m_router;
};
