/*
 * Plain value types for the catalog replies, each built by its static fromJson. The initialisers
 * give an untouched object the values the parser uses for absent members, so defaults exist in
 * both places and must change together. Wrapper structs hold lists of the element types.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A member present with another JSON type fails with FormatException (an Error at the
// service edge, never an abort).
struct InterviewModelTierApiModel {
    QString id;
    // Falls back to id when the reply has none.
    QString label;
    // Falls back to label, and through it to id.
    QString shortLabel;
    QString description;
    bool enabled = true;
    qint64 order = 0;
    bool isDefault = false;

    static InterviewModelTierApiModel fromJson(const QJsonObject &json);
    bool operator==(const InterviewModelTierApiModel &) const = default;
};

struct InterviewModelTiersResponseApiModel {
    // Repeated as a literal in fromJson; keep both equal.
    QString defaultTier = QStringLiteral("speed");
    QList<InterviewModelTierApiModel> tiers;

    static InterviewModelTiersResponseApiModel fromJson(const QJsonObject &json);
    bool operator==(const InterviewModelTiersResponseApiModel &) const = default;
};

// Lenient: never fails on a member's type.
struct InterviewEdgeNodeApiModel {
    QString id;
    QString region;
    QString publicWsUrl;
    QString pingUrl;
    QString status = QStringLiteral("unknown");
    // The flags start false, so a node is not taken as usable until the reply says so.
    bool healthy = false;
    bool alive = false;
    bool ready = false;
    bool readinessChecked = false;
    // Empty means no time was given, which is not the same as 0.
    std::optional<qint64> lastCheckedAtMs;
    std::optional<qint64> lastHealthyAtMs;
    std::optional<QString> error;

    static InterviewEdgeNodeApiModel fromJson(const QJsonObject &json);
    bool operator==(const InterviewEdgeNodeApiModel &) const = default;
};

struct InterviewEdgeNodeListResponseApiModel {
    QList<InterviewEdgeNodeApiModel> nodes;
    static InterviewEdgeNodeListResponseApiModel fromJson(const QJsonObject &json);
};

struct InterviewHotwordApiModel {
    qint64 id = 0;
    QString text;
    static InterviewHotwordApiModel fromJson(const QJsonObject &json);
    bool operator==(const InterviewHotwordApiModel &) const = default;
};

struct InterviewHotwordListResponseApiModel {
    // Reported by the service, so do not use it as the size of items.
    qint64 termCount = 0;
    QList<InterviewHotwordApiModel> items;
    static InterviewHotwordListResponseApiModel fromJson(const QJsonObject &json);
};

struct InterviewHotwordGenerationApiModel {
    // The three counts are set by position in fromJson; keep their order.
    qint64 termCount = 0;
    qint64 addedCount = 0;
    qint64 skippedCount = 0;
    QList<InterviewHotwordApiModel> items;
    static InterviewHotwordGenerationApiModel fromJson(const QJsonObject &json);
};
