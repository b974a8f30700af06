/*
 * Turns captured sound into 16 kHz mono floats, and those into 16-bit bytes or a level reading.
 * asPCMBuffer copies raw bytes into a PcmBuffer, convertTo16kMonoFloat averages its channels and
 * resamples when the rate differs, and pcm16Data and audioLevel read channel 0 of a planar float
 * buffer. The SampleRateConverter carries filter history and a scratch buffer between calls, so
 * the buffers of one stream must go through the same converter in order, one call at a time.
 */
#include "desktop_audio_sample_conversion.h"

#include <QtEndian>

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kTargetRate = 16000.0;
// Speex quality 0..10; 4 is its own default for voice and cheap enough for two streams.
constexpr int kResamplerQuality = 4;

// One sample of the given format as a float in [-1, 1). Powers of two scale exactly, so
// multiplying gives the same value dividing did.
template <PcmSampleFormat Format>
float sampleAt(const char *data, qsizetype index)
{
    // Reads go through qFromLittleEndian, so data needs no alignment. An Int16 of 16384 becomes
    // 0.5 and -32768 becomes -1.0; Float32 samples pass unscaled and may lie outside that range.
    if constexpr (Format == PcmSampleFormat::Float32)
        return qFromLittleEndian<float>(data + index * 4);
    else if constexpr (Format == PcmSampleFormat::Int16)
        return float(qFromLittleEndian<qint16>(data + index * 2)) * (1.0f / 32768.0f);
    else
        return float(double(qFromLittleEndian<qint32>(data + index * 4)) * (1.0 / 2147483648.0));
}

// Averages the channels into `mono`. One loop per layout, with the format fixed at compile
// time: nothing is decided per sample, and the loops vectorise.
template <PcmSampleFormat Format>
void downmix(const PcmBuffer &buffer, float *mono)
{
    const quint32 frames = buffer.frameLength();
    const quint32 channels = buffer.format().channelCount;
    const QList<AudioBuffer> &list = buffer.audioBufferList();
    if (buffer.format().interleaved) {
        const char *data = list[0].storage.constData();
        if (channels == 1) {
            for (quint32 f = 0; f < frames; ++f)
                mono[f] = sampleAt<Format>(data, f);
        } else if (channels == 2) {
            // Frame f sits at samples 2f and 2f + 1, so frame 3 reads samples 6 and 7. Widening to
            // qsizetype before multiplying keeps the index from wrapping at 32 bits.
            for (quint32 f = 0; f < frames; ++f)
                mono[f] = (sampleAt<Format>(data, 2 * qsizetype(f)) + sampleAt<Format>(data, 2 * qsizetype(f) + 1)) * 0.5f;
        } else {
            const float scale = 1.0f / float(channels);
            for (quint32 f = 0; f < frames; ++f) {
                const qsizetype first = qsizetype(f) * channels;
                float sum = 0;
                for (quint32 c = 0; c < channels; ++c)
                    sum += sampleAt<Format>(data, first + c);
                mono[f] = sum * scale;
            }
        }
        return;
    }
    // Planar data: the first channel overwrites mono, which may still hold the previous buffer's
    // samples, and the later channels add to it. Starting with an addition would mix old sound in.
    const char *first = list[0].storage.constData();
    for (quint32 f = 0; f < frames; ++f)
        mono[f] = sampleAt<Format>(first, f);
    for (quint32 c = 1; c < channels; ++c) {
        const char *data = list[c].storage.constData();
        for (quint32 f = 0; f < frames; ++f)
            mono[f] += sampleAt<Format>(data, f);
    }
    if (channels > 1) {
        const float scale = channels == 2 ? 0.5f : 1.0f / float(channels);
        for (quint32 f = 0; f < frames; ++f)
            mono[f] *= scale;
    }
}

void downmix(const PcmBuffer &buffer, float *mono)
{
    switch (buffer.format().commonFormat) {
    case PcmSampleFormat::Float32:
        return downmix<PcmSampleFormat::Float32>(buffer, mono);
    case PcmSampleFormat::Int16:
        return downmix<PcmSampleFormat::Int16>(buffer, mono);
    case PcmSampleFormat::Int32:
        return downmix<PcmSampleFormat::Int32>(buffer, mono);
    }
}

} // namespace

int PcmFormat::bytesPerSample() const
{
    return commonFormat == PcmSampleFormat::Int16 ? 2 : 4;
}

PcmFormat PcmFormat::target()
{
    return PcmFormat{kTargetRate, 1, PcmSampleFormat::Float32, false};
}

std::optional<PcmBuffer> PcmBuffer::make(const PcmFormat &format, quint32 frameCapacity)
{
    // Written as !(rate > 0) so that a NaN rate is refused along with zero and negative ones.
    if (format.channelCount == 0 || !(format.sampleRate > 0) || frameCapacity == 0)
        return std::nullopt;
    PcmBuffer buffer;
    buffer.m_format = format;
    buffer.m_frameCapacity = frameCapacity;
    // For 480 frames of stereo Int16, interleaved gives one buffer of 1920 bytes and planar gives
    // two of 960. byteSize starts at the full capacity while the frame length starts at 0, so the
    // caller must set the length after filling.
    const quint32 buffers = format.interleaved ? 1 : format.channelCount;
    const quint32 channelsPerBuffer = format.interleaved ? format.channelCount : 1;
    const qsizetype bytes = qsizetype(frameCapacity) * channelsPerBuffer * format.bytesPerSample();
    for (quint32 i = 0; i < buffers; ++i)
        buffer.m_buffers.append(AudioBuffer{channelsPerBuffer, quint32(bytes), QByteArray(bytes, '\0')});
    return buffer;
}

void PcmBuffer::setFrameLength(quint32 frames)
{
    m_frameLength = std::min(frames, m_frameCapacity);
}

const float *PcmBuffer::floatChannelData(quint32 channel) const
{
    if (m_format.commonFormat != PcmSampleFormat::Float32 || m_format.interleaved
        || channel >= quint32(m_buffers.size()))
        return nullptr;
    return reinterpret_cast<const float *>(m_buffers[channel].storage.constData());
}

float *PcmBuffer::mutableFloatChannelData(quint32 channel)
{
    if (m_format.commonFormat != PcmSampleFormat::Float32 || m_format.interleaved
        || channel >= quint32(m_buffers.size()))
        return nullptr;
    // Non-const data() detaches storage shared with another PcmBuffer, so writes stay in this one.
    // Fetch the pointer after making copies, not before.
    return reinterpret_cast<float *>(m_buffers[channel].storage.data());
}

std::optional<PcmBuffer> PcmBuffer::copyForVornix() const
{
    // make() refuses a capacity of 0, so an empty buffer is copied with room for one frame and a
    // length of 0.
    auto copy = make(m_format, std::max<quint32>(m_frameLength, 1));
    if (!copy)
        return std::nullopt;
    copy->setFrameLength(m_frameLength);
    if (floatChannelData(0) && copy->floatChannelData(0)) {
        for (quint32 c = 0; c < m_format.channelCount; ++c)
            std::memcpy(copy->mutableFloatChannelData(c), floatChannelData(c), size_t(m_frameLength) * 4);
    } else {
        // Interleaved or integer samples have no float pointer. The copy's storage is sized to the
        // frame length, which limits the bytes taken from a source with spare capacity.
        copyAudioBufferList(m_buffers, copy->m_buffers);
    }
    return copy;
}

void copyAudioBufferList(const QList<AudioBuffer> &from, QList<AudioBuffer> &to)
{
    const qsizetype count = std::min(from.size(), to.size());
    for (qsizetype i = 0; i < count; ++i) {
        const AudioBuffer &source = from[i];
        AudioBuffer &destination = to[i];
        if (source.storage.isNull() || destination.storage.isNull())
            continue;
        // The smallest of the four sizes keeps the copy inside both the declared and the allocated
        // bytes on each side. The destination's byteSize then becomes what was copied, so it can
        // shrink but not grow.
        const quint32 bytes = std::min({source.byteSize, destination.byteSize,
                                        quint32(source.storage.size()), quint32(destination.storage.size())});
        std::memcpy(destination.storage.data(), source.storage.constData(), bytes);
        destination.byteSize = bytes;
    }
}

std::optional<PcmBuffer> asPCMBuffer(const CapturedAudioBuffer &captured)
{
    if (!captured.description)
        return std::nullopt;
    const AudioStreamBasicDescription &d = *captured.description;
    // One channel has the same layout either way; call it planar so its floats are reachable.
    const PcmFormat format{d.sampleRate, d.channelsPerFrame, d.format, d.interleaved && d.channelsPerFrame > 1};
    if (format.channelCount == 0 || !(format.sampleRate > 0))
        return std::nullopt;
    const qsizetype frameBytes = qsizetype(format.channelCount) * format.bytesPerSample();
    // Division drops a trailing partial frame: 1922 bytes of stereo Int16, at 4 bytes a frame,
    // give 480 frames. Fewer bytes than one frame give a valid buffer of length 0.
    const quint32 frames = quint32(captured.bytes.size() / frameBytes);
    auto buffer = PcmBuffer::make(format, std::max<quint32>(frames, 1));
    if (!buffer)
        return std::nullopt;
    buffer->setFrameLength(frames);
    QList<AudioBuffer> &list = buffer->mutableAudioBufferList();
    if (format.interleaved || format.channelCount == 1) {
        std::memcpy(list[0].storage.data(), captured.bytes.constData(), size_t(frames) * frameBytes);
    } else {
        // Planar data arrives channel after channel.
        const qsizetype channelBytes = qsizetype(frames) * format.bytesPerSample();
        for (quint32 c = 0; c < format.channelCount; ++c)
            std::memcpy(list[c].storage.data(), captured.bytes.constData() + c * channelBytes, channelBytes);
    }
    return buffer;
}

struct SampleRateConverter::State {
    SpeexResamplerState *resampler = nullptr;
    spx_uint32_t inputRate = 0;
    std::vector<float> mono; // kept from buffer to buffer
    ~State()
    {
        if (resampler)
            speex_resampler_destroy(resampler);
    }
};

SampleRateConverter::SampleRateConverter() : m_state(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to destroy it, and the header only
// declares that type.
SampleRateConverter::~SampleRateConverter() = default;

float *SampleRateConverter::monoBuffer(quint32 frames)
{
    // Grows but never shrinks, and old samples stay in place. A later call for more frames may
    // move the storage, so the pointer must not be kept across calls.
    if (m_state->mono.size() < frames)
        m_state->mono.resize(frames);
    return m_state->mono.data();
}

bool SampleRateConverter::prepare(double inputRate)
{
    const auto rate = spx_uint32_t(std::lround(inputRate));
    // Keeping the resampler for an unchanged rate is what preserves the filter history; a new rate
    // starts with an empty one. Rates are compared after rounding to whole hertz.
    if (m_state->resampler && m_state->inputRate == rate)
        return true;
    if (m_state->resampler)
        speex_resampler_destroy(m_state->resampler);
    int error = 0;
    m_state->resampler = speex_resampler_init(1, rate, spx_uint32_t(kTargetRate), kResamplerQuality, &error);
    // A failed init leaves a null resampler and rate 0, so the next call tries again and the
    // destructor has nothing to free.
    m_state->inputRate = m_state->resampler ? rate : 0;
    return m_state->resampler != nullptr;
}

bool SampleRateConverter::resample(double inputRate, const float *input, quint32 inputFrames,
                                   float *output, quint32 *outputFrames)
{
    if (!prepare(inputRate))
        return false;
    // Speex uses both counts in both directions: room going in, frames used coming out. consumed
    // is not passed back, so output must have room for everything the input yields.
    spx_uint32_t consumed = inputFrames;
    spx_uint32_t produced = *outputFrames;
    if (speex_resampler_process_float(m_state->resampler, 0, input, &consumed, output, &produced)
        != RESAMPLER_ERR_SUCCESS)
        return false;
    *outputFrames = produced;
    return true;
}

std::optional<PcmBuffer> convertTo16kMonoFloat(const PcmBuffer &input, SampleRateConverter &converter)
{
    const PcmFormat &in = input.format();
    const PcmFormat target = PcmFormat::target();
    if (in.sampleRate == target.sampleRate && in.channelCount == target.channelCount
        && in.commonFormat == target.commonFormat && input.floatChannelData(0))
        return input;

    const quint32 frames = input.frameLength();
    // A rate the resampler refuses fails here, before a rate near zero sizes a huge output.
    if (in.sampleRate != target.sampleRate && !converter.prepare(in.sampleRate))
        return std::nullopt;
    // 480 frames at 48000 Hz give 160 + 256 = 416. The margin leaves room for output beyond the
    // plain ratio and keeps the capacity above zero for an empty input.
    const auto capacity = quint32(double(frames) * target.sampleRate / in.sampleRate) + 256;
    auto output = PcmBuffer::make(target, capacity);
    if (!output)
        return std::nullopt;

    // Channels are averaged into one: straight into the output when the rate is right.
    float *out = output->mutableFloatChannelData(0);
    // No resampler is involved at the target rate, so the frame count carries over unchanged and
    // always fits the capacity of frames + 256.
    if (in.sampleRate == target.sampleRate) {
        downmix(input, out);
        output->setFrameLength(frames);
        return output;
    }
    float *mono = converter.monoBuffer(frames);
    downmix(input, mono);
    quint32 produced = capacity;
    if (!converter.resample(in.sampleRate, mono, frames, out, &produced))
        return std::nullopt;
    // The resampler's own count sets the length, since the filter may yield more or fewer frames
    // than the rate ratio suggests for a single buffer.
    output->setFrameLength(produced);
    return output;
}

qint16 quantisePcm16(float sample)
{
    // NaN fails every comparison, so the negated test catches it here. Both limits come before the
    // cast because converting an out-of-range float to an integer is undefined.
    if (!(sample < 1.0f)) // 1.0 and above, and NaN
        return 32767;
    if (sample < -1.0f)
        return -32767;
    // Truncation goes toward zero: 0.5 scales to 16383.5 and gives 16383, and -0.5 gives -16383.
    return qint16(sample * 32767.0f);
}

std::optional<QByteArray> pcm16Data(const PcmBuffer &buffer)
{
    const float *samples = buffer.floatChannelData(0);
    const quint32 frames = buffer.frameLength();
    if (!samples || frames == 0)
        return std::nullopt;
    // Left uninitialised because the loop writes both bytes of every frame.
    QByteArray bytes(qsizetype(frames) * 2, Qt::Uninitialized);
    for (quint32 i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(quantisePcm16(samples[i]), bytes.data() + qsizetype(i) * 2);
    return bytes;
}

std::optional<AudioLevel> audioLevel(const PcmBuffer &buffer)
{
    const float *samples = buffer.floatChannelData(0);
    const quint32 frames = buffer.frameLength();
    if (!samples || frames == 0)
        return std::nullopt;
    // Summed in double to limit rounding over long buffers. Samples 0.6 and -0.8 give a mean
    // square of 0.5, so rms is about 0.707 and peak 0.8.
    double sumSquares = 0;
    double peak = 0;
    for (quint32 i = 0; i < frames; ++i) {
        const double s = samples[i];
        sumSquares += s * s;
        peak = std::max(peak, std::abs(s));
    }
    const double rms = std::sqrt(sumSquares / frames);
    // Float input can exceed full scale, so both values are limited after the calculation.
    return AudioLevel{std::clamp(rms, 0.0, 1.0), std::clamp(peak, 0.0, 1.0)};
}
