#pragma once

#include "ui/core/models/row_list_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_review_model.h"
#include "ui/knowledge_base/view_models/knowledge_import_start.h"
#include "ui/knowledge_base/view_models/knowledge_import_view_model.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppRouter;
class Completion;
class KnowledgeBaseViewModel;
class NotificationManager;

// The knowledge import as the knowledge base page and the materials card both offer it: the
// import button (label, icon, start or cancel), the picker's choice checked and imported, the
// recent batches' rows, and the review of a finished batch with the capacity purchase in
// between. The review is a dialog on expanded windows and a page below them. Holds both view
// models of its owner without owning them.
class KnowledgeImportFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the knowledge base page and the materials card")
    Q_PROPERTY(KnowledgeImportViewModel *importViewModel READ importViewModel CONSTANT FINAL)
    Q_PROPERTY(RowListModel *recentImports READ recentImports CONSTANT FINAL)
    Q_PROPERTY(QString importLabel READ importLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString importIcon READ importIcon NOTIFY changed FINAL)
    // False while the import is submitting.
    Q_PROPERTY(bool importEnabled READ importEnabled NOTIFY changed FINAL)
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder CONSTANT FINAL)
    // The window's layout: reviews open in a dialog when expanded, on a page otherwise.
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged FINAL)

public:
    static constexpr auto kReviewLocation = "/knowledge-base/import-review";

    KnowledgeImportFlow(KnowledgeImportViewModel *imports, KnowledgeBaseViewModel *knowledgeBase,
                        NotificationManager *notifications, QObject *parent);
    ~KnowledgeImportFlow() override;

    KnowledgeImportViewModel *importViewModel() const { return m_imports; }
    RowListModel *recentImports() const { return m_recentImports; }
    QString importLabel() const;
    QString importIcon() const;
    bool importEnabled() const;
    // Documents when there is such a folder, else home.
    static QUrl pickerFolder();
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // The locale of the dates shown, the active language's.
    void setDateLocale(const QLocale &locale);
    void setRouter(AppRouter *router);

    // The import button: the file picker when idle (filePickRequested), cancels while
    // preparing or uploading, nothing while submitting.
    Q_INVOKABLE void triggerImport();
    // The picker's choice: checked, read and imported, or refused with a toast.
    Q_INVOKABLE void chooseImportFiles(const QVariant &files);
    QCoro::Task<> startImport(QList<KnowledgeImportStart::PickedFile> picked);
    // Loads the batch and runs its review until saved or left; reviews ask for more
    // capacity through the purchase page and then reopen with their drafts.
    Q_INVOKABLE void openImportBatch(qint64 batchId);
    QCoro::Task<> reviewImportBatch(qint64 batchId);
    // The review dialog closed, with a KnowledgeImportReviewResult or nothing.
    Q_INVOKABLE void reviewClosed(KnowledgeImportReviewModel *review, const QVariant &result);
    // A recent-imports section shown and gone: the batches are followed while one is shown
    // (a screen may build the next before the last goes).
    Q_INVOKABLE void sectionShown();
    Q_INVOKABLE void sectionGone();

signals:
    void changed();
    void expandedChanged();
    void filePickRequested();
    // Shown in a dialog until it closes, then handed back through reviewClosed().
    void reviewRequested(KnowledgeImportReviewModel *review);

private:
    void _updateRecentImports();
    QCoro::Task<std::optional<KnowledgeImportReviewResult>> _presentReview(KnowledgeImportBatch batch,
                                                                           int remainingCapacity,
                                                                           QList<KnowledgeImportReviewDraft> drafts);

    KnowledgeImportViewModel *m_imports;
    KnowledgeBaseViewModel *m_knowledgeBase;
    RowList<KnowledgeImportRecentRow> *m_recentImports;
    QLocale m_dateLocale{QLocale::English, QLocale::UnitedStates};
    bool m_expanded = true;
    int m_sectionsShown = 0;
    // The dialog shown, with what it ended with.
    QPointer<KnowledgeImportReviewModel> m_review;
    std::shared_ptr<Completion> m_reviewClosed;
    std::optional<KnowledgeImportReviewResult> m_reviewResult;
    QPointer<NotificationManager> m_notifications;
    QPointer<AppRouter> m_router;
};
