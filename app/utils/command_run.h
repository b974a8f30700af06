#pragma once

#include "result.h"

#include <QCoroTask>

// The action of a command whose operation shows its own failure (a view model's error
// line): the command carries the run, and the run's result is Ok once the operation ends.
inline QCoro::Task<Result<void>> ranToEnd(QCoro::Task<> operation)
{
    co_await std::move(operation);
    co_return Result<void>::ok();
}
