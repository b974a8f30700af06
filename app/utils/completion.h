#pragma once

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

// A one-shot signal that any number of coroutines and callbacks can wait for, held by
// shared pointer so a waiter never outlives it. complete() resumes every waiter at once,
// inside the call, in the order they began waiting: a result that travels through a chain
// of completions reaches its consumer before control returns to the event loop.
class Completion : public std::enable_shared_from_this<Completion> {
public:
    static std::shared_ptr<Completion> create() { return std::shared_ptr<Completion>(new Completion()); }

    bool isCompleted() const { return m_completed; }
    // Later calls do nothing.
    void complete();
    // Runs at once when already completed.
    void whenCompleted(std::function<void()> callback);

    struct Awaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->m_completed; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            completion->m_waiters.push_back([handle]() { handle.resume(); });
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{shared_from_this()}; }

private:
    Completion() = default;
    bool m_completed = false;
    std::vector<std::function<void()>> m_waiters;
};

// Completes when any of the given completions does.
std::shared_ptr<Completion> firstOf(std::initializer_list<std::shared_ptr<Completion>> completions);
