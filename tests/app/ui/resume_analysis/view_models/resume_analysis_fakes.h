/*
 * Provides in-memory collaborators for testing resume analysis view models without a server or
 * storage. A test fills the repository's list of attempts, and list and detail requests are
 * answered from that one list, with optional fixed answers per page and a latch that holds list
 * requests back. Pending create records live in a map keyed by resume id. The struct at the end
 * owns one of each fake and passes their addresses to the view model it creates.
 */
#pragma once

#include "data/repositories/resume_analysis/resume_analysis_pending_create_store.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "fake_clock.h"
#include "fake_user_repository.h"
#include "ui/resume_analysis/view_models/resume_analysis_view_model.h"
#include "test_latch.h"

#include <QStringList>

#include <map>
#include <memory>

// The title is derived from the id, so id 2 gives "Attempt 2". The braces fill the summary by
// position and depend on the order of its fields.
inline ResumeAnalysisAttemptSummary attemptOf(qint64 id, ResumeAnalysisAttemptStatus status, qint64 resumeId,
                                              qint64 createdAt)
{
    return {id, status, QStringLiteral("Attempt %1").arg(id), resumeId, createdAt};
}

// A repository whose answers the test sets; every call is recorded.
class FakeResumeAnalysisRepository : public ResumeAnalysisRepository {
public:
    // Entries are in call order, for example "config", "list 1", "list 1 of 7", "attempt 3" or
    // "create".
    QStringList calls;
    Result<ResumeAnalysisConfig> config = Result<ResumeAnalysisConfig>::ok({});
    // All attempts; pages are cut from it with pageSize unless a page's answer is set.
    QList<ResumeAnalysisAttemptSummary> all;
    // Used as a divisor in pageAnswer, so it must stay above zero.
    int pageSize = 50;
    // Keyed by page number alone: an answer set here is returned whatever resume the request asks
    // for.
    std::map<qint64, Result<ResumeAnalysisAttemptList>> pageAnswers;
    // While null, list requests finish at once; the other requests never wait on it.
    std::shared_ptr<Latch> holdLists;

    QCoro::Task<Result<ResumeAnalysisConfig>> getConfig() override
    {
        calls.append(QStringLiteral("config"));
        co_return config;
    }
    QCoro::Task<Result<ResumeAnalysisAttemptList>> listAttempts(qint64 page, std::optional<qint64> resumeId) override
    {
        calls.append(resumeId ? QStringLiteral("list %1 of %2").arg(page).arg(*resumeId) : QStringLiteral("list %1").arg(page));
        // The answer is what the attempts were when the request came in, as a server's is.
        const Result<ResumeAnalysisAttemptList> answer = pageAnswer(page, resumeId);
        // The call is already recorded and the answer already fixed here, so a test can change the
        // attempts during the wait without altering this answer.
        if (holdLists)
            co_await waitForLatch(holdLists);
        co_return answer;
    }
    QCoro::Task<Result<ResumeAnalysisAttemptDetail>> getAttempt(qint64 attemptId) override
    {
        calls.append(QStringLiteral("attempt %1").arg(attemptId));
        for (const auto &attempt : std::as_const(all)) {
            // The first attempt with the id wins, and only its id, status and resume are copied
            // into the detail.
            if (attempt.attemptId == attemptId) {
                ResumeAnalysisAttemptDetail d;
                d.attemptId = attemptId;
                d.status = attempt.status;
                d.resumeId = attempt.resumeId;
                co_return Result<ResumeAnalysisAttemptDetail>::ok(d);
            }
        }
        // An id that is not in the list gives an error result, not an empty detail.
        co_return Result<ResumeAnalysisAttemptDetail>::error(ApiError(200, 404301, QString()));
    }
    QCoro::Task<Result<ResumeAnalysisCreateResult>> createAnalysis(qint64, QString, std::optional<QString>) override
    {
        // Creating always ends in an error and adds nothing to the attempts; the arguments are
        // ignored.
        calls.append(QStringLiteral("create"));
        co_return Result<ResumeAnalysisCreateResult>::error(ApiError(200, 402001, QString()));
    }

private:
    Result<ResumeAnalysisAttemptList> pageAnswer(qint64 page, std::optional<qint64> resumeId) const
    {
        const auto answer = pageAnswers.find(page);
        if (answer != pageAnswers.end())
            return answer->second;
        ResumeAnalysisAttemptList list;
        QList<ResumeAnalysisAttemptSummary> matching;
        for (const auto &attempt : std::as_const(all)) {
            if (!resumeId || attempt.resumeId == *resumeId)
                matching.append(attempt);
        }
        // Pages count from 1: with a size of 50, page 2 starts at index 50. A page past the end
        // comes out empty.
        list.attempts = matching.mid((page - 1) * pageSize, pageSize);
        // Rounds up, so 51 matches at 50 a page give 100 / 50 = 2 pages; no matches still count as
        // one page.
        list.totalPages = std::max<qint64>(1, (matching.size() + pageSize - 1) / pageSize);
        return Result<ResumeAnalysisAttemptList>::ok(list);
    }
};

// Pending create records kept in memory.
class MemoryResumeAnalysisPendingStore : public ResumeAnalysisPendingCreateStore {
public:
    std::map<qint64, ResumeAnalysisPendingCreateRecord> records;
    QCoro::Task<Result<std::optional<ResumeAnalysisPendingCreateRecord>>> read(qint64 resumeId) override
    {
        const auto found = records.find(resumeId);
        // A resume without a record is a successful read holding nullopt, not an error.
        co_return Result<std::optional<ResumeAnalysisPendingCreateRecord>>::ok(
            found == records.end() ? std::nullopt : std::optional(found->second));
    }
    QCoro::Task<Result<void>> write(ResumeAnalysisPendingCreateRecord record) override
    {
        // There is one record per resume, so a second write for the same resume replaces the
        // first.
        records[record.resumeId] = record;
        co_return Result<void>::ok();
    }
    QCoro::Task<Result<void>> clear(qint64 resumeId) override
    {
        // Erasing an absent key does nothing, so clearing twice also succeeds.
        records.erase(resumeId);
        co_return Result<void>::ok();
    }
};

// What a resume analysis view model needs, all in memory.
struct FakeResumeAnalysisServices {
    FakeResumeAnalysisRepository repository;
    MemoryResumeAnalysisPendingStore pending;
    FakeUserRepository users;
    FakeClock clock;

    // The view model gets the addresses of this struct's members, so keep the struct alive while
    // the view model is in use. The object comes from new and nothing here deletes it.
    ResumeAnalysisViewModel *make(const QString &resumeId, ResumeViewModel *resumes)
    {
        return new ResumeAnalysisViewModel(nullptr, &pending, &repository, resumes, resumeId, &users, &clock);
    }
};
