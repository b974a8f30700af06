/*
 * Reads and writes knowledge-base items and their pages, with toJson using the same keys that
 * fromJson reads. A page decodes its items first and its two counts after, and both counts go
 * through one range-checked helper because the model holds them as int.
 */
#include "qa_pair_api_models.h"

#include "utils/json_read.h"
#include "utils/text_form.h"

#include <limits>

using json_read::Reader;

namespace {

int intMember(const Reader &r, const char *key)
{
    const qint64 value = r.truncatedInteger(key);
    // The check is done in 64 bits before narrowing: 3000000000 is above the int maximum of
    // 2147483647, and the cast alone would turn it into -1294967296.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        r.fail(key, QStringLiteral("is out of range"));
    return int(value);
}

} // namespace

QaPairApiModel QaPairApiModel::fromJson(const QJsonValue &json)
{
    const Reader r = Reader::of(json, QStringLiteral("qa pair"));
    return {r.string("id"), r.string("q"), r.string("a")};
}

OrderedJsonObject QaPairApiModel::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("q"), question}, {QStringLiteral("a"), answer}};
}

QString QaPairApiModel::toString() const
{
    return TextForm("QaPairApiModel").field("id", id).field("question", question).field("answer", answer).text();
}

GetQaPairsResponseApiModel GetQaPairsResponseApiModel::fromJson(const QJsonValue &json)
{
    const Reader r = Reader::of(json, QStringLiteral("qa pairs page"));
    GetQaPairsResponseApiModel page;
    // The lambda is needed because list elements arrive as QJsonObject while fromJson takes a
    // QJsonValue.
    page.pairs = r.modelList<QaPairApiModel>("pairs", [](const QJsonObject &o) { return QaPairApiModel::fromJson(o); });
    page.total = intMember(r, "total");
    page.totalPage = intMember(r, "total_page");
    return page;
}

OrderedJsonObject GetQaPairsResponseApiModel::toJson() const
{
    QList<OrderedJsonObject> items;
    for (const QaPairApiModel &pair : pairs)
        items.append(pair.toJson());
    OrderedJsonObject out;
    // The list is inserted even when it has no items, so the key is present in each written page.
    out.insert(QStringLiteral("pairs"), items);
    out.insert(QStringLiteral("total"), total);
    out.insert(QStringLiteral("total_page"), totalPage);
    return out;
}

QString GetQaPairsResponseApiModel::toString() const
{
    return TextForm("GetQaPairsResponseApiModel")
        .field("pairs", pairs)
        .field("total", total)
        .field("totalPage", totalPage)
        .text();
}
