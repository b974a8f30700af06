#pragma once

#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "domain/models/resume_analysis/resume_analysis_models.h"
#include "ui/core/models/row_list_model.h"
#include "ui/core/widgets/report_part.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One line of the analysis page's contents list: a report part, or a group label (no part).
struct OnboardingContentsEntry {
    std::optional<ReportPart> part;
    QString title;
    int number = 0; // 0: none
    QString trailing;
    bool operator==(const OnboardingContentsEntry &) const = default;
};

namespace onboarding_contents {
// The entries of each report; empty unless the analysis succeeded with a report of the
// current format.
QList<OnboardingContentsEntry> resumeEntries(bool succeeded, const std::optional<ResumeAnalysisAttemptDetail> &attempt);
QList<OnboardingContentsEntry> jdEntries(bool succeeded, const std::optional<JdAnalysisAttemptDetail> &attempt);
// Which of the parts is being read (its position among them), from the scroll offset that
// brings each part's section to the top of the view (none when it is not laid out), the
// view's offset, height and scroll extent: the last part whose section starts above a third
// of the view, the first when none does, and the last one at the end of the report.
std::optional<int> followedPart(const QList<std::optional<qreal>> &tops, qreal offset, qreal viewport, qreal maxExtent);
} // namespace onboarding_contents

// The contents of one tab's report and the part being read there, kept for the page's life
// so each tab keeps its own place. Roles: key, kind (the part kind's name, "" for a group
// label), partIndex, isGroupLabel, title, number (0: none) and trailing.
class OnboardingContentsModel : public RowListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the onboarding analysis page")
    // The part being read: starts at the summary.
    Q_PROPERTY(QString currentKind READ currentKind NOTIFY changed FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed FINAL)
    // The highlighted part: the current one when listed, else the summary; "" and -1 when the
    // list is empty.
    Q_PROPERTY(QString selectedKind READ selectedKind NOTIFY changed FINAL)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed FINAL)
public:
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, PartIndexRole, IsGroupLabelRole, TitleRole, NumberRole, TrailingRole };
    Q_ENUM(Role)

    explicit OnboardingContentsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<OnboardingContentsEntry> &entries() const { return m_entries; }
    void setEntries(const QList<OnboardingContentsEntry> &entries);
    void setResume(bool succeeded, const std::optional<ResumeAnalysisAttemptDetail> &attempt);
    void setJd(bool succeeded, const std::optional<JdAnalysisAttemptDetail> &attempt);

    ReportPart current() const { return m_current; }
    std::optional<ReportPart> selected() const;
    QString currentKind() const { return reportPartKindName(m_current.kind); }
    int currentIndex() const { return m_current.index; }
    QString selectedKind() const;
    int selectedIndex() const;
    // The part a row lists, as the kind and partIndex roles give it: "" and -1 for a group
    // label or a row out of range.
    Q_INVOKABLE QString kindAt(int row) const;
    Q_INVOKABLE int partIndexAt(int row) const;

    // An entry was tapped: the highlight moves there at once.
    Q_INVOKABLE void setCurrent(const QString &kind, int index);
    // The report panel scrolled: `tops` holds, for each row, the offset that brings its part's
    // section to the top of the view, or null (a group label, a section not laid out).
    Q_INVOKABLE void follow(const QVariantList &tops, qreal offset, qreal viewport, qreal maxExtent);

signals:
    // The current part or the entries changed.
    void changed();

private:
    void setCurrentPart(const ReportPart &part);

    QList<OnboardingContentsEntry> m_entries;
    ReportPart m_current{ReportPartKind::summary, 0};
};
