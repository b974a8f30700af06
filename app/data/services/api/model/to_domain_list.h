#pragma once

#include <QList>

// Each wire model of a list turned into its domain value, in order.
template <typename T>
auto toDomainList(const QList<T> &values)
{
    QList<decltype(values.first().toDomain())> out;
    out.reserve(values.size());
    for (const T &value : values)
        out.append(value.toDomain());
    return out;
}
