#pragma once

#include "platform/audio/microphone_audio_recorder.h"
#include "test_latch.h"

#include <QStringList>
#include <QtEndian>

#include <initializer_list>
#include <memory>

// A recorder whose steps answer as the test set them: at once, by throwing, or once a latch
// opens. It keeps the sink that start was given, so the test writes chunks into it.
class FakeMicrophoneRecorder : public MicrophoneAudioRecorder {
public:
    enum class Step { ok, fail, gated };

    Step openStep = Step::ok;
    Step startStep = Step::ok;
    Step stopStep = Step::ok;
    Step closeStep = Step::ok;
    std::shared_ptr<Latch> gate = std::make_shared<Latch>();
    std::shared_ptr<MicrophoneChunkSink> sink;
    MicrophoneRecordingFormat format;
    QStringList calls;

    QCoro::Task<> open() override { return answer(QStringLiteral("open"), openStep, gate); }
    QCoro::Task<> start(MicrophoneRecordingFormat f, std::shared_ptr<MicrophoneChunkSink> s) override
    {
        format = f;
        sink = std::move(s);
        return answer(QStringLiteral("start"), startStep, gate);
    }
    QCoro::Task<> stop() override { return answer(QStringLiteral("stop"), stopStep, gate); }
    QCoro::Task<> close() override { return answer(QStringLiteral("close"), closeStep, gate); }

    // Writes a chunk as the platform would, if the recording got that far.
    void feed(const QByteArray &chunk)
    {
        if (sink)
            sink->add(chunk);
    }

private:
    QCoro::Task<> answer(QString call, Step step, std::shared_ptr<Latch> latch)
    {
        calls << call;
        if (step == Step::gated) {
            QCoro::Task<> waiting = waitForLatch(latch);
            co_await std::move(waiting);
        }
        if (step == Step::fail)
            throw MicrophoneRecorderException(QStringLiteral("refused ") + call);
    }
};

// The recorders a factory made, each set up from the template before it is handed out.
struct FakeMicrophone {
    FakeMicrophoneRecorder::Step openStep = FakeMicrophoneRecorder::Step::ok;
    FakeMicrophoneRecorder::Step startStep = FakeMicrophoneRecorder::Step::ok;
    FakeMicrophoneRecorder::Step stopStep = FakeMicrophoneRecorder::Step::ok;
    FakeMicrophoneRecorder::Step closeStep = FakeMicrophoneRecorder::Step::ok;
    QList<std::shared_ptr<FakeMicrophoneRecorder>> made;

    MicrophoneAudioRecorderFactory factory()
    {
        return [this] {
            auto r = std::make_shared<FakeMicrophoneRecorder>();
            r->openStep = openStep;
            r->startStep = startStep;
            r->stopStep = stopStep;
            r->closeStep = closeStep;
            made << r;
            return r;
        };
    }
    FakeMicrophoneRecorder &last() { return *made.last(); }
};

// 16-bit little-endian PCM of the given samples.
inline QByteArray pcm16(std::initializer_list<qint16> samples)
{
    QByteArray out(qsizetype(samples.size()) * 2, Qt::Uninitialized);
    qsizetype i = 0;
    for (qint16 s : samples) {
        qToLittleEndian<qint16>(s, out.data() + i);
        i += 2;
    }
    return out;
}

// n samples, all silent but the first.
inline QByteArray pcm16Spike(qint16 first, int n)
{
    QByteArray out(qsizetype(n) * 2, '\0');
    qToLittleEndian<qint16>(first, out.data());
    return out;
}
