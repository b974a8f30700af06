// Framing one desktop audio packet (100 ms of 16 kHz mono PCM, 3200 bytes) with the 16-byte
// "IAF1" header, against a plain memcpy of the same bytes into a buffer already there.
#include "data/services/interview_audio_packet.h"
#include "thread_clock.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr qsizetype kPayload = 3200;

const std::vector<InterviewAudioPacket> &packets()
{
    static const std::vector<InterviewAudioPacket> result = [] {
        std::mt19937 random(3);
        std::vector<InterviewAudioPacket> out;
        for (int i = 0; i < 64; ++i) {
            QByteArray bytes(kPayload, Qt::Uninitialized);
            for (char &b : bytes)
                b = char(random());
            out.push_back({i % 2 ? InterviewAudioPacketSource::microphone : InterviewAudioPacketSource::system,
                           InterviewAudioPacketFormat::pcmS16le16kMono, bytes});
        }
        return out;
    }();
    return result;
}

void BM_EncodeFramedV1(benchmark::State &state)
{
    qint64 sequence = 0;
    for (auto _ : state) {
        for (const InterviewAudioPacket &packet : packets()) {
            const QByteArray frame = InterviewAudioFrameCodec::encodeFramedV1(packet, sequence++);
            benchmark::DoNotOptimize(frame.constData());
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(packets().size()) * kPayload);
}

void BM_Memcpy(benchmark::State &state)
{
    std::vector<char> out(kPayload);
    for (auto _ : state) {
        for (const InterviewAudioPacket &packet : packets()) {
            std::memcpy(out.data(), packet.bytes.constData(), size_t(packet.bytes.size()));
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(packets().size()) * kPayload);
}

// The two above in turns, a few passes each, so a change of the machine's load weighs on
// both alike: each one's rate over the same stretch of time.
void BM_EncodeAgainstMemcpy(benchmark::State &state)
{
    constexpr int kPasses = 16; // about 50 us of copying: the clock's own cost stays small
    std::vector<char> out(kPayload);
    qint64 sequence = 0;
    double encodeNs = 0, copyNs = 0;
    for (auto _ : state) {
        double started = threadNs();
        for (int pass = 0; pass < kPasses; ++pass) {
            for (const InterviewAudioPacket &packet : packets()) {
                const QByteArray frame = InterviewAudioFrameCodec::encodeFramedV1(packet, sequence++);
                benchmark::DoNotOptimize(frame.constData());
            }
        }
        encodeNs += threadNs() - started;
        started = threadNs();
        for (int pass = 0; pass < kPasses; ++pass) {
            for (const InterviewAudioPacket &packet : packets()) {
                std::memcpy(out.data(), packet.bytes.constData(), size_t(packet.bytes.size()));
                benchmark::DoNotOptimize(out.data());
                benchmark::ClobberMemory();
            }
        }
        copyNs += threadNs() - started;
        sequence %= 1'000'000;
    }
    const double bytes = double(state.iterations()) * kPasses * double(packets().size()) * kPayload;
    state.counters["encode_bytes_per_second"] = bytes / encodeNs * 1e9;
    state.counters["memcpy_bytes_per_second"] = bytes / copyNs * 1e9;
}

} // namespace

BENCHMARK(BM_EncodeFramedV1);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_EncodeAgainstMemcpy);
BENCHMARK_MAIN();
