#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The JD analysis endpoints: configuration, attempts (a new one is queued, then running, then
// ends as configured, one step per read of its detail), the start of an analysis, screenshot
// upload targets and the presigned PUT they name on this same port. Signed like the account
// endpoints: 401 without a token the account stand-in issued. For a test that only reaches the
// stand-in over HTTP, an unsigned "/api/test/jd-analysis/hold" keeps the next attempt created
// in progress however often it is read.
void registerJdAnalysisRoutes(LocalService &service);

struct JdAnalysisRoutesState {
    static constexpr int kInvalidRequest = 400201;
    static constexpr int kEmptyJd = 400202;
    static constexpr int kUnknownTier = 400203;
    static constexpr int kUnknownImage = 400204;
    static constexpr int kFreeQuotaUsed = 400205;
    static constexpr int kUnsupportedImage = 400206;
    static constexpr int kAttemptNotFound = 404201;
    static constexpr int kInsufficientPoints = 407002;
    static constexpr int kPageSize = 10;

    struct Tier {
        QString id;
        QString label;
        qint64 points = 0;
        bool freeQuota = false;
    };
    QList<Tier> tiers{{QStringLiteral("free"), QStringLiteral("Free"), 0, true},
                      {QStringLiteral("general"), QStringLiteral("General"), 30, false},
                      {QStringLiteral("best"), QStringLiteral("Best"), 80, false}};
    qint64 maxImages = 3;
    qint64 maxImageBytes = 4 * 1024 * 1024;
    bool freeQuotaUsed = false;

    enum class ReportLayout { V2, V1, Unreadable };
    // How attempts created from now on end, and how many reads of their detail still see them
    // active (the first queued, the rest running).
    ReportLayout reportLayout = ReportLayout::V2;
    QString finalStatus = QStringLiteral("succeeded");
    int activeReads = 2;
    bool holdNext = false; // the next attempt created stays running

    // The data member sent instead of the real one, by request path: for broken payloads.
    QHash<QString, QByteArray> rawData;
    // The next this many reads of the configuration, and of the attempt list, answer HTTP 503,
    // as a proxy in the way would.
    int failingConfigReads = 0;
    int failingListReads = 0;

    // What the image endpoint names as the target, and how the PUT there answers.
    QString uploadMethod = QStringLiteral("PUT"); // empty: the member is left out
    QJsonObject uploadHeaders{{QStringLiteral("x-amz-acl"), QStringLiteral("private")}};
    QString uploadUrlOverride;
    int uploadStatus = 204;
    QHash<QString, QByteArray> uploadedImages; // storage key → bytes received
    QHash<QString, QString> uploadKeys;        // target name → the storage key it was named for

    struct Attempt {
        qint64 id = 0;
        QString requestId;
        QString title;
        QString tier;
        QString jdText;
        QStringList imageKeys;
        qint64 createdAt = 0;
        qint64 updatedAt = 0;
        ReportLayout layout = ReportLayout::V2;
        QString finalStatus;
        int activeReads = 0;
        int reads = 0;
        QString status() const;
    };
    QList<Attempt> attempts; // newest first
    qint64 nextAttemptId = 101;
    int createdCount = 0;

    // A finished attempt with a report, for screens and tests that need one at once.
    qint64 addFinishedAttempt(const QString &title, ReportLayout layout);
};
JdAnalysisRoutesState &jdAnalysisRoutesState(LocalService &service);

// The report objects the stand-in serves.
QJsonObject jdAnalysisSampleReportV2();
QJsonObject jdAnalysisSampleReportV1();
