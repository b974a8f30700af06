#pragma once

#include "domain/models/resume_analysis/resume_analysis_summary.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Clock;
class DataChanges;
class ResumeAnalysisRepository;
class ServerJob;

enum class ServerJobNext;

// The analysis state of every resume of the resume list: one pass over all of the user's
// attempts (every page, no resume filter), grouped by resume, reloaded every 2 s while any
// attempt is active. Summaries are computed anew on each call. Belongs to the list screen.
class ResumeAnalysisSummaryCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the resume list")
public:
    static constexpr qint64 kPollIntervalMs = 2000;
    // A total_pages that keeps growing ends the refresh as a failure after this many pages.
    static constexpr qint64 kMaxPages = 200;

    ResumeAnalysisSummaryCoordinator(ResumeAnalysisRepository *repository, Clock *clock, QObject *parent = nullptr);
    ~ResumeAnalysisSummaryCoordinator() override;

    bool isLoading() const { return m_loading; }
    bool hasLoaded() const { return m_hasLoaded; }
    const std::shared_ptr<const AppException> &error() const { return m_error; }
    const QSet<qint64> &resumeIds() const { return m_resumeIds; }
    bool hasActiveAttempts() const;
    bool isPollArmed() const;

    // refresh, with the loading indicator until the first success.
    QCoro::Task<> load();
    QCoro::Task<> refresh(bool showLoading = false);
    // unavailable for a text that is not an id of at least 1, or while no refresh has
    // succeeded and the last one failed.
    ResumeAnalysisResumeSummary summaryFor(const QString &resumeId) const;
    void setResumeIds(const QStringList &resumeIds);
    // Reads again whenever an analysis is created elsewhere (the detail, the onboarding); a
    // change during a refresh is read by one more refresh after it.
    void followChanges(DataChanges *changes);
    // Refreshes at once when an attempt is active.
    void resume();
    // Cancels the armed re-poll; a refresh under way still finishes.
    void pause();
    void dispose();

signals:
    void changed();

private:
    // One pass; whether to read again.
    QCoro::Task<ServerJobNext> _read();
    void _notify();

    ResumeAnalysisRepository *m_repository;
    ServerJob *m_poll;
    QSet<qint64> m_resumeIds;
    QHash<qint64, QList<ResumeAnalysisAttemptSummary>> m_attemptsByResumeId;
    bool m_loading = false;
    bool m_hasLoaded = false;
    bool m_refreshing = false;
    bool m_showLoadingNext = false; // the next pass shows the loading indicator
    bool m_refreshAgain = false;
    bool m_disposed = false;
    std::shared_ptr<const AppException> m_error;
};
