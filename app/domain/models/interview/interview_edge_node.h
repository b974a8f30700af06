#pragma once

#include <QList>
#include <QString>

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

struct InterviewHotwordGeneration {
    QList<InterviewHotword> items;
    bool operator==(const InterviewHotwordGeneration &) const = default;
};
