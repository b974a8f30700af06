// The capture engine's conversion of the computer's sound, 48 kHz float stereo as the
// sound server hands it over, to 16 kHz mono 16-bit PCM, against the same work written
// straight on speexdsp (quality 4): average the two channels, resample, quantise, with
// every buffer allocated once. Both run over the same 20 ms buffers of a speech-like signal.
#include "platform/desktop_audio_sample_conversion.h"

#include <benchmark/benchmark.h>

#include <speex/speex_resampler.h>

#include <QtEndian>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr quint32 kFrames = 960; // 20 ms at 48 kHz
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

} // namespace

BENCHMARK(BM_CaptureConversion);
BENCHMARK(BM_SpeexDirect);
BENCHMARK_MAIN();
