// The event-stream parser against splitting the same chunks into lines with indexOf('\n'),
// over about 21 MB of events as the service streams them: answer pieces (JSON with Chinese
// and English text), progress events with a name and an id, keep-alive comments, in chunks
// of 1 to 4 KiB as they come off the socket.
#include "data/services/api/sse_parser.h"
#include "thread_clock.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

#include <random>

namespace {

const QList<QByteArray> &chunks()
{
    static const QList<QByteArray> result = [] {
        std::mt19937 random(20240501);
        const QByteArray english[] = {"The interviewer wants a concrete example ", "of a trade-off you made, ",
                                      "so start from the constraint, ", "then say what you measured. ",
                                      "Keep it under two minutes; "};
        const QByteArray chinese[] = {"先说明背景和约束，", "再讲你做了什么取舍，", "最后给出可量化的结果。",
                                      "面试官更关心你的思考过程，", "可以举一个具体的例子。"};
        QByteArray body;
        int index = 0;
        while (body.size() < 21 * 1000 * 1000) {
            const auto kind = random() % 20;
            if (kind == 0) {
                body += ": keep-alive\n\n";
            } else if (kind < 4) {
                body += "event: progress\nid: " + QByteArray::number(index) + "\ndata: {\"stage\":\"parsing\",\"percent\":"
                    + QByteArray::number(index % 100) + ",\"message\":\"Reading page " + QByteArray::number(index % 7)
                    + "\"}\n\n";
            } else {
                QByteArray content;
                const auto pieces = 1 + random() % 6;
                for (unsigned i = 0; i < pieces; ++i)
                    content += (random() % 3 == 0) ? chinese[random() % 5] : english[random() % 5];
                body += "data: {\"type\":\"delta\",\"index\":" + QByteArray::number(index) + ",\"content\":\"" + content
                    + "\",\"finished\":false}\n\n";
            }
            ++index;
        }
        QList<QByteArray> out;
        for (qsizetype at = 0; at < body.size();) {
            const qsizetype size = 1024 + qsizetype(random() % (3 * 1024 + 1));
            out.append(body.mid(at, size));
            at += size;
        }
        return out;
    }();
    return result;
}

qint64 totalBytes()
{
    qint64 total = 0;
    for (const QByteArray &chunk : chunks())
        total += chunk.size();
    return total;
}

// One pass of the parser over the whole input, as the event-stream client feeds it.
void parseAll(const QList<QByteArray> &input)
{
    qsizetype dataChars = 0;
    SseParser parser([&dataChars](const SseEvent &event) { dataChars += event.data.size(); });
    for (const QByteArray &chunk : input)
        parser.feed(chunk);
    parser.finish();
    benchmark::DoNotOptimize(dataChars);
}

// Baseline: the same chunks cut into lines at '\n' with indexOf, a line that spans chunks
// carried over; each line is looked at and nothing else.
void splitAll(const QList<QByteArray> &input)
{
    QByteArray carry;
    qsizetype lines = 0;
    for (const QByteArray &chunk : input) {
        qsizetype from = 0;
        for (qsizetype at; (at = chunk.indexOf('\n', from)) >= 0; from = at + 1) {
            QByteArrayView line(chunk.constData() + from, at - from);
            if (!carry.isEmpty()) {
                carry.append(line);
                line = carry;
            }
            benchmark::DoNotOptimize(line.data());
            lines += line.size();
            carry.resize(0);
        }
        carry.append(chunk.constData() + from, chunk.size() - from);
    }
    benchmark::DoNotOptimize(lines);
}

void BM_SseParser(benchmark::State &state)
{
    const auto &input = chunks();
    for (auto _ : state)
        parseAll(input);
    state.SetBytesProcessed(state.iterations() * totalBytes());
}

void BM_SplitLinesIndexOf(benchmark::State &state)
{
    const auto &input = chunks();
    for (auto _ : state)
        splitAll(input);
    state.SetBytesProcessed(state.iterations() * totalBytes());
}

// The thread's own processor time in nanoseconds.
// The two above in turns, one pass each, so a change of the machine's load between
// repetitions weighs on both alike: the parser's and the split's rates over the same
// stretch of time, and their ratio.
void BM_SseParserAgainstSplit(benchmark::State &state)
{
    const auto &input = chunks();
    double parseNs = 0, splitNs = 0;
    for (auto _ : state) {
        double started = threadNs();
        parseAll(input);
        parseNs += threadNs() - started;
        started = threadNs();
        splitAll(input);
        splitNs += threadNs() - started;
    }
    const double bytes = double(state.iterations()) * double(totalBytes());
    state.counters["parser_bytes_per_second"] = bytes / parseNs * 1e9;
    state.counters["split_bytes_per_second"] = bytes / splitNs * 1e9;
    state.counters["parser_over_split"] = splitNs / parseNs;
}

} // namespace

BENCHMARK(BM_SseParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinesIndexOf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SseParserAgainstSplit)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
