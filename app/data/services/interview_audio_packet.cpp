/*
 * Names audio sources and formats as text, and packs a packet into one binary frame: a fixed
 * header, then the payload unchanged. The codec keeps no state, so the caller supplies the
 * sequence number.
 */
#include "interview_audio_packet.h"

#include <QtEndian>

#include <cstring>
#include <stdexcept>

QString toString(InterviewAudioPacketSource source)
{
    switch (source) {
    case InterviewAudioPacketSource::system:
        return QStringLiteral("InterviewAudioPacketSource.system");
    case InterviewAudioPacketSource::microphone:
        return QStringLiteral("InterviewAudioPacketSource.microphone");
    }
    return {};
}

QString toString(InterviewAudioPacketFormat format)
{
    switch (format) {
    case InterviewAudioPacketFormat::wavPcm16:
        return QStringLiteral("InterviewAudioPacketFormat.wavPcm16");
    case InterviewAudioPacketFormat::pcmS16le16kMono:
        return QStringLiteral("InterviewAudioPacketFormat.pcmS16le16kMono");
    }
    return {};
}

QByteArray InterviewAudioFrameCodec::encodeFramedV1(const InterviewAudioPacket &packet, qint64 sequence)
{
    // Checked at 64 bits because the cast to quint32 below would wrap: 4294967296 would go out as
    // 0.
    if (sequence < 0 || sequence > qint64(kMaxSequence))
        throw std::out_of_range("sequence must be within 0..4294967295, got " + std::to_string(sequence));
    if (quint64(packet.bytes.size()) > quint64(0xFFFFFFFFu))
        throw std::out_of_range("payload longer than 4294967295 bytes");

    // The buffer starts uninitialized, so all 16 header bytes must be written below.
    QByteArray frame(kHeaderLength + packet.bytes.size(), Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(frame.data());
    out[0] = 'I';
    out[1] = 'A';
    out[2] = 'F';
    out[3] = '1';
    out[4] = 1;               // version
    out[5] = kHeaderLength;   // header length
    // Enumerators count from 0, so microphone (1) is sent as 2.
    out[6] = uchar(int(packet.source) + 1);
    out[7] = uchar(int(packet.format) + 1);
    qToBigEndian<quint32>(quint32(sequence), out + 8);
    // Most significant byte first: a 640-byte payload gives 00 00 02 80.
    qToBigEndian<quint32>(quint32(packet.bytes.size()), out + 12);
    if (!packet.bytes.isEmpty())
        std::memcpy(out + kHeaderLength, packet.bytes.constData(), size_t(packet.bytes.size()));
    return frame;
}
