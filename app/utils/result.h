#pragma once

#include "app_exception.h"

#include <QDebug>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace result_detail {

template <typename T>
QString typeName()
{
    if constexpr (std::is_void_v<T>)
        return QStringLiteral("void");
    else
        return QString::fromLatin1(QMetaType::fromType<T>().name());
}

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
QString valueText(const T &value)
{
    if constexpr (IsOptional<T>::value) {
        if (!value)
            return QStringLiteral("null");
        return valueText(*value);
    } else if constexpr (QTypeTraits::has_ostream_operator_v<QDebug, T>) {
        QString text;
        QDebug(&text).noquote().nospace() << value;
        return text;
    } else {
        return QStringLiteral("Instance of '%1'").arg(typeName<T>());
    }
}

// The error half that both Result forms share.
class ErrorHolder {
public:
    bool isOk() const { return !m_error; }
    bool isError() const { return bool(m_error); }
    const AppException &error() const
    {
        Q_ASSERT(m_error);
        return *m_error;
    }
    const std::shared_ptr<const AppException> &errorPtr() const { return m_error; }
    template <typename E>
    const E *errorAs() const
    {
        return dynamic_cast<const E *>(m_error.get());
    }

protected:
    explicit ErrorHolder(std::shared_ptr<const AppException> error) : m_error(std::move(error)) {}
    std::shared_ptr<const AppException> m_error;
};

} // namespace result_detail

// The outcome of every service, repository and store operation: Ok with its value, or Error
// with the exception that ended it. Failures travel as values. An operation whose value may
// be missing says so in its type (Result<std::optional<T>>); one without a value is
// Result<void>.
template <typename T>
class [[nodiscard]] Result : public result_detail::ErrorHolder {
    static_assert(!std::is_reference_v<T>, "Result holds values");

public:
    using ErrorHolder::error; // the accessor, next to the factories below
    using ValueType = T;

    static Result ok(T value) { return Result(std::optional<T>(std::move(value)), nullptr); }
    static Result error(std::shared_ptr<const AppException> error)
    {
        Q_ASSERT(error);
        return Result(std::nullopt, std::move(error));
    }
    template <typename E, typename = std::enable_if_t<std::is_base_of_v<AppException, E>>>
    static Result error(const E &error)
    {
        return Result(std::nullopt, error.share());
    }

    // Only on an Ok.
    const T &value() const
    {
        Q_ASSERT(m_value.has_value());
        return *m_value;
    }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    // The one way from one value to another (a wire model to its domain value): an Ok goes
    // through fn, an Error passes on as it is. An AppException that fn throws (a record the
    // domain cannot take) becomes the Error.
    template <typename Fn>
    auto map(Fn &&fn) const -> Result<std::decay_t<std::invoke_result_t<Fn, const T &>>>
    {
        using U = std::decay_t<std::invoke_result_t<Fn, const T &>>;
        if (m_error)
            return Result<U>::error(m_error);
        try {
            return Result<U>::ok(std::invoke(std::forward<Fn>(fn), *m_value));
        } catch (const AppException &e) {
            return Result<U>::error(e.share());
        }
    }

    QString toString() const
    {
        const QString prefix = QStringLiteral("Result<") + result_detail::typeName<T>();
        if (m_error)
            return prefix + QStringLiteral(">.error(") + m_error->toString() + QLatin1Char(')');
        return prefix + QStringLiteral(">.ok(") + result_detail::valueText(*m_value) + QLatin1Char(')');
    }

private:
    // Exactly one of the two is set.
    Result(std::optional<T> value, std::shared_ptr<const AppException> error)
        : ErrorHolder(std::move(error)), m_value(std::move(value))
    {
    }

    std::optional<T> m_value;
};

template <>
class [[nodiscard]] Result<void> : public result_detail::ErrorHolder {
public:
    using ErrorHolder::error; // the accessor, next to the factories below
    // The one shared Ok of operations without a value.
    static const Result &ok()
    {
        static const Result instance(nullptr);
        return instance;
    }
    static Result error(std::shared_ptr<const AppException> error)
    {
        Q_ASSERT(error);
        return Result(std::move(error));
    }
    template <typename E, typename = std::enable_if_t<std::is_base_of_v<AppException, E>>>
    static Result error(const E &error)
    {
        return Result(error.share());
    }

    QString toString() const
    {
        if (m_error)
            return QStringLiteral("Result<void>.error(") + m_error->toString() + QLatin1Char(')');
        return QStringLiteral("Result<void>.ok(null)");
    }

private:
    explicit Result(std::shared_ptr<const AppException> error) : ErrorHolder(std::move(error)) {}
};

using VoidResult = Result<void>;

// Runs fn and turns any AppException it throws into an Error; the service-edge idiom.
template <typename T, typename Fn>
Result<T> catchAppException(Fn &&fn)
{
    try {
        return std::forward<Fn>(fn)();
    } catch (const AppException &e) {
        return Result<T>::error(e.share());
    }
}
