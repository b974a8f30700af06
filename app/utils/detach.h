#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <exception>
#include <type_traits>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcDetachedTasks)

namespace detach_detail {

void logFailure(const char *what, const std::exception *exception);

struct NoContinuation {};

template <typename T, typename Then>
QCoro::Task<> run(QCoro::Task<T> task, QPointer<const QObject> owner, bool hasOwner, Then then, const char *what)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if (hasOwner && !owner)
                co_return;
            if constexpr (std::is_invocable_v<Then>)
                then();
        } else {
            T value = co_await task;
            if (hasOwner && !owner)
                co_return;
            if constexpr (std::is_invocable_v<Then, T>)
                then(std::move(value));
            else if constexpr (std::is_invocable_v<Then>)
                then();
        }
    } catch (const std::exception &e) {
        logFailure(what, &e);
    } catch (...) {
        logFailure(what, nullptr);
    }
}

} // namespace detach_detail

// Runs a task that nobody awaits to its end. A failure is logged under `what` instead of
// being lost with the dropped task; the continuation runs only while `owner` is alive.
// The task itself must guard its own owner across its awaits (see docs/architecture.md).
template <typename T, typename Then>
void detach(QCoro::Task<T> &&task, const QObject *owner, const char *what, Then &&then)
{
    detach_detail::run<T, std::decay_t<Then>>(std::move(task), QPointer<const QObject>(owner), owner != nullptr,
                                              std::forward<Then>(then), what);
}

template <typename T>
void detach(QCoro::Task<T> &&task, const QObject *owner, const char *what)
{
    detach_detail::run<T, detach_detail::NoContinuation>(std::move(task), QPointer<const QObject>(owner),
                                                         owner != nullptr, {}, what);
}
