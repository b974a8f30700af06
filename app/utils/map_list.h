#pragma once

#include <QList>

#include <functional>
#include <type_traits>

// Every element of a list through fn, in order (a list of wire models to domain values).
template <typename T, typename Fn>
auto mapList(const QList<T> &values, Fn &&fn)
{
    QList<std::decay_t<std::invoke_result_t<Fn, const T &>>> out;
    out.reserve(values.size());
    for (const T &value : values)
        out.append(std::invoke(fn, value));
    return out;
}
