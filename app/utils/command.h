#pragma once

#include "detach.h"
#include "result.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcCommands)

// Base of view-model commands: QML binds to running/hasResult/succeeded/errorText, listens
// to changed(), which fires exactly twice per run (start and end), and starts a run with
// trigger().
class CommandBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed FINAL)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed FINAL)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    // What the screen shows for the last run's failure; empty unless it failed.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed FINAL)
public:
    // Turns the failure of a run into the text the user sees.
    using ErrorText = std::function<QString(const AppException &error)>;

    using QObject::QObject;

    bool running() const { return m_running; }
    virtual bool hasResult() const = 0;
    virtual bool succeeded() const = 0;
    bool failed() const { return hasResult() && !succeeded(); }

    QString errorText() const
    {
        const AppException *error = lastError();
        if (!error)
            return {};
        return m_errorText ? m_errorText(*error) : tr("Something went wrong. Please try again.");
    }
    void setErrorText(ErrorText errorText)
    {
        m_errorText = std::move(errorText);
        emit changed();
    }

    // Starts a run with the argument, if the command takes one; a start while running is
    // dropped. Nobody awaits the run: a failure that escapes its action is logged.
    Q_INVOKABLE void trigger(const QVariant &argument = QVariant())
    {
        detach(start(argument), this, "command");
    }

    Q_INVOKABLE virtual void clearResult() = 0;

signals:
    void changed();

protected:
    virtual QCoro::Task<> start(const QVariant &argument) = 0;
    virtual const AppException *lastError() const = 0;

    bool m_running = false;

private:
    ErrorText m_errorText;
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
    const AppException *lastError() const override
    {
        return m_result && m_result->isError() ? &m_result->error() : nullptr;
    }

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

protected:
    QCoro::Task<> start(const QVariant &) override { return execute(); }

private:
    Action m_action;
};

template <typename T, typename A>
class Command1 : public Command<T> {
public:
    using Action = std::function<QCoro::Task<Result<T>>(A)>;
    // Reads the argument a screen passes to trigger(); nothing when it does not fit.
    using ArgumentReader = std::function<std::optional<A>(const QVariant &argument)>;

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

    // For arguments QML cannot hand over as A itself (a record of several inputs, say).
    void setArgumentReader(ArgumentReader reader) { m_reader = std::move(reader); }

protected:
    QCoro::Task<> start(const QVariant &argument) override
    {
        std::optional<A> value = m_reader ? m_reader(argument) : convert(argument);
        if (!value) {
            // The screen passed something this command cannot run with: a programming error.
            qCWarning(lcCommands) << "trigger ignored: argument of type" << argument.typeName() << "does not fit";
            return []() -> QCoro::Task<> { co_return; }();
        }
        return execute(std::move(*value));
    }

private:
    static std::optional<A> convert(QVariant argument)
    {
        if constexpr (std::is_default_constructible_v<A> && std::is_copy_constructible_v<A>) {
            const QMetaType type = QMetaType::fromType<A>();
            if (argument.metaType() == type || argument.convert(type))
                return argument.value<A>();
        }
        return std::nullopt;
    }

    Action m_action;
    ArgumentReader m_reader;
};
