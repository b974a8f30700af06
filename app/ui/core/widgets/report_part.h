#pragma once

#include <QHashFunctions>
#include <QString>

enum class ReportPartKind { topic };

// Key of one part of a report; report screens map these to scroll positions.
struct ReportPart {
    ReportPartKind kind = ReportPartKind::topic;
    int index = 0;

    bool operator==(const ReportPart &) const = default;
    QString toString() const
    {
        return QStringLiteral("ReportPart(ReportPartKind.topic, %1)").arg(index);
    }
};

inline size_t qHash(const ReportPart &part, size_t seed = 0)
{
    return qHashMulti(seed, int(part.kind), part.index);
}
