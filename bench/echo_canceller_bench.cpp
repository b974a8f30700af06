// The mock interview's echo canceller per 10 ms frame at 48 kHz mono, as the voice path
// runs it: our playback in as the reverse stream, the microphone (that playback's echo,
// delayed and quieter, plus room noise) processed. Beside it, on the same signal in the same
// run: speexdsp's echo canceller with its preprocessor (residual echo and noise suppression),
// the same work, at the same rate; and a plain copy of the frame.
#include "platform/echo_canceller.h"

#include <benchmark/benchmark.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kFrame = kRate / 100;
constexpr int kFrames = 100; // one second, played round
constexpr int kEchoDelay = 1920; // 40 ms

struct Signal {
    std::vector<float> render;
    std::vector<float> capture;
};

// A voice-like signal with a wandering pitch as the playback; its echo plus noise as the microphone.
const Signal &signal()
{
    static const Signal result = [] {
        Signal s;
        const int total = kFrame * kFrames;
        s.render.resize(total);
        s.capture.resize(total);
        std::mt19937 random(11);
        std::normal_distribution<float> noise(0.0f, 0.005f);
        double phase = 0;
        for (int i = 0; i < total; ++i) {
            const double pitch = 130.0 + 25.0 * std::sin(2 * M_PI * i / kRate * 2);
            phase += 2 * M_PI * pitch / kRate;
            s.render[i] = float(0.3 * std::sin(phase) + 0.12 * std::sin(2 * phase) + 0.06 * std::sin(3 * phase));
        }
        for (int i = 0; i < total; ++i)
            s.capture[i] = 0.4f * s.render[(i - kEchoDelay + total) % total] + noise(random);
        return s;
    }();
    return result;
}

void BM_EchoCanceller(benchmark::State &state)
{
    EchoCanceller canceller(kRate);
    if (!canceller.isValid()) {
        state.SkipWithError("no canceller");
        return;
    }
    const Signal &s = signal();
    std::vector<float> frame(kFrame);
    int index = 0;
    for (auto _ : state) {
        const int at = index * kFrame;
        canceller.analyzeRender(s.render.data() + at);
        std::memcpy(frame.data(), s.capture.data() + at, kFrame * sizeof(float));
        canceller.processCapture(frame.data(), 40);
        benchmark::DoNotOptimize(frame.data());
        index = (index + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations()); // 10 ms frames
}
BENCHMARK(BM_EchoCanceller);

// speexdsp works on 16-bit samples: the conversions are part of its cost here, as they
// would be in the voice path.
void toInt16(const float *in, spx_int16_t *out)
{
    for (int i = 0; i < kFrame; ++i)
        out[i] = spx_int16_t(std::lround(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
}

void BM_SpeexEchoCanceller(benchmark::State &state)
{
    // A filter of 100 ms covers the 40 ms echo path with room to spare.
    SpeexEchoState *echo = speex_echo_state_init(kFrame, kRate / 10);
    SpeexPreprocessState *preprocess = speex_preprocess_state_init(kFrame, kRate);
    int rate = kRate;
    speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
    const Signal &s = signal();
    std::vector<spx_int16_t> render(kFrame), capture(kFrame), out(kFrame);
    std::vector<float> frame(kFrame);
    int index = 0;
    for (auto _ : state) {
        const int at = index * kFrame;
        toInt16(s.render.data() + at, render.data());
        toInt16(s.capture.data() + at, capture.data());
        speex_echo_cancellation(echo, capture.data(), render.data(), out.data());
        speex_preprocess_run(preprocess, out.data());
        for (int i = 0; i < kFrame; ++i)
            frame[i] = float(out[i]) / 32768.0f;
        benchmark::DoNotOptimize(frame.data());
        index = (index + 1) % kFrames;
    }
    speex_preprocess_state_destroy(preprocess);
    speex_echo_state_destroy(echo);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpeexEchoCanceller);

void BM_FrameCopy(benchmark::State &state)
{
    const Signal &s = signal();
    std::vector<float> frame(kFrame);
    int index = 0;
    for (auto _ : state) {
        std::memcpy(frame.data(), s.capture.data() + index * kFrame, kFrame * sizeof(float));
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
        index = (index + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameCopy);

} // namespace

BENCHMARK_MAIN();
