#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>
#include <utility>

// Sample formats a capture buffer can arrive in. Integer samples are signed; all of them
// little-endian, as PulseAudio hands them over on this platform.
enum class PcmSampleFormat { Float32, Int16, Int32 };

struct PcmFormat {
    double sampleRate = 0;
    quint32 channelCount = 0;
    PcmSampleFormat commonFormat = PcmSampleFormat::Float32;
    bool interleaved = false;

    int bytesPerSample() const;
    bool operator==(const PcmFormat &) const = default;

    // Float32, 16 kHz, one channel, non-interleaved: what every frame is made of.
    static PcmFormat target();
};

// One buffer of an audio buffer list. byteSize is what the buffer holds now; the storage
// may be larger (the buffer's capacity).
struct AudioBuffer {
    quint32 numberChannels = 0;
    quint32 byteSize = 0;
    QByteArray storage;
};

// A PCM buffer that owns its samples: one audio buffer when interleaved, one per channel
// otherwise. Copies share storage until written (QByteArray), so handing a buffer on is cheap.
class PcmBuffer {
public:
    // Nothing when the format cannot hold samples (no channels, no rate, no capacity).
    static std::optional<PcmBuffer> make(const PcmFormat &format, quint32 frameCapacity);

    const PcmFormat &format() const { return m_format; }
    quint32 frameCapacity() const { return m_frameCapacity; }
    quint32 frameLength() const { return m_frameLength; }
    void setFrameLength(quint32 frames);

    // Per-channel float samples; only for Float32 non-interleaved buffers.
    const float *floatChannelData(quint32 channel) const;
    float *mutableFloatChannelData(quint32 channel);

    const QList<AudioBuffer> &audioBufferList() const { return m_buffers; }
    QList<AudioBuffer> &mutableAudioBufferList() { return m_buffers; }

    // A copy with its own memory: same format, frame length and samples, capacity of
    // the frame length (at least 1 frame).
    std::optional<PcmBuffer> copyForVornix() const;

private:
    PcmFormat m_format;
    quint32 m_frameCapacity = 0;
    quint32 m_frameLength = 0;
    QList<AudioBuffer> m_buffers;
};

void copyAudioBufferList(const QList<AudioBuffer> &from, QList<AudioBuffer> &to);

// What a capture stream hands over: its bytes and the description of their layout, as
// the stream reported it. No description means the stream's format was unusable.
struct AudioStreamBasicDescription {
    double sampleRate = 0;
    quint32 channelsPerFrame = 0;
    PcmSampleFormat format = PcmSampleFormat::Float32;
    bool interleaved = true;
};

struct CapturedAudioBuffer {
    std::optional<AudioStreamBasicDescription> description;
    QByteArray bytes;
};

// The captured bytes as a PCM buffer in their own format and layout. A trailing partial
// frame is ignored. Nothing when there is no usable description.
std::optional<PcmBuffer> asPCMBuffer(const CapturedAudioBuffer &captured);

// Turns any rate and channel count into 16 kHz mono. One per capture stream: the filter
// keeps its history from one buffer to the next, so buffer edges leave no clicks.
class SampleRateConverter {
public:
    SampleRateConverter();
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter &) = delete;
    SampleRateConverter &operator=(const SampleRateConverter &) = delete;

    // Makes the resampler for this input rate unless it is already made; false when it cannot be.
    bool prepare(double inputRate);
    // Output frames for the given mono input; false when the resampler cannot be made.
    bool resample(double inputRate, const float *input, quint32 inputFrames, float *output,
                  quint32 *outputFrames);
    // Room for a buffer's mono samples before resampling, reused from buffer to buffer.
    float *monoBuffer(quint32 frames);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Float32 16 kHz mono. A buffer already in that shape is returned as it is (sharing its
// samples); anything else goes through the stream's converter. Nothing when it fails.
std::optional<PcmBuffer> convertTo16kMonoFloat(const PcmBuffer &input, SampleRateConverter &converter);

// One float sample as a signed 16-bit one: clamped to [-1, 1] (NaN counts as full scale),
// scaled by 32767 and truncated, so -32768 never occurs. Every path that turns float audio
// into 16-bit PCM goes through this.
qint16 quantisePcm16(float sample);

// Channel 0 as signed 16-bit little-endian bytes: clamped to [-1, 1] (NaN counts as full
// scale), scaled by 32767 and truncated. Nothing without float samples or frames.
std::optional<QByteArray> pcm16Data(const PcmBuffer &buffer);

struct AudioLevel {
    double rms = 0;
    double peak = 0;
};
// rms and peak of channel 0, each clamped to [0, 1]. Nothing without float samples or frames.
std::optional<AudioLevel> audioLevel(const PcmBuffer &buffer);
