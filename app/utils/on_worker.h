#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>

// Runs the work on the pool (the global one when none) and hands its answer back to the
// awaiting thread, which only waits: for work that would hold the UI thread.
template <typename T, typename Work>
QCoro::Task<T> onWorker(QThreadPool *pool, Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    (pool ? pool : QThreadPool::globalInstance())->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    T value = co_await future;
    co_return value;
}
