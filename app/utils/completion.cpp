#include "completion.h"

void Completion::complete()
{
    if (m_completed)
        return;
    m_completed = true;
    // A waiter may drop the last outside reference or wait again: keep this alive and
    // work on a list of our own.
    const auto keep = shared_from_this();
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto &waiter : waiters)
        waiter();
}

void Completion::whenCompleted(std::function<void()> callback)
{
    if (m_completed) {
        callback();
        return;
    }
    m_waiters.push_back(std::move(callback));
}

std::shared_ptr<Completion> firstOf(std::initializer_list<std::shared_ptr<Completion>> completions)
{
    auto any = Completion::create();
    for (const auto &completion : completions) {
        if (completion)
            completion->whenCompleted([any]() { any->complete(); });
    }
    return any;
}
