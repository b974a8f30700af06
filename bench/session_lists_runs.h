#pragma once

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QList>

#include <vector>

// What the two-hour session list benchmarks share: one run's figures, how the runs are
// reported, and what a view does on each change.
namespace session_lists {

struct Run {
    double firstNs = 0;
    double lastNs = 0;
    int resets = 0;
    double kibPer1k = 0; // resident memory added per 1,000 steps
};

inline void report(benchmark::State &state, const std::vector<Run> &runs)
{
    double first = 0, last = 0, kib = 0;
    int resets = 0;
    for (const Run &r : runs) {
        first += r.firstNs;
        last += r.lastNs;
        resets += r.resets;
        kib += r.kibPer1k;
    }
    state.counters["first_1k_ns"] = first / double(runs.size());
    state.counters["last_1k_ns"] = last / double(runs.size());
    state.counters["last_over_first"] = last / first;
    state.counters["resets"] = resets;
    state.counters["rss_kib_per_1k"] = kib / double(runs.size());
}

// Reads every role of the rows inserted or changed.
inline void readRowsLikeAView(QAbstractItemModel *model)
{
    const auto read = [model](int first, int last) {
        const QList<int> roles = model->roleNames().keys();
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model->index(row, 0);
            for (int role : roles)
                benchmark::DoNotOptimize(model->data(index, role));
        }
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                     [read](const QModelIndex &, int first, int last) { read(first, last); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                     [read](const QModelIndex &from, const QModelIndex &to) { read(from.row(), to.row()); });
}

} // namespace session_lists
