// The mock interview's echo canceller per 10 ms frame at 48 kHz mono, as the voice path
// runs it: our playback in as the reverse stream, the microphone (that playback's echo,
// delayed and quieter, plus room noise) processed. Beside it, on the same signal in the same
// run: speexdsp's echo canceller with its preprocessor (residual echo and noise suppression),
// the same work, at the same rate; and a plain copy of the frame.
#include "platform/echo_canceller.h"
#include "thread_clock.h"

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

// Ours, one frame at a time as the voice path feeds it.
class OurCanceller {
public:
    bool isValid() const { return m_canceller.isValid(); }
    void process(int index)
    {
        const Signal &s = signal();
        const int at = index * kFrame;
        m_canceller.analyzeRender(s.render.data() + at);
        std::memcpy(m_frame.data(), s.capture.data() + at, kFrame * sizeof(float));
        m_canceller.processCapture(m_frame.data(), 40);
        benchmark::DoNotOptimize(m_frame.data());
    }

private:
    EchoCanceller m_canceller{kRate};
    std::vector<float> m_frame = std::vector<float>(kFrame);
};

// speexdsp works on 16-bit samples: the conversions are part of its cost here, as they
// would be in the voice path.
class SpeexCanceller {
public:
    SpeexCanceller()
    {
        // A filter of 100 ms covers the 40 ms echo path with room to spare.
        m_echo = speex_echo_state_init(kFrame, kRate / 10);
        m_preprocess = speex_preprocess_state_init(kFrame, kRate);
        int rate = kRate;
        speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, m_echo);
    }
    ~SpeexCanceller()
    {
        speex_preprocess_state_destroy(m_preprocess);
        speex_echo_state_destroy(m_echo);
    }
    SpeexCanceller(const SpeexCanceller &) = delete;
    SpeexCanceller &operator=(const SpeexCanceller &) = delete;

    void process(int index)
    {
        const Signal &s = signal();
        const int at = index * kFrame;
        toInt16(s.render.data() + at, m_render.data());
        toInt16(s.capture.data() + at, m_capture.data());
        speex_echo_cancellation(m_echo, m_capture.data(), m_render.data(), m_out.data());
        speex_preprocess_run(m_preprocess, m_out.data());
        for (int i = 0; i < kFrame; ++i)
            m_frame[i] = float(m_out[i]) / 32768.0f;
        benchmark::DoNotOptimize(m_frame.data());
    }

private:
    static void toInt16(const float *in, spx_int16_t *out)
    {
        for (int i = 0; i < kFrame; ++i)
            out[i] = spx_int16_t(std::lround(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
    }

    SpeexEchoState *m_echo = nullptr;
    SpeexPreprocessState *m_preprocess = nullptr;
    std::vector<spx_int16_t> m_render = std::vector<spx_int16_t>(kFrame);
    std::vector<spx_int16_t> m_capture = std::vector<spx_int16_t>(kFrame);
    std::vector<spx_int16_t> m_out = std::vector<spx_int16_t>(kFrame);
    std::vector<float> m_frame = std::vector<float>(kFrame);
};

void BM_EchoCanceller(benchmark::State &state)
{
    OurCanceller canceller;
    if (!canceller.isValid()) {
        state.SkipWithError("no canceller");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        canceller.process(index);
        index = (index + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations()); // 10 ms frames
}
BENCHMARK(BM_EchoCanceller);

void BM_SpeexEchoCanceller(benchmark::State &state)
{
    SpeexCanceller canceller;
    int index = 0;
    for (auto _ : state) {
        canceller.process(index);
        index = (index + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpeexEchoCanceller);

// The two above in turns, a second of signal each, on the thread's processor time: a change
// of the machine's speed between repetitions weighs on both alike, so their ratio holds
// still where the separate runs' spread by half.
void BM_EchoCancellerAgainstSpeex(benchmark::State &state)
{
    OurCanceller ours;
    if (!ours.isValid()) {
        state.SkipWithError("no canceller");
        return;
    }
    SpeexCanceller speex;
    double oursNs = 0, speexNs = 0;
    for (auto _ : state) {
        double started = threadNs();
        for (int index = 0; index < kFrames; ++index)
            ours.process(index);
        oursNs += threadNs() - started;
        started = threadNs();
        for (int index = 0; index < kFrames; ++index)
            speex.process(index);
        speexNs += threadNs() - started;
    }
    const double frames = double(state.iterations()) * kFrames;
    state.counters["ours_frames_per_second"] = frames / oursNs * 1e9;
    state.counters["speex_frames_per_second"] = frames / speexNs * 1e9;
}
BENCHMARK(BM_EchoCancellerAgainstSpeex)->Unit(benchmark::kMillisecond);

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
