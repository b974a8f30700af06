#pragma once

#include <QByteArray>
#include <QString>

// Whose voice a packet carries. The declaration order is the wire byte (counted from 1).
enum class InterviewAudioPacketSource { system, microphone };

// How a packet's bytes are encoded. The declaration order is the wire byte (counted from 1).
enum class InterviewAudioPacketFormat {
    wavPcm16,        // one complete WAV file, 16-bit PCM, 16 kHz mono
    pcmS16le16kMono, // raw signed 16-bit little-endian samples, 16 kHz mono
};

QString toString(InterviewAudioPacketSource source);
QString toString(InterviewAudioPacketFormat format);

// One unit of audio from an audio source. QByteArray is shared, so handing a packet on
// does not copy its bytes.
struct InterviewAudioPacket {
    InterviewAudioPacketSource source = InterviewAudioPacketSource::system;
    InterviewAudioPacketFormat format = InterviewAudioPacketFormat::pcmS16le16kMono;
    QByteArray bytes;

    bool operator==(const InterviewAudioPacket &) const = default;
};

class InterviewAudioFrameCodec {
public:
    static constexpr int kHeaderLength = 16;
    static constexpr quint32 kMaxSequence = 0xFFFFFFFFu;

    // The "IAF1" header followed by the packet's bytes. A sequence outside 0..4294967295
    // (or a payload longer than 4 GiB) is a programming error: std::out_of_range.
    static QByteArray encodeFramedV1(const InterviewAudioPacket &packet, qint64 sequence);
};
