// The capture engine's conversion of captured sound to 16 kHz mono 16-bit PCM.
// As the live capture takes it: the sound server hands over 16 kHz mono float in 20 ms
// fragments, which the engine copies into a buffer, quantises and measures the level of,
// against the same work written as plain loops over buffers allocated once.
// A 48 kHz float stereo source (the path other rates take) against the same work written
// straight on speexdsp (quality 4): average the two channels, resample, quantise.
// Each pair runs over the same buffers of a speech-like signal.
#include "platform/desktop_audio_sample_conversion.h"

#include <benchmark/benchmark.h>

#include <speex/speex_resampler.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr quint32 kFrames = 960; // 20 ms at 48 kHz
constexpr quint32 kCaptureFrames = 320; // 20 ms at 16 kHz, the capture's fragment
constexpr int kBuffers = 50;     // one second

// A voice-like signal: a few harmonics with a wandering pitch, and some noise.
const std::vector<QByteArray> &buffers()
{
    static const std::vector<QByteArray> result = [] {
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 0.01f);
        std::vector<QByteArray> out;
        double phase = 0;
        for (int b = 0; b < kBuffers; ++b) {
            QByteArray bytes(qsizetype(kFrames) * 2 * 4, Qt::Uninitialized);
            auto *samples = reinterpret_cast<float *>(bytes.data());
            for (quint32 f = 0; f < kFrames; ++f) {
                const double pitch = 140.0 + 30.0 * std::sin(2 * M_PI * (b * kFrames + f) / 48000.0 * 3);
                phase += 2 * M_PI * pitch / 48000.0;
                const float voice = float(0.3 * std::sin(phase) + 0.15 * std::sin(2 * phase) + 0.08 * std::sin(3 * phase));
                samples[2 * f] = qToLittleEndian(voice + noise(random));
                samples[2 * f + 1] = qToLittleEndian(0.8f * voice + noise(random));
            }
            out.push_back(bytes);
        }
        return out;
    }();
    return result;
}

void BM_CaptureConversion(benchmark::State &state)
{
    SampleRateConverter converter;
    const AudioStreamBasicDescription description{48000, 2, PcmSampleFormat::Float32, true};
    for (auto _ : state) {
        for (const QByteArray &bytes : buffers()) {
            const auto pcm = asPCMBuffer(CapturedAudioBuffer{description, bytes});
            const auto converted = convertTo16kMonoFloat(*pcm, converter);
            const auto out = pcm16Data(*converted);
            benchmark::DoNotOptimize(out->constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBuffers * kFrames); // input frames
}

// Baseline: the same three steps on speexdsp directly, no buffer objects.
void BM_SpeexDirect(benchmark::State &state)
{
    int error = 0;
    SpeexResamplerState *resampler = speex_resampler_init(1, 48000, 16000, 4, &error);
    std::vector<float> mono(kFrames);
    std::vector<float> resampled(kFrames / 3 + 256);
    std::vector<qint16> out(resampled.size());
    for (auto _ : state) {
        for (const QByteArray &bytes : buffers()) {
            const auto *in = reinterpret_cast<const float *>(bytes.constData());
            for (quint32 f = 0; f < kFrames; ++f)
                mono[f] = (in[2 * f] + in[2 * f + 1]) * 0.5f;
            spx_uint32_t consumed = kFrames;
            auto produced = spx_uint32_t(resampled.size());
            speex_resampler_process_float(resampler, 0, mono.data(), &consumed, resampled.data(), &produced);
            for (spx_uint32_t i = 0; i < produced; ++i) {
                const float s = resampled[i];
                out[i] = !(s < 1.0f) ? 32767 : s < -1.0f ? -32767 : qint16(s * 32767.0f);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    speex_resampler_destroy(resampler);
    state.SetItemsProcessed(state.iterations() * kBuffers * kFrames);
}

// The live capture's fragments: 16 kHz mono float, the same voice.
const std::vector<QByteArray> &captureBuffers()
{
    static const std::vector<QByteArray> result = [] {
        std::vector<QByteArray> out;
        for (const QByteArray &stereo : buffers()) {
            const auto *in = reinterpret_cast<const float *>(stereo.constData());
            QByteArray bytes(qsizetype(kCaptureFrames) * 4, Qt::Uninitialized);
            auto *samples = reinterpret_cast<float *>(bytes.data());
            for (quint32 f = 0; f < kCaptureFrames; ++f)
                samples[f] = in[2 * 3 * f];
            out.push_back(bytes);
        }
        return out;
    }();
    return result;
}

// What the capture engine's sample worker does with each fragment.
void BM_CaptureAt16k(benchmark::State &state)
{
    SampleRateConverter converter;
    const AudioStreamBasicDescription description{16000, 1, PcmSampleFormat::Float32, true};
    for (auto _ : state) {
        for (const QByteArray &bytes : captureBuffers()) {
            const auto pcm = asPCMBuffer(CapturedAudioBuffer{description, bytes});
            const auto converted = convertTo16kMonoFloat(*pcm, converter);
            const auto out = pcm16Data(*converted);
            const auto level = audioLevel(*converted);
            benchmark::DoNotOptimize(out->constData());
            benchmark::DoNotOptimize(level);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBuffers * kCaptureFrames);
}

// Baseline: copy, quantise, level as plain loops, no buffer objects.
void BM_PlainAt16k(benchmark::State &state)
{
    std::vector<float> samples(kCaptureFrames);
    std::vector<qint16> out(kCaptureFrames);
    for (auto _ : state) {
        for (const QByteArray &bytes : captureBuffers()) {
            std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
            double sumSquares = 0;
            double peak = 0;
            for (quint32 i = 0; i < kCaptureFrames; ++i) {
                const float s = samples[i];
                out[i] = !(s < 1.0f) ? 32767 : s < -1.0f ? -32767 : qint16(s * 32767.0f);
                sumSquares += double(s) * s;
                peak = std::max(peak, std::abs(double(s)));
            }
            const double rms = std::sqrt(sumSquares / kCaptureFrames);
            benchmark::DoNotOptimize(out.data());
            benchmark::DoNotOptimize(rms);
            benchmark::DoNotOptimize(peak);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBuffers * kCaptureFrames);
}

} // namespace

BENCHMARK(BM_CaptureAt16k);
BENCHMARK(BM_PlainAt16k);
BENCHMARK(BM_CaptureConversion);
BENCHMARK(BM_SpeexDirect);
BENCHMARK_MAIN();
