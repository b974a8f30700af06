#include "qa_pair.h"

#include "utils/json_read.h"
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

QJsonObject QaPair::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("question"), question}, {QStringLiteral("answer"), answer}};
}

QaPair QaPair::fromJson(const QJsonValue &json)
{
    const json_read::Reader r = json_read::Reader::of(json, QStringLiteral("QaPair"));
    return {r.string("id"), r.string("question"), r.string("answer")};
}

QString QaPair::toString() const
{
    return TextForm("QaPair").field("id", id).field("question", question).field("answer", answer).text();
}

size_t qHash(const QaPair &v, size_t seed) noexcept
{
    return qHashMulti(seed, quint8(0x51), v.id, v.question, v.answer);
}
