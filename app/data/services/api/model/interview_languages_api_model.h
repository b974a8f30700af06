#pragma once

#include "utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

struct InterviewLanguageOptionApiModel {
    QString code;
    QString label;
    QStringList translationTargets;      // source entries only
    QString recommendedTranslationTarget; // source entries only

    bool operator==(const InterviewLanguageOptionApiModel &) const = default;
};

// The language catalog of one node for one display locale, decoded strictly: the first
// violation throws FormatException with its fixed message.
struct InterviewLanguagesApiModel {
    QString nodeId;
    QString revision;
    QString defaultSource;
    QList<InterviewLanguageOptionApiModel> sources;
    QList<InterviewLanguageOptionApiModel> targets;

    static InterviewLanguagesApiModel fromJson(const QJsonObject &json);
    // {"node_id", "revision", "default_source", "sources", "targets"}, in this order.
    OrderedJsonObject toJson() const;
    bool operator==(const InterviewLanguagesApiModel &) const = default;
};
