#pragma once

#include "domain/models/interview/knowledge_import.h"
#include "routing/route_leave_check.h"
#include "ui/core/models/row_list_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

class KnowledgeImportViewModel;
class NotificationManager;

// One reviewed candidate as the review hands it back: current texts (untrimmed), the
// selection, and what they were when the candidate was extracted and first opened.
struct KnowledgeImportReviewDraft {
    QString question;
    QString answer;
    QString evidence;
    bool selected = false;
    QString initialQuestion;
    QString initialAnswer;
    bool initialSelected = false;

    bool hasChanges() const
    {
        return selected != initialSelected || question != initialQuestion || answer != initialAnswer;
    }
    bool operator==(const KnowledgeImportReviewDraft &) const = default;
};

enum class KnowledgeImportReviewOutcome { saved, needCapacity };

// How a review ended with an outcome: every draft of the batch, selected or not, in order.
struct KnowledgeImportReviewResult {
    KnowledgeImportReviewOutcome outcome = KnowledgeImportReviewOutcome::saved;
    QList<KnowledgeImportReviewDraft> drafts;
};
Q_DECLARE_METATYPE(KnowledgeImportReviewResult)

// One row of the review's list. The position is the row's identity.
struct KnowledgeImportReviewRow {
    int rowIndex = 0;
    QString title; // the trimmed question, or "Question" and the position from 1
    QString question;
    QString answer;
    QString evidence;
    bool hasEvidence = false;
    bool selected = false;
    bool expanded = false;
    bool operator==(const KnowledgeImportReviewRow &) const = default;
};

// The review of a succeeded batch's candidates before they enter the knowledge base: which
// to save (never more than the remaining capacity), their edited texts, and the save through
// the import view model. It ends with completed(result) for an outcome, or closeRequested()
// to close without one (after asking when there are unsaved changes). As a page, a navigation
// that would take it away with unsaved changes (a quit) puts the same question first.
class KnowledgeImportReviewModel : public QObject, public RouteLeaveCheck {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveCheck)
    QML_ELEMENT
    QML_UNCREATABLE("Made by the import view model's opener")
    Q_PROPERTY(RowListModel *rows READ rows CONSTANT FINAL)
    Q_PROPERTY(QString sourceFileName READ sourceFileName CONSTANT FINAL)
    Q_PROPERTY(int extractedCount READ extractedCountForQml CONSTANT FINAL)
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool qualityIsClear READ qualityIsClear CONSTANT FINAL)
    Q_PROPERTY(int warningCount READ warningCount CONSTANT FINAL)
    Q_PROPERTY(QString warningsPreview READ warningsPreview CONSTANT FINAL)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed FINAL)
    Q_PROPERTY(int remainingCapacity READ remainingCapacity CONSTANT FINAL)
    Q_PROPERTY(int selectionLimit READ selectionLimit CONSTANT FINAL)
    Q_PROPERTY(bool overCapacity READ overCapacity NOTIFY changed FINAL)
    Q_PROPERTY(bool showsCapacityNotice READ showsCapacityNotice NOTIFY changed FINAL)
    Q_PROPERTY(QString toggleAllLabel READ toggleAllLabel NOTIFY changed FINAL)
    Q_PROPERTY(bool canToggleAll READ canToggleAll NOTIFY changed FINAL)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed FINAL)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY changed FINAL)
    Q_PROPERTY(int expandedIndex READ expandedIndex NOTIFY changed FINAL)
    // Saves the selected candidates; while it runs the review does not change.
    Q_PROPERTY(CommandBase *save READ saveCommand CONSTANT FINAL)
public:
    static constexpr qsizetype kMaxQuestionCodePoints = 200;
    static constexpr qsizetype kMaxAnswerCodePoints = 1000;

    KnowledgeImportReviewModel(KnowledgeImportViewModel *viewModel, KnowledgeImportBatch batch, int remainingCapacity,
                               QList<KnowledgeImportReviewDraft> initialDrafts, NotificationManager *notifications,
                               QObject *parent = nullptr);

    RowListModel *rows() const { return m_rows; }
    QString sourceFileName() const;
    qint64 extractedCount() const;
    int extractedCountForQml() const { return int(std::min<qint64>(extractedCount(), std::numeric_limits<int>::max())); }
    QString qualityLabel() const;
    bool qualityIsClear() const;
    int warningCount() const { return int(m_batch.warnings.size()); }
    QString warningsPreview() const;
    int selectedCount() const;
    int remainingCapacity() const { return m_remainingCapacity; }
    int selectionLimit() const;
    bool overCapacity() const { return m_remainingCapacity < selectedCount(); }
    bool showsCapacityNotice() const { return overCapacity() || m_remainingCapacity == 0; }
    QString toggleAllLabel() const;
    bool canToggleAll() const { return !_saving() && selectionLimit() > 0; }
    bool canSave() const { return !_saving() && selectedCount() > 0 && !overCapacity(); }
    bool hasUnsavedChanges() const;
    // -1 when no row is expanded.
    int expandedIndex() const { return m_expandedIndex.value_or(-1); }
    bool isCompleted() const { return m_allowPop; }
    const QList<KnowledgeImportReviewDraft> &drafts() const { return m_drafts; }

    // Ticking past the selection limit shows the capacity toast and changes nothing.
    Q_INVOKABLE void setSelected(int index, bool selected);
    Q_INVOKABLE void toggleAll();
    // Expands the row, collapsing the one that was; collapses it when it was expanded.
    Q_INVOKABLE void toggleExpanded(int index);
    Q_INVOKABLE void setQuestion(int index, const QString &text);
    Q_INVOKABLE void setAnswer(int index, const QString &text);
    // The editor's first text of a row's field.
    Q_INVOKABLE QString questionText(int index) const;
    Q_INVOKABLE QString answerText(int index) const;
    Command0<void> *saveCommand() const { return m_save; }
    // The save command's run.
    QCoro::Task<> saveSelected();
    // Completes with needCapacity.
    Q_INVOKABLE void purchase();
    // Cancel, back, close or escape: closes at once without changes, else asks first
    // (confirmCloseRequested); ignored while saving or asking.
    Q_INVOKABLE void requestClose();
    // The answer to the unsaved-changes prompt: discard closes without a result.
    Q_INVOKABLE void answerClose(bool discard);
    // Completed or without changes: yes at once; saving: no. Else the unsaved-changes prompt,
    // whose Discard lets the page go.
    QCoro::Task<bool> mayLeave() override;

signals:
    void changed();
    void completed(const QVariant &result); // a KnowledgeImportReviewResult
    void closeRequested();
    void confirmCloseRequested();
    // The field that should take the focus: the question's, or the answer's.
    void focusRequested(int index, bool question);

private:
    QCoro::Task<Result<void>> _save();
    bool _saving() const { return m_save->running(); }
    void _complete(KnowledgeImportReviewOutcome outcome);
    void _refresh();
    void _expandAndFocus(int index, bool question);
    bool _validIndex(int index) const { return index >= 0 && index < m_drafts.size(); }

    QPointer<KnowledgeImportViewModel> m_viewModel;
    KnowledgeImportBatch m_batch;
    int m_remainingCapacity;
    QList<KnowledgeImportReviewDraft> m_drafts;
    QPointer<NotificationManager> m_notifications;
    RowList<KnowledgeImportReviewRow> *m_rows;
    std::optional<int> m_expandedIndex;
    Command0<void> *m_save;
    bool m_allowPop = false;
    bool m_isConfirmingClose = false;
    // Put by navigations that ask this page; answered "stay" when this goes.
    LeaveQuestion m_leaveQuestion;
};
