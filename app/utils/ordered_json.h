#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>
#include <variant>

// QJsonObject sorts its keys. Where the wire format fixes the order of members, this writer
// keeps them in insertion order. Members may hold plain JSON values, ordered objects or
// arrays of ordered objects.
class OrderedJsonObject {
public:
    OrderedJsonObject() = default;
    // Plain members in the order given: {{"phone", phone}, {"code", code}}.
    OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> members);

    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    OrderedJsonObject &insert(const QString &key, const OrderedJsonObject &value);
    OrderedJsonObject &insert(const QString &key, const QList<OrderedJsonObject> &values);

    qsizetype size() const { return m_members.size(); }
    QStringList keys() const;

    // Compact JSON text, UTF-8, members in insertion order.
    QByteArray toJson() const;
    // The same content as a QJsonObject (key order lost), for readers.
    QJsonObject toJsonObject() const;

    bool operator==(const OrderedJsonObject &other) const { return toJson() == other.toJson(); }

private:
    using Member = std::variant<QJsonValue, std::shared_ptr<OrderedJsonObject>,
                                std::shared_ptr<QList<OrderedJsonObject>>>;
    void write(QByteArray &out) const;
    static void writeValue(QByteArray &out, const QJsonValue &value);

    QList<std::pair<QString, Member>> m_members;
};
