#pragma once

#include "ui/resume/view_models/resume_entry_fields.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The working list of a list-section editor: a private copy of the section's entries that
// the fields edit one text at a time, with adding and removing. The dialog editors keep at
// least one entry and a selected position; the page editors neither.
class ResumeEntryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to its section editor")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged FINAL)
public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, NumberRole };

    ResumeEntryListModel(ResumeListSection section, QVariantList entries, QString sectionTitle, bool keepOne,
                         QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_entries.size()); }
    int selected() const { return m_selected; }
    const QVariantList &entries() const { return m_entries; }
    // One field's text of an entry, or of the selected one (read again on selectedChanged).
    Q_INVOKABLE QString textAt(int row, const QString &field) const;
    Q_INVOKABLE QString selectedText(const QString &field) const { return textAt(m_selected, field); }

    // One field of one entry; the entry's other fields stay.
    Q_INVOKABLE void setField(int row, const QString &field, const QString &text);
    // Appends an empty entry and selects it.
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void select(int row);

    // The list title: the title field as written, else the section title and the position.
    QString titleAt(int row) const;
    QString subtitleAt(int row) const;

signals:
    void countChanged();
    void selectedChanged();
    void edited();

private:
    QVariantMap blank() const;
    void keepOneEntry();

    ResumeListSection m_section;
    QVariantList m_entries;
    QString m_sectionTitle;
    bool m_keepOne;
    int m_selected = 0;
};
