/*
 * Copies, prints and hashes one page of question and answer pairs.
 */
#include "get_qa_pairs_response.h"

#include "utils/text_form.h"

#include <QHashFunctions>

GetQaPairsResponse GetQaPairsResponse::copyWith(const Changes &c) const
{
    GetQaPairsResponse r = *this;
    // An unset change keeps the old value; a set but empty list clears the pairs.
    if (c.pairs)
        r.pairs = *c.pairs;
    if (c.total)
        r.total = *c.total;
    if (c.totalPage)
        r.totalPage = *c.totalPage;
    return r;
}

QString GetQaPairsResponse::toString() const
{
    return TextForm("GetQaPairsResponse").field("pairs", pairs).field("total", total).field("totalPage", totalPage).text();
}

size_t qHash(const GetQaPairsResponse &v, size_t seed) noexcept
{
    // The pairs are hashed in order, on top of both counts.
    return qHashRange(v.pairs.cbegin(), v.pairs.cend(), qHashMulti(seed, quint8(0x47), v.total, v.totalPage));
}
