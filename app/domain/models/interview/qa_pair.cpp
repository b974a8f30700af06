/*
 * Copies, prints and hashes a knowledge-base entry. In copyWith() an unset change keeps the old
 * text while an empty string replaces it, and the hash covers the same three fields as equality.
 */
#include "qa_pair.h"

#include "utils/text_form.h"

#include <QHashFunctions>

QaPair QaPair::copyWith(const Changes &c) const
{
    QaPair p = *this;
    if (c.id)
        p.id = *c.id;
    if (c.question)
        p.question = *c.question;
    if (c.answer)
        p.answer = *c.answer;
    return p;
}

QString QaPair::toString() const
{
    return TextForm("QaPair").field("id", id).field("question", question).field("answer", answer).text();
}

size_t qHash(const QaPair &v, size_t seed) noexcept
{
    return qHashMulti(seed, quint8(0x51), v.id, v.question, v.answer);
}
