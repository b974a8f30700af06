#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class CopilotViewModel;

// What the interview pickers, the answer-prompt editor, the region picker, the terms
// editor and the in-session menu read of one CopilotViewModel, as rows for QML, and the
// operations they call on it. It keeps no settings of its own: every value is read from the
// view model, and `changed` follows its stateChanged.
class InterviewSettingsPickers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CopilotViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged FINAL)
    // Languages: rows {key, code, label, marked, recommended}.
    Q_PROPERTY(QVariantList speechLanguageRows READ speechLanguageRows NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList translationRows READ translationRows NOTIFY changed FINAL)
    Q_PROPERTY(bool translationOff READ translationOff NOTIFY changed FINAL)
    Q_PROPERTY(QString catalogMessage READ catalogMessage NOTIFY changed FINAL)
    Q_PROPERTY(bool catalogRetryVisible READ catalogRetryVisible NOTIFY changed FINAL)
    Q_PROPERTY(bool catalogRetryEnabled READ catalogRetryEnabled NOTIFY changed FINAL)
    // Answer model: rows {id, label, shortLabel, description, marked}.
    Q_PROPERTY(bool hasModelTier READ hasModelTier NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList modelTierRows READ modelTierRows NOTIFY changed FINAL)
    Q_PROPERTY(QString modelTierLabel READ modelTierLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString modelTierShortLabel READ modelTierShortLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString modelTierDescription READ modelTierDescription NOTIFY changed FINAL)
    // Resumes: rows {id, title, updated, marked}.
    Q_PROPERTY(QVariantList resumeRows READ resumeRows NOTIFY changed FINAL)
    Q_PROPERTY(bool hasMoreResumes READ hasMoreResumes NOTIFY changed FINAL)
    Q_PROPERTY(bool hasResume READ hasResume NOTIFY changed FINAL)
    // Regions: the main server first, then the nodes in service order. Rows {key, latencyKey,
    // nodeId, region, main, name, rateLine, latencyText, latencyBackground, latencyColor,
    // measuring, selected, enabled}.
    Q_PROPERTY(QVariantList edgeRows READ edgeRows NOTIFY changed FINAL)
    Q_PROPERTY(QVariantMap mainEdgeRow READ mainEdgeRow NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList edgeNodeRows READ edgeNodeRows NOTIFY changed FINAL)
    Q_PROPERTY(bool edgeBusy READ edgeBusy NOTIFY changed FINAL)
    Q_PROPERTY(bool edgeNodesFirstLoad READ edgeNodesFirstLoad NOTIFY changed FINAL)
    Q_PROPERTY(bool edgeNodesFailed READ edgeNodesFailed NOTIFY changed FINAL)
    // Answer prompts: rows {id, name, description, current} (current by id).
    Q_PROPERTY(QVariantList instructionRows READ instructionRows NOTIFY changed FINAL)
    Q_PROPERTY(QString currentInstructionId READ currentInstructionId NOTIFY changed FINAL)
    Q_PROPERTY(QString currentInstructionName READ currentInstructionName NOTIFY changed FINAL)
    Q_PROPERTY(QString currentInstructionDescription READ currentInstructionDescription NOTIFY changed FINAL)
    Q_PROPERTY(bool hasCurrentInstruction READ hasCurrentInstruction NOTIFY changed FINAL)
    Q_PROPERTY(bool instructionSaving READ instructionSaving NOTIFY changed FINAL)
    // Professional terms.
    Q_PROPERTY(QString savedHotwordsText READ savedHotwordsText NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsLoading READ hotwordsLoading NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsBusy READ hotwordsBusy NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsSaving READ hotwordsSaving NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsGenerating READ hotwordsGenerating NOTIFY changed FINAL)
    Q_PROPERTY(bool hotwordsFailed READ hotwordsFailed NOTIFY changed FINAL)

public:
    explicit InterviewSettingsPickers(QObject *parent = nullptr);
    ~InterviewSettingsPickers() override;

    CopilotViewModel *viewModel() const { return m_vm; }
    void setViewModel(CopilotViewModel *vm);

    QVariantList speechLanguageRows() const { return languageRows(false); }
    QVariantList translationRows() const { return languageRows(true); }
    bool translationOff() const;
    QString catalogMessage() const;
    bool catalogRetryVisible() const;
    bool catalogRetryEnabled() const;
    bool hasModelTier() const;
    QVariantList modelTierRows() const;
    QString modelTierLabel() const;
    QString modelTierShortLabel() const;
    QString modelTierDescription() const;
    QVariantList resumeRows() const;
    bool hasMoreResumes() const;
    bool hasResume() const;
    QVariantList edgeRows() const;
    QVariantMap mainEdgeRow() const { return edgeRows().value(0).toMap(); }
    QVariantList edgeNodeRows() const { return edgeRows().mid(1); }
    bool edgeBusy() const;
    bool edgeNodesFirstLoad() const;
    bool edgeNodesFailed() const;
    QVariantList instructionRows() const;
    QString currentInstructionId() const;
    QString currentInstructionName() const;
    QString currentInstructionDescription() const;
    bool hasCurrentInstruction() const;
    bool instructionSaving() const { return m_instructionSaving; }
    QString savedHotwordsText() const;
    bool hotwordsLoading() const;
    bool hotwordsBusy() const { return hotwordsSaving() || hotwordsGenerating(); }
    bool hotwordsSaving() const;
    bool hotwordsGenerating() const;
    bool hotwordsFailed() const;

    // Languages; the view model refuses what the session or the catalogue does not allow.
    Q_INVOKABLE void selectSpeechLanguage(const QString &code);
    // A code sets the target, "off" switches translation off, an empty text changes nothing
    // (the dialog was dismissed).
    Q_INVOKABLE void applyTranslationSelection(const QString &selection);
    Q_INVOKABLE void reloadLanguages();
    Q_INVOKABLE void selectModelTier(const QString &tierId);
    Q_INVOKABLE void loadMoreResumes();
    Q_INVOKABLE void setKnowledgeBaseEnabled(bool enabled);
    Q_INVOKABLE void setAutoJumpToNewQuestion(bool enabled);
    Q_INVOKABLE void setShowTranslation(int mode);

    // Regions: reloads the nodes, then measures; one at a time from here. Results of a pass
    // still running when the picker closes are dropped (stopEdgeMeasurement).
    Q_INVOKABLE void refreshEdgeNodes();
    Q_INVOKABLE void stopEdgeMeasurement();
    // The main server (empty id) or a healthy, ready node; false when nothing may be chosen.
    Q_INVOKABLE bool selectEdgeNode(const QString &nodeId, const QString &region);

    // Answer prompts: each reports through its finished signal.
    Q_INVOKABLE void selectInstruction(const QString &id); // empty: the default style
    Q_INVOKABLE void saveInstruction(const QString &editedId, const QString &name, const QString &content);
    Q_INVOKABLE void removeInstruction(const QString &id);

    // Professional terms.
    Q_INVOKABLE void reloadHotwords();
    Q_INVOKABLE void saveHotwords(const QString &draft);
    Q_INVOKABLE void generateHotwords(const QString &draft);

signals:
    void viewModelChanged();
    void changed();
    void instructionSelectFinished(bool ok);
    // error: the line the editor shows; empty on success.
    void instructionSaveFinished(bool ok, const QString &error);
    void instructionRemoveFinished(bool ok);
    void hotwordsReloadFinished(bool ok);
    void hotwordsSaveFinished(bool ok, const QString &error);
    // ok: text is the merged draft; otherwise the error line.
    void hotwordsGenerateFinished(bool ok, const QString &text);

private:
    QVariantList languageRows(bool translationMode) const;
    void setEdgeBusy(bool busy);

    QPointer<CopilotViewModel> m_vm;
    QMetaObject::Connection m_vmConnection;
    bool m_edgeBusy = false;
    quint64 m_edgeGeneration = 0;
    bool m_instructionSaving = false;
};
