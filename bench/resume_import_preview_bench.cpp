// The live preview of a resume import: preview events of 100 bytes fold into the preview
// text and the preview is read after every event. Its total cost must grow with the
// document alone (it reads on from where it was), as the baseline that only appends the
// pieces does. For contrast, a reader that parses the whole text again after every event
// grows with its square.
#include "domain/models/resume/resume_import_preview.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

namespace {

constexpr int kPiece = 100;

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

// The preview as the import screen keeps it: fold each event, read on.
void BM_PreviewReadsOn(benchmark::State &state)
{
    const QString text = resumeJson(int(state.range(0)));
    const auto events = previewEvents(text);
    for (auto _ : state) {
        ResumeImportPreviewState preview;
        ResumeImportPreviewReader reader;
        for (const auto &event : events) {
            preview = ResumeImportPreviewState::reduce(std::move(preview), event);
            benchmark::DoNotOptimize(reader.read(preview, kTitles));
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetComplexityN(state.range(0));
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

BENCHMARK(BM_PreviewReadsOn)->RangeMultiplier(2)->Range(25'000, 200'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendPiecesOnly)->RangeMultiplier(2)->Range(25'000, 200'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWholeTextPerEvent)->RangeMultiplier(2)->Range(25'000, 200'000)->Complexity(benchmark::oNSquared)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
