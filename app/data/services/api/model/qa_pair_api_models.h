#pragma once

#include "utils/ordered_json.h"

#include <QJsonValue>
#include <QList>
#include <QString>

// One knowledge-base item on the wire: {"id", "q", "a"}, all texts.
struct QaPairApiModel {
    QString id;
    QString question;
    QString answer;

    // Throws FormatException unless "id", "q" and "a" are texts.
    static QaPairApiModel fromJson(const QJsonValue &json);
    OrderedJsonObject toJson() const;
    bool operator==(const QaPairApiModel &) const = default;
    QString toString() const;
};

// One page of items. "pairs" absent or null is an empty page; "total" and "total_page" are
// required numbers, truncated to integers. One bad item fails the page.
struct GetQaPairsResponseApiModel {
    QList<QaPairApiModel> pairs;
    int total = 0;
    int totalPage = 0;

    static GetQaPairsResponseApiModel fromJson(const QJsonValue &json);
    OrderedJsonObject toJson() const;
    bool operator==(const GetQaPairsResponseApiModel &) const = default;
    QString toString() const;
};
