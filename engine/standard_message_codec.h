#pragma once

#include <QByteArray>
#include <QString>
#include <QMetaType>
#include <QVariant>

#include <optional>

// A channel error as it crosses the boundary: lower_snake_case code, message, details.
struct ChannelError {
    QString code;
    QString message;
    QVariant details;

    bool operator==(const ChannelError &) const = default;
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

// Outcome of a method call: success(value), error(code, message, details) or not-implemented.
class MethodResult {
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodResult success(const QVariant &value = {});
    static MethodResult failure(const QString &code, const QString &message = {},
                                const QVariant &details = {});
    static MethodResult failure(const ChannelError &error);
    static MethodResult notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }
    const QVariant &value() const { return m_value; }
    const ChannelError &error() const { return m_error; }

private:
    Kind m_kind = Kind::NotImplemented;
    QVariant m_value;
    ChannelError m_error;
};

Q_DECLARE_METATYPE(MethodResult)

// Encodes null, bool, int32, int64, double, string, byte array, list and string-keyed map.
// Every channel message crosses as bytes, so data always crosses by value.
class StandardMessageCodec {
public:
    // Returns nullopt when the value holds a type the codec cannot carry; why then names
    // that type and where it sits, for example: QDateTime at ["at"].
    static std::optional<QByteArray> encode(const QVariant &value, QString *why = nullptr);
    // Returns nullopt on malformed or trailing bytes. Only the encoding encode() gives is
    // accepted (shortest sizes, well-formed UTF-8, map keys ascending and unique), so a
    // decoded value re-encodes to the same bytes.
    static std::optional<QVariant> decode(const QByteArray &bytes);

    // Method call: [method, arguments]. Arguments the codec cannot carry give nullopt (and
    // why): such a call must fail for its caller, never travel with its arguments altered.
    static std::optional<QByteArray> encodeMethodCall(const MethodCall &call, QString *why = nullptr);
    // The error a caller receives for such a call.
    static ChannelError unencodableArguments(const QString &method, const QString &why);
    static std::optional<MethodCall> decodeMethodCall(const QByteArray &bytes);

    // Reply envelopes: [0, value] or [1, code, message, details]; an empty message means
    // not-implemented (no handler on the other side).
    static QByteArray encodeSuccessEnvelope(const QVariant &value);
    static QByteArray encodeErrorEnvelope(const ChannelError &error);
    static MethodResult decodeEnvelope(const QByteArray &bytes);
};
