/*
 * Checks the exact bytes of two audio layouts: a 16-byte header in front of a packet's payload,
 * and a 44-byte WAV header in front of joined PCM chunks. Each _data function supplies input rows,
 * and the test function of the same name runs once per row. Expected headers are written out as
 * hex, so a change in field order, width or byte order fails a comparison. The bytes behind the
 * header are compared with the input as well.
 */
#include "data/services/interview_audio_packet.h"
#include "data/services/wav_pcm16_encoder.h"

#include "test_environment.h"

#include <stdexcept>

using Source = InterviewAudioPacketSource;
using Format = InterviewAudioPacketFormat;

namespace {

QByteArray pattern(qsizetype length)
{
    // The loop writes every byte, so the buffer may start uninitialized. Values run 3, 10, 17 and
    // so on, repeating only after 256 bytes, which makes a shifted payload visible.
    QByteArray out(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        out[i] = char((i * 7 + 3) & 0xFF);
    return out;
}

} // namespace

class TestInterviewAudioFraming : public QObject {
    Q_OBJECT
private slots:
    void framedV1Header_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<Format>("format");
        QTest::addColumn<qint64>("sequence");
        QTest::addColumn<qsizetype>("payloadLength");
        QTest::addColumn<QByteArray>("headerHex");

        // Across the rows, the seventh byte is 02 for microphone and 01 for system, the eighth 02
        // for PCM and 01 for WAV. Sequence and payload length follow as big-endian 32-bit numbers:
        // 258 is 00000102, 3200 is 00000c80.
        QTest::newRow("desktop microphone pcm, seq 258, 3200 bytes")
            << Source::microphone << Format::pcmS16le16kMono << qint64(258) << qsizetype(3200)
            << QByteArray("494146310110020200000102" "00000c80");
        QTest::newRow("interviewer pcm, first frame, one byte")
            << Source::system << Format::pcmS16le16kMono << qint64(0) << qsizetype(1)
            << QByteArray("494146310110010200000000" "00000001");
        QTest::newRow("relay interviewer wav, largest sequence")
            << Source::system << Format::wavPcm16 << qint64(4294967295) << qsizetype(44)
            << QByteArray("4941463101100101ffffffff" "0000002c");
        QTest::newRow("relay microphone wav, 64 KiB, seq 2^24")
            << Source::microphone << Format::wavPcm16 << qint64(16777216) << qsizetype(65536)
            << QByteArray("494146310110020101000000" "00010000");
    }
    void framedV1Header()
    {
        QFETCH(Source, source);
        QFETCH(Format, format);
        QFETCH(qint64, sequence);
        QFETCH(qsizetype, payloadLength);
        QFETCH(QByteArray, headerHex);

        const QByteArray payload = pattern(payloadLength);
        const QByteArray frame = InterviewAudioFrameCodec::encodeFramedV1({source, format, payload}, sequence);
        // A mismatch here ends the test, so first(16) below always has enough bytes.
        QCOMPARE(frame.size(), 16 + payloadLength);
        QCOMPARE(frame.first(16).toHex(), headerHex);
        QCOMPARE(frame.mid(16), payload);
    }

    void framedV1RefusesSequenceOutOfRange_data()
    {
        QTest::addColumn<qint64>("sequence");
        // This is 2^32, which a 32-bit field would wrap to 0; -1 would wrap to ffffffff, a valid
        // sequence.
        QTest::newRow("one past the largest") << qint64(4294967296);
        QTest::newRow("negative") << qint64(-1);
    }
    void framedV1RefusesSequenceOutOfRange()
    {
        QFETCH(qint64, sequence);
        try {
            (void)InterviewAudioFrameCodec::encodeFramedV1({Source::system, Format::pcmS16le16kMono, "ab"}, sequence);
            QFAIL("out-of-range sequence was encoded");
        } catch (const std::out_of_range &e) {
            QVERIFY(QByteArray(e.what()).contains("sequence"));
        }
    }

    void wavHeader_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QByteArray>("headerHex");
        // Little-endian fields: PCM, one channel, 16000 Hz, 32000 bytes per second, 2 bytes per
        // frame, 16 bits. The size in front of them is the data length plus 36, so 6400 bytes give
        // 6436, written 24190000.
        const QByteArray fixed = "57415645" "666d7420" "10000000" "0100" "0100" "803e0000" "007d0000" "0200" "1000"
                                 "64617461";
        QTest::newRow("no chunks") << QList<QByteArray>{}
                                   << QByteArray("52494646" "24000000") + fixed + "00000000";
        QTest::newRow("one odd chunk") << QList<QByteArray>{pattern(3)}
                                       << QByteArray("52494646" "27000000") + fixed + "03000000";
        // Upper-casing changes the bytes that are lower-case letters, so the chunks differ and
        // swapping them would fail.
        QTest::newRow("two 3200-byte chunks") << QList<QByteArray>{pattern(3200), pattern(3200).toUpper()}
                                              << QByteArray("52494646" "24190000") + fixed + "00190000";
        QTest::newRow("several, odd and empty") << QList<QByteArray>{pattern(1), QByteArray(), pattern(5), "xy"}
                                                << QByteArray("52494646" "2c000000") + fixed + "08000000";
    }
    void wavHeader()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QByteArray, headerHex);
        const QByteArray wav = WavPcm16Encoder::encodeChunks(chunks);
        QCOMPARE(wav.first(44).toHex(), headerHex);
        // The chunks follow back to back, unpadded.
        QByteArray joined;
        for (const auto &c : chunks)
            joined += c;
        QCOMPARE(wav.mid(44), joined);
    }
};

KESTROVA_TEST_MAIN(TestInterviewAudioFraming)
#include "tst_interview_audio_framing.moc"
