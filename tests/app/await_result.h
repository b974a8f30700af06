#pragma once

#include "utils/result.h"

#include <QCoroTask>

#include <optional>

// QCoro::waitFor needs a default-constructible value; Result has none.
template <typename T>
Result<T> awaitResult(QCoro::Task<Result<T>> task)
{
    std::optional<Result<T>> out;
    QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); }());
    return *out;
}
