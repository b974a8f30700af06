#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A processing node that can carry a session in place of the main service.
struct InterviewEdgeNode {
    QString id;
    QString region;
    QString pingUrl;
    bool healthy = false;
    bool alive = false;
    bool ready = false;
    bool readinessChecked = false;
    bool operator==(const InterviewEdgeNode &) const = default;
};

// A remembered choice of edge node.
struct InterviewEdgeChoice {
    QString nodeId;
    std::optional<QString> region;
    bool operator==(const InterviewEdgeChoice &) const = default;
};

struct InterviewHotword {
    QString text;
    bool operator==(const InterviewHotword &) const = default;
};

// Trimmed, non-empty, the first spelling of each term by lower-case comparison.
inline QStringList normalizeHotwordTerms(const QStringList &texts)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &text : texts) {
        const QString term = text.trimmed();
        if (term.isEmpty())
            continue;
        const QString folded = term.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        kept << term;
    }
    return kept;
}

struct InterviewHotwordGeneration {
    QList<InterviewHotword> items;
    bool operator==(const InterviewHotwordGeneration &) const = default;
};
