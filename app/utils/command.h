#pragma once

#include "result.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// Base of view-model commands: QML binds to running/hasResult/succeeded and listens to
// changed(), which fires exactly twice per run (start and end).
class CommandBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
public:
    using QObject::QObject;

    bool running() const { return m_running; }
    virtual bool hasResult() const = 0;
    virtual bool succeeded() const = 0;
    bool failed() const { return hasResult() && !succeeded(); }

    Q_INVOKABLE virtual void clearResult() = 0;

signals:
    void changed();

protected:
    bool m_running = false;
};

template <typename T>
class Command : public CommandBase {
public:
    using CommandBase::CommandBase;

    bool hasResult() const override { return m_result.has_value(); }
    bool succeeded() const override { return m_result && m_result->isOk(); }
    const std::optional<Result<T>> &result() const { return m_result; }

    void clearResult() override
    {
        m_result.reset();
        emit changed();
    }

protected:
    // A start while running is dropped. An action that throws ends the run without a
    // result and the throw continues to the caller.
    QCoro::Task<> _execute(std::function<QCoro::Task<Result<T>>()> action)
    {
        if (m_running)
            co_return;
        m_running = true;
        m_result.reset();
        emit changed();
        QPointer<Command> self = this;
        try {
            Result<T> outcome = co_await action();
            if (!self)
                co_return;
            m_result = std::move(outcome);
            m_running = false;
            emit changed();
        } catch (...) {
            if (self) {
                m_running = false;
                emit changed();
            }
            throw;
        }
    }

    std::optional<Result<T>> m_result;
};

template <typename T>
class Command0 : public Command<T> {
public:
    using Action = std::function<QCoro::Task<Result<T>>()>;
    explicit Command0(Action action, QObject *parent = nullptr)
        : Command<T>(parent), m_action(std::move(action))
    {
    }

    QCoro::Task<> execute() { return this->_execute(m_action); }

private:
    Action m_action;
};

template <typename T, typename A>
class Command1 : public Command<T> {
public:
    using Action = std::function<QCoro::Task<Result<T>>(A)>;
    explicit Command1(Action action, QObject *parent = nullptr)
        : Command<T>(parent), m_action(std::move(action))
    {
    }

    QCoro::Task<> execute(A argument)
    {
        return this->_execute([action = m_action, argument = std::move(argument)]() {
            return action(argument);
        });
    }

private:
    Action m_action;
};
