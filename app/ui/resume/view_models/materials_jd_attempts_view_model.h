#pragma once

#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "ui/core/models/row_list_model.h"

#include <QCoroTask>

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppLifecycle;
class AppRouter;
class Clock;
class JdAnalysisRepository;
class ServerJob;

enum class ServerJobNext;

// The materials hub's JD section: page 1 of the attempts, the three most recent shown, the
// total count, and a re-read every 8 s while one of those three is queued or running and
// the app is in the foreground. It also opens the JD analysis screen for the section.
class MaterialsJdAttemptsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the materials hub")
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY changed FINAL)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed FINAL)
    Q_PROPERTY(bool hasTotal READ hasTotal NOTIFY changed FINAL)
    Q_PROPERTY(int total READ totalValue NOTIFY changed FINAL)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed FINAL)
    // The header's count ("" without one) and the see-all link's text.
    Q_PROPERTY(QString countText READ countText NOTIFY changed FINAL)
    Q_PROPERTY(QString seeAllText READ seeAllText NOTIFY changed FINAL)
    // Roles: attemptId, rowTitle, rowSubtitle, rowCue.
    Q_PROPERTY(RowListModel *recent READ recentRows CONSTANT FINAL)
public:
    static constexpr int kRecentCount = 3;
    static constexpr qint64 kPollIntervalMs = 8000;

    MaterialsJdAttemptsViewModel(JdAnalysisRepository *repository, Clock *clock, AppLifecycle *lifecycle = nullptr,
                                 QObject *parent = nullptr);
    ~MaterialsJdAttemptsViewModel() override;

    const QList<JdAnalysisAttemptSummary> &attempts() const { return m_attempts; }
    QList<JdAnalysisAttemptSummary> recent() const { return m_attempts.mid(0, kRecentCount); }
    bool hasActiveAttempts() const;
    bool hasMore() const;
    std::optional<qint64> total() const { return m_total; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool hasError() const { return m_error.has_value(); }
    bool isRefreshing() const { return m_refreshing; }
    bool isPaused() const;
    QString countText() const;
    QString seeAllText() const;
    RowList<JdAnalysisAttemptSummary> *recentRows() const { return m_rows; }

    // A read of page 1 in front of the user; dropped while another read runs.
    QCoro::Task<> refresh();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void dispose();
    Q_INVOKABLE void startRefresh();

    // Opening the JD analysis screen: pushed with an extra, and the section reads again when
    // it returns.
    Q_INVOKABLE void openCreate(AppRouter *router);
    Q_INVOKABLE void openAll(AppRouter *router);
    Q_INVOKABLE void openAttempt(AppRouter *router, int attemptId);

signals:
    void changed();

private:
    // Whether to read again while shown.
    QCoro::Task<ServerJobNext> read();
    QCoro::Task<> resolveTotal(qint64 pageCount, int firstPageCount, bool background);
    void notify();
    void open(AppRouter *router, int mode, std::optional<qint64> attemptId);
    QCoro::Task<> pushAndRefresh(QPointer<AppRouter> router, QString location, QVariant extra);
    int totalValue() const { return int(m_total.value_or(0)); }
    bool hasTotal() const { return m_total.has_value(); }

    JdAnalysisRepository *m_repository;
    ServerJob *m_poll;
    RowList<JdAnalysisAttemptSummary> *m_rows;
    QList<JdAnalysisAttemptSummary> m_attempts;
    std::optional<qint64> m_total;
    bool m_hasLoaded = false;
    std::optional<QString> m_error;
    bool m_refreshing = false;
    bool m_readInFront = false; // the next read is the user's, not the poll's
    bool m_readAgain = false;   // asked for while a read was under way
    bool m_disposed = false;
    qint64 m_lastPageCount = -1;
    int m_lastFirstPageCount = -1;
};
