/*
 * Holds the entries of one list section as maps and shows them to a view as rows with a title, a
 * subtitle and a number. Titles and subtitles are computed from the maps on each read, so an edit
 * only has to store the text and announce the row. Every change to the entries ends in edited(),
 * while select() moves the position without it. With m_keepOne set, the constructor and remove()
 * refill an emptied list with one blank entry.
 */
#include "resume_entry_list_model.h"

ResumeEntryListModel::ResumeEntryListModel(ResumeListSection section, QVariantList entries, QString sectionTitle,
                                           bool keepOne, QObject *parent)
    : QAbstractListModel(parent), m_section(section), m_entries(std::move(entries)),
      m_sectionTitle(std::move(sectionTitle)), m_keepOne(keepOne)
{
    // Needs no row signals, since no view can be attached during construction.
    keepOneEntry();
}

int ResumeEntryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ResumeEntryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case TitleRole:
        return titleAt(index.row());
    case SubtitleRole:
        return subtitleAt(index.row());
    case NumberRole:
        return index.row() + 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> ResumeEntryListModel::roleNames() const
{
    return {{TitleRole, "title"}, {SubtitleRole, "subtitle"}, {NumberRole, "number"}};
}

// The range check also covers selectedText() on an empty list, where the selected position is 0
// but no row exists.
QString ResumeEntryListModel::textAt(int row, const QString &field) const
{
    return row >= 0 && row < count() ? m_entries.at(row).toMap().value(field).toString() : QString();
}

// Doesn't check the row, so callers must pass a valid one. An untitled entry at row 2 under the
// section title "Projects" reads "Projects 3".
QString ResumeEntryListModel::titleAt(int row) const
{
    const QString title = m_entries.at(row).toMap().value(resumefields::titleField(m_section)).toString();
    return title.isEmpty() ? m_sectionTitle + QLatin1Char(' ') + QString::number(row + 1) : title;
}

QString ResumeEntryListModel::subtitleAt(int row) const
{
    const QVariantMap entry = m_entries.at(row).toMap();
    QStringList parts;
    for (const QString &field : resumefields::subtitleFields(m_section)) {
        const QString part = entry.value(field).toString();
        // Skipping empty parts avoids a separator with nothing on one side.
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

void ResumeEntryListModel::setField(int row, const QString &field, const QString &text)
{
    // Names outside the section's own fields are refused, so no stray key enters the entry.
    if (row < 0 || row >= count() || !resumefields::fieldNames(m_section).contains(field))
        return;
    QVariantMap entry = m_entries.at(row).toMap();
    entry.insert(field, text);
    m_entries[row] = entry;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {TitleRole, SubtitleRole});
    emit edited();
}

QVariantMap ResumeEntryListModel::blank() const
{
    QVariantMap entry;
    for (const QString &field : resumefields::fieldNames(m_section))
        entry.insert(field, QString());
    return entry;
}

void ResumeEntryListModel::keepOneEntry()
{
    if (m_keepOne && m_entries.isEmpty())
        m_entries.append(blank());
}

void ResumeEntryListModel::add()
{
    const int row = count();
    beginInsertRows({}, row, row);
    m_entries.append(blank());
    endInsertRows();
    m_selected = row;
    emit countChanged();
    emit selectedChanged();
    emit edited();
}

void ResumeEntryListModel::remove(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    // The blank entry gets its own insert signals after the removal has ended, so views see two
    // complete steps and their row count stays in line with the model.
    if (m_keepOne && m_entries.isEmpty()) {
        beginInsertRows({}, 0, 0);
        keepOneEntry();
        endInsertRows();
    }
    // Later entries are numbered anew; untitled ones take their title from the position.
    if (row < count())
        emit dataChanged(index(row), index(count() - 1), {TitleRole, NumberRole});
    // Pulls the position back when the last row goes: with three entries and row 2 selected,
    // removing row 2 leaves two, and the selection becomes 1. For an emptied list it is 0.
    m_selected = qBound(0, m_selected, qMax(0, count() - 1));
    emit countChanged();
    // The fields show the selected entry again, also when the position stays.
    emit selectedChanged();
    emit edited();
}

void ResumeEntryListModel::select(int row)
{
    if (row < 0 || row >= count())
        return;
    m_selected = row;
    emit selectedChanged();
}
