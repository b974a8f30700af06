#pragma once

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <optional>
#include <stdexcept>

// Waits for a task in a test. Unlike QCoro::waitFor it hands a throw on to the caller and
// gives up after a bound instead of hanging the test.
namespace testsupport {

template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 5000)
{
    bool done = false;
    std::exception_ptr failure;
    std::optional<T> value;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    if (!done && !QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void awaitTask(QCoro::Task<> task, int timeoutMs = 5000)
{
    bool done = false;
    std::exception_ptr failure;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    if (!done && !QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace testsupport
