#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <span>

// One fixed table per enumeration: each value with its wire text and the name its text form
// uses ("<Type>.<name>"). Apart from the JSON readers, so domain values name their
// enumerations without them.
template <typename E>
struct WireEnumEntry {
    E value;
    const char *wire;
    const char *name;
};

template <typename E>
class WireEnum {
public:
    template <std::size_t N>
    constexpr WireEnum(const char *typeName, const WireEnumEntry<E> (&entries)[N])
        : m_typeName(typeName), m_entries(entries)
    {
    }

    // The value whose wire text this is exactly; none for any other text.
    std::optional<E> fromWire(QStringView wire) const
    {
        for (const auto &entry : m_entries) {
            if (wire == QLatin1String(entry.wire))
                return entry.value;
        }
        return std::nullopt;
    }
    // Empty for a value the table does not hold.
    QString wire(E value) const
    {
        const auto *entry = find(value);
        return entry ? QString::fromLatin1(entry->wire) : QString();
    }
    // "<Type>.<name>"; the fallback name for a value the table does not hold.
    QString toString(E value, const char *fallbackName = "unknown") const
    {
        const auto *entry = find(value);
        return QLatin1String(m_typeName) + QLatin1Char('.') + QLatin1String(entry ? entry->name : fallbackName);
    }

private:
    const WireEnumEntry<E> *find(E value) const
    {
        for (const auto &entry : m_entries) {
            if (entry.value == value)
                return &entry;
        }
        return nullptr;
    }

    const char *m_typeName;
    std::span<const WireEnumEntry<E>> m_entries;
};
