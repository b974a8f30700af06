/*
 * Flattens one analysis attempt into row lists for the page, from either the v5 report or the
 * older one. setAttempt and a language change both lead to fill, which runs both fillers and hands
 * null to the one not in use, so that its lists become empty. Nested data is kept in flat lists
 * whose rows name their parent in owner: the topic index for v5 items, the row key for older
 * details. The text getters read the stored attempt directly, while the first-question lookups
 * read the rows already filled. When an attempt carries both reports, the v5 one wins.
 */
#include "ui/resume_analysis/view_models/resume_analysis_report_content.h"

#include "utils/unicode_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>

namespace {

// Looks the text up at run time. Callers wrap their literals in QT_TRANSLATE_NOOP because the
// translation tools cannot collect a string that arrives through a variable.
QString tx(const char *source)
{
    return QCoreApplication::translate("ResumeAnalysisReport", source);
}

// The service's question types, written as escapes so no source carries CJK text.
const QString kKnowledgeType = QStringLiteral(u"\u4e13\u4e1a\u77e5\u8bc6");
const QString kChallengeType = QStringLiteral(u"\u6311\u6218\u8ffd\u95ee");
const QString kExperienceType = QStringLiteral(u"\u7ecf\u5386\u6df1\u6316");

QString clean(const QString &text)
{
    return unicode_text::trimmed(text);
}

// Gives the first candidate that has text, trimmed, or an empty string when none has: "", "  ", "
// prep " gives "prep". The order of the candidates is therefore their priority.
QString firstNonBlank(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QString text = clean(candidate);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// The older report's rows and their details, one section at a time.
struct LegacyBuilder {
    // The calls must follow an order: field, quoted and list gather details in pending, row then
    // takes them over, and section closes the group after its rows.
    QList<ResumeLegacySectionRow> sections;
    QList<ResumeLegacyRow> rows;
    QList<ResumeLegacyFieldRow> fields;
    QList<ResumeLegacyFieldRow> pending; // details of the row being built

    // A blank text adds nothing, so no label stands without its value. The two empty strings are
    // key and owner, which row fills in once the row's key is known.
    void field(const char *label, const QString &text, const char *tone)
    {
        const QString value = clean(text);
        if (!value.isEmpty())
            pending.append({QString(), QString(), QStringLiteral("field"), tx(label), value, QLatin1String(tone), {}});
    }
    void quoted(const char *label, const QString &text)
    {
        const QString value = clean(text);
        if (!value.isEmpty())
            pending.append({QString(), QString(), QStringLiteral("quoted"), tx(label), value, QStringLiteral("neutral"), {}});
    }
    // An empty list shows nothing; a list of blanks keeps its place but draws no entry.
    void list(const char *kind, const char *label, const QStringList &entries)
    {
        if (entries.isEmpty())
            return;
        QStringList kept;
        for (const QString &entry : entries) {
            const QString value = clean(entry);
            if (!value.isEmpty())
                kept.append(value);
        }
        // The label is added even if kept ended up empty; only a list without entries was turned
        // away above.
        pending.append({QString(), QString(), QLatin1String(kind), tx(label), QString(), QStringLiteral("neutral"), kept});
    }
    // Adds one row and hands it the details gathered since the last one, so it has to be called
    // after them. The index is zero-based, while the number shown starts at one.
    void row(const QString &kind, int index, const QString &title, const QString &preview, const QString &badge,
             const char *tone)
    {
        // Kind and index make the key unique across sections: the first probe gets
        // "resume-analysis-probe-0", the number "01" and, if its title is blank, the title "Item
        // 1" in English.
        const QString key = QStringLiteral("resume-analysis-%1-%2").arg(kind).arg(index);
        QString shownTitle = clean(title);
        if (shownTitle.isEmpty())
            shownTitle = tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Item")) + QLatin1Char(' ') + QString::number(index + 1);
        rows.append({key, kind, resume_report::twoDigits(index + 1), shownTitle, preview, clean(badge), QLatin1String(tone)});
        // Details are numbered within their row, as in "resume-analysis-probe-0-field-0", and
        // owner repeats the row's key so that they can be matched in the flat list.
        for (int i = 0; i < pending.size(); ++i) {
            ResumeLegacyFieldRow f = pending.at(i);
            f.key = key + QStringLiteral("-field-") + QString::number(i);
            f.owner = key;
            fields.append(f);
        }
        // Without this the next row would receive these details as well.
        pending.clear();
    }
    void section(const QString &kind, int count)
    {
        // An empty section is left out and takes no number. With no probes and two reality items,
        // reality becomes "01".
        if (count > 0)
            sections.append({kind, resume_report::twoDigits(int(sections.size()) + 1), count});
    }
};

} // namespace

namespace resume_report {

QList<ResumeReportFirstQuestionRow> firstQuestions(const ResumeAnalysisReportV5 &report)
{
    QList<ResumeReportFirstQuestionRow> out;
    // Only the first three topics are looked at, and a fourth does not stand in for one without
    // questions. Position counts the rows made while i stays the topic's index: if topic 1 has no
    // questions, topics 0 and 2 give the pairs 0, 0 and 1, 2. The type is spelled out because the
    // literal and size() differ in type.
    for (int i = 0; i < std::min<qsizetype>(3, report.topics.size()); ++i) {
        const auto &topic = report.topics.at(i);
        if (!topic.questions.isEmpty())
            out.append({int(out.size()), i, topic.questions.first().text});
    }
    return out;
}

QString bareQuote(const QString &text)
{
    // The two alternatives take a run of quotes and white space at the start and at the end, and
    // replace applies to both. Quotes inside stay: "He said "no" twice" loses only its outer pair.
    // A text made of nothing else becomes empty.
    static const QRegularExpression edges(
        QStringLiteral("^[\\s\u201c\u201d\"\u300c\u300d\u300e\u300f\u2018\u2019']+|[\\s\u201c\u201d\"\u300c\u300d\u300e\u300f\u2018\u2019']+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    return out.replace(edges, QString());
}

QString answerPointText(const QString &point, bool *hadPrefix)
{
    // "The resume does not say; decide before the interview:" with either comma and colon, and
    // any white space (the full-width space among it).
    static const QRegularExpression prefix(
        QStringLiteral(u"^\u8fd9\u91cc\u7b80\u5386\u6ca1\u5199[\uff0c,]?\\s*\u9762\u8bd5\u524d(?:\u5148)?\u60f3\u597d[:\uff1a]\\s*"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The pattern is anchored at the start and requires the colon, so the same words later in a
    // point, or without a colon, leave it whole. As a match starts at 0, its length is also the
    // position where the remaining text begins.
    const QRegularExpressionMatch match = prefix.match(point);
    // Written for both outcomes, so a caller's earlier value does not linger; null means the
    // caller does not want to know.
    if (hadPrefix)
        *hadPrefix = match.hasMatch();
    return match.hasMatch() ? point.mid(match.capturedLength()) : point;
}

// Pads single digits only: 7 gives "07", 12 gives "12" and 100 stays "100".
QString twoDigits(int number)
{
    return number < 10 ? QStringLiteral("0") + QString::number(number) : QString::number(number);
}

// The comparison is exact, and a type that matches none of the three is shown as it came rather
// than hidden.
QString questionTypeLabel(const QString &type)
{
    if (type == kKnowledgeType)
        return tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Knowledge"));
    if (type == kChallengeType)
        return tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Challenge"));
    if (type == kExperienceType)
        return tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Experience"));
    return type;
}

// Experience questions have no look of their own and share "neutral" with unknown types.
QString questionTypeLook(const QString &type)
{
    if (type == kKnowledgeType)
        return QStringLiteral("knowledge");
    if (type == kChallengeType)
        return QStringLiteral("challenge");
    return QStringLiteral("neutral");
}

QString firstQuestionsTitle(int count)
{
    // tx passes no count to the translator, so singular and plural are separate source texts
    // chosen here. The number is put in after translation, which lets a translation place %1 where
    // its grammar needs it.
    return count == 1 ? tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "The question most likely to come first"))
                      : tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "The %1 questions most likely to come first")).arg(count);
}

QString evidenceLabel(int count)
{
    return count == 1 ? tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "1 line from your resume"))
                      : tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "%1 lines from your resume")).arg(count);
}

QString topicsSubtitle(int count)
{
    // With no topics the whole subtitle goes away, unlike checklistSubtitle, which would show a 0.
    return count > 0 ? tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Most likely first \u00b7 %1")).arg(count) : QString();
}

QString checklistSubtitle(int count)
{
    return tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "From the tools and terms in your resume \u00b7 %1")).arg(count);
}

QString legacySectionTitle(const QString &kind)
{
    if (kind == QLatin1String("probe"))
        return tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Follow-up rehearsal"));
    if (kind == QLatin1String("reality"))
        return tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Claims, evidence and gaps"));
    if (kind == QLatin1String("strong"))
        return tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Evidence-supported strengths"));
    // The "consistency" rows made by fillLegacy get this title, and so would any kind not tested
    // above. A new section needs its own test before this line.
    return tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "What the resume leaves unclear"));
}

} // namespace resume_report

// Roles given as functions work out their value from the row, so the rows keep the raw type, count
// or quote. The labels of the older report's details are different: they are stored already
// translated, which is why a language change has to run fill again.
ResumeAnalysisReportContent::ResumeAnalysisReportContent(QObject *parent)
    : QObject(parent),
      m_firstQuestions(new RowList<ResumeReportFirstQuestionRow>(
          {rowRole("position", &ResumeReportFirstQuestionRow::position),
           rowRole("topicIndex", &ResumeReportFirstQuestionRow::topicIndex),
           rowRole("questionText", &ResumeReportFirstQuestionRow::text)},
          this)),
      m_topics(new RowList<ResumeReportTopicRow>(
          {rowRole("key", &ResumeReportTopicRow::key), rowRole("topicIndex", &ResumeReportTopicRow::topicIndex),
           rowRole("title", &ResumeReportTopicRow::title),
           rowRole("why", &ResumeReportTopicRow::why), rowRole("avoid", &ResumeReportTopicRow::avoid),
           rowRole("questionCount", &ResumeReportTopicRow::questionCount),
           rowRole("pointCount", &ResumeReportTopicRow::pointCount),
           rowRole("evidenceCount", &ResumeReportTopicRow::evidenceCount),
           {"evidenceLabel",
            [](const ResumeReportTopicRow &r) { return QVariant(resume_report::evidenceLabel(r.evidenceCount)); }}},
          this)),
      m_topicQuestions(new RowList<ResumeReportTopicItemRow>(
          {rowRole("key", &ResumeReportTopicItemRow::key), rowRole("owner", &ResumeReportTopicItemRow::owner),
           rowRole("text", &ResumeReportTopicItemRow::text),
           {"typeLabel",
            [](const ResumeReportTopicItemRow &r) { return QVariant(resume_report::questionTypeLabel(r.type)); }},
           {"typeLook",
            [](const ResumeReportTopicItemRow &r) { return QVariant(resume_report::questionTypeLook(r.type)); }}},
          this)),
      m_topicPoints(new RowList<ResumeReportTopicItemRow>(
          {rowRole("key", &ResumeReportTopicItemRow::key), rowRole("owner", &ResumeReportTopicItemRow::owner),
           rowRole("text", &ResumeReportTopicItemRow::text), rowRole("badge", &ResumeReportTopicItemRow::badge)},
          this)),
      m_topicEvidence(new RowList<ResumeReportTopicItemRow>(
          {rowRole("key", &ResumeReportTopicItemRow::key), rowRole("owner", &ResumeReportTopicItemRow::owner),
           {"text", [](const ResumeReportTopicItemRow &r) { return QVariant(resume_report::bareQuote(r.text)); }},
           rowRole("source", &ResumeReportTopicItemRow::type)},
          this)),
      m_checklist(new RowList<ResumeReportNumberedRow>({rowRole("position", &ResumeReportNumberedRow::position),
                                                        rowRole("number", &ResumeReportNumberedRow::number),
                                                        rowRole("text", &ResumeReportNumberedRow::text)},
                                                       this)),
      m_sections(new RowList<ResumeLegacySectionRow>(
          {rowRole("kind", &ResumeLegacySectionRow::kind), rowRole("number", &ResumeLegacySectionRow::number),
           rowRole("count", &ResumeLegacySectionRow::count),
           {"title", [](const ResumeLegacySectionRow &r) { return QVariant(resume_report::legacySectionTitle(r.kind)); }}},
          this)),
      m_rows(new RowList<ResumeLegacyRow>(
          {rowRole("key", &ResumeLegacyRow::key), rowRole("section", &ResumeLegacyRow::section),
           rowRole("number", &ResumeLegacyRow::number), rowRole("title", &ResumeLegacyRow::title),
           rowRole("preview", &ResumeLegacyRow::preview), rowRole("badge", &ResumeLegacyRow::badge),
           rowRole("tone", &ResumeLegacyRow::tone)},
          this)),
      m_fields(new RowList<ResumeLegacyFieldRow>(
          {rowRole("key", &ResumeLegacyFieldRow::key), rowRole("owner", &ResumeLegacyFieldRow::owner),
           rowRole("kind", &ResumeLegacyFieldRow::kind), rowRole("label", &ResumeLegacyFieldRow::label),
           rowRole("text", &ResumeLegacyFieldRow::text), rowRole("tone", &ResumeLegacyFieldRow::tone),
           rowRole("entries", &ResumeLegacyFieldRow::entries)},
          this)),
      m_limits(new RowList<ResumeLegacyLimitRow>({rowRole("position", &ResumeLegacyLimitRow::position),
                                                  rowRole("title", &ResumeLegacyLimitRow::title),
                                                  rowRole("description", &ResumeLegacyLimitRow::description),
                                                  // Styled text with the service's words escaped: only the bold is ours.
                                                  {"line", [](const ResumeLegacyLimitRow &r) {
                                                       // Either part may be empty, and the dash appears
                                                       // only between two present ones. Title "Scope" with
                                                       // description "a<b" gives "<b>Scope</b> — a&lt;b";
                                                       // unescaped, the "<" could be read as the start of a
                                                       // tag.
                                                       QString line;
                                                       if (!r.title.isEmpty())
                                                           line = QStringLiteral("<b>") + r.title.toHtmlEscaped() + QStringLiteral("</b>");
                                                       if (!r.title.isEmpty() && !r.description.isEmpty())
                                                           line += QStringLiteral(" \u2014 ");
                                                       return QVariant(line + r.description.toHtmlEscaped());
                                                   }}},
                                                 this))
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ResumeAnalysisReportContent::eventFilter(QObject *watched, QEvent *event)
{
    // Labels are read in the active language: a new one fills the rows again.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        fill();
    return QObject::eventFilter(watched, event);
}

void ResumeAnalysisReportContent::setAttempt(const std::optional<ResumeAnalysisAttemptDetail> &attempt)
{
    // The optionals are compared by value, so an equal attempt, or none after none, leaves the
    // rows alone and emits nothing.
    if (attempt == m_attempt)
        return;
    // Must come before fill, which reads the stored attempt and not the argument.
    m_attempt = attempt;
    fill();
}

void ResumeAnalysisReportContent::fill()
{
    // Points into m_attempt, so m_attempt must not be assigned until both fillers have returned.
    const ResumeAnalysisReportV5 *v5 = m_attempt && m_attempt->reportV5 ? &*m_attempt->reportV5 : nullptr;
    fillV5(v5);
    // A null report empties the older lists, so rows of a previous attempt do not remain beside a
    // v5 report.
    fillLegacy(v5 ? nullptr : legacy());
    // Comes after both fillers, so whoever reacts to it finds the getters and the lists in
    // agreement.
    emit changed();
}

// Gives null while a v5 report exists, even if the older one is there too. The hero and next-step
// getters go through this test and so turn empty in that case. The pointer leads into m_attempt
// and is good only until that is assigned again.
const ResumeAnalysisReport *ResumeAnalysisReportContent::legacy() const
{
    return m_attempt && !m_attempt->reportV5 && m_attempt->report ? &*m_attempt->report : nullptr;
}

// Empty means that no attempt is set, while "unavailable" means an attempt without either report.
// The v5 test comes first, in line with fill and legacy.
QString ResumeAnalysisReportContent::page() const
{
    if (!m_attempt)
        return {};
    if (m_attempt->reportV5)
        return QStringLiteral("v5");
    return m_attempt->report ? QStringLiteral("legacy") : QStringLiteral("unavailable");
}

QString ResumeAnalysisReportContent::errorMessage() const
{
    // A missing message and a blank one both come out as an empty string, so the page has one case
    // to test.
    return m_attempt ? clean(m_attempt->errorMessage.value_or(QString())) : QString();
}

QString ResumeAnalysisReportContent::errorCodeLine() const
{
    const QString code = m_attempt ? clean(m_attempt->errorCode.value_or(QString())) : QString();
    // The label is added only to a code that has text, so it does not appear alone.
    return code.isEmpty() ? QString() : tx(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Error code")) + QStringLiteral(": ") + code;
}

QString ResumeAnalysisReportContent::impression() const
{
    // Passed on as stored, without the trimming that the older report's texts get.
    return m_attempt && m_attempt->reportV5 ? m_attempt->reportV5->impression : QString();
}

QString ResumeAnalysisReportContent::heroTitle() const { return legacy() ? clean(legacy()->hero.title) : QString(); }
QString ResumeAnalysisReportContent::heroSubtitle() const { return legacy() ? clean(legacy()->hero.subtitle) : QString(); }
QString ResumeAnalysisReportContent::heroStrength() const { return legacy() ? clean(legacy()->hero.strongestCard) : QString(); }
QString ResumeAnalysisReportContent::heroJudgment() const { return legacy() ? clean(legacy()->hero.bottomLine) : QString(); }
QString ResumeAnalysisReportContent::nextStepTitle() const { return legacy() ? clean(legacy()->nextStep.title) : QString(); }
QString ResumeAnalysisReportContent::nextStepDescription() const
{
    return legacy() ? clean(legacy()->nextStep.description) : QString();
}
QString ResumeAnalysisReportContent::nextStepFirst() const { return legacy() ? clean(legacy()->nextStep.primaryAction) : QString(); }
QString ResumeAnalysisReportContent::nextStepThen() const { return legacy() ? clean(legacy()->nextStep.secondaryAction) : QString(); }

void ResumeAnalysisReportContent::fillV5(const ResumeAnalysisReportV5 *report)
{
    QList<ResumeReportTopicRow> topics;
    QList<ResumeReportTopicItemRow> questions, points, evidence;
    QList<ResumeReportNumberedRow> checklist;
    // Compared before setRows below replaces the old rows. A different number of topics starts a
    // new generation and so gives every topic a new key; with the same number, each position keeps
    // its key. Going from four topics to five in generation 2 turns keys 2000 to 2003 into 3000 to
    // 3004.
    if (report && report->topics.size() != m_topics->rows().size())
        ++m_topicGeneration;
    if (report) {
        for (int i = 0; i < report->topics.size(); ++i) {
            const ResumeAnalysisTopic &topic = report->topics.at(i);
            // The factor keeps the keys of different generations apart as long as a report has
            // fewer than 1000 topics. The index is stored separately because the items below refer
            // to it and not to the key.
            topics.append({m_topicGeneration * 1000 + i, i, topic.title, topic.why, topic.avoid, int(topic.questions.size()),
                           int(topic.answerPoints.size()), int(topic.evidence.size())});
            // Keys run on across topics and the owner tells them apart: if topic 0 has two
            // questions, the first one of topic 1 gets key 2 and owner 1. Points and evidence are
            // numbered in the same way, each in its own list.
            for (const auto &question : topic.questions)
                questions.append({int(questions.size()), i, question.text, question.type, false});
            for (const QString &point : topic.answerPoints) {
                bool badge = false;
                // The prefix is cut from the text and lives on as the badge flag, so the page can
                // mark the point without repeating the phrase.
                const QString text = resume_report::answerPointText(point, &badge);
                points.append({int(points.size()), i, text, QString(), badge});
            }
            // The source travels in the row's type field, which the evidence list exposes under
            // the role "source". The quote is stored as it came; its outer quotation marks are
            // removed by the text role.
            for (const auto &quote : topic.evidence)
                evidence.append({int(evidence.size()), i, quote.quote, quote.source, false});
        }
        for (int i = 0; i < report->knowledgeChecklist.size(); ++i)
            checklist.append({i, resume_report::twoDigits(i + 1), report->knowledgeChecklist.at(i)});
    }
    // Without a report this list is emptied explicitly; the others are empty because the loops
    // above did not run.
    m_firstQuestions->setRows(report ? resume_report::firstQuestions(*report) : QList<ResumeReportFirstQuestionRow>());
    m_topics->setRows(topics);
    m_topicQuestions->setRows(questions);
    m_topicPoints->setRows(points);
    m_topicEvidence->setRows(evidence);
    m_checklist->setRows(checklist);
}

void ResumeAnalysisReportContent::fillLegacy(const ResumeAnalysisReport *report)
{
    LegacyBuilder b;
    QList<ResumeLegacyLimitRow> limits;
    if (report) {
        for (int i = 0; i < report->probeMap.size(); ++i) {
            const auto &item = report->probeMap.at(i);
            // The order of these calls is the order of the details in the row, and all of them
            // have to come before b.row, which claims them.
            b.list("tags", QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Uncertainty signals"), item.uncertaintyTags);
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Why this is worth preparing"), item.whyProbed, "neutral");
            b.list("questions", QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Questions to prepare for"), item.likelyQuestions);
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Existing support"), item.whatHolds, "success");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Prepare before you walk in"), item.prep, "action");
            b.list("tags", QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Evidence"), item.evidence);
            // The preview prefers a likely question, then the advice, then the reason. If the
            // questions are all blank and prep has text, prep is shown.
            b.row(QStringLiteral("probe"), i, item.title, firstNonBlank(item.likelyQuestions + QStringList{item.prep, item.whyProbed}),
                  item.severity, "warning");
        }
        // Called once the group's rows are in, with the size of the source list; each item makes a
        // row even when its details are blank, so the count matches. The order of the four section
        // calls decides their numbers.
        b.section(QStringLiteral("probe"), int(report->probeMap.size()));
        for (int i = 0; i < report->realityCheck.size(); ++i) {
            const auto &item = report->realityCheck.at(i);
            b.quoted(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Resume excerpt"), item.resumeQuote);
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Available evidence"), item.whatEvidenceCovers, "success");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "What needs clarification"), item.theGap, "warning");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Questions to prepare for"), item.likelyReaction, "neutral");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Preparation advice"), item.prepAnswer, "action");
            // The claim serves as the title and the part of the resume it came from as the badge.
            // The gap leads the preview, ahead of the advice and the evidence.
            b.row(QStringLiteral("reality"), i, item.whatItClaims,
                  firstNonBlank({item.theGap, item.prepAnswer, item.whatEvidenceCovers}), item.sourceSection, "neutral");
        }
        b.section(QStringLiteral("reality"), int(report->realityCheck.size()));
        for (int i = 0; i < report->strongCards.size(); ++i) {
            const auto &item = report->strongCards.at(i);
            b.list("tags", QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Evidence"), item.evidence);
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Evidence for this strength"), item.whyDefensible, "success");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Still unproven"), item.stillUnproven, "neutral");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Related questions"), item.comesWith, "warning");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "How to express this accurately"), item.howToPlay, "action");
            // Strengths carry no badge, hence the empty string.
            b.row(QStringLiteral("strong"), i, item.title, firstNonBlank({item.howToPlay, item.whyDefensible}), QString(),
                  "positive");
        }
        b.section(QStringLiteral("strong"), int(report->strongCards.size()));
        for (int i = 0; i < report->consistencyFlags.size(); ++i) {
            const auto &item = report->consistencyFlags.at(i);
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Detail"), item.detail, "warning");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "A reasonable explanation"), item.benignReading, "neutral");
            b.field(QT_TRANSLATE_NOOP("ResumeAnalysisReport", "Straighten this out first"), item.alignAction, "action");
            // Here the action to take is preferred over the detail for the preview.
            b.row(QStringLiteral("consistency"), i, item.title, firstNonBlank({item.alignAction, item.detail}), item.gapType,
                  "warning");
        }
        b.section(QStringLiteral("consistency"), int(report->consistencyFlags.size()));
        for (const auto &limit : report->limits) {
            const QString title = clean(limit.title);
            const QString description = clean(limit.description);
            // A limit needs a title or a description to be listed. Positions count the kept ones,
            // so three limits with a blank one in the middle get 0 and 1.
            if (!title.isEmpty() || !description.isEmpty())
                limits.append({int(limits.size()), title, description});
        }
    }
    // Reached with a null report too, when all four lists are still empty and so clear what was
    // shown before.
    m_sections->setRows(b.sections);
    m_rows->setRows(b.rows);
    m_fields->setRows(b.fields);
    m_limits->setRows(limits);
}

QStringList ResumeAnalysisReportContent::firstQuestionTexts() const
{
    QStringList out;
    // Reads the rows from the last fill, so the texts keep the order and positions that
    // firstQuestionTopic expects.
    for (const ResumeReportFirstQuestionRow &row : m_firstQuestions->rows())
        out.append(row.text);
    return out;
}

int ResumeAnalysisReportContent::firstQuestionTopic(int position) const
{
    const auto &rows = m_firstQuestions->rows();
    // The position is that of the row, not of the topic. When topic 1 was skipped for having no
    // questions, position 1 gives topic 2. A position outside the list gives -1, which callers
    // must test before using it as an index.
    return position >= 0 && position < rows.size() ? rows.at(position).topicIndex : -1;
}
