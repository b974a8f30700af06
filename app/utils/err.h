#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A domain error value carried inside streamed answer messages.
struct Err {
    int code = 0;
    std::optional<QString> message;

    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Err &) const = default;
};

size_t qHash(const Err &err, size_t seed = 0) noexcept;
