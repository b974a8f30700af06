#pragma once

#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "ui/core/models/row_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Rows of the first report layout: items of the six sections and the bullets of each item.
struct JdReportBlockRow {
    int key = 0;     // position among all blocks
    int section = 0; // 0 validation, 1 capability, 2 questions, 3 cases, 4 limits, 5 next step
    QString title;
    QString text;
    QString goodSignal;
    QString riskSignal;
    bool operator==(const JdReportBlockRow &) const = default;
};
// A section of the first layout that has items.
struct JdReportSectionRow {
    int section = 0;
    int count = 0;
    bool operator==(const JdReportSectionRow &) const = default;
};
struct JdReportItemRow {
    int key = 0;
    int owner = 0; // the block's key, or the topic's index
    QString text;
    QString type;  // topic questions only
    bool operator==(const JdReportItemRow &) const = default;
};
struct JdTopicRow {
    int topicIndex = 0;
    QString title;
    QString why;
    int questionCount = 0;
    int pointCount = 0;
    int evidenceCount = 0;
    bool operator==(const JdTopicRow &) const = default;
};
struct JdFirstQuestionRow {
    int position = 0;
    int topicIndex = 0;
    QString text;
    QString type;
    bool operator==(const JdFirstQuestionRow &) const = default;
};
struct JdNumberedRow {
    int position = 0;
    QString number;
    QString text;
    bool operator==(const JdNumberedRow &) const = default;
};

// Texts and rules of the report views, unit-tested here rather than in QML.
namespace jd_report {
// The topics at positions 0..2 that have questions, each with its first question.
QList<JdFirstQuestionRow> firstQuestions(const JdAnalysisReportV2 &report);
// Leading and trailing blanks and quote marks removed; those inside stay.
QString bareQuote(const QString &text);
// "01".."99", then the number as it is.
QString checklistNumber(int number);
// Label and look ("knowledge", "scenario", "neutral") of a question type tag.
QString questionTypeLabel(const QString &type);
QString questionTypeLook(const QString &type);
QString evidenceLabel(int count);
QString firstQuestionsTitle(int count);
QString statusLabel(JdAnalysisAttemptStatus status);
QString sectionHeading(int section);
// A job row: its title ("Unnamed job" when blank), the status text and cue ("spinner",
// "error" or none) and the subtitle: the date it was added, when known, and the status.
QString attemptRowTitle(const JdAnalysisAttemptSummary &attempt);
QString attemptRowStatus(JdAnalysisAttemptStatus status);
QString attemptRowCue(JdAnalysisAttemptStatus status);
QString attemptRowSubtitle(const JdAnalysisAttemptSummary &attempt, const QDateTime &now);
} // namespace jd_report

// The attempt a JD report view shows, as typed properties and row lists: which page it is
// (progress, ended, the second or first layout, unavailable) and that page's content.
class JdAnalysisReportContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a JD analysis page")
    Q_PROPERTY(bool hasAttempt READ hasAttempt NOTIFY changed FINAL)
    Q_PROPERTY(int attemptId READ attemptId NOTIFY changed FINAL)
    // "progress", "ended", "v2", "v1" or "unavailable".
    Q_PROPERTY(QString page READ page NOTIFY changed FINAL)
    // queued, running, succeeded, failed, abandoned
    Q_PROPERTY(QString status READ status NOTIFY changed FINAL)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString headerBody READ headerBody NOTIFY changed FINAL)
    // The attachment's title: the first layout's hero title or the second's display title.
    Q_PROPERTY(QString attachmentTitle READ attachmentTitle NOTIFY changed FINAL)
    // Second layout.
    Q_PROPERTY(QString roleName READ roleName NOTIFY changed FINAL)
    Q_PROPERTY(QString conclusion READ conclusion NOTIFY changed FINAL)
    Q_PROPERTY(QString firstQuestionsTitle READ firstQuestionsTitleText NOTIFY changed FINAL)
    Q_PROPERTY(QString jdText READ jdText NOTIFY changed FINAL)
    Q_PROPERTY(bool jdFromScreenshots READ jdFromScreenshots NOTIFY changed FINAL)
    Q_PROPERTY(int topicCount READ topicCount NOTIFY changed FINAL)
    Q_PROPERTY(RowListModel *firstQuestions READ firstQuestionRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *requiredItems READ requiredRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *bonusItems READ bonusRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *topics READ topicRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *topicQuestions READ topicQuestionRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *topicPoints READ topicPointRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *topicEvidence READ topicEvidenceRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *checklist READ checklistRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *askEmployer READ askEmployerRows CONSTANT FINAL)
    // First layout.
    Q_PROPERTY(RowListModel *sections READ sectionRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *blocks READ blockRows CONSTANT FINAL)
    Q_PROPERTY(RowListModel *bullets READ bulletRows CONSTANT FINAL)
public:
    explicit JdAnalysisReportContent(QObject *parent = nullptr);

    void setAttempt(const std::optional<JdAnalysisAttemptDetail> &attempt);
    const std::optional<JdAnalysisAttemptDetail> &attempt() const { return m_attempt; }

    bool hasAttempt() const { return m_attempt.has_value(); }
    int attemptId() const { return m_attempt ? int(m_attempt->attemptId) : 0; }
    QString page() const;
    QString status() const;
    QString statusLabel() const;
    QString headerTitle() const;
    QString headerBody() const;
    QString attachmentTitle() const;
    QString roleName() const;
    QString conclusion() const;
    QString firstQuestionsTitleText() const;
    QString jdText() const;
    bool jdFromScreenshots() const;
    int topicCount() const;

    RowList<JdFirstQuestionRow> *firstQuestionRows() const { return m_firstQuestions; }
    RowList<JdNumberedRow> *requiredRows() const { return m_required; }
    RowList<JdNumberedRow> *bonusRows() const { return m_bonus; }
    RowList<JdTopicRow> *topicRows() const { return m_topics; }
    RowList<JdReportItemRow> *topicQuestionRows() const { return m_topicQuestions; }
    RowList<JdReportItemRow> *topicPointRows() const { return m_topicPoints; }
    RowList<JdReportItemRow> *topicEvidenceRows() const { return m_topicEvidence; }
    RowList<JdNumberedRow> *checklistRows() const { return m_checklist; }
    RowList<JdNumberedRow> *askEmployerRows() const { return m_askEmployer; }
    RowList<JdReportSectionRow> *sectionRows() const { return m_sections; }
    RowList<JdReportBlockRow> *blockRows() const { return m_blocks; }
    RowList<JdReportItemRow> *bulletRows() const { return m_bullets; }

signals:
    void changed();

private:
    void fillV2(const JdAnalysisReportV2 *report);
    void fillV1(const JdAnalysisReport *report);

    std::optional<JdAnalysisAttemptDetail> m_attempt;
    RowList<JdFirstQuestionRow> *m_firstQuestions;
    RowList<JdNumberedRow> *m_required;
    RowList<JdNumberedRow> *m_bonus;
    RowList<JdTopicRow> *m_topics;
    RowList<JdReportItemRow> *m_topicQuestions;
    RowList<JdReportItemRow> *m_topicPoints;
    RowList<JdReportItemRow> *m_topicEvidence;
    RowList<JdNumberedRow> *m_checklist;
    RowList<JdNumberedRow> *m_askEmployer;
    RowList<JdReportSectionRow> *m_sections;
    RowList<JdReportBlockRow> *m_blocks;
    RowList<JdReportItemRow> *m_bullets;
};
