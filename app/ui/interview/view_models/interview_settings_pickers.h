#pragma once

#include "domain/models/interview/interview_edge_node.h"
#include "ui/core/models/row_list_model.h"
#include "utils/command.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class CopilotViewModel;

// Rows of the interview pickers; the first member identifies the row.
namespace interview_pickers {

struct LanguageRow {
    QString key; // "language-" and the code
    QString code;
    QString label;
    bool marked = false;
    bool recommended = false;
    bool operator==(const LanguageRow &) const = default;
};

struct ModelTierRow {
    QString id;
    QString label;
    QString shortLabel;
    QString description;
    bool marked = false;
    bool operator==(const ModelTierRow &) const = default;
};

struct ResumeRow {
    QString id;
    QString title;
    QString updated;
    bool marked = false;
    bool operator==(const ResumeRow &) const = default;
};

// The main server (empty node id and region) or a node.
struct EdgeRow {
    QString key; // "edge-node-main" or "edge-node-<id>-<region>"
    QString latencyKey;
    QString nodeId;
    QString region;
    bool main = false;
    QString name;
    QString rateLine;
    QString latencyText;
    QColor latencyBackground;
    QColor latencyColor;
    bool measuring = false;
    bool selected = false;
    bool enabled = true;
    bool operator==(const EdgeRow &) const = default;
};

struct InstructionRow {
    QString id;
    QString name;
    QString description;
    bool current = false;
    bool operator==(const InstructionRow &) const = default;
};

} // namespace interview_pickers

// What the interview pickers, the answer-prompt editor, the region picker, the terms
// editor and the in-session menu read of one CopilotViewModel, as rows for QML, and the
// operations they call on it. It keeps no settings of its own: every value is read from the
// view model, and `changed` follows its stateChanged.
class InterviewSettingsPickers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CopilotViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged FINAL)
    // Languages: rows key, code, label, marked, recommended.
    Q_PROPERTY(RowListModel *speechLanguageRows READ speechLanguageRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *translationRows READ translationRows CONSTANT FINAL)
    Q_PROPERTY(bool translationOff READ translationOff NOTIFY changed FINAL)
    Q_PROPERTY(QString catalogMessage READ catalogMessage NOTIFY changed FINAL)
    Q_PROPERTY(bool catalogRetryVisible READ catalogRetryVisible NOTIFY changed FINAL)
    Q_PROPERTY(bool catalogRetryEnabled READ catalogRetryEnabled NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *reloadLanguages READ reloadLanguagesCommand CONSTANT FINAL)
    // Answer model: rows tierId, label, shortLabel, description, marked.
    Q_PROPERTY(bool hasModelTier READ hasModelTier NOTIFY changed FINAL)
    Q_PROPERTY(RowListModel *modelTierRows READ modelTierRows CONSTANT FINAL)
    Q_PROPERTY(QString modelTierLabel READ modelTierLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString modelTierShortLabel READ modelTierShortLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString modelTierDescription READ modelTierDescription NOTIFY changed FINAL)
    // Resumes: rows resumeId, title, updated, marked.
    Q_PROPERTY(RowListModel *resumeRows READ resumeRows CONSTANT FINAL)
    Q_PROPERTY(bool hasMoreResumes READ hasMoreResumes NOTIFY changed FINAL)
    Q_PROPERTY(bool hasResume READ hasResume NOTIFY changed FINAL)
    // The list could not be read and holds nothing: the picker says so, never that there are
    // no resumes, and reads the first page again (opening it or its Retry).
    Q_PROPERTY(bool resumesFailed READ resumesFailed NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *reloadResumes READ reloadResumesCommand CONSTANT FINAL)
    // Regions: the main server (always one row), then the nodes in service order. Rows key,
    // latencyKey, nodeId, region, main, name, rateLine, latencyText, latencyBackground,
    // latencyColor, measuring, selected, enabled.
    Q_PROPERTY(RowListModel *mainEdgeRows READ mainEdgeRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *edgeNodeRows READ edgeNodeRows CONSTANT FINAL)
    Q_PROPERTY(bool edgeBusy READ edgeBusy NOTIFY changed FINAL)
    // Reloads the nodes, then measures (edgeBusy until the pass ends); one at a time from
    // here. Results of a pass still running when the picker closes are dropped
    // (stopEdgeMeasurement).
    Q_PROPERTY(CommandBase *refreshEdgeNodes READ refreshEdgeNodesCommand CONSTANT FINAL)
    Q_PROPERTY(bool edgeNodesFirstLoad READ edgeNodesFirstLoad NOTIFY changed FINAL)
    Q_PROPERTY(bool edgeNodesFailed READ edgeNodesFailed NOTIFY changed FINAL)
    // Answer prompts: rows instructionId, name, description, current (current by id).
    Q_PROPERTY(RowListModel *instructionRows READ instructionRows CONSTANT FINAL)
    Q_PROPERTY(QString currentInstructionId READ currentInstructionId NOTIFY changed FINAL)
    Q_PROPERTY(QString currentInstructionName READ currentInstructionName NOTIFY changed FINAL)
    Q_PROPERTY(QString currentInstructionDescription READ currentInstructionDescription NOTIFY changed FINAL)
    Q_PROPERTY(bool hasCurrentInstruction READ hasCurrentInstruction NOTIFY changed FINAL)
    // Answer-prompt actions. select takes an id (empty: the default style), remove an id, save
    // {editedId (empty: a new prompt), name, content}; save's errorText is the editor's line.
    Q_PROPERTY(CommandBase *selectInstruction READ selectInstructionCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *saveInstruction READ saveInstructionCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *removeInstruction READ removeInstructionCommand CONSTANT FINAL)
    // Professional terms.
    Q_PROPERTY(QString savedHotwordsText READ savedHotwordsText NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsLoading READ hotwordsLoading NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsBusy READ hotwordsBusy NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsSaving READ hotwordsSaving NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsGenerating READ hotwordsGenerating NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsFailed READ hotwordsFailed NOTIFY changed FINAL)
    Q_PROPERTY(CommandBase *reloadHotwords READ reloadHotwordsCommand CONSTANT FINAL)
    // Takes the draft; refuses terms over the limits with the limit's text.
    Q_PROPERTY(CommandBase *saveHotwords READ saveHotwordsCommand CONSTANT FINAL)
    // Takes the draft; on success generatedDraft holds the draft merged with the suggestions.
    Q_PROPERTY(CommandBase *generateHotwords READ generateHotwordsCommand CONSTANT FINAL)
    Q_PROPERTY(QString generatedDraft READ generatedDraft NOTIFY changed FINAL)

public:
    explicit InterviewSettingsPickers(QObject *parent = nullptr);
    ~InterviewSettingsPickers() override;

    CopilotViewModel *viewModel() const { return m_vm; }
    void setViewModel(CopilotViewModel *vm);

    RowList<interview_pickers::LanguageRow> *speechLanguageRows() const { return m_speechLanguageRows; }
    RowList<interview_pickers::LanguageRow> *translationRows() const { return m_translationRows; }
    bool translationOff() const;
    QString catalogMessage() const;
    bool catalogRetryVisible() const;
    bool catalogRetryEnabled() const;
    bool hasModelTier() const;
    RowList<interview_pickers::ModelTierRow> *modelTierRows() const { return m_modelTierRows; }
    QString modelTierLabel() const;
    QString modelTierShortLabel() const;
    QString modelTierDescription() const;
    RowList<interview_pickers::ResumeRow> *resumeRows() const { return m_resumeRows; }
    bool hasMoreResumes() const;
    bool hasResume() const;
    bool resumesFailed() const;
    RowList<interview_pickers::EdgeRow> *mainEdgeRows() const { return m_mainEdgeRows; }
    RowList<interview_pickers::EdgeRow> *edgeNodeRows() const { return m_edgeNodeRows; }
    bool edgeBusy() const;
    bool edgeNodesFirstLoad() const;
    bool edgeNodesFailed() const;
    RowList<interview_pickers::InstructionRow> *instructionRows() const { return m_instructionRows; }
    QString currentInstructionId() const;
    QString currentInstructionName() const;
    QString currentInstructionDescription() const;
    bool hasCurrentInstruction() const;
    QString savedHotwordsText() const;
    bool hotwordsLoading() const;
    bool hotwordsBusy() const { return hotwordsSaving() || hotwordsGenerating(); }
    bool hotwordsSaving() const;
    bool hotwordsGenerating() const;
    bool hotwordsFailed() const;
    QString generatedDraft() const { return m_generatedDraft; }

    // What a save of an answer prompt takes.
    struct InstructionDraft {
        QString editedId; // empty: a new prompt
        QString name;
        QString content;
    };
    Command0<void> *reloadLanguagesCommand() const { return m_reloadLanguages; }
    Command0<void> *reloadResumesCommand() const { return m_reloadResumes; }
    Command0<void> *refreshEdgeNodesCommand() const { return m_refreshEdgeNodes; }
    Command1<bool, QString> *selectInstructionCommand() const { return m_selectInstruction; }
    Command1<bool, InstructionDraft> *saveInstructionCommand() const { return m_saveInstruction; }
    Command1<bool, QString> *removeInstructionCommand() const { return m_removeInstruction; }
    Command0<QList<InterviewHotword>> *reloadHotwordsCommand() const { return m_reloadHotwords; }
    Command1<QList<InterviewHotword>, QString> *saveHotwordsCommand() const { return m_saveHotwords; }
    Command1<QString, QString> *generateHotwordsCommand() const { return m_generateHotwords; }

    // Languages; the view model refuses what the session or the catalogue does not allow.
    Q_INVOKABLE void selectSpeechLanguage(const QString &code);
    // A code sets the target, "off" switches translation off, an empty text changes nothing
    // (the dialog was dismissed).
    Q_INVOKABLE void applyTranslationSelection(const QString &selection);
    Q_INVOKABLE void selectModelTier(const QString &tierId);
    Q_INVOKABLE void loadMoreResumes();
    Q_INVOKABLE void setKnowledgeBaseEnabled(bool enabled);
    Q_INVOKABLE void setAutoJumpToNewQuestion(bool enabled);
    Q_INVOKABLE void setShowTranslation(int mode);

    Q_INVOKABLE void stopEdgeMeasurement();
    // The main server (empty id) or a healthy, ready node; false when nothing may be chosen.
    Q_INVOKABLE bool selectEdgeNode(const QString &nodeId, const QString &region);

signals:
    void viewModelChanged();
    void changed();

private:
    // Brings every row list in step with the view model.
    void refreshRows();
    QList<interview_pickers::LanguageRow> languageRows(bool translationMode) const;
    QList<interview_pickers::ModelTierRow> modelTierRowValues() const;
    QList<interview_pickers::ResumeRow> resumeRowValues() const;
    QList<interview_pickers::EdgeRow> edgeRowValues() const; // the main server first
    QList<interview_pickers::InstructionRow> instructionRowValues() const;
    QCoro::Task<Result<void>> _reloadLanguages();
    QCoro::Task<Result<void>> _reloadResumes();
    QCoro::Task<Result<void>> _refreshEdgeNodes();
    QCoro::Task<Result<bool>> _selectInstruction(QString id);
    QCoro::Task<Result<bool>> _saveInstruction(InstructionDraft draft);
    QCoro::Task<Result<bool>> _removeInstruction(QString id);
    QCoro::Task<Result<QList<InterviewHotword>>> _saveHotwords(QString draft);
    QCoro::Task<Result<QString>> _generateHotwords(QString draft);

    QPointer<CopilotViewModel> m_vm;
    QMetaObject::Connection m_vmConnection;
    // A latency pass this picker started and has not stopped.
    bool m_measuring = false;
    quint64 m_edgeGeneration = 0;
    QString m_generatedDraft;
    RowList<interview_pickers::LanguageRow> *m_speechLanguageRows;
    RowList<interview_pickers::LanguageRow> *m_translationRows;
    RowList<interview_pickers::ModelTierRow> *m_modelTierRows;
    RowList<interview_pickers::ResumeRow> *m_resumeRows;
    RowList<interview_pickers::EdgeRow> *m_mainEdgeRows;
    RowList<interview_pickers::EdgeRow> *m_edgeNodeRows;
    RowList<interview_pickers::InstructionRow> *m_instructionRows;
    Command0<void> *m_reloadLanguages;
    Command0<void> *m_reloadResumes;
    Command0<void> *m_refreshEdgeNodes;
    Command1<bool, QString> *m_selectInstruction;
    Command1<bool, InstructionDraft> *m_saveInstruction;
    Command1<bool, QString> *m_removeInstruction;
    Command0<QList<InterviewHotword>> *m_reloadHotwords;
    Command1<QList<InterviewHotword>, QString> *m_saveHotwords;
    Command1<QString, QString> *m_generateHotwords;
};
