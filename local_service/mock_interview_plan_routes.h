#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The interview-plan endpoints ("/api/prep/…": configuration, ensure idempotent by request
// id, fit and protocol polls, pages of plans) and the mock-session endpoints (prepare, which
// hands back the session of a repeated request id, continue, session detail). A fit attempt and its plan each answer "running" for a number
// of reads, then "succeeded". Signed like the account endpoints; tests steer refusals and
// broken payloads through the state.
void registerMockInterviewPlanRoutes(LocalService &service);

struct MockInterviewPlanRoutesState {
    static constexpr int kInvalidRequest = 400501;
    static constexpr int kNotFound = 404501;

    struct Plan {
        qint64 fitAttemptId = 0;
        qint64 protocolAttemptId = 0;
        QString requestId;
        QString tier;
        qint64 ctime = 0;
        int fitReads = 0;
        int protocolReads = 0;
        std::optional<qint64> latestSessionId;
    };
    struct Session {
        qint64 id = 0;
        qint64 protocolAttemptId = 0;
        QString status = QStringLiteral("created");
        bool onboardingTrial = false;
        QString requestId; // of the prepare that made it; a repeat hands the session back
    };

    // Reads of a fit attempt, then of its plan, that still see it running.
    int activeReads = 1;
    QList<Plan> plans; // newest first
    QList<Session> sessions;
    qint64 nextAttemptId = 901;
    qint64 nextSessionId = 301;
    // The next prepare or continue answers this business code (0: none).
    int refuseNextPrepare = 0;
    // Off: a prepare that asks for the onboarding's trial is answered as a paid session.
    bool grantsTrials = true;
    // The topic titles of every plan, when a test sets them; else two fixed topics.
    std::optional<QStringList> topics;
    // The envelope's data replaced by this raw text, by request path; an empty text leaves
    // the data member out.
    QHash<QString, QByteArray> rawData;

    // A finished plan, as if made earlier; its protocol attempt id.
    qint64 addPlan(const QString &tier = QStringLiteral("general"));
};
MockInterviewPlanRoutesState &mockInterviewPlanRoutesState(LocalService &service);
