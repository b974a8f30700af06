#pragma once

#include "utils/completion.h"

#include <QCoroTask>
#include <QList>
#include <QLoggingCategory>
#include <QObject>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcKnowledgeImportDismissals)

class SharedPreferencesService;

// The knowledge-import batches the user dismissed from the recent imports: the one holder
// every import view model filters by, so a batch saved or dismissed on one screen leaves the
// others too. Kept in the preferences across restarts: read once on first need, and every
// dismissal written behind the earlier ones, in order.
class KnowledgeImportDismissals : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStoredIds = 200;

    // Without preferences nothing is read or kept beyond the process.
    explicit KnowledgeImportDismissals(SharedPreferencesService *preferences, QObject *parent = nullptr);

    bool contains(qint64 batchId) const { return m_ids.contains(batchId); }
    // Starts the one read of the stored ids; resolves once it has ended, failed or not.
    std::shared_ptr<Completion> load();
    // changed() when the id is new.
    void dismiss(qint64 batchId);
    // Resolves once every queued write has reached the store.
    std::shared_ptr<Completion> written() const { return m_writesTail; }
    void dispose() {}

signals:
    void changed();

private:
    QCoro::Task<> _read(std::shared_ptr<Completion> done);
    QCoro::Task<> _write(QList<qint64> ids, std::shared_ptr<Completion> previous, std::shared_ptr<Completion> done);

    SharedPreferencesService *m_preferences;
    QList<qint64> m_ids; // in the order dismissed
    std::shared_ptr<Completion> m_load;
    std::shared_ptr<Completion> m_writesTail;
};
