/*
 * Checks the path of captured audio from raw bytes to a PCM buffer, on to 16 kHz mono float, and
 * from there to 16-bit bytes and a level. Two helpers build the input: one wraps floats in a
 * buffer of the target format, the other encodes them as the little-endian bytes a capture would
 * deliver. The converter belongs to the caller, so the resampling test can carry one through a
 * whole stream, while the other tests make a new one for each conversion.
 */
#include "platform/desktop_audio_sample_conversion.h"
#include "test_environment.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

PcmBuffer targetBuffer(const QList<float> &samples)
{
    // The capacity is at least one frame even without samples; the frame length set next is what
    // makes the buffer empty.
    auto buffer = PcmBuffer::make(PcmFormat::target(), std::max<quint32>(quint32(samples.size()), 1));
    buffer->setFrameLength(quint32(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->mutableFloatChannelData(0));
    return *buffer;
}

// For the integer formats the values must lie from -1 up to, but not including, 1: 0.5 becomes
// 16384 in Int16, while 1.0 would give 32768, one more than a qint16 holds.
QByteArray littleEndian(const QList<float> &values, PcmSampleFormat format)
{
    QByteArray bytes;
    for (float v : values) {
        char raw[4];
        if (format == PcmSampleFormat::Int16) {
            qToLittleEndian<qint16>(qint16(std::lround(v * 32768.0f)), raw);
            bytes.append(raw, 2);
        } else if (format == PcmSampleFormat::Int32) {
            qToLittleEndian<qint32>(qint32(std::llround(double(v) * 2147483648.0)), raw);
            bytes.append(raw, 4);
        } else {
            qToLittleEndian<float>(v, raw);
            bytes.append(raw, 4);
        }
    }
    return bytes;
}

// Rough frequency of a tone from its zero crossings.
double frequencyOf(const QList<float> &samples, double rate)
{
    int crossings = 0;
    for (qsizetype i = 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    // A tone crosses zero twice per period, so 2000 crossings in one second give 1000 Hz. The list
    // must not be empty, as its duration is the divisor.
    return crossings / 2.0 / (samples.size() / rate);
}

} // namespace

class DesktopAudioSampleConversionTest : public QObject {
    Q_OBJECT
private slots:
    void quantisation_data()
    {
        QTest::addColumn<float>("sample");
        QTest::addColumn<int>("expected");
        QTest::newRow("full scale") << 1.0f << 32767;
        QTest::newRow("negative full scale") << -1.0f << -32767;
        // The expected values are the clamped sample times 32767, cut towards zero: 0.5 gives
        // 16383.5 and so 16383, and -1 gives -32767 rather than -32768.
        QTest::newRow("half") << 0.5f << 16383;
        QTest::newRow("negative half") << -0.5f << -16383;
        QTest::newRow("above range") << 1.5f << 32767;
        QTest::newRow("below range") << -2.0f << -32767;
        // NaN compares false with everything, so the result of a clamp built on comparisons
        // depends on the order of its operands. This row pins it to the upper end.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 32767;
        QTest::newRow("silence") << 0.0f << 0;
    }
    void quantisation()
    {
        QFETCH(float, sample);
        QFETCH(int, expected);
        // The second sample shows that the first, even NaN or out of range, leaves its neighbour
        // alone: 0.25 * 32767 is 8191.75, cut to 8191, at byte offset 2.
        const auto bytes = pcm16Data(targetBuffer({sample, 0.25f}));
        QVERIFY(bytes);
        QCOMPARE(bytes->size(), 4);
        QCOMPARE(int(qFromLittleEndian<qint16>(bytes->constData())), expected);
        QCOMPARE(int(qFromLittleEndian<qint16>(bytes->constData() + 2)), 8191);
    }

    void fullScaleIsLeastSignificantByteFirst()
    {
        QCOMPARE(pcm16Data(targetBuffer({1.0f})).value(), QByteArray("\xFF\x7F", 2));
    }

    void level_data()
    {
        QTest::addColumn<QList<float>>("samples");
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("peak");
        QTest::newRow("silence") << QList<float>{0, 0, 0} << 0.0 << 0.0;
        QTest::newRow("half both ways") << QList<float>{0.5f, -0.5f} << 0.5 << 0.5;
        // The limit applies to the results, not to each sample: the raw RMS is sqrt(4 / 2), about
        // 1.41, and is cut to 1. Clamping the samples first would give sqrt(1 / 2), about 0.71.
        QTest::newRow("over range is clamped") << QList<float>{2.0f, 0} << 1.0 << 1.0;
        // The peak is the largest magnitude, so -0.8 wins over 0.1 and is reported without its
        // sign.
        QTest::newRow("negative peak") << QList<float>{0.1f, -0.8f} << std::sqrt((0.01 + 0.64) / 2) << 0.8;
    }
    void level()
    {
        QFETCH(QList<float>, samples);
        QFETCH(double, rms);
        QFETCH(double, peak);
        const auto measured = audioLevel(targetBuffer(samples));
        QVERIFY(measured);
        QVERIFY(std::abs(measured->rms - rms) < 1e-6);
        QVERIFY(std::abs(measured->peak - peak) < 1e-6);
    }

    void emptyBufferGivesNothing()
    {
        const PcmBuffer empty = targetBuffer({});
        QVERIFY(!pcm16Data(empty));
        QVERIFY(!audioLevel(empty));
        const auto copy = empty.copyForVornix();
        QVERIFY(copy);
        QCOMPARE(copy->frameCapacity(), 1u);
        QCOMPARE(copy->frameLength(), 0u);
        QVERIFY(!asPCMBuffer(CapturedAudioBuffer{}));
    }

    void targetFormatPassesThroughWithoutCopy()
    {
        SampleRateConverter converter;
        const PcmBuffer input = targetBuffer({0.1f, 0.2f, 0.3f});
        const auto output = convertTo16kMonoFloat(input, converter);
        QVERIFY(output);
        // Compares the addresses, not the samples: equal values in a new buffer would fail.
        QCOMPARE(output->floatChannelData(0), input.floatChannelData(0));
    }

    // A rate the resampler refuses gives nothing, and is refused before an output is sized
    // from it (past any integer at 1e-9 Hz).
    void unusableRateGivesNothing_data()
    {
        QTest::addColumn<double>("rate");
        // 1024 frames at this rate would become 40,960,000 at 16 kHz, which still fits a quint32,
        // so a check for overflow alone would not refuse it.
        QTest::newRow("0.4 Hz") << 0.4;
        QTest::newRow("1e-9 Hz") << 1e-9;
    }
    void unusableRateGivesNothing()
    {
        QFETCH(double, rate);
        auto input = PcmBuffer::make({rate, 1, PcmSampleFormat::Float32, false}, 1024);
        QVERIFY(input);
        // The buffer must hold frames, so that the refusal comes from the rate and not from empty
        // input.
        input->setFrameLength(1024);
        SampleRateConverter converter;
        QVERIFY(!convertTo16kMonoFloat(*input, converter));
    }

    // The captured bytes are read in their real format and layout; channels average to one.
    void capturedLayouts_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("interleaved");
        QTest::addColumn<QList<float>>("raw");
        QTest::addColumn<QList<float>>("mono");
        const auto i16 = int(PcmSampleFormat::Int16), i32 = int(PcmSampleFormat::Int32),
                   f32 = int(PcmSampleFormat::Float32);
        // Interleaved samples alternate between the channels: (0.5 + 0.25) / 2 is 0.375 and (-0.5
        // - 0.25) / 2 is -0.375.
        QTest::newRow("int16 interleaved stereo")
            << i16 << 2 << true << QList<float>{0.5f, 0.25f, -0.5f, -0.25f} << QList<float>{0.375f, -0.375f};
        QTest::newRow("int32 mono") << i32 << 1 << true << QList<float>{0.5f, -0.25f} << QList<float>{0.5f, -0.25f};
        QTest::newRow("float interleaved stereo")
            << f32 << 2 << true << QList<float>{0.5f, 0.1f, 0.3f, -0.1f} << QList<float>{0.3f, 0.1f};
        // The same values as the row above, read as one channel after the other: 0.5, 0.1 and then
        // 0.3, -0.1. The averages become 0.4 and 0.0 instead of 0.3 and 0.1, so mixing up the
        // layouts shows.
        QTest::newRow("float planar stereo")
            << f32 << 2 << false << QList<float>{0.5f, 0.1f, 0.3f, -0.1f} << QList<float>{0.4f, 0.0f};
    }
    void capturedLayouts()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(bool, interleaved);
        QFETCH(QList<float>, raw);
        QFETCH(QList<float>, mono);
        const auto sampleFormat = PcmSampleFormat(format);
        // At 16000 Hz no resampling takes place, so the output can be compared frame by frame. The
        // extra byte must not add a frame: the int16 stereo row has 9 bytes at 4 per frame and
        // yields 2 frames.
        CapturedAudioBuffer captured{AudioStreamBasicDescription{16000, quint32(channels), sampleFormat, interleaved},
                                     littleEndian(raw, sampleFormat) + QByteArray(1, '\x7f')}; // a stray byte
        const auto pcm = asPCMBuffer(captured);
        QVERIFY(pcm);
        QCOMPARE(pcm->frameLength(), quint32(mono.size()));
        SampleRateConverter converter;
        const auto converted = convertTo16kMonoFloat(*pcm, converter);
        QVERIFY(converted);
        QCOMPARE(converted->format(), PcmFormat::target());
        QCOMPARE(converted->frameLength(), quint32(mono.size()));
        for (qsizetype i = 0; i < mono.size(); ++i)
            QVERIFY2(std::abs(converted->floatChannelData(0)[i] - mono[i]) < 1e-4, qPrintable(QString::number(i)));
    }

    // A 1 kHz tone at 48 kHz stereo, fed in 1024-frame buffers through one converter,
    // comes out at a third of the frames and the same pitch.
    void resamplesAcrossBuffers()
    {
        SampleRateConverter converter;
        QList<float> out;
        const int buffers = 20, frames = 1024;
        for (int b = 0; b < buffers; ++b) {
            QList<float> raw;
            for (int f = 0; f < frames; ++f) {
                // The phase runs on across buffers through b * frames + f, so any break in the
                // output comes from the conversion. Both channels get the same value, and
                // averaging them keeps the amplitude.
                const float s = 0.5f * float(std::sin(2 * M_PI * 1000.0 * (b * frames + f) / 48000.0));
                raw << s << s;
            }
            const auto pcm = asPCMBuffer({AudioStreamBasicDescription{48000, 2, PcmSampleFormat::Int16, true},
                                          littleEndian(raw, PcmSampleFormat::Int16)});
            QVERIFY(pcm);
            const auto converted = convertTo16kMonoFloat(*pcm, converter);
            QVERIFY(converted);
            // A buffer brings about 341 frames at the new rate, so the capacity is more than the
            // frames to read; the loop below goes by frameLength.
            QCOMPARE(converted->frameCapacity(), 597u);
            for (quint32 i = 0; i < converted->frameLength(); ++i)
                out << converted->floatChannelData(0)[i];
        }
        QVERIFY(std::abs(out.size() - buffers * frames / 3) < 64);
        // Drops the first 200 frames, 12.5 ms at 16 kHz, so that the start of the stream does not
        // affect pitch and level.
        const QList<float> settled = out.mid(200);
        // About 6600 frames last some 0.41 s, so one crossing too many shifts the result by only
        // about 1.2 Hz. The limit of 20 Hz tolerates a few, but not extra crossings at every
        // buffer seam.
        QVERIFY(std::abs(frequencyOf(settled, 16000) - 1000) < 20);
        const auto level = audioLevel(targetBuffer(settled));
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354; lost or silent
        // stretches would pull it down.
        QVERIFY(std::abs(level->rms - 0.5 / std::sqrt(2.0)) < 0.02);
    }
};

KESTROVA_TEST_MAIN(DesktopAudioSampleConversionTest)
#include "tst_desktop_audio_sample_conversion.moc"
