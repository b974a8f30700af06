#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// A request id from the owner's generator (tests give fixed ones), else a fresh UUID.
QString newRequestId(const std::function<QString()> &generator = {});

// A create whose answer can be lost on the way back (the service may have carried it out). Its
// record, holding the request id, is kept before anything is sent; every later try sends the
// same record until an answer is terminal, and a terminal answer forgets it. An answer that says
// nothing for sure (a timeout, a 5xx) leaves the record for the next try, which the service
// recognises by the id instead of charging twice.
//
// The record lives where the owner keeps it (a store keyed by resume, a progress record, the
// account's pending store): the slot reads it in memory, keeps it (memory and store) and forgets
// it. One create at a time per object: an owner that can be asked twice joins the one under way.
// Nothing reaches the owner once it is gone.
template <typename Record>
class PendingCreate {
public:
    struct Slot {
        std::function<std::optional<Record>()> held;           // in memory, if any
        std::function<QCoro::Task<Result<void>>(Record)> keep; // into the store, before the call
        std::function<void(Record)> adopt;                     // into memory once kept and still wanted
        std::function<QCoro::Task<>(Record)> forget;           // from both, after a terminal answer
    };

    // What one send came to. record is empty when it could not be kept: nothing was sent and
    // answer holds why.
    template <typename T>
    struct Sent {
        std::optional<Record> record;
        Result<T> answer;
        bool retry = false;    // the record was held from an earlier try
        bool terminal = false; // and so it is forgotten
    };

    PendingCreate(QObject *owner, Slot slot) : m_owner(owner), m_slot(std::move(slot)) {}

    std::optional<Record> held() const { return m_slot.held(); }

    // The held record, or make()'s, kept before it is returned. Empty when the owner went away
    // or current() says it no longer wants it.
    QCoro::Task<std::optional<Result<Record>>> hold(std::function<Record()> make, std::function<bool()> current = {})
    {
        return _hold(m_owner, m_slot, std::move(make), std::move(current));
    }

    // One create: what the record is when none is held, the call, which answers are final, and
    // whether the owner still wants the answer after each wait (the owner being alive is checked
    // apart).
    template <typename T>
    struct Create {
        std::function<Record()> make;
        std::function<QCoro::Task<Result<T>>(Record)> call;
        std::function<bool(const Result<T> &)> isTerminal;
        std::function<bool()> current;
    };

    // hold(), then call() with the record; an answer isTerminal() says is final forgets it.
    // Empty when the owner went away or stopped wanting it.
    template <typename T>
    QCoro::Task<std::optional<Sent<T>>> send(Create<T> create)
    {
        return _send<T>(m_owner, m_slot, std::move(create));
    }

    // Forgets the held record: the owner found what it created another way.
    QCoro::Task<> forget()
    {
        const std::optional<Record> record = m_slot.held();
        return record ? _forget(m_slot, *record) : _nothing();
    }

private:
    // Static, with their own copies: the object dies with its owner while a call is out.
    static bool _wanted(const QPointer<QObject> &owner, const std::function<bool()> &current)
    {
        return owner && (!current || current());
    }

    static QCoro::Task<std::optional<Result<Record>>> _hold(QPointer<QObject> owner, Slot slot,
                                                            std::function<Record()> make,
                                                            std::function<bool()> current)
    {
        if (!_wanted(owner, current))
            co_return std::nullopt;
        if (std::optional<Record> held = slot.held())
            co_return Result<Record>::ok(*held);
        const Record record = make();
        // Every task is made before its co_await: GCC 12 may destroy a temporary in the
        // awaited expression twice.
        QCoro::Task<Result<void>> keeping = slot.keep(record);
        const Result<void> kept = co_await std::move(keeping);
        if (!_wanted(owner, current))
            co_return std::nullopt;
        if (kept.isError())
            co_return Result<Record>::error(kept.errorPtr());
        if (slot.adopt)
            slot.adopt(record);
        co_return Result<Record>::ok(record);
    }

    template <typename T>
    static QCoro::Task<std::optional<Sent<T>>> _send(QPointer<QObject> owner, Slot slot, Create<T> create)
    {
        if (!_wanted(owner, create.current))
            co_return std::nullopt;
        const bool retry = slot.held().has_value();
        QCoro::Task<std::optional<Result<Record>>> holding = _hold(owner, slot, create.make, create.current);
        const std::optional<Result<Record>> held = co_await std::move(holding);
        if (!held)
            co_return std::nullopt;
        if (held->isError())
            co_return Sent<T>{std::nullopt, Result<T>::error(held->errorPtr()), retry, false};
        const Record record = held->value();
        QCoro::Task<Result<T>> calling = create.call(record);
        Result<T> answer = co_await std::move(calling);
        if (!_wanted(owner, create.current))
            co_return std::nullopt;
        const bool terminal = create.isTerminal(answer);
        if (terminal) {
            QCoro::Task<> forgetting = slot.forget(record);
            co_await std::move(forgetting);
            if (!_wanted(owner, create.current))
                co_return std::nullopt;
        }
        co_return Sent<T>{record, std::move(answer), retry, terminal};
    }

    static QCoro::Task<> _forget(Slot slot, Record record)
    {
        QCoro::Task<> forgetting = slot.forget(std::move(record));
        co_await std::move(forgetting);
    }
    static QCoro::Task<> _nothing() { co_return; }

    QPointer<QObject> m_owner;
    Slot m_slot;
};
