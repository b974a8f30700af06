/*
 * Runs microphone audio through WebRTC's audio processing, with the played audio as the reference
 * for what to remove. The constructor builds and configures the processor. After that each played
 * frame goes to analyzeRender and each recorded frame to processCapture, and both share the state
 * in m_apm.
 */
#include "echo_canceller.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <vector>

EchoCanceller::EchoCanceller(int sampleRate) : m_sampleRate(sampleRate)
{
    webrtc::Config config;
    // The sound server's latencies are estimates; let the canceller find the echo itself
    // and give it a filter long enough for a loud room.
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    m_apm.reset(webrtc::AudioProcessing::Create(config));
    if (!m_apm)
        return;
    // The four streams are input, output, reverse input and reverse output, all mono at one rate,
    // so nothing is resampled for the caller.
    const webrtc::ProcessingConfig processing{{webrtc::StreamConfig(sampleRate, 1), webrtc::StreamConfig(sampleRate, 1),
                                               webrtc::StreamConfig(sampleRate, 1), webrtc::StreamConfig(sampleRate, 1)}};
    if (m_apm->Initialize(processing) != webrtc::AudioProcessing::kNoError) {
        // Dropping the processor makes isValid() false, and both frame methods then return false
        // without touching the samples.
        m_apm.reset();
        return;
    }
    m_apm->high_pass_filter()->Enable(true);
    m_apm->echo_cancellation()->enable_drift_compensation(false);
    m_apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression);
    m_apm->echo_cancellation()->Enable(true);
    m_apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
    m_apm->noise_suppression()->Enable(true);
}

EchoCanceller::~EchoCanceller() = default;

bool EchoCanceller::analyzeRender(const float *frame)
{
    if (!m_apm)
        return false;
    // num_frames() is 10 ms of the rate: 160 samples at 16000 Hz.
    const webrtc::StreamConfig stream(m_sampleRate, 1);
    const float *const source[] = {frame};
    return m_apm->AnalyzeReverseStream(source, stream.num_frames(), m_sampleRate,
                                       webrtc::AudioProcessing::kMono) == webrtc::AudioProcessing::kNoError;
}

bool EchoCanceller::processCapture(float *frame, int delayMs)
{
    if (!m_apm)
        return false;
    const webrtc::StreamConfig stream(m_sampleRate, 1);
    // With echo cancellation on, WebRTC wants the delay set before every ProcessStream call; it
    // accepts 0 to 500 ms.
    m_apm->set_stream_delay_ms(std::clamp(delayMs, 0, 500));
    const float *const source[] = {frame};
    float *const destination[] = {frame};
    return m_apm->ProcessStream(source, stream, stream, destination) == webrtc::AudioProcessing::kNoError;
}
