#pragma once

#include <memory>

namespace webrtc {
class AudioProcessing;
}

// Echo cancellation and noise suppression over mono float audio in 10 ms frames: what we
// play goes in as the reverse stream, the microphone comes out with that echo removed.
// Not thread-safe: one thread feeds both directions.
class EchoCanceller {
public:
    explicit EchoCanceller(int sampleRate);
    ~EchoCanceller();
    EchoCanceller(const EchoCanceller &) = delete;
    EchoCanceller &operator=(const EchoCanceller &) = delete;

    // False when the processor could not be made at this rate.
    bool isValid() const { return m_apm != nullptr; }
    int sampleRate() const { return m_sampleRate; }
    int frameSize() const { return m_sampleRate / 100; }

    // Samples in [-1, 1], frameSize() of them.
    bool analyzeRender(const float *frame);
    // In place. delayMs: from a frame entering analyzeRender to its echo entering here.
    bool processCapture(float *frame, int delayMs);

private:
    int m_sampleRate;
    std::unique_ptr<webrtc::AudioProcessing> m_apm;
};
