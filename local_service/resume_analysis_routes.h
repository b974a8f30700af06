#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The resume analysis endpoints: configuration, attempts (paged, optionally of one resume; a
// new one is queued, then running, then ends as configured, one step per read of its
// detail), and the start of an analysis, idempotent by request id. Signed like the account
// endpoints. Tests steer refusals, dropped connections and failing reads through the state.
void registerResumeAnalysisRoutes(LocalService &service);

struct ResumeAnalysisRoutesState {
    static constexpr int kInvalidRequest = 400301;
    static constexpr int kUnknownTier = 400303;
    static constexpr int kAttemptNotFound = 404301;
    static constexpr int kInsufficientPoints = 410001;
    static constexpr int kFreeQuotaUsed = 410002;

    struct Tier {
        QString id;
        QString label;
        qint64 points = 0;
        bool freeQuota = false;
    };
    QList<Tier> tiers{{QStringLiteral("free"), QStringLiteral("Free"), 0, true},
                      {QStringLiteral("general"), QStringLiteral("General"), 20, false},
                      {QStringLiteral("good"), QStringLiteral("Good"), 60, false},
                      {QStringLiteral("best"), QStringLiteral("Best"), 120, false}};
    bool freeQuotaUsed = false;
    int pageSize = 10;

    // How attempts created from now on end, and how many reads of their detail still see
    // them active (the first queued, the rest running).
    QString finalStatus = QStringLiteral("succeeded");
    int activeReads = 2;

    // The next create answers this business code without creating anything (0: none).
    int refuseNextCreate = 0;
    // While set, a create makes (or finds) its attempt and then closes the connection without
    // an answer; the client's own resend of the request meets the same fate.
    bool dropCreateAnswers = false;
    // The envelope's data replaced by this raw text, by request path; an empty text leaves
    // the data member out. For broken payloads.
    QHash<QString, QByteArray> rawData;
    // The next this many reads of an attempt's detail answer HTTP 500.
    int failAttemptReads = 0;
    // The next this many reads of one resume's attempt list (a resume_id given) answer HTTP
    // 503, as a proxy in the way would; the unfiltered list of every resume reads as usual.
    int failResumeListReads = 0;

    struct Attempt {
        qint64 id = 0;
        qint64 resumeId = 0;
        QString requestId;
        QString tier;
        qint64 createdAt = 0;
        QString finalStatus;
        int activeReads = 0;
        int reads = 0;
        QString status() const;
    };
    QList<Attempt> attempts; // newest first
    qint64 nextAttemptId = 701;
    int createdCount = 0;

    // An attempt made directly, as if another device had started it.
    qint64 addAttempt(qint64 resumeId, const QString &finalStatus, int activeReads = 0, qint64 createdAt = 0);
};
ResumeAnalysisRoutesState &resumeAnalysisRoutesState(LocalService &service);
