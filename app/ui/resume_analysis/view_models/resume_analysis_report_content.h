#pragma once

#include "domain/models/resume_analysis/resume_analysis_models.h"
#include "ui/core/models/row_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// ---- rows of the current report ---------------------------------------------------------------
struct ResumeReportFirstQuestionRow {
    int position = 0;
    int topicIndex = 0;
    QString text;
    bool operator==(const ResumeReportFirstQuestionRow &) const = default;
};
struct ResumeReportTopicRow {
    // Changes with the number of topics, so a report with another number gets new cards.
    int key = 0;
    int topicIndex = 0;
    QString title;
    QString why;
    QString avoid;
    int questionCount = 0;
    int pointCount = 0;
    int evidenceCount = 0;
    bool operator==(const ResumeReportTopicRow &) const = default;
};
// A question, answer point or evidence line of one topic ("owner").
struct ResumeReportTopicItemRow {
    int key = 0;
    int owner = 0;
    QString text;
    QString type;   // questions: the service's type; evidence: the source
    bool badge = false; // answer points: the "decide beforehand" prefix was there
    bool operator==(const ResumeReportTopicItemRow &) const = default;
};
struct ResumeReportNumberedRow {
    int position = 0;
    QString number;
    QString text;
    bool operator==(const ResumeReportNumberedRow &) const = default;
};

// ---- rows of the older report -----------------------------------------------------------------
struct ResumeLegacySectionRow {
    QString kind; // "probe", "reality", "strong", "consistency"
    QString number; // "01", counting only the sections shown
    int count = 0;
    bool operator==(const ResumeLegacySectionRow &) const = default;
};
struct ResumeLegacyRow {
    QString key;     // "resume-analysis-probe-0"
    QString section; // the section's kind
    QString number;  // "01"
    QString title;
    QString preview;
    QString badge;
    QString tone; // "neutral", "positive", "warning"
    bool operator==(const ResumeLegacyRow &) const = default;
};
struct ResumeLegacyFieldRow {
    QString key;
    QString owner; // the row's key
    QString kind;  // "field", "quoted", "questions", "tags"
    QString label;
    QString text;
    QString tone; // "neutral", "success", "warning", "action"
    QStringList entries;
    bool operator==(const ResumeLegacyFieldRow &) const = default;
};
struct ResumeLegacyLimitRow {
    int position = 0;
    QString title;
    QString description;
    bool operator==(const ResumeLegacyLimitRow &) const = default;
};

// Texts and rules of the report, tested here rather than in QML.
namespace resume_report {
// The first three topics that have questions, each with its first question; a topic without
// questions gives its place to nobody.
QList<ResumeReportFirstQuestionRow> firstQuestions(const ResumeAnalysisReportV5 &report);
// Leading and trailing blanks and quote marks removed; those inside stay.
QString bareQuote(const QString &text);
// An answer point without the "decide beforehand" prefix, and whether it had one.
QString answerPointText(const QString &point, bool *hadPrefix = nullptr);
// "01".."99", then the number as it is.
QString twoDigits(int number);
QString questionTypeLabel(const QString &type);
// "knowledge" (accent), "challenge" (warning) or "neutral" (outlined).
QString questionTypeLook(const QString &type);
QString firstQuestionsTitle(int count);
QString evidenceLabel(int count);
QString topicsSubtitle(int count);
QString checklistSubtitle(int count);
// The older report's section title by kind.
QString legacySectionTitle(const QString &kind);
} // namespace resume_report

// One finished attempt as the report view shows it: the current report, the older one or the
// unavailable panel, with a notice when the resume changed after the analysis read it.
class ResumeAnalysisReportContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the analysis tab")
    // "v5", "legacy", "unavailable", or "" without an attempt.
    Q_PROPERTY(QString page READ page NOTIFY changed FINAL)
    Q_PROPERTY(int attemptId READ attemptId NOTIFY changed FINAL)
    Q_PROPERTY(bool stale READ stale NOTIFY changed FINAL)
    // Unavailable panel: the error's message and the "Error code: …" line, each empty when blank.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed FINAL)
    Q_PROPERTY(QString errorCodeLine READ errorCodeLine NOTIFY changed FINAL)
    // Current report.
    Q_PROPERTY(QString impression READ impression NOTIFY changed FINAL)
    Q_PROPERTY(QString firstQuestionsTitle READ firstQuestionsTitle NOTIFY changed FINAL)
    Q_PROPERTY(int topicCount READ topicCount NOTIFY changed FINAL)
    Q_PROPERTY(QString topicsSubtitle READ topicsSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString checklistSubtitle READ checklistSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(RowListModel *firstQuestions READ firstQuestionRows CONSTANT FINAL)
    // The first questions' texts, for a host's own summary in place of the report's.
    Q_PROPERTY(QStringList firstQuestionTexts READ firstQuestionTexts NOTIFY changed FINAL)
    Q_PROPERTY(RowListModel *topics READ topicRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *topicQuestions READ topicQuestionRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *topicPoints READ topicPointRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *topicEvidence READ topicEvidenceRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *checklist READ checklistRows CONSTANT FINAL)
    // Older report.
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString heroSubtitle READ heroSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString heroStrength READ heroStrength NOTIFY changed FINAL)
    Q_PROPERTY(QString heroJudgment READ heroJudgment NOTIFY changed FINAL)
    Q_PROPERTY(QString nextStepTitle READ nextStepTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString nextStepDescription READ nextStepDescription NOTIFY changed FINAL)
    Q_PROPERTY(QString nextStepFirst READ nextStepFirst NOTIFY changed FINAL)
    Q_PROPERTY(QString nextStepThen READ nextStepThen NOTIFY changed FINAL)
    // The report has limits (their space is kept), and some of them have text (the box shows).
    Q_PROPERTY(bool hasLimits READ hasLimits NOTIFY changed FINAL)
    Q_PROPERTY(RowListModel *sections READ sectionRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *rows READ legacyRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *fields READ fieldRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *limits READ limitRows CONSTANT FINAL)
public:
    explicit ResumeAnalysisReportContent(QObject *parent = nullptr);

    void setAttempt(const std::optional<ResumeAnalysisAttemptDetail> &attempt);
    const std::optional<ResumeAnalysisAttemptDetail> &attempt() const { return m_attempt; }

    QString page() const;
    int attemptId() const { return m_attempt ? int(m_attempt->attemptId) : 0; }
    bool stale() const { return m_attempt && m_attempt->isStale; }
    QString errorMessage() const;
    QString errorCodeLine() const;
    QString impression() const;
    QString firstQuestionsTitle() const { return resume_report::firstQuestionsTitle(int(m_firstQuestions->rows().size())); }
    int topicCount() const { return int(m_topics->rows().size()); }
    QString topicsSubtitle() const { return resume_report::topicsSubtitle(topicCount()); }
    QString checklistSubtitle() const { return resume_report::checklistSubtitle(int(m_checklist->rows().size())); }
    QStringList firstQuestionTexts() const;
    // The topic that the first question at that position opens; -1 when there is none.
    Q_INVOKABLE int firstQuestionTopic(int position) const;
    QString heroTitle() const;
    QString heroSubtitle() const;
    QString heroStrength() const;
    QString heroJudgment() const;
    QString nextStepTitle() const;
    QString nextStepDescription() const;
    QString nextStepFirst() const;
    QString nextStepThen() const;
    bool hasLimits() const { return legacy() && !legacy()->limits.isEmpty(); }

    RowList<ResumeReportFirstQuestionRow> *firstQuestionRows() const { return m_firstQuestions; }
    RowList<ResumeReportTopicRow> *topicRows() const { return m_topics; }
    RowList<ResumeReportTopicItemRow> *topicQuestionRows() const { return m_topicQuestions; }
    RowList<ResumeReportTopicItemRow> *topicPointRows() const { return m_topicPoints; }
    RowList<ResumeReportTopicItemRow> *topicEvidenceRows() const { return m_topicEvidence; }
    RowList<ResumeReportNumberedRow> *checklistRows() const { return m_checklist; }
    RowList<ResumeLegacySectionRow> *sectionRows() const { return m_sections; }
    RowList<ResumeLegacyRow> *legacyRows() const { return m_rows; }
    RowList<ResumeLegacyFieldRow> *fieldRows() const { return m_fields; }
    RowList<ResumeLegacyLimitRow> *limitRows() const { return m_limits; }

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const ResumeAnalysisReport *legacy() const;
    void fill();
    void fillV5(const ResumeAnalysisReportV5 *report);
    void fillLegacy(const ResumeAnalysisReport *report);

    std::optional<ResumeAnalysisAttemptDetail> m_attempt;
    int m_topicGeneration = 0;
    RowList<ResumeReportFirstQuestionRow> *m_firstQuestions;
    RowList<ResumeReportTopicRow> *m_topics;
    RowList<ResumeReportTopicItemRow> *m_topicQuestions;
    RowList<ResumeReportTopicItemRow> *m_topicPoints;
    RowList<ResumeReportTopicItemRow> *m_topicEvidence;
    RowList<ResumeReportNumberedRow> *m_checklist;
    RowList<ResumeLegacySectionRow> *m_sections;
    RowList<ResumeLegacyRow> *m_rows;
    RowList<ResumeLegacyFieldRow> *m_fields;
    RowList<ResumeLegacyLimitRow> *m_limits;
};
