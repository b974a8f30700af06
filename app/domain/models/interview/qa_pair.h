#pragma once

#include <QString>

#include <optional>

// One knowledge-base entry. An item made on the client before it is stored carries a
// provisional id of the screen's choosing, which storing never sends.
struct QaPair {
    QString id;
    QString question;
    QString answer;

    struct Changes {
        std::optional<QString> id;
        std::optional<QString> question;
        std::optional<QString> answer;
    };
    QaPair copyWith(const Changes &changes) const;

    QString toString() const;
    bool operator==(const QaPair &) const = default;
};

size_t qHash(const QaPair &value, size_t seed = 0) noexcept;
