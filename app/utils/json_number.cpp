/*
 * Walks JSON text by hand beside Qt's parser, so that the spelling of a number can still be
 * examined. scan() moves one Cursor over the members of the outer object, stepping past nested
 * values, and gathers number literals and array elements under their decoded keys. The lookups
 * answer from those two tables, with integerFromLiteral() deciding which spellings count as
 * integers. The tables are handed over only once the closing brace is reached, so a text that
 * breaks off earlier leaves both empty.
 */
#include "json_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace json_number {

std::optional<qint64> integerFromLiteral(QByteArrayView literal)
{
    qsizetype i = 0;
    if (i < literal.size() && literal[i] == '-')
        ++i;
    // An empty text or a lone minus has no digits and ends here.
    if (i == literal.size())
        return std::nullopt;
    // toLongLong() would also accept a plus sign or surrounding spaces, so the digits are checked
    // first; 3.0 stops at the point and 1e3 at the e.
    for (qsizetype j = i; j < literal.size(); ++j) {
        if (literal[j] < '0' || literal[j] > '9')
            return std::nullopt;
    }
    // Only the range can still fail: 9223372036854775807 passes, 9223372036854775808 gives none.
    bool ok = false;
    const qint64 value = QByteArray(literal.data(), literal.size()).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> truncate(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; everything below it fits.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        return std::nullopt;
    // The cast is undefined for a double outside the qint64 range, so the checks above must come
    // first; -2.7 gives -2.
    return static_cast<qint64>(t);
}

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 2^53 whole doubles convert exactly, so 3.0 prints as 3. Other numbers get 17
        // significant digits, enough to read back the same double: 0.1 becomes
        // 0.10000000000000001.
        if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

namespace {

// A minimal walker over JSON text; it trusts nothing and stops at the first surprise.
struct Cursor {
    // A view, so tokens cut from it are valid only while the caller's bytes live.
    QByteArrayView text;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    // The zero byte at the end matches none of the characters the callers look for, so they fail
    // there without a check of their own.
    char peek() const { return atEnd() ? '\0' : text[pos]; }
    void skipSpace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos;
    }
    // A string token including its quotes.
    bool string(QByteArrayView &token)
    {
        if (peek() != '"')
            return false;
        const qsizetype start = pos++;
        while (!atEnd()) {
            // A backslash takes the next byte with it, so an escaped quote does not close the
            // string.
            const char c = text[pos++];
            if (c == '\\')
                ++pos;
            else if (c == '"') {
                token = text.sliced(start, pos - start);
                return pos <= text.size();
            }
        }
        return false;
    }
    // Any value; number literals are handed back.
    bool value(QByteArrayView &numberLiteral, bool &isNumber)
    {
        isNumber = false;
        skipSpace();
        const char c = peek();
        if (c == '"') {
            QByteArrayView ignored;
            return string(ignored);
        }
        if (c == '{' || c == '[') {
            // Skip a nested container by bracket depth, minding strings.
            int depth = 0;
            // One count serves both kinds of bracket. Strings are stepped over whole, so in
            // {"a":"}"} the quoted brace leaves the depth at 1 and the walk ends at the last one.
            while (!atEnd()) {
                const char d = peek();
                if (d == '"') {
                    QByteArrayView ignored;
                    if (!string(ignored))
                        return false;
                    continue;
                }
                ++pos;
                if (d == '{' || d == '[')
                    ++depth;
                else if (d == '}' || d == ']') {
                    if (--depth == 0)
                        return true;
                }
            }
            return false;
        }
        const qsizetype start = pos;
        // Lowercase letters are taken so that true, false and null pass as one token; their first
        // byte keeps isNumber false. Numbers are not judged here: 1e3 is handed back as written.
        while (!atEnd()) {
            const char d = peek();
            if ((d >= '0' && d <= '9') || d == '-' || d == '+' || d == '.' || d == 'e' || d == 'E'
                || (d >= 'a' && d <= 'z'))
                ++pos;
            else
                break;
        }
        if (pos == start)
            return false;
        const char first = text[start];
        isNumber = first == '-' || (first >= '0' && first <= '9');
        numberLiteral = text.sliced(start, pos - start);
        return true;
    }
};

// The elements of the array at the cursor, read ahead without moving it: each its integer
// value or none. None when the array does not read.
std::optional<QList<std::optional<qint64>>> arrayElements(const Cursor &at)
{
    // Works on a copy, so the caller's cursor stays on the bracket and must still step past the
    // array with value().
    Cursor cur = at;
    ++cur.pos; // '['
    QList<std::optional<qint64>> out;
    cur.skipSpace();
    if (cur.peek() == ']')
        return out;
    while (true) {
        QByteArrayView literal;
        bool isNumber = false;
        if (!cur.value(literal, isNumber))
            return std::nullopt;
        // An element that is no integer keeps its place, so indexes match the array: [1, 2.0, "x"]
        // gives 1, none, none.
        out.append(isNumber ? integerFromLiteral(literal) : std::nullopt);
        cur.skipSpace();
        if (cur.peek() == ',') {
            ++cur.pos;
            continue;
        }
        if (cur.peek() == ']')
            return out;
        return std::nullopt;
    }
}

QString decodeKey(QByteArrayView token)
{
    // string() yields a token only with both quotes, so there are at least two bytes to cut.
    const QByteArrayView inner = token.sliced(1, token.size() - 2);
    if (!inner.contains('\\'))
        return QString::fromUtf8(inner);
    const QByteArray wrapped = '[' + token.toByteArray() + ']';
    return QJsonDocument::fromJson(wrapped).array().at(0).toString();
}

} // namespace

TopLevelNumberLiterals TopLevelNumberLiterals::scan(QByteArrayView json)
{
    TopLevelNumberLiterals result;
    QHash<QString, QByteArray> found;
    QHash<QString, QList<std::optional<qint64>>> arrays;
    Cursor cur{json};
    cur.skipSpace();
    if (cur.peek() != '{')
        return result;
    ++cur.pos;
    cur.skipSpace();
    if (cur.peek() == '}')
        return result;
    while (true) {
        cur.skipSpace();
        QByteArrayView keyToken;
        if (!cur.string(keyToken))
            return result;
        cur.skipSpace();
        if (cur.peek() != ':')
            return result;
        ++cur.pos;
        cur.skipSpace();
        const auto elements = cur.peek() == '[' ? arrayElements(cur) : std::nullopt;
        QByteArrayView literal;
        bool isNumber = false;
        if (!cur.value(literal, isNumber))
            return result;
        const QString key = decodeKey(keyToken);
        // A repeated key replaces its earlier entry in both tables, even when the kind of value
        // changes: after {"a":1,"a":"x"} no literal is left for a.
        if (elements)
            arrays.insert(key, *elements);
        else
            arrays.remove(key);
        // The literal is copied out of the view, so the result can outlive the scanned text.
        if (isNumber)
            found.insert(key, literal.toByteArray());
        else
            found.remove(key);
        cur.skipSpace();
        if (cur.peek() == ',') {
            ++cur.pos;
            continue;
        }
        if (cur.peek() == '}')
            break;
        return result;
    }
    result.m_literals = std::move(found);
    result.m_arrays = std::move(arrays);
    return result;
}

std::optional<QByteArray> TopLevelNumberLiterals::literal(const QString &key) const
{
    const auto it = m_literals.constFind(key);
    if (it == m_literals.cend())
        return std::nullopt;
    return *it;
}

std::optional<QList<std::optional<qint64>>> TopLevelNumberLiterals::integerArray(const QString &key) const
{
    const auto it = m_arrays.constFind(key);
    if (it == m_arrays.cend())
        return std::nullopt;
    return *it;
}

std::optional<qint64> TopLevelNumberLiterals::integer(const QString &key) const
{
    const auto lit = literal(key);
    // A member can have a literal and still give none here, as 3.0 does.
    return lit ? integerFromLiteral(*lit) : std::nullopt;
}

} // namespace json_number
