/*
 * Turns the selected attempt into the rows and texts that QML shows. setAttempt is the way in: it
 * stores the attempt, lets page() decide which view applies, and refills the row lists of both
 * report versions, emptying those not shown. Nested report data is flattened into parallel lists,
 * where a child row carries the index of its topic or block as owner. The header getters work from
 * the stored attempt on each call and use the answer of page() as the guard before they reach into
 * a report. The jd_report functions hold the wording and small formatting rules, which the page
 * class also uses.
 */
#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"

#include "ui/resume/view_models/materials_date_label.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

namespace {

// Looks the text up at run time. The literal has to be wrapped in QT_TRANSLATE_NOOP with this same
// context at the call, or the translation tools do not find it.
QString tx(const char *source)
{
    return QCoreApplication::translate("JdAnalysisReport", source);
}

// The service's type words, written as escapes so no source carries CJK text.
const QString kKnowledgeType = QStringLiteral("\u4e13\u4e1a\u77e5\u8bc6");
const QString kScenarioType = QStringLiteral("\u60c5\u666f\u5e94\u5bf9");
// Has a label of its own but no look: questionTypeLook gives it the neutral one.
const QString kExperienceType = QStringLiteral("\u7ecf\u5386\u6df1\u6316");

// Position counts from 0 and the printed number from 1: the first item gets position 0 and "1", or
// "01" when zero filled.
QList<JdNumberedRow> numbered(const QStringList &items, bool zeroFilled)
{
    QList<JdNumberedRow> rows;
    for (int i = 0; i < items.size(); ++i)
        rows.append({i, zeroFilled ? jd_report::checklistNumber(i + 1) : QString::number(i + 1), items.at(i)});
    return rows;
}

} // namespace

namespace jd_report {

// Takes the first question of each of the first three topics. A topic without questions is skipped
// and no later topic moves up: with 2, 0, 1 and 4 questions the rows are position 0 for topic 0
// and position 1 for topic 2.
QList<JdFirstQuestionRow> firstQuestions(const JdAnalysisReportV2 &report)
{
    QList<JdFirstQuestionRow> rows;
    // The type is spelled out because std::min needs both arguments alike, and 3 is an int while
    // size() is a qsizetype.
    for (int i = 0; i < std::min<qsizetype>(3, report.topics.size()); ++i) {
        const JdAnalysisTopic &topic = report.topics.at(i);
        if (topic.questions.isEmpty())
            continue;
        // Position is the row's place in the result, topicIndex its place in the report; they part
        // once a topic has been skipped.
        rows.append({int(rows.size()), i, topic.questions.first().text, topic.questions.first().type});
    }
    return rows;
}

QString bareQuote(const QString &text)
{
    // One alternative is tied to the start and one to the end, so a replace strips both edges and
    // leaves quotes inside alone: "Know "Go" well" keeps the marks around Go. The Unicode option
    // makes \s cover wide spaces such as U+3000 too.
    static const QRegularExpression edges(
        QStringLiteral("^[\\s\u201c\u201d\"\u300c\u300d\u300e\u300f\u2018\u2019']+|[\\s\u201c\u201d\"\u300c\u300d\u300e\u300f\u2018\u2019']+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // QString::replace changes the string in place, hence the copy.
    QString out = text;
    return out.replace(edges, QString());
}

QString checklistNumber(int number)
{
    // Pads to two digits: 7 gives "07", 12 stays "12".
    return number < 10 ? QStringLiteral("0") + QString::number(number) : QString::number(number);
}

QString questionTypeLabel(const QString &type)
{
    if (type == kKnowledgeType)
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Knowledge"));
    if (type == kScenarioType)
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Scenario"));
    if (type == kExperienceType)
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Experience"));
    // A type word not known here is shown as the service sent it, so a new type still has a label.
    return type;
}

QString questionTypeLook(const QString &type)
{
    if (type == kKnowledgeType)
        return QStringLiteral("knowledge");
    if (type == kScenarioType)
        return QStringLiteral("scenario");
    // Covers the experience type and any unknown word.
    return QStringLiteral("neutral");
}

QString evidenceLabel(int count)
{
    // One has a text of its own without a placeholder; other counts, 0 included, use the plural.
    return count == 1 ? tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "1 line from the JD")) : tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "%1 lines from the JD")).arg(count);
}

QString firstQuestionsTitle(int count)
{
    return count == 1 ? tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "The question most likely to come first"))
                      : tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "The %1 questions most likely to come first")).arg(count);
}

QString statusLabel(JdAnalysisAttemptStatus status)
{
    // No default branch, so a compiler can warn when a status is added. Abandoned leaves the
    // switch and shares the final return with any value outside the enum.
    switch (status) {
    case JdAnalysisAttemptStatus::queued:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Queued"));
    case JdAnalysisAttemptStatus::running:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Analyzing"));
    case JdAnalysisAttemptStatus::succeeded:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Completed"));
    case JdAnalysisAttemptStatus::failed:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Failed"));
    case JdAnalysisAttemptStatus::abandoned:
        break;
    }
    return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Canceled"));
}

QString sectionHeading(int section)
{
    // The numbers are the ones fillV1 passes to its add helper. Its 5, the next step, has no case
    // and lands on the final return, so both places have to change together.
    switch (section) {
    case 0:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Validation points"));
    case 1:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Capability map"));
    case 2:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Question directions"));
    case 3:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Preparation cases"));
    case 4:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Limits"));
    default:
        break;
    }
    return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Next step"));
}

QString attemptRowTitle(const JdAnalysisAttemptSummary &attempt)
{
    // A title of blanks only counts as missing.
    const QString title = attempt.title.trimmed();
    return title.isEmpty() ? tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Unnamed job")) : title;
}

// Wording for list rows, apart from statusLabel; only the canceled text is the same in both.
QString attemptRowStatus(JdAnalysisAttemptStatus status)
{
    switch (status) {
    case JdAnalysisAttemptStatus::queued:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Waiting for analysis"));
    case JdAnalysisAttemptStatus::running:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Analyzing now"));
    case JdAnalysisAttemptStatus::succeeded:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Analysis ready"));
    case JdAnalysisAttemptStatus::failed:
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Analysis did not succeed"));
    case JdAnalysisAttemptStatus::abandoned:
        break;
    }
    return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Canceled"));
}

QString attemptRowCue(JdAnalysisAttemptStatus status)
{
    // Work still open gets a spinner and a failure an error sign; succeeded and abandoned rows
    // have an empty cue.
    if (status == JdAnalysisAttemptStatus::queued || status == JdAnalysisAttemptStatus::running)
        return QStringLiteral("spinner");
    return status == JdAnalysisAttemptStatus::failed ? QStringLiteral("error") : QString();
}

QString attemptRowSubtitle(const JdAnalysisAttemptSummary &attempt, const QDateTime &now)
{
    const QString status = attemptRowStatus(attempt.status);
    // A time below 1 means no date is known. Without this test, 0 would be shown as a day around
    // the start of 1970.
    if (attempt.createdAt < 1)
        return status;
    // The caller passes now, so all rows of one list can be dated against the same moment.
    const QString added = tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Added %1")).arg(materialsDateLabel(QDateTime::fromMSecsSinceEpoch(attempt.createdAt), now));
    return added + QStringLiteral(" \u00b7 ") + status;
}

} // namespace jd_report

// Creates the row lists once, as children of this object; later attempts only replace their rows,
// so QML can keep its model pointers. Roles made with rowRole give a field as it is, while the
// lambda roles work out labels, looks and bare quotes when the view reads them. The rows therefore
// keep the service's raw words, and the role names are what delegates bind to.
JdAnalysisReportContent::JdAnalysisReportContent(QObject *parent)
    : QObject(parent),
      m_firstQuestions(new RowList<JdFirstQuestionRow>(
          {rowRole("position", &JdFirstQuestionRow::position), rowRole("topicIndex", &JdFirstQuestionRow::topicIndex),
           rowRole("questionText", &JdFirstQuestionRow::text),
           {"typeLabel", [](const JdFirstQuestionRow &r) { return QVariant(jd_report::questionTypeLabel(r.type)); }},
           {"typeLook", [](const JdFirstQuestionRow &r) { return QVariant(jd_report::questionTypeLook(r.type)); }}},
          this)),
      m_required(new RowList<JdNumberedRow>({rowRole("position", &JdNumberedRow::position),
                                             rowRole("text", &JdNumberedRow::text)},
                                            this)),
      m_bonus(new RowList<JdNumberedRow>({rowRole("position", &JdNumberedRow::position),
                                          rowRole("text", &JdNumberedRow::text)},
                                         this)),
      m_topics(new RowList<JdTopicRow>(
          {rowRole("topicIndex", &JdTopicRow::topicIndex), rowRole("title", &JdTopicRow::title),
           rowRole("why", &JdTopicRow::why), rowRole("questionCount", &JdTopicRow::questionCount),
           rowRole("pointCount", &JdTopicRow::pointCount), rowRole("evidenceCount", &JdTopicRow::evidenceCount),
           {"evidenceLabel", [](const JdTopicRow &r) { return QVariant(jd_report::evidenceLabel(r.evidenceCount)); }}},
          this)),
      m_topicQuestions(new RowList<JdReportItemRow>(
          {rowRole("key", &JdReportItemRow::key), rowRole("owner", &JdReportItemRow::owner),
           rowRole("text", &JdReportItemRow::text),
           {"typeLabel", [](const JdReportItemRow &r) { return QVariant(jd_report::questionTypeLabel(r.type)); }},
           {"typeLook", [](const JdReportItemRow &r) { return QVariant(jd_report::questionTypeLook(r.type)); }}},
          this)),
      m_topicPoints(new RowList<JdReportItemRow>({rowRole("key", &JdReportItemRow::key),
                                                  rowRole("owner", &JdReportItemRow::owner),
                                                  rowRole("text", &JdReportItemRow::text)},
                                                 this)),
      m_topicEvidence(new RowList<JdReportItemRow>(
          {rowRole("key", &JdReportItemRow::key), rowRole("owner", &JdReportItemRow::owner),
           {"text", [](const JdReportItemRow &r) { return QVariant(jd_report::bareQuote(r.text)); }}},
          this)),
      m_checklist(new RowList<JdNumberedRow>({rowRole("position", &JdNumberedRow::position),
                                              rowRole("number", &JdNumberedRow::number),
                                              rowRole("text", &JdNumberedRow::text)},
                                             this)),
      m_askEmployer(new RowList<JdNumberedRow>({rowRole("position", &JdNumberedRow::position),
                                                rowRole("number", &JdNumberedRow::number),
                                                rowRole("text", &JdNumberedRow::text)},
                                               this)),
      m_sections(new RowList<JdReportSectionRow>(
          {rowRole("section", &JdReportSectionRow::section), rowRole("count", &JdReportSectionRow::count),
           {"heading", [](const JdReportSectionRow &r) { return QVariant(jd_report::sectionHeading(r.section)); }}},
          this)),
      m_blocks(new RowList<JdReportBlockRow>(
          {rowRole("key", &JdReportBlockRow::key), rowRole("section", &JdReportBlockRow::section),
           rowRole("title", &JdReportBlockRow::title), rowRole("text", &JdReportBlockRow::text),
           rowRole("goodSignal", &JdReportBlockRow::goodSignal), rowRole("riskSignal", &JdReportBlockRow::riskSignal)},
          this)),
      m_bullets(new RowList<JdReportItemRow>({rowRole("key", &JdReportItemRow::key),
                                              rowRole("owner", &JdReportItemRow::owner),
                                              rowRole("text", &JdReportItemRow::text)},
                                             this))
{
}

void JdAnalysisReportContent::setAttempt(const std::optional<JdAnalysisAttemptDetail> &attempt)
{
    // The page calls this on every change of its view model. Leaving early when the attempt is
    // equal spares the lists a reset and keeps the view's delegates.
    if (attempt == m_attempt)
        return;
    // Stored first, because page() and the pointers below read the member and not the argument.
    m_attempt = attempt;
    const QString shown = page();
    // At most one of the two fills gets a report, and the null one empties its lists. page()
    // answers "v2" or "v1" only when that report is present, which is what makes the dereference
    // valid.
    fillV2(shown == QLatin1String("v2") ? &*m_attempt->reportV2 : nullptr);
    fillV1(shown == QLatin1String("v1") ? &*m_attempt->report : nullptr);
    // Sent after the lists are filled, so that a reader of the properties finds matching rows.
    emit changed();
}

void JdAnalysisReportContent::fillV2(const JdAnalysisReportV2 *report)
{
    // Stands in for a missing report, so clearing runs through the same code as filling and no
    // list can be forgotten.
    const JdAnalysisReportV2 empty;
    const JdAnalysisReportV2 &r = report ? *report : empty;
    m_firstQuestions->setRows(jd_report::firstQuestions(r));
    QStringList required;
    QStringList bonus;
    // Each requirement goes to exactly one list and keeps its order; each list is then numbered
    // from 1 by itself.
    for (const auto &item : r.requirements)
        (item.isBonus() ? bonus : required).append(item.text);
    m_required->setRows(numbered(required, false));
    m_bonus->setRows(numbered(bonus, false));
    QList<JdTopicRow> topics;
    // Keys run on across topics while owner names the topic. With 2 and 3 questions, topic 0 owns
    // keys 0 and 1, and topic 1 owns 2, 3 and 4. Points and evidence are built the same way, each
    // with its own run of keys.
    QList<JdReportItemRow> questions;
    QList<JdReportItemRow> points;
    QList<JdReportItemRow> evidence;
    for (int i = 0; i < r.topics.size(); ++i) {
        const JdAnalysisTopic &topic = r.topics.at(i);
        topics.append({i, topic.title, topic.why, int(topic.questions.size()), int(topic.preparePoints.size()),
                       int(topic.evidence.size())});
        for (const auto &q : topic.questions)
            questions.append({int(questions.size()), i, q.text, q.type});
        for (const auto &p : topic.preparePoints)
            points.append({int(points.size()), i, p, {}});
        for (const auto &e : topic.evidence)
            evidence.append({int(evidence.size()), i, e, {}});
    }
    m_topics->setRows(topics);
    m_topicQuestions->setRows(questions);
    m_topicPoints->setRows(points);
    m_topicEvidence->setRows(evidence);
    // Only the checklist has its numbers padded with a zero.
    m_checklist->setRows(numbered(r.knowledgeChecklist, true));
    m_askEmployer->setRows(numbered(r.askEmployer, false));
}

void JdAnalysisReportContent::fillV1(const JdAnalysisReport *report)
{
    QList<JdReportBlockRow> blocks;
    QList<JdReportItemRow> bullets;
    // Appends one block and its bullets. The key is the block's index, taken before it is
    // appended, and becomes the owner of its bullets: a first block with two items and a second
    // with one give bullets 0 and 1 for block 0 and bullet 2 for block 1.
    const auto add = [&](int section, const QString &title, const QString &text, const QStringList &items,
                         const QString &good = {}, const QString &risk = {}) {
        const int key = int(blocks.size());
        blocks.append({key, section, title, text, good, risk});
        for (const QString &item : items)
            bullets.append({int(bullets.size()), key, item, {}});
    };
    // Without a report the lists stay empty and the calls at the end clear the models.
    if (report) {
        for (const auto &v : report->validationPoints)
            add(0, v.title, v.summary, v.evidence);
        for (const auto &c : report->capabilityMap) {
            // A copy, since the capability's items are added after its evidence, each as "name:
            // signal".
            QStringList items = c.evidence;
            for (const auto &entry : c.items)
                items.append(entry.name + QStringLiteral(": ") + entry.signal);
            add(1, c.title, c.summary, items);
        }
        // The only kind of block that fills the good and risk signals; for the others they stay
        // empty.
        for (const auto &q : report->questionFamilies)
            add(2, q.title, q.summary, q.possibleQuestions, q.goodSignal, q.riskSignal);
        for (const auto &p : report->preparationCases)
            add(3, p.title, p.why, p.proofPoints);
        // Limits are text only and own no bullets.
        for (const auto &l : report->limits)
            add(4, l.title, l.description, {});
        const JdAnalysisNextStep &next = report->nextStep;
        // Added for every report without a look at its texts, so a shown first-version report has
        // at least this one block.
        add(5, next.title, next.description, {next.primaryAction, next.secondaryAction});
    }
    // Counts runs of equal section numbers, which works because the blocks above are added in
    // section order. Blocks in sections 0, 0, 2 and 5 give section 0 with count 2, then 2 and 5
    // with count 1; a section without blocks gets no row.
    QList<JdReportSectionRow> sections;
    for (const auto &block : std::as_const(blocks)) {
        if (sections.isEmpty() || sections.last().section != block.section)
            sections.append({block.section, 0});
        ++sections.last().count;
    }
    // Items first, so a new section's delegate finds its blocks.
    m_blocks->setRows(blocks);
    m_bullets->setRows(bullets);
    m_sections->setRows(sections);
}

// Names the view to show. setAttempt and the header getters compare against these exact words, so
// a renamed one has to change there too.
QString JdAnalysisReportContent::page() const
{
    if (!m_attempt)
        return {};
    // Status goes before content: a report attached to an attempt that has not succeeded does not
    // select a report view.
    switch (m_attempt->status) {
    case JdAnalysisAttemptStatus::queued:
    case JdAnalysisAttemptStatus::running:
        return QStringLiteral("progress");
    case JdAnalysisAttemptStatus::failed:
    case JdAnalysisAttemptStatus::abandoned:
        return QStringLiteral("ended");
    case JdAnalysisAttemptStatus::succeeded:
        break;
    }
    // When both versions are present, the second one wins.
    if (m_attempt->reportV2)
        return QStringLiteral("v2");
    if (m_attempt->report)
        return QStringLiteral("v1");
    return QStringLiteral("unavailable");
}

QString JdAnalysisReportContent::status() const
{
    // The wire word of the status, independent of the interface language; statusLabel gives the
    // translated text.
    return m_attempt ? kJdAnalysisAttemptStatusTable.wire(m_attempt->status) : QString();
}

QString JdAnalysisReportContent::statusLabel() const
{
    return m_attempt ? jd_report::statusLabel(m_attempt->status) : QString();
}

QString JdAnalysisReportContent::headerTitle() const
{
    // An answer of "v1" proves that both the attempt and its report are there, so the branch below
    // may dereference them. The second version and no attempt at all fall through to an empty
    // title.
    const QString shown = page();
    if (shown == QLatin1String("progress"))
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Generating report"));
    if (shown == QLatin1String("ended"))
        return statusLabel();
    if (shown == QLatin1String("v1"))
        return m_attempt->report->hero.title;
    if (shown == QLatin1String("unavailable"))
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Report unavailable"));
    return {};
}

QString JdAnalysisReportContent::headerBody() const
{
    const QString shown = page();
    if (shown == QLatin1String("progress"))
        return m_attempt->status == JdAnalysisAttemptStatus::queued
            ? tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "Your task has been submitted and is waiting to start."))
            : tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "We are reading the job details and generating your report. It will appear automatically when ready."));
    // The message is preferred whenever it is set, even if empty; the code is used only when there
    // is no message, and with neither the body is empty.
    if (shown == QLatin1String("ended"))
        return m_attempt->errorMessage ? *m_attempt->errorMessage : m_attempt->errorCode.value_or(QString());
    if (shown == QLatin1String("v1"))
        return m_attempt->report->hero.subtitle;
    if (shown == QLatin1String("unavailable"))
        return tx(QT_TRANSLATE_NOOP("JdAnalysisReport", "This analysis has completed, but the backend did not return report content that can be displayed."));
    return {};
}

QString JdAnalysisReportContent::attachmentTitle() const
{
    if (!m_attempt)
        return {};
    // Goes by the reports alone and not by the status, unlike page(); the second version again
    // comes first.
    if (m_attempt->reportV2)
        return m_attempt->reportV2->displayTitle();
    return m_attempt->report ? m_attempt->report->hero.title : QString();
}

QString JdAnalysisReportContent::roleName() const
{
    return m_attempt && m_attempt->reportV2 ? m_attempt->reportV2->roleName : QString();
}

QString JdAnalysisReportContent::conclusion() const
{
    return m_attempt && m_attempt->reportV2 ? m_attempt->reportV2->conclusion : QString();
}

QString JdAnalysisReportContent::firstQuestionsTitleText() const
{
    // Counts the rows and not the topics, so the title agrees with the list when a topic without
    // questions was left out.
    return jd_report::firstQuestionsTitle(m_firstQuestions->rowCount());
}

QString JdAnalysisReportContent::jdText() const
{
    if (!m_attempt || !m_attempt->reportV2)
        return {};
    // Pasted text wins; if it is missing or blank, the transcript from the report is shown.
    const QString raw = m_attempt->rawJdText.value_or(QString()).trimmed();
    return raw.isEmpty() ? m_attempt->reportV2->jdTranscript : raw;
}

bool JdAnalysisReportContent::jdFromScreenshots() const
{
    // Missing or blank pasted text is taken as the sign of screenshots. With no attempt the answer
    // is false, and unlike jdText this does not ask for a second-version report.
    return m_attempt && m_attempt->rawJdText.value_or(QString()).trimmed().isEmpty();
}

int JdAnalysisReportContent::topicCount() const
{
    // Comes from the last fill, so it is 0 unless a second-version report is shown.
    return m_topics->rowCount();
}
