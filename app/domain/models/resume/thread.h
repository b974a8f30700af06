#pragma once

#include "domain/models/resume/resume.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The service record that carries one resume: its id, title, timestamps and the document.
// The document is optional in every record; screens fetch a record by id before showing it.
struct Thread {
    QString id;
    QString title;
    QDateTime updatedAt;
    std::optional<QDateTime> contextDtime;
    std::optional<Resume> resume;

    template <typename T>
    using Clearable = std::optional<std::optional<T>>;
    struct Changes {
        std::optional<QString> id;
        std::optional<QString> title;
        std::optional<QDateTime> updatedAt;
        Clearable<QDateTime> contextDtime;
        Clearable<Resume> resume;
    };
    Thread copyWith(const Changes &changes) const;
    QString toString() const;
    // Date-times compare by instant.
    bool operator==(const Thread &) const = default;
};

// One page of the resume list, in the service's order. Pages are numbered from 1 and the
// service decides their size.
struct ListThreads {
    int totalPages = 0;
    QList<Thread> threads;

    struct Changes {
        std::optional<int> totalPages;
        std::optional<QList<Thread>> threads;
    };
    ListThreads copyWith(const Changes &changes) const;
    QString toString() const;
    bool operator==(const ListThreads &) const = default;
};

size_t qHash(const Thread &value, size_t seed = 0) noexcept;
size_t qHash(const ListThreads &value, size_t seed = 0) noexcept;
