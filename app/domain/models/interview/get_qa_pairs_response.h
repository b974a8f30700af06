#pragma once

#include "domain/models/interview/qa_pair.h"

#include <QList>

#include <optional>

// One page of the knowledge base in the service's order. Pages are numbered from 1; the
// service decides their size, so the page count is only known from totalPage.
struct GetQaPairsResponse {
    QList<QaPair> pairs;
    int total = 0;     // items the user holds in all, not on this page
    int totalPage = 0;

    struct Changes {
        std::optional<QList<QaPair>> pairs;
        std::optional<int> total;
        std::optional<int> totalPage;
    };
    GetQaPairsResponse copyWith(const Changes &changes) const;

    QString toString() const;
    bool operator==(const GetQaPairsResponse &) const = default;
};

size_t qHash(const GetQaPairsResponse &value, size_t seed = 0) noexcept;
