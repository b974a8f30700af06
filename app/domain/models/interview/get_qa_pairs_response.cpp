#include "get_qa_pairs_response.h"

#include "utils/json_read.h"
#include "utils/text_form.h"

#include <QHashFunctions>

#include <limits>

namespace {

int intMember(const json_read::Reader &r, const char *key)
{
    const qint64 value = r.truncatedInteger(key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        r.fail(key, QStringLiteral("is out of range"));
    return int(value);
}

} // namespace

GetQaPairsResponse GetQaPairsResponse::copyWith(const Changes &c) const
{
    GetQaPairsResponse r = *this;
    if (c.pairs)
        r.pairs = *c.pairs;
    if (c.total)
        r.total = *c.total;
    if (c.totalPage)
        r.totalPage = *c.totalPage;
    return r;
}

QJsonObject GetQaPairsResponse::toJson() const
{
    return {{QStringLiteral("pairs"), json_read::toJsonArray(pairs)},
            {QStringLiteral("total"), total},
            {QStringLiteral("total_page"), totalPage}};
}

GetQaPairsResponse GetQaPairsResponse::fromJson(const QJsonValue &json)
{
    const json_read::Reader r = json_read::Reader::of(json, QStringLiteral("GetQaPairsResponse"));
    GetQaPairsResponse page;
    page.pairs = r.modelList<QaPair>("pairs", [](const QJsonObject &o) { return QaPair::fromJson(o); });
    page.total = intMember(r, "total");
    page.totalPage = intMember(r, "total_page");
    return page;
}

QString GetQaPairsResponse::toString() const
{
    return TextForm("GetQaPairsResponse").field("pairs", pairs).field("total", total).field("totalPage", totalPage).text();
}

size_t qHash(const GetQaPairsResponse &v, size_t seed) noexcept
{
    return qHashRange(v.pairs.cbegin(), v.pairs.cend(), qHashMulti(seed, quint8(0x47), v.total, v.totalPage));
}
