// The live preview of a resume import as the import screen follows it: preview events of
// 100 bytes reach the app-wide coordinator through its event stream, each one told to the
// screen (the clock moves past the coordinator's notification delay after every event), and
// the screen's view model brings its preview up to date, read as the page reads it. The
// cost per byte must stay flat from 25 KB to 200 KB (linear in the document), as it does for
// the baseline that only appends the pieces. The flatness itself is read from the two sizes
// run in turns and timed by the thread's processor time, so a loaded machine weighs on both
// alike. For contrast, a reader that parses the whole text again after every event grows with
// its square.
#include "clock.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/repositories/resume/resume_import_pending_store.h"
#include "data/repositories/resume/resume_import_repository.h"
#include "domain/models/resume/resume_import_preview.h"
#include "domain/models/resume/thread.h"
#include "fake_clock.h"
#include "thread_clock.h"
#include "ui/resume/view_models/async_resume_import_view_model.h"
#include "utils/app_exception.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace {

constexpr int kPiece = 100;
constexpr qint64 kJobId = 7;

const QString &requestId()
{
    static const QString id = QStringLiteral("00000000-0000-4000-8000-000000000042");
    return id;
}

const ResumeImportPreviewTitles kTitles{QStringLiteral("Education"), QStringLiteral("Experience"), QStringLiteral(", "),
                                        QStringLiteral("Contact"),   QStringLiteral("Projects"),   QStringLiteral("Skills"),
                                        QStringLiteral("Summary")};

// A resume document of about `bytes` bytes: a contact block, a summary, skills, and as many
// experience, project and custom entries as it takes.
QString resumeJson(int bytes)
{
    QString text = QStringLiteral(R"({"personal_info":{"name":"Lin Qiao","phone":"13800001234",)"
                                  R"("email":"lin.qiao@example.com","other":"Shanghai"},)"
                                  R"("summary":"Backend engineer with eight years of payment systems and data platforms.",)"
                                  R"("skills":["Go","Kubernetes","PostgreSQL","Kafka","Rust"],"professional_experience":[)");
    for (int i = 0; text.size() < bytes * 2 / 3; ++i) {
        text += QStringLiteral(R"({"company":"Company %1","position":"Senior Engineer","duration":"2015-2024",)"
                               R"("location":"Shanghai","description":"Led the settlement pipeline rewrite, cut reconciliation )"
                               R"(time from hours to minutes and mentored a team of six engineers across two sites."},)")
                    .arg(i);
    }
    text.chop(1);
    text += QStringLiteral(R"(],"projects":[)");
    for (int i = 0; text.size() < bytes - 200; ++i)
        text += QStringLiteral(R"({"name":"Project %1","role":"Lead","duration":"2022","location":"Remote",)"
                               R"("description":"Double-entry ledger service with audit trails."},)")
                    .arg(i);
    text.chop(1);
    text += QStringLiteral(R"(],"education":[{"institution":"Tongji University","degree_program":"BSc Computer Science",)"
                           R"("duration":"2010-2014"}],"custom_sections":[]})");
    return text;
}

QList<ResumeImportPreviewStreamEvent> previewEvents(const QString &text)
{
    QList<ResumeImportPreviewStreamEvent> events{
        {QStringLiteral("1-0"), ResumeImportPreview{ResumeImportPreviewKind::reset, 1, 0, std::nullopt}}};
    for (qsizetype at = 0, sequence = 1; at < text.size(); at += kPiece, ++sequence)
        events.append({QStringLiteral("1-%1").arg(sequence),
                       ResumeImportPreview{ResumeImportPreviewKind::delta, 1, sequence, text.mid(at, kPiece)}});
    return events;
}

class BenchScope : public ResumeImportAccountScopeProvider {
public:
    QCoro::Task<Result<QString>> currentAccountScope() override
    {
        co_return Result<QString>::ok(QStringLiteral("account:bench"));
    }
};

class EmptyPendingStore : public ResumeImportPendingStore {
public:
    QCoro::Task<Result<std::optional<ResumeImportPendingRecord>>> read(QString) override
    {
        co_return Result<std::optional<ResumeImportPendingRecord>>::ok(std::nullopt);
    }
    QCoro::Task<Result<void>> write(ResumeImportPendingRecord) override { co_return Result<void>::ok(); }
    QCoro::Task<Result<void>> clear(QString) override { co_return Result<void>::ok(); }
};

// One running job, found by recovery, whose event stream the benchmark feeds by hand.
class StreamingRepository : public ResumeImportRepository {
public:
    StreamController<ResumeImportStreamEvent> controller{[this](const StreamController<ResumeImportStreamEvent> &) {
                                                             listening = true;
                                                         },
                                                         {}};
    bool listening = false;

    static ResumeImportJob job()
    {
        ResumeImportJob j;
        j.jobId = kJobId;
        j.requestId = requestId();
        j.status = ResumeImportJobStatus::running;
        j.version = 1;
        j.pollAfterMs = 600'000;
        j.updatedAt = 1;
        return j;
    }
    static NetworkException unused() { return NetworkException(QStringLiteral("not used by the benchmark")); }

    QCoro::Task<Result<ResumeImportUploadTarget>> createUploadTarget(ResumeImportUploadFile) override
    {
        co_return Result<ResumeImportUploadTarget>::error(unused());
    }
    QCoro::Task<Result<void>> uploadToTarget(ResumeImportUploadTarget, ResumeImportUploadFile, UploadProgress) override
    {
        co_return Result<void>::error(unused());
    }
    QCoro::Task<Result<ResumeImportJobCreate>> createJob(QString, QString, ResumeImportPaymentPolicy,
                                                         std::optional<qint64>) override
    {
        co_return Result<ResumeImportJobCreate>::error(unused());
    }
    QCoro::Task<Result<ResumeImportJob>> getJob(qint64) override { co_return Result<ResumeImportJob>::ok(job()); }
    QCoro::Task<Result<ResumeImportJob>> getJobByRequest(QString) override
    {
        co_return Result<ResumeImportJob>::ok(job());
    }
    QCoro::Task<Result<ResumeImportJobList>> listRecoverableJobs(int) override
    {
        co_return Result<ResumeImportJobList>::ok(ResumeImportJobList{{job()}});
    }
    QCoro::Task<Result<ResumeImportJob>> acknowledgeJob(qint64) override
    {
        co_return Result<ResumeImportJob>::ok(job());
    }
    StreamResponse<ResumeImportStreamEvent> streamJobEvents(qint64, std::optional<QString>) override
    {
        return {controller.stream(), []() -> QCoro::Task<> { co_return; }};
    }
};

QCoro::Task<Result<Thread>> noResume(QString)
{
    co_return Result<Thread>::error(NetworkException(QStringLiteral("not used by the benchmark")));
}

// The coordinator following one running import and the import screen over it.
struct ImportScreen {
    BenchScope scopes;
    EmptyPendingStore store;
    StreamingRepository repository;
    FakeClock clock;
    ResumeImportCoordinator coordinator{&scopes, noResume, &store, &repository, &clock};
    std::unique_ptr<AsyncResumeImportViewModel> screen;
    qint64 reads = 0;

    bool open()
    {
        QCoro::waitFor(coordinator.activate());
        screen = std::make_unique<AsyncResumeImportViewModel>(&coordinator, requestId(), &clock);
        // The page's bindings: a change of the view model reads its texts again, and the
        // preview's rows are read where they were inserted or changed.
        QObject::connect(screen.get(), &AsyncResumeImportViewModel::changed, screen.get(), [this] {
            benchmark::DoNotOptimize(screen->previewName());
            benchmark::DoNotOptimize(screen->previewContact());
            ++reads;
        });
        QAbstractItemModel *rows = screen->previewRows();
        const auto read = [rows](int first, int last) {
            for (int row = first; row <= last; ++row) {
                for (int role : rows->roleNames().keys())
                    benchmark::DoNotOptimize(rows->data(rows->index(row, 0), role));
            }
        };
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, rows,
                         [read](const QModelIndex &, int first, int last) { read(first, last); });
        QObject::connect(rows, &QAbstractItemModel::dataChanged, rows,
                         [read](const QModelIndex &from, const QModelIndex &to) { read(from.row(), to.row()); });
        for (int turn = 0; turn < 100 && !repository.listening; ++turn)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return repository.listening && screen->phase() == AsyncResumeImportViewModel::Phase::processing;
    }

    void feed(const ResumeImportPreviewStreamEvent &event)
    {
        repository.controller.add(ResumeImportStreamEvent(event));
        clock.advance(ResumeImportCoordinator::kPreviewNotifyMs);
        // A turn of the event loop, as between two events of a real stream.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The import screen's own path: events through the coordinator to its view model.
void BM_ImportScreenPreview(benchmark::State &state)
{
    const QString text = resumeJson(int(state.range(0)));
    const auto events = previewEvents(text);
    qint64 reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<ImportScreen>();
        if (!screen->open()) {
            state.SkipWithError("the import screen did not follow the running import");
            return;
        }
        state.ResumeTiming();
        for (const auto &event : events)
            screen->feed(event);
        state.PauseTiming();
        if (!screen->screen->hasPreview())
            state.SkipWithError("the preview did not show");
        reads += screen->reads;
        screen.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetComplexityN(state.range(0));
    state.counters["reads_per_run"] = double(reads) / double(state.iterations());
}

// Baseline: the same pieces appended to a text, nothing read.
void BM_AppendPiecesOnly(benchmark::State &state)
{
    const QString text = resumeJson(int(state.range(0)));
    const auto events = previewEvents(text);
    for (auto _ : state) {
        QString accumulated;
        for (const auto &event : events) {
            if (event.preview.delta)
                accumulated += *event.preview.delta;
            benchmark::DoNotOptimize(accumulated.size());
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetComplexityN(state.range(0));
    // The same columns as the preview's: the CSV report stops at a run without a counter that
    // an earlier run had, which random interleaving makes a matter of chance.
    state.counters["reads_per_run"] = 0;
}

// One import screen over a fresh import fed every event: the thread's processor time of the
// feeding, or a negative value when the screen did not follow or show the preview.
double feedAllNs(const QList<ResumeImportPreviewStreamEvent> &events)
{
    auto screen = std::make_unique<ImportScreen>();
    if (!screen->open())
        return -1;
    const double started = threadNs();
    for (const auto &event : events)
        screen->feed(event);
    const double spent = threadNs() - started;
    return screen->screen->hasPreview() ? spent : -1;
}

double appendAllNs(const QList<ResumeImportPreviewStreamEvent> &events)
{
    const double started = threadNs();
    QString accumulated;
    for (const auto &event : events) {
        if (event.preview.delta)
            accumulated += *event.preview.delta;
        benchmark::DoNotOptimize(accumulated.size());
    }
    return threadNs() - started;
}

// The 25 KB and the 200 KB documents in turns, the order swapped every iteration, each
// timed by the thread's processor time: the cost per byte of each over the same stretch of
// the machine's load (time spent descheduled counts for neither), and the large over the
// small. The appended pieces alone the same way, as the baseline.
void BM_ImportScreenPreviewFlatness(benchmark::State &state)
{
    const QString small = resumeJson(25'000);
    const QString large = resumeJson(200'000);
    const auto smallEvents = previewEvents(small);
    const auto largeEvents = previewEvents(large);
    // Once each untimed, so what the first run of the process sets up is counted for neither.
    if (feedAllNs(smallEvents) < 0 || feedAllNs(largeEvents) < 0) {
        state.SkipWithError("the import screen did not follow the running import");
        return;
    }
    double smallNs = 0, largeNs = 0, appendSmallNs = 0, appendLargeNs = 0;
    bool smallFirst = true;
    for (auto _ : state) {
        const double first = feedAllNs(smallFirst ? smallEvents : largeEvents);
        const double second = feedAllNs(smallFirst ? largeEvents : smallEvents);
        if (first < 0 || second < 0) {
            state.SkipWithError("the import screen did not follow the running import");
            return;
        }
        smallNs += smallFirst ? first : second;
        largeNs += smallFirst ? second : first;
        appendSmallNs += appendAllNs(smallEvents);
        appendLargeNs += appendAllNs(largeEvents);
        smallFirst = !smallFirst;
    }
    const auto runs = double(state.iterations());
    state.counters["small_ns_per_byte"] = smallNs / runs / double(small.size());
    state.counters["large_ns_per_byte"] = largeNs / runs / double(large.size());
    state.counters["append_small_ns_per_byte"] = appendSmallNs / runs / double(small.size());
    state.counters["append_large_ns_per_byte"] = appendLargeNs / runs / double(large.size());
}

// Contrast: the whole text parsed again after every event.
void BM_ParseWholeTextPerEvent(benchmark::State &state)
{
    const QString text = resumeJson(int(state.range(0)));
    const auto events = previewEvents(text);
    for (auto _ : state) {
        ResumeImportPreviewState preview;
        for (const auto &event : events) {
            preview = ResumeImportPreviewState::reduce(std::move(preview), event);
            benchmark::DoNotOptimize(ResumeImportPreviewParser::tryParse(preview.text(), kTitles));
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ImportScreenPreview)->RangeMultiplier(2)->Range(25'000, 200'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendPiecesOnly)->RangeMultiplier(2)->Range(25'000, 200'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportScreenPreviewFlatness)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWholeTextPerEvent)->RangeMultiplier(2)->Range(25'000, 200'000)->Complexity(benchmark::oNSquared)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
