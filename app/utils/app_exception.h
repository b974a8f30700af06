#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

// Base of every failure that travels inside a Result. Service edges catch these and wrap
// them in Result::error; nothing of this family may reach the event loop.
class AppException : public std::exception {
public:
    ~AppException() override = default;
    virtual QString toString() const = 0;
    virtual std::shared_ptr<const AppException> share() const = 0;
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

#define KESTROVA_EXCEPTION_SHARE(Type)                                         \
    std::shared_ptr<const AppException> share() const override                 \
    {                                                                          \
        return std::make_shared<Type>(*this);                                  \
    }

// A failed service call that reached the service.
class ApiError : public AppException {
public:
    ApiError(int httpStatusCode, int businessCode, QString response)
        : httpStatusCode(httpStatusCode), businessCode(businessCode), response(std::move(response))
    {
    }
    QString toString() const override;
    KESTROVA_EXCEPTION_SHARE(ApiError)

    int httpStatusCode;
    int businessCode;
    QString response;

    // The service's code for "points balance too low", everywhere.
    static constexpr int kInsufficientPoints = 407002;
    bool isInsufficientPoints() const { return businessCode == kInsufficientPoints; }
};

class ApiRequestCancelledException : public AppException {
public:
    QString toString() const override { return QStringLiteral("API request cancelled"); }
    KESTROVA_EXCEPTION_SHARE(ApiRequestCancelledException)
};

// A reply that breaks the wire format: not JSON, wrong types, missing members.
class FormatException : public AppException {
public:
    explicit FormatException(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("FormatException: ") + message; }
    KESTROVA_EXCEPTION_SHARE(FormatException)
    QString message;
};

// Connection, socket and HTTP client failures.
class NetworkException : public AppException {
public:
    explicit NetworkException(QString message, int code = 0) : message(std::move(message)), code(code) {}
    QString toString() const override { return QStringLiteral("NetworkException: ") + message; }
    KESTROVA_EXCEPTION_SHARE(NetworkException)
    QString message;
    int code;
};

class TimeoutException : public AppException {
public:
    explicit TimeoutException(QString message, std::optional<qint64> durationMs = std::nullopt)
        : message(std::move(message)), durationMs(durationMs)
    {
    }
    QString toString() const override
    {
        if (durationMs)
            return QStringLiteral("TimeoutException after %1 ms: ").arg(*durationMs) + message;
        return QStringLiteral("TimeoutException: ") + message;
    }
    KESTROVA_EXCEPTION_SHARE(TimeoutException)
    QString message;
    // The limit that ran out, when the failure came from one.
    std::optional<qint64> durationMs;
};

// Storage failures (preferences, keychain, files).
class StorageException : public AppException {
public:
    explicit StorageException(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("StorageException: ") + message; }
    KESTROVA_EXCEPTION_SHARE(StorageException)
    QString message;
};

// A host channel error reply: lower_snake_case code, Chinese message, details.
class PlatformException : public AppException {
public:
    PlatformException(QString code, QString message, QString details = {})
        : code(std::move(code)), message(std::move(message)), details(std::move(details))
    {
    }
    QString toString() const override;
    KESTROVA_EXCEPTION_SHARE(PlatformException)
    QString code;
    QString message;
    QString details;
};

// A caught failure as it travels on: an AppException as it is, anything else as Wrapper
// with its message (or with unknown when it carries none).
template <typename Wrapper>
std::shared_ptr<const AppException> shareFailure(const std::exception_ptr &failure, const QString &unknown)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.share();
    } catch (const std::exception &e) {
        return Wrapper(QString::fromUtf8(e.what())).share();
    } catch (...) {
        return Wrapper(unknown).share();
    }
}
