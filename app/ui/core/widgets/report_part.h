#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// The sections of an analysis report that a host can name.
enum class ReportPartKind { summary, topic, checklist, askEmployer };

// A kind's identifier ("summary", "topic", "checklist", "askEmployer").
inline QString reportPartKindName(ReportPartKind kind)
{
    switch (kind) {
    case ReportPartKind::summary: return QStringLiteral("summary");
    case ReportPartKind::topic: return QStringLiteral("topic");
    case ReportPartKind::checklist: return QStringLiteral("checklist");
    case ReportPartKind::askEmployer: return QStringLiteral("askEmployer");
    }
    return {};
}

inline std::optional<ReportPartKind> reportPartKindFromName(const QString &name)
{
    for (ReportPartKind kind : {ReportPartKind::summary, ReportPartKind::topic, ReportPartKind::checklist,
                                ReportPartKind::askEmployer}) {
        if (reportPartKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

// Key of one part of a report (the index counts topics; 0 for the other kinds); report
// screens map these to scroll positions.
struct ReportPart {
    ReportPartKind kind = ReportPartKind::topic;
    int index = 0;

    bool operator==(const ReportPart &) const = default;
    QString toString() const
    {
        return QStringLiteral("ReportPart(ReportPartKind.%1, %2)").arg(reportPartKindName(kind)).arg(index);
    }
};

inline size_t qHash(const ReportPart &part, size_t seed = 0)
{
    return qHashMulti(seed, int(part.kind), part.index);
}
