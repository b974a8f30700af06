#pragma once

#include <QByteArray>
#include <QList>

// Turns raw PCM chunks (16-bit, 16 kHz, mono) into one self-contained WAV file: the canonical
// 44-byte RIFF/WAVE header followed by the chunks. Stateless.
class WavPcm16Encoder {
public:
    static constexpr int kHeaderLength = 44;

    static QByteArray encodeChunks(const QList<QByteArray> &chunks);
    // Writes the 44 header bytes at out[0..43] for a data part of dataLength bytes.
    static void writeHeader(char *out, quint32 dataLength);
};
