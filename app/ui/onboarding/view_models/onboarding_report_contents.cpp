/*
 * Turns a resume or job report into a flat list of contents rows and tracks which part of it is
 * being read. setResume() and setJd() build the entries and pass them to setEntries(), which
 * updates rows in place when their keys match and resets the model otherwise. Scrolling enters
 * through follow(), which maps row offsets to a part, and a tap enters through setCurrent(); both
 * end in setCurrentPart(). The current part is stored apart from the entries and may be unlisted,
 * so selected() settles what to highlight each time it is read.
 */
#include "ui/onboarding/view_models/onboarding_report_contents.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace {

QString tx(const char *text)
{
    // The context has to equal the one in the QT_TRANSLATE_NOOP marks, or the lookup falls back to
    // the English text. Entries store the translated result, so they keep their language until
    // they are built again.
    return QCoreApplication::translate("OnboardingContents", text);
}

// English has a text for one and one for more; Chinese reads the same number either way.
QString counted(int n, const char *one, const char *many)
{
    // Zero also takes the second text. The number is filled in after translation, so a translation
    // can place %1 where it likes: 4 with "%1 questions" gives "4 questions".
    return n == 1 ? tx(one) : tx(many).arg(n);
}

// Counts topics, not questions: each of the first three that has a question adds one. Topics with
// 2, 0, 5 and 1 questions give 2, as the fourth is not looked at.
template <typename Topic>
int firstQuestionCount(const QList<Topic> &topics)
{
    int n = 0;
    for (qsizetype i = 0; i < topics.size() && i < 3; ++i) {
        if (!topics.at(i).questions.isEmpty())
            ++n;
    }
    return n;
}

OnboardingContentsEntry entry(ReportPartKind kind, int index, QString title, QString trailing = {}, int number = 0)
{
    return {ReportPart{kind, index}, std::move(title), number, std::move(trailing)};
}

OnboardingContentsEntry label(QString title)
{
    // The missing part is what marks a row as a group label for the roles, the row key and
    // follow().
    return {std::nullopt, std::move(title), 0, {}};
}

template <typename Topic>
void addTopics(QList<OnboardingContentsEntry> &out, const QList<Topic> &topics, const char *groupLabel)
{
    // No topics means no group label either, so a label never stands alone.
    if (topics.isEmpty())
        return;
    out.append(label(tx(groupLabel)));
    for (int i = 0; i < topics.size(); ++i) {
        const auto &topic = topics.at(i);
        const int asked = int(topic.questions.size());
        // The part index counts from 0 and the shown number from 1: the third topic with four
        // questions gets index 2, number 3 and "4 questions". A topic without questions is still
        // listed, with nothing trailing, so indexes match positions in the report.
        out.append(entry(ReportPartKind::topic, i, topic.title,
                         asked > 0 ? counted(asked, QT_TRANSLATE_NOOP("OnboardingContents", "1 question"),
                                                    QT_TRANSLATE_NOOP("OnboardingContents", "%1 questions"))
                                  : QString(),
                         i + 1));
    }
}

void addChecklist(QList<OnboardingContentsEntry> &out, const QStringList &checklist)
{
    if (checklist.isEmpty())
        return;
    // The whole checklist is one row; its size appears only in the trailing text.
    out.append(entry(ReportPartKind::checklist, 0, tx(QT_TRANSLATE_NOOP("OnboardingContents", "Fundamentals that may come up")),
                     counted(int(checklist.size()), QT_TRANSLATE_NOOP("OnboardingContents", "1 item"),
                             QT_TRANSLATE_NOOP("OnboardingContents", "%1 items"))));
}

} // namespace

namespace onboarding_contents {

QList<OnboardingContentsEntry> resumeEntries(bool succeeded, const std::optional<ResumeAnalysisAttemptDetail> &attempt)
{
    // Tested in this order because the report is reached through the attempt. An empty list also
    // makes selected() return nothing.
    if (!succeeded || !attempt || !attempt->reportV5)
        return {};
    const ResumeAnalysisReportV5 &report = *attempt->reportV5;
    const int n = firstQuestionCount(report.topics);
    QString summary;
    // The title names what the summary holds. With an impression and questions in two of the first
    // three topics it reads "First impression and the first 2 questions"; without the impression,
    // "The 2 questions most likely asked first". With no questions it is "First impression",
    // whether or not that text is empty.
    if (n == 0)
        summary = tx(QT_TRANSLATE_NOOP("OnboardingContents", "First impression"));
    else if (!report.impression.isEmpty())
        summary = counted(n, QT_TRANSLATE_NOOP("OnboardingContents", "First impression and the first question"),
                          QT_TRANSLATE_NOOP("OnboardingContents", "First impression and the first %1 questions"));
    else
        summary = counted(n, QT_TRANSLATE_NOOP("OnboardingContents", "The question most likely asked first"),
                          QT_TRANSLATE_NOOP("OnboardingContents", "The %1 questions most likely asked first"));
    // The summary comes first in every list that is not empty, and selected() relies on it being
    // there as its fallback.
    QList<OnboardingContentsEntry> out{entry(ReportPartKind::summary, 0, summary)};
    addTopics(out, report.topics, QT_TRANSLATE_NOOP("OnboardingContents", "Topics they will dig into"));
    addChecklist(out, report.knowledgeChecklist);
    return out;
}

QList<OnboardingContentsEntry> jdEntries(bool succeeded, const std::optional<JdAnalysisAttemptDetail> &attempt)
{
    if (!succeeded || !attempt || !attempt->reportV2)
        return {};
    const JdAnalysisReportV2 &report = *attempt->reportV2;
    const int n = firstQuestionCount(report.topics);
    // Unlike the resume's summary, this one names the brief in both cases; only the question count
    // varies.
    const QString summary = n > 0 ? counted(n, QT_TRANSLATE_NOOP("OnboardingContents", "Role brief and the first question"),
                                            QT_TRANSLATE_NOOP("OnboardingContents", "Role brief and the first %1 questions"))
                                  : tx(QT_TRANSLATE_NOOP("OnboardingContents", "Role brief"));
    QList<OnboardingContentsEntry> out{entry(ReportPartKind::summary, 0, summary)};
    addTopics(out, report.topics, QT_TRANSLATE_NOOP("OnboardingContents", "Interview focus"));
    addChecklist(out, report.knowledgeChecklist);
    if (!report.askEmployer.isEmpty())
        out.append(entry(ReportPartKind::askEmployer, 0,
                         tx(QT_TRANSLATE_NOOP("OnboardingContents", "Worth asking before the interview")),
                         counted(int(report.askEmployer.size()), QT_TRANSLATE_NOOP("OnboardingContents", "1 point"),
                                 QT_TRANSLATE_NOOP("OnboardingContents", "%1 points"))));
    return out;
}

std::optional<int> followedPart(const QList<std::optional<qreal>> &tops, qreal offset, qreal viewport, qreal maxExtent)
{
    if (tops.isEmpty())
        return std::nullopt;
    // The first part is the answer when no known section has passed the reading line.
    int candidate = 0;
    for (int i = 0; i < tops.size(); ++i) {
        // A section not laid out is passed over, and the search goes on with the ones after it.
        if (!tops.at(i))
            continue;
        // With offset 300 and a view of 600 the line is at 500, so tops of 0, 450 and 520 pick
        // position 1. Stopping at the first top beyond the line requires the tops to rise in list
        // order.
        if (*tops.at(i) > offset + viewport / 3)
            break;
        candidate = i;
    }
    // Short sections at the end may never reach the line, so the bottom picks the last part, with
    // a tolerance of 1: offset 999 of 1000 is enough. The test for a positive extent keeps a
    // report that needs no scrolling from matching, as 0 >= -1 would.
    if (maxExtent > 0 && offset >= maxExtent - 1)
        candidate = int(tops.size()) - 1;
    return candidate;
}

} // namespace onboarding_contents

OnboardingContentsModel::OnboardingContentsModel(QObject *parent)
    : RowListModel(parent)
{
}

int OnboardingContentsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

namespace {
QString rowKey(const OnboardingContentsEntry &e, int row)
{
    // A part's key does not depend on its row, while a label has only its row to go by, such as
    // "label-1". setEntries() compares these keys to decide whether rows can stay.
    return e.part ? e.part->toString() : QStringLiteral("label-%1").arg(row);
}
} // namespace

QVariant OnboardingContentsModel::data(const QModelIndex &index, int role) const
{
    using Check = QAbstractItemModel::CheckIndexOption;
    // Rejects indexes of another model, with a parent or out of range, so the at() below stays
    // within the list.
    if (!checkIndex(index, Check::IndexIsValid | Check::ParentIsInvalid))
        return {};
    const OnboardingContentsEntry &e = m_entries.at(index.row());
    switch (role) {
    case KeyRole: return rowKey(e, index.row());
    case KindRole: return e.part ? reportPartKindName(e.part->kind) : QString();
    // A label gives 0 here, the same as a first part, so kind or isGroupLabel has to tell them
    // apart; partIndexAt() gives -1 instead.
    case PartIndexRole: return e.part ? e.part->index : 0;
    case IsGroupLabelRole: return !e.part.has_value();
    case TitleRole: return e.title;
    case NumberRole: return e.number;
    case TrailingRole: return e.trailing;
    default: return {};
    }
}

QHash<int, QByteArray> OnboardingContentsModel::roleNames() const
{
    return {{KeyRole, "key"},       {KindRole, "kind"},     {PartIndexRole, "partIndex"}, {IsGroupLabelRole, "isGroupLabel"},
            {TitleRole, "title"},   {NumberRole, "number"}, {TrailingRole, "trailing"}};
}

void OnboardingContentsModel::setEntries(const QList<OnboardingContentsEntry> &entries)
{
    if (entries == m_entries)
        return;
    // Same length and same keys in the same order, whatever the titles say. A fourth topic added
    // to three changes the length and leads to a reset.
    bool sameRows = entries.size() == m_entries.size();
    for (int i = 0; sameRows && i < entries.size(); ++i)
        sameRows = rowKey(entries.at(i), i) == rowKey(m_entries.at(i), i);
    // Read before the entries are replaced, for the count comparison at the end.
    const int before = int(m_entries.size());
    if (sameRows) {
        // A report replaced by one of the same shape: the rows keep their delegates.
        for (int i = 0; i < entries.size(); ++i) {
            if (!(entries.at(i) == m_entries.at(i))) {
                // Stored before the signal, since views read data() in response to it.
                m_entries[i] = entries.at(i);
                emit dataChanged(index(i), index(i));
            }
        }
    } else {
        beginResetModel();
        m_entries = entries;
        endResetModel();
    }
    if (before != m_entries.size())
        emit countChanged();
    // The highlighted part can change with the entries though m_current does not.
    emit changed();
}

void OnboardingContentsModel::setResume(bool succeeded, const std::optional<ResumeAnalysisAttemptDetail> &attempt)
{
    setEntries(onboarding_contents::resumeEntries(succeeded, attempt));
}

void OnboardingContentsModel::setJd(bool succeeded, const std::optional<JdAnalysisAttemptDetail> &attempt)
{
    setEntries(onboarding_contents::jdEntries(succeeded, attempt));
}

std::optional<ReportPart> OnboardingContentsModel::selected() const
{
    if (m_entries.isEmpty())
        return std::nullopt;
    for (const OnboardingContentsEntry &e : m_entries) {
        // A group label has no part and so never equals the current one.
        if (e.part == m_current)
            return m_current;
    }
    // If topic index 4 was current and the new report has three topics, the summary is
    // highlighted. m_current keeps its value, so the old place returns once that part is listed
    // again.
    return ReportPart{ReportPartKind::summary, 0};
}

QString OnboardingContentsModel::selectedKind() const
{
    const auto part = selected();
    return part ? reportPartKindName(part->kind) : QString();
}

int OnboardingContentsModel::selectedIndex() const
{
    const auto part = selected();
    return part ? part->index : -1;
}

QString OnboardingContentsModel::kindAt(int row) const
{
    if (row < 0 || row >= m_entries.size() || !m_entries.at(row).part)
        return {};
    return reportPartKindName(m_entries.at(row).part->kind);
}

int OnboardingContentsModel::partIndexAt(int row) const
{
    if (row < 0 || row >= m_entries.size() || !m_entries.at(row).part)
        return -1;
    return m_entries.at(row).part->index;
}

void OnboardingContentsModel::setCurrent(const QString &kind, int index)
{
    // An unknown kind is ignored. The index is not checked against the entries; selected() covers
    // a part that is not listed.
    if (const auto k = reportPartKindFromName(kind))
        setCurrentPart({*k, index});
}

void OnboardingContentsModel::follow(const QVariantList &tops, qreal offset, qreal viewport, qreal maxExtent)
{
    // Offsets measured for another set of rows would be matched to the wrong parts.
    if (tops.size() != m_entries.size())
        return;
    QList<ReportPart> listed;
    QList<std::optional<qreal>> known;
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        // Labels are left out of both lists, so a position in one fits the other. For summary,
        // label, topic 0 and topic 1, position 2 means topic 1, although its row is 3.
        if (!m_entries.at(row).part)
            continue;
        listed.append(*m_entries.at(row).part);
        const QVariant &top = tops.at(row);
        bool ok = false;
        const qreal value = top.toReal(&ok);
        // A null must stay unknown: read as 0 it would pass for a section at the very top.
        known.append(top.isValid() && !top.isNull() && ok ? std::optional<qreal>(value) : std::nullopt);
    }
    if (listed.isEmpty())
        return;
    if (const auto at = onboarding_contents::followedPart(known, offset, viewport, maxExtent))
        setCurrentPart(listed.at(*at));
}

void OnboardingContentsModel::setCurrentPart(const ReportPart &part)
{
    // Scrolling within one section gives the same part again and again, and this keeps it from
    // signalling each time.
    if (part == m_current)
        return;
    m_current = part;
    emit changed();
}
