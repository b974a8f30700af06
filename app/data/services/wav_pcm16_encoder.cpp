/*
 * Builds a complete WAV file in memory from PCM chunks. encodeChunks adds up the chunk sizes,
 * allocates the result once, lets writeHeader fill the first 44 bytes and then copies the chunks
 * behind them in list order. An empty list gives a header alone.
 */
#include "wav_pcm16_encoder.h"

#include <QtEndian>

#include <cstring>
#include <stdexcept>

void WavPcm16Encoder::writeHeader(char *out, quint32 dataLength)
{
    uchar *p = reinterpret_cast<uchar *>(out);
    std::memcpy(p + 0, "RIFF", 4);
    // Counts all bytes after this field: the 36 header bytes left plus the data, so 32000 data
    // bytes store 32036.
    qToLittleEndian<quint32>(dataLength + 36, p + 4);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    qToLittleEndian<quint32>(16, p + 16);    // format block size
    qToLittleEndian<quint16>(1, p + 20);     // PCM
    qToLittleEndian<quint16>(1, p + 22);     // channels
    qToLittleEndian<quint32>(16000, p + 24); // sample rate
    qToLittleEndian<quint32>(32000, p + 28); // byte rate
    qToLittleEndian<quint16>(2, p + 32);     // block align
    qToLittleEndian<quint16>(16, p + 34);    // bits per sample
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataLength, p + 40);
}

QByteArray WavPcm16Encoder::encodeChunks(const QList<QByteArray> &chunks)
{
    // Summed in 64 bits so the limit is tested before the narrowing to quint32.
    qint64 total = 0;
    for (const QByteArray &chunk : chunks)
        total += chunk.size();
    // The RIFF size field must hold data length + 36.
    if (total > qint64(0xFFFFFFFFu) - 36)
        throw std::length_error("WAV data longer than the RIFF size field allows");

    // Needs no zero fill, since the header and the chunks together write each byte.
    QByteArray out(kHeaderLength + total, Qt::Uninitialized);
    writeHeader(out.data(), quint32(total));
    char *cursor = out.data() + kHeaderLength;
    for (const QByteArray &chunk : chunks) {
        if (!chunk.isEmpty())
            std::memcpy(cursor, chunk.constData(), size_t(chunk.size()));
        cursor += chunk.size();
    }
    return out;
}
