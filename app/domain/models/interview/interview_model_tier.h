#pragma once

#include <QList>
#include <QString>

#include <memory>

// One answer-model tier. Compared by identity, not by value.
struct InterviewModelTier {
    QString id;
    QString label;
    QString shortLabel;
    QString description;
    qint64 order = 0;
    bool isDefault = false;
};
using InterviewModelTierRef = std::shared_ptr<const InterviewModelTier>;

// The tiers the user can choose: enabled ones only, ascending by order.
struct InterviewModelTierCatalog {
    QString defaultTierId;
    QList<InterviewModelTierRef> tiers;

    // The tier with defaultTierId, else the first marked default, else the first; null without tiers.
    InterviewModelTierRef defaultTier() const;
    // The tier with that id; the default tier for an empty or unknown id.
    InterviewModelTierRef tierForId(const QString &id) const;
};
