/*
 * Builds a record's text piece by piece: the constructor writes the type and the opening bracket,
 * field() appends a name and value and returns the object for chaining, and text() closes the
 * bracket. The static valueText() overloads convert the values, and those for lists and optionals
 * call back into the set for what they hold. TextForm("P").field("a", 1).field("b", true).text()
 * gives "P(a: 1, b: true)".
 */
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <type_traits>

// The text form of a value record, for logs and test failures: "Type(field: value, …)" with
// fields in declaration order, lists in brackets, maps in braces, absent values as null and
// nested records through their own toString().
class TextForm {
public:
    explicit TextForm(const char *type) : m_text(QLatin1String(type) + QLatin1Char('(')) {}

    template <typename T>
    TextForm &field(const char *name, const T &value)
    {
        if (m_fields++ > 0)
            m_text += QStringLiteral(", ");
        m_text += QLatin1String(name) + QStringLiteral(": ") + valueText(value);
        return *this;
    }

    // The bracket goes on a copy, so further fields can still be added afterwards.
    QString text() const { return m_text + QLatin1Char(')'); }

    // Strings go in without quotes or escapes.
    static QString valueText(const QString &value) { return value; }
    static QString valueText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    template <std::integral T>
    static QString valueText(T value)
    {
        return QString::number(value);
    }
    // QMap iterates in key order, so the text does not depend on insertion order.
    static QString valueText(const QMap<QString, QString> &values)
    {
        QStringList parts;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            parts.append(it.key() + QStringLiteral(": ") + it.value());
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    template <typename T>
        requires requires(const T &t) { { t.toString() } -> std::convertible_to<QString>; }
    static QString valueText(const T &value)
    {
        return value.toString();
    }
    template <typename T>
    static QString valueText(const QList<T> &values)
    {
        QStringList parts;
        for (const T &value : values)
            parts.append(valueText(value));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    template <typename T>
    static QString valueText(const std::optional<T> &value)
    {
        // An optional holding an empty string gives empty text, not null.
        return value ? valueText(*value) : QStringLiteral("null");
    }

private:
    QString m_text;
    int m_fields = 0;
};
