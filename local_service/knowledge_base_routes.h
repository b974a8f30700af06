#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The knowledge base ("/api/interview/qa_pairs": pages, capacity limit, add, change,
// delete), one in-memory list per account. Signed like the account endpoints. The limit is
// the base capacity plus 50 items for every capacity pack the account has paid for.
void registerKnowledgeBaseRoutes(LocalService &service);

struct KnowledgeBaseRoutesState {
    static constexpr int kInvalidRequest = 400401;
    static constexpr int kPairNotFound = 404401;
    static constexpr int kItemsPerCapacityPack = 50;

    struct Pair {
        QString id;
        QString question;
        QString answer;
    };

    // Every account's items, newest first, by account key (phone or e-mail).
    QHash<QString, QList<Pair>> pairs;
    int nextId = 1;
    int pageSize = 10;
    qint64 baseLimit = 100;

    // Switches that break the answers, for tests.
    std::optional<int> refuseWith;  // a business code every knowledge-base call answers with
    QSet<int> failingPages;         // pages answered with HTTP 500
    enum class Malformed { none, nonStringId, missingTotal };
    Malformed malformed = Malformed::none;
    std::optional<QByteArray> rawLimit; // the limit reply's data as JSON text, as written

    // Adds an item to an account's list as the add call would; returns its id.
    QString add(const QString &accountKey, const QString &question, const QString &answer);
};
KnowledgeBaseRoutesState &knowledgeBaseRoutesState(LocalService &service);
// The account's capacity: the base limit plus the paid packs.
qint64 knowledgeBaseLimit(LocalService &service, const QString &accountKey);
