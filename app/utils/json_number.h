#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QJsonValue>
#include <QString>

#include <optional>

// QJsonDocument reads 3 and 3.0 alike. Where the wire format tells them apart, these helpers
// decide from the number's own text.
namespace json_number {

// The value of a JSON number written as an integer (no fraction, no exponent) that fits in
// 64 bits; none for anything else ("3.0", "1e3", "-", a 30-digit number).
std::optional<qint64> integerFromLiteral(QByteArrayView literal);

// A double truncated toward zero, or none when it does not fit in 64 bits.
std::optional<qint64> truncate(double value);

// The usual text form of a JSON value: texts as they are, numbers without a needless
// fraction, true/false, "" for null and undefined, compact JSON for objects and arrays.
QString textForm(const QJsonValue &value);

// The raw number literals of the members of a top-level JSON object, read from the text.
// Later duplicates win, as in QJsonDocument. Anything that is not an object gives none.
class TopLevelNumberLiterals {
public:
    static TopLevelNumberLiterals scan(QByteArrayView json);

    std::optional<QByteArray> literal(const QString &key) const;
    // The member is a JSON number written as an integer that fits in 64 bits.
    std::optional<qint64> integer(const QString &key) const;
    // For a member that is an array: per element, its value when it is a JSON number written
    // as an integer that fits in 64 bits, else none. None when the member is not an array.
    std::optional<QList<std::optional<qint64>>> integerArray(const QString &key) const;

private:
    QHash<QString, QByteArray> m_literals;
    QHash<QString, QList<std::optional<qint64>>> m_arrays;
};

} // namespace json_number
