/*
 * Stands in memory for what a MockInterviewWorkbenchViewModel is built from, so a test can script
 * answers, hold calls open and read back what was asked. WorkbenchServices owns the fakes and
 * lends raw pointers to them to the view models from make(). The plan repository and the pending
 * store append to one shared Journal, so the order of calls between them can be checked; the JD
 * repository and the scope provider keep a counter instead. Scripted answers come from Answers
 * queues or from maps keyed by page, and a Latch, where one is set, keeps a call unfinished until
 * the test opens it.
 */
#pragma once

#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "fake_clock.h"
#include "test_latch.h"
#include "ui/mock_interview/view_models/mock_interview_workbench_view_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_fakes.h"
#include "unused_jd_analysis_repository.h"
#include "utils/app_exception.h"

#include <QStringList>

#include <deque>
#include <map>
#include <memory>

// One log of what the fakes were asked, in order, across the store and the repositories.
using Journal = QStringList;

// Both texts are derived from the id, so id 3 reads "Resume 3" and "Job 3" and plans can be told
// apart by their texts.
inline MockInterviewPlanSummary planOf(qint64 id, MockInterviewPrepStatus status, qint64 ctime,
                                       std::optional<MockInterviewPlanContinuation> continuation = std::nullopt)
{
    return {id, status, ctime, QStringLiteral("Resume %1").arg(id), QStringLiteral("Job %1").arg(id), continuation};
}

// T cannot be deduced from the arguments, so the caller has to name it. The HTTP status comes
// first, then the API's own code; the message stays empty.
template <typename T>
Result<T> apiError(int http, int code)
{
    return Result<T>::error(ApiError(http, code, QString()));
}

// Answers queue up per call kind; the last answer of a queue repeats.
template <typename T>
struct Answers {
    std::deque<Result<T>> queue;
    // Looked at once, when next() starts, so setting it later does not stop a call that is already
    // past the check.
    std::shared_ptr<Latch> hold;
    // Replaces what is left of an earlier script and leaves hold alone. An empty list would trip
    // the assertion in next().
    void set(std::initializer_list<Result<T>> answers) { queue.assign(answers.begin(), answers.end()); }
    QCoro::Task<Result<T>> next()
    {
        // The wait comes before the queue is read, so a set() made while the call is held decides
        // what that call returns.
        if (hold)
            co_await waitForLatch(hold);
        Q_ASSERT(!queue.empty());
        // Copied, not moved, because the last answer stays in the queue for later calls. With A
        // and B queued, three calls return A, B, B.
        Result<T> answer = queue.front();
        if (queue.size() > 1)
            queue.pop_front();
        co_return answer;
    }
};

class FakeMockInterviewRepository : public MockInterviewRepository {
public:
    // The journal is borrowed and must outlive this object. The answers set here form a run
    // without errors: ensure gives 501 as running, fit and protocol report succeeded, and prepare
    // gives 301. A test replaces just the queues it cares about.
    explicit FakeMockInterviewRepository(Journal *journal) : journal(journal)
    {
        config.set({Result<MockInterviewPrepConfig>::ok(
            {{{QStringLiteral("best"), QStringLiteral("Best"), 60}, {QStringLiteral("free"), QStringLiteral("Free"), 0},
              {QStringLiteral("general"), QStringLiteral("General"), 20}, {QStringLiteral("odd"), QStringLiteral("Odd"), 1}},
             false})});
        ensure.set({Result<MockInterviewPrepEnsureResult>::ok({501, MockInterviewPrepStatus::running})});
        fit.set({Result<MockInterviewFitStatus>::ok({MockInterviewPrepStatus::succeeded})});
        protocol.set({Result<MockInterviewProtocolStatus>::ok({77, MockInterviewPrepStatus::succeeded, {}})});
        prepareAnswer.set({Result<MockInterviewPrepareResult>::ok({301, QStringLiteral("/ws?session_id=301"), false, false})});
    }

    Journal *journal;
    Answers<MockInterviewPrepConfig> config;
    // A page missing here is not an error: listPlans() then answers with an empty list and a total
    // of 1.
    std::map<qint64, Result<MockInterviewPlanPage>> pages;
    std::shared_ptr<Latch> holdPages;
    Answers<MockInterviewPrepEnsureResult> ensure;
    Answers<MockInterviewFitStatus> fit;
    Answers<MockInterviewProtocolStatus> protocol;
    // Shared by prepare() and continueFrom(), which use up its answers in the order they are
    // called.
    Answers<MockInterviewPrepareResult> prepareAnswer;

    void setPlans(QList<MockInterviewPlanSummary> plans, qint64 page = 1, qint64 total = 1)
    {
        // insert_or_assign replaces an earlier answer for the page, so a test can change the list
        // between two loads.
        pages.insert_or_assign(page, Result<MockInterviewPlanPage>::ok({plans, total}));
    }

    QCoro::Task<Result<MockInterviewPrepConfig>> getPrepConfig() override
    {
        *journal << QStringLiteral("config");
        // Not a coroutine: the call is logged at once and the task from next() is handed on, so
        // the entry is there even while the answer is held.
        return config.next();
    }
    QCoro::Task<Result<MockInterviewPlanPage>> listPlans(qint64 page) override
    {
        *journal << QStringLiteral("plans %1").arg(page);
        if (holdPages)
            co_await waitForLatch(holdPages);
        // Looked up after the wait, so plans set while the call is held are the ones returned. The
        // conditional yields a copy, which leaves the map entry intact for the next call.
        const auto found = pages.find(page);
        co_return found == pages.end() ? Result<MockInterviewPlanPage>::ok({{}, 1}) : found->second;
    }
    // The log puts the resume before the JD, the reverse of the parameters: resume 11, JD 7, tier
    // best and request req-1 give "ensure 11 7 best req-1".
    QCoro::Task<Result<MockInterviewPrepEnsureResult>> ensurePrep(qint64 jd, QString requestId, qint64 resume,
                                                                  QString tier) override
    {
        *journal << QStringLiteral("ensure %1 %2 %3 %4").arg(resume).arg(jd).arg(tier, requestId);
        return ensure.next();
    }
    QCoro::Task<Result<MockInterviewFitStatus>> getFitStatus(qint64 id) override
    {
        *journal << QStringLiteral("fit %1").arg(id);
        return fit.next();
    }
    QCoro::Task<Result<MockInterviewProtocolStatus>> getProtocolStatusByFit(qint64 id) override
    {
        *journal << QStringLiteral("protocol %1").arg(id);
        return protocol.next();
    }
    // The flag and the optional text are neither used nor logged, so the journal cannot show what
    // was passed for them.
    QCoro::Task<Result<MockInterviewPrepareResult>> prepare(qint64 id, bool, std::optional<QString>) override
    {
        *journal << QStringLiteral("prepare %1").arg(id);
        return prepareAnswer.next();
    }
    QCoro::Task<Result<MockInterviewPrepareResult>> continueFrom(qint64 id) override
    {
        *journal << QStringLiteral("continue %1").arg(id);
        return prepareAnswer.next();
    }
    // Neither logged nor scripted: it fails with a NetworkException whatever the id.
    QCoro::Task<Result<MockInterviewSessionDetail>> getSessionDetail(qint64) override
    {
        co_return Result<MockInterviewSessionDetail>::error(NetworkException(QStringLiteral("unused")));
    }
};

class FakeJdAnalyses : public UnusedJdAnalysisRepository {
public:
    std::map<qint64, Result<JdAnalysisAttemptList>> pages;
    int calls = 0;
    // When set, every page not in `pages` claims this many pages in all.
    qint64 claimedPages = 0;
    QCoro::Task<Result<JdAnalysisAttemptList>> listAttempts(qint64 page) override
    {
        ++calls;
        // With claimedPages at 0 a missing page is empty and one of 1; at 5 it is still empty but
        // says there are 5, which lets a test drive a caller that follows the page count.
        const auto found = pages.find(page);
        // A copy: QCoro's co_return moves from what it is given.
        const Result<JdAnalysisAttemptList> answer = found == pages.end()
            ? Result<JdAnalysisAttemptList>::ok({{}, std::max<qint64>(1, claimedPages)})
            : found->second;
        co_return answer;
    }
};

inline JdAnalysisAttemptSummary jdOf(qint64 id, JdAnalysisAttemptStatus status, qint64 createdAt)
{
    JdAnalysisAttemptSummary s;
    s.attemptId = id;
    s.status = status;
    s.title = QStringLiteral("JD %1").arg(id);
    s.createdAt = createdAt;
    return s;
}

// The pending records of every account, with switches for refusals.
class MemoryPrepPendingStore : public MockInterviewPrepPendingStore {
public:
    explicit MemoryPrepPendingStore(Journal *journal) : journal(journal) {}
    Journal *journal;
    // Keyed by account scope, so an account has at most one record and a write replaces the one
    // before.
    std::map<QString, MockInterviewPrepPendingRecord> records;
    bool readFails = false;
    bool writeFails = false;
    bool clearFails = false;

    QCoro::Task<Result<std::optional<MockInterviewPrepPendingRecord>>> read(QString scope) override
    {
        *journal << QStringLiteral("read");
        using R = Result<std::optional<MockInterviewPrepPendingRecord>>;
        // The switches are tested after the journal entry, here and in write() and clear(), so a
        // refused call still shows in the log while the records stay as they were.
        if (readFails)
            co_return R::error(FormatException(QStringLiteral("unreadable")));
        const auto found = records.find(scope);
        // Having no record is a success that holds nullopt, which keeps it apart from a read that
        // fails.
        co_return R::ok(found == records.end() ? std::nullopt : std::optional(found->second));
    }
    // The log tells two kinds of record apart: one with a fitAttemptId is "write fit", one without
    // is "write new".
    QCoro::Task<Result<void>> write(MockInterviewPrepPendingRecord record) override
    {
        *journal << QStringLiteral("write %1").arg(record.fitAttemptId ? QStringLiteral("fit") : QStringLiteral("new"));
        if (writeFails)
            co_return Result<void>::error(FormatException(QStringLiteral("refused")));
        records[record.accountScope] = record;
        co_return Result<void>::ok();
    }
    QCoro::Task<Result<void>> clear(QString scope) override
    {
        *journal << QStringLiteral("clear");
        if (clearFails)
            co_return Result<void>::error(FormatException(QStringLiteral("refused")));
        // Erasing a scope that has no record does nothing and still succeeds.
        records.erase(scope);
        co_return Result<void>::ok();
    }
};

class FakeScopes : public ResumeImportAccountScopeProvider {
public:
    Result<QString> answer = Result<QString>::ok(QStringLiteral("account:alice"));
    std::shared_ptr<Latch> hold;
    int calls = 0;
    QCoro::Task<Result<QString>> currentAccountScope() override
    {
        // Counted before the wait, so a test can see that a held call has arrived. The answer is
        // read after the wait and may still be changed until then.
        ++calls;
        if (hold)
            co_await waitForLatch(hold);
        Result<QString> copy = answer; // co_return of a member would move it out
        co_return copy;
    }
};

// Everything a workbench needs, in memory, with one succeeded resume and JD analysis.
struct WorkbenchServices {
    // Declared first because plans and pending keep its address: it is built before them and
    // destroyed after them. For the same reason the struct has to stay where it was built.
    Journal journal;
    FakeMockInterviewRepository plans{&journal};
    FakeResumeAnalysisRepository resumes;
    FakeJdAnalyses jds;
    MemoryPrepPendingStore pending{&journal};
    FakeScopes scopes;
    FakeClock clock;
    int nextRequest = 0;

    WorkbenchServices()
    {
        // Resume 11 has succeeded and 12 is still running, so finished and unfinished attempts are
        // both present. Both JD analyses have succeeded, with 8 created after 7 (60 against 50).
        resumes.all = {attemptOf(11, ResumeAnalysisAttemptStatus::succeeded, 1, 100),
                       attemptOf(12, ResumeAnalysisAttemptStatus::running, 1, 200)};
        jds.pages.insert_or_assign(1, Result<JdAnalysisAttemptList>::ok(
                                          {{jdOf(7, JdAnalysisAttemptStatus::succeeded, 50),
                                            jdOf(8, JdAnalysisAttemptStatus::succeeded, 60)},
                                           1}));
    }
    // View models made here share the same fakes, so a second one finds the records the first left
    // in pending. They get raw pointers and a callback that captures this, so they must be gone
    // before the struct is.
    std::unique_ptr<MockInterviewWorkbenchViewModel> make()
    {
        MockInterviewWorkbenchViewModel::Services s;
        s.plans = &plans;
        s.resumeAnalyses = &resumes;
        s.jdAnalyses = &jds;
        s.pending = &pending;
        s.scopes = &scopes;
        s.clock = &clock;
        // The counter goes up before it is used, so ids start at req-1 and keep counting across
        // view models.
        s.requestIds = [this] { return QStringLiteral("req-%1").arg(++nextRequest); };
        return std::make_unique<MockInterviewWorkbenchViewModel>(std::move(s));
    }
    // Returns the entries since the last take() and empties the log, so one step of a test can be
    // checked without the calls of earlier steps.
    QStringList take()
    {
        QStringList calls = journal;
        journal.clear();
        return calls;
    }
};
