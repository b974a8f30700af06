/*
 * Builds JSON text whose members keep their insertion order. The insert overloads fill one list of
 * key and variant pairs, and write() walks that list, calling itself for nested objects and
 * leaving plain values to Qt. toJson() is the base for both equality and toJsonObject(), so two
 * objects with the same members in another order compare unequal.
 */
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

OrderedJsonObject::OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    for (const auto &[key, value] : members)
        insert(key, value);
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    // A repeated key takes the new value but keeps its first position: a=1, b=2, a=3 gives
    // {"a":3,"b":2}. The search is linear in the number of members.
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = value;
            return *this;
        }
    }
    m_members.append({key, value});
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const OrderedJsonObject &value)
{
    // Stores a copy, so later changes to the caller's object do not show here. Copies of this
    // object share the pointer, which is harmless to them as insert replaces it and never alters
    // what it points to.
    Member m = std::make_shared<OrderedJsonObject>(value);
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = std::move(m);
            return *this;
        }
    }
    m_members.append({key, std::move(m)});
    return *this;
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QList<OrderedJsonObject> &values)
{
    Member m = std::make_shared<QList<OrderedJsonObject>>(values);
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = std::move(m);
            return *this;
        }
    }
    m_members.append({key, std::move(m)});
    return *this;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList out;
    for (const auto &member : m_members)
        out.append(member.first);
    return out;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

void OrderedJsonObject::writeValue(QByteArray &out, const QJsonValue &value)
{
    // Qt's own writer for scalars and plain containers; strip the wrapping array.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the first and last byte, the brackets: the value 5 is written as [5], and only 5 is
    // appended.
    out.append(wrapped.constData() + 1, wrapped.size() - 2);
}

void OrderedJsonObject::write(QByteArray &out) const
{
    out.append('{');
    bool first = true;
    for (const auto &[key, member] : m_members) {
        if (!first)
            out.append(',');
        first = false;
        // The key goes through the same writer to get its quotes and escapes.
        writeValue(out, QJsonValue(key));
        out.append(':');
        if (const auto *plain = std::get_if<QJsonValue>(&member)) {
            writeValue(out, *plain);
        } else if (const auto *object = std::get_if<std::shared_ptr<OrderedJsonObject>>(&member)) {
            (*object)->write(out);
        } else {
            // The last alternative of the variant; a type added to Member needs its own branch
            // before this one, or std::get throws.
            const auto &list = *std::get<std::shared_ptr<QList<OrderedJsonObject>>>(member);
            out.append('[');
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i)
                    out.append(',');
                list.at(i).write(out);
            }
            out.append(']');
        }
    }
    out.append('}');
}

QJsonObject OrderedJsonObject::toJsonObject() const
{
    return QJsonDocument::fromJson(toJson()).object();
}
