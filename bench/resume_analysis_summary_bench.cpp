// The resume list's analysis summaries: every 2 s while an attempt is active, the
// coordinator reloads every attempt of every resume (each page read from its wire JSON),
// groups them and answers one summary per shown resume. Measured for 50 resumes of 10
// attempts each against a plain loop doing the same reading, grouping and summarising with
// no coordinator around it. The repository answers from memory: the network is not measured.
#include "data/repositories/resume_analysis/resume_analysis_mappers.h"
#include "data/services/api/model/resume_analysis/resume_analysis_api_models.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "fake_clock.h"
#include "ui/resume_analysis/view_models/resume_analysis_summary_coordinator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kAttemptsPerResume = 10;
constexpr int kPageSize = 20;

// The wire pages of `resumes` resumes, newest first, one in ten attempts still running.
QList<QByteArray> wirePages(int resumes)
{
    QJsonArray all;
    qint64 id = 1;
    for (int r = 1; r <= resumes; ++r) {
        for (int a = 0; a < kAttemptsPerResume; ++a, ++id) {
            const char *status = a == 0 && r % 10 == 0 ? "running" : (a % 3 == 2 ? "failed" : "succeeded");
            all.append(QJsonObject{{QStringLiteral("attempt_id"), id},
                                   {QStringLiteral("status"), QLatin1String(status)},
                                   {QStringLiteral("title"), QStringLiteral("Senior backend engineer")},
                                   {QStringLiteral("resume_id"), r},
                                   {QStringLiteral("created_at"), 1'700'000'000'000 + id * 60'000},
                                   {QStringLiteral("updated_at"), 1'700'000'000'000 + id * 60'000}});
        }
    }
    const qsizetype pages = (all.size() + kPageSize - 1) / kPageSize;
    QList<QByteArray> out;
    for (qsizetype p = 0; p < pages; ++p) {
        QJsonArray items;
        for (qsizetype i = p * kPageSize; i < all.size() && i < (p + 1) * kPageSize; ++i)
            items.append(all.at(i));
        out.append(QJsonDocument(QJsonObject{{QStringLiteral("attempts"), items}, {QStringLiteral("total_pages"), pages}})
                       .toJson(QJsonDocument::Compact));
    }
    return out;
}

ResumeAnalysisAttemptList readPage(const QByteArray &json)
{
    return resume_analysis_mappers::toDomain(ResumeAnalysisAttemptListResponseApiModel::fromJson(QJsonDocument::fromJson(json).object()));
}

// Pages from memory, read from their wire text on every call as the real client does.
class MemoryRepository : public ResumeAnalysisRepository {
public:
    explicit MemoryRepository(QList<QByteArray> pages) : m_pages(std::move(pages)) {}
    QCoro::Task<Result<ResumeAnalysisConfig>> getConfig() override { co_return Result<ResumeAnalysisConfig>::ok({}); }
    QCoro::Task<Result<ResumeAnalysisAttemptList>> listAttempts(qint64 page, std::optional<qint64>) override
    {
        co_return Result<ResumeAnalysisAttemptList>::ok(readPage(m_pages.at(page - 1)));
    }
    QCoro::Task<Result<ResumeAnalysisAttemptDetail>> getAttempt(qint64) override
    {
        co_return Result<ResumeAnalysisAttemptDetail>::error(NetworkException(QStringLiteral("not used")));
    }
    QCoro::Task<Result<ResumeAnalysisCreateResult>> createAnalysis(qint64, QString, std::optional<QString>) override
    {
        co_return Result<ResumeAnalysisCreateResult>::error(NetworkException(QStringLiteral("not used")));
    }

private:
    QList<QByteArray> m_pages;
};

QStringList resumeIdTexts(int resumes)
{
    QStringList ids;
    for (int r = 1; r <= resumes; ++r)
        ids.append(QString::number(r));
    return ids;
}

// One re-poll of the list: refresh, then every row asks for its summary.
void BM_CoordinatorRefresh(benchmark::State &state)
{
    const int resumes = int(state.range(0));
    MemoryRepository repository(wirePages(resumes));
    FakeClock clock;
    ResumeAnalysisSummaryCoordinator coordinator(&repository, &clock);
    const QStringList ids = resumeIdTexts(resumes);
    for (auto _ : state) {
        auto refresh = coordinator.refresh(); // the memory repository never suspends
        if (!refresh.isReady())
            state.SkipWithError("refresh suspended");
        int ready = 0;
        for (const QString &id : ids)
            ready += coordinator.summaryFor(id).status == ResumeAnalysisResumeStatus::ready;
        benchmark::DoNotOptimize(ready);
    }
    state.SetItemsProcessed(state.iterations() * resumes * kAttemptsPerResume);
}
BENCHMARK(BM_CoordinatorRefresh)->Arg(50);

// The same reading, grouping and summarising as one plain loop.
void BM_PlainReadGroupSummarize(benchmark::State &state)
{
    const int resumes = int(state.range(0));
    const QList<QByteArray> pages = wirePages(resumes);
    const QStringList ids = resumeIdTexts(resumes);
    for (auto _ : state) {
        QHash<qint64, QList<ResumeAnalysisAttemptSummary>> grouped;
        for (const QByteArray &page : pages) {
            for (const auto &attempt : readPage(page).attempts)
                grouped[attempt.resumeId].append(attempt);
        }
        int ready = 0;
        for (const QString &id : ids)
            ready += summarizeResumeAnalysis(grouped.value(id.toLongLong())).status == ResumeAnalysisResumeStatus::ready;
        benchmark::DoNotOptimize(ready);
    }
    state.SetItemsProcessed(state.iterations() * resumes * kAttemptsPerResume);
}
BENCHMARK(BM_PlainReadGroupSummarize)->Arg(50);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
