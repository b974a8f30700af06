/*
 * Opens a microphone recorder, turns each PCM chunk into a level and a heard flag, and signals the
 * change. start() builds a recorder and a sink, then awaits open and start; chunks reach onPcm()
 * through the sink's listener. stop(), dispose() and a failed start go through teardown(), which
 * empties both members at once and leaves the awaiting to releaseRecorder(). m_recorder also
 * serves as the token by which a suspended start() learns that it was superseded.
 */
#include "ui/home/view_models/mic_level_probe.h"

#include "platform/audio/audio_level.h"
#include "utils/detach.h"

#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <exception>

Q_LOGGING_CATEGORY(lcMicLevelProbe, "kestrova.home.sound_check")

namespace {

AppExceptionPtr toAppError(const std::exception_ptr &failure)
{
    return shareFailure<MicrophoneRecorderException>(failure, QStringLiteral("Unknown microphone failure"));
}

// Holds what it needs by itself, so it finishes after the probe has gone.
QCoro::Task<> releaseRecorder(std::shared_ptr<MicrophoneAudioRecorder> recorder,
                              std::shared_ptr<MicrophoneChunkSink> sink)
{
    if (recorder) {
        // Each call has its own try, so a recorder whose stop() throws is still closed and the
        // sink below is still cancelled.
        try {
            co_await recorder->stop();
        } catch (...) {
        }
        try {
            co_await recorder->close();
        } catch (...) {
        }
    }
    if (sink) {
        sink->cancel();
        sink->close();
    }
}

} // namespace

MicLevelProbe::MicLevelProbe(MicrophoneAudioRecorderFactory factory, QObject *parent)
    : QObject(parent),
      m_recorderFactory(factory ? std::move(factory)
                                : MicrophoneAudioRecorderFactory([] { return std::make_shared<PlatformMicrophoneAudioRecorder>(); }))
{
}

MicLevelProbe::~MicLevelProbe() { dispose(); }

QCoro::Task<> MicLevelProbe::start()
{
    // m_recorder is set before the first await and m_running only at the end, so a recorder
    // without m_running marks a start still under way.
    if (m_running || m_recorder || m_disposed)
        co_return;
    m_error.reset();
    const std::shared_ptr<MicrophoneAudioRecorder> recorder = m_recorderFactory();
    const auto sink = std::make_shared<MicrophoneChunkSink>();
    m_recorder = recorder;
    m_sink = sink;
    const QPointer<MicLevelProbe> self(this);
    MicrophoneChunkSink::Listener listener;
    listener.onChunk = [self](const QByteArray &chunk) {
        if (self)
            self->onPcm(chunk);
    };
    // The listener is in place before the recorder gets the sink, so the first chunk already has a
    // receiver.
    sink->listen(std::move(listener));

    // A stop or dispose while a step runs forgets this recorder (and releases it); the start
    // then ends quietly.
    const auto superseded = [&] { return !self || self->m_disposed || self->m_recorder != recorder; };
    // Kept for later instead of handled in the catch, so one superseded check covers success and
    // failure: a start that was stopped midway reports no error.
    std::exception_ptr failure;
    try {
        QCoro::Task<> opening = recorder->open();
        co_await std::move(opening);
        if (superseded())
            co_return;
        const MicrophoneRecordingFormat format;
        QCoro::Task<> starting = recorder->start(format, sink);
        co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (superseded())
        co_return;
    if (failure) {
        m_error = toAppError(failure);
        qCInfo(lcMicLevelProbe) << "The microphone did not open for the sound check";
        // Emptying m_recorder lets a later start() pass its guard and try again.
        detach(teardown(), nullptr, "microphone probe release");
    } else {
        m_running = true;
    }
    notify();
}

QCoro::Task<> MicLevelProbe::stop()
{
    if (!m_recorder)
        co_return;
    const QPointer<MicLevelProbe> self(this);
    QCoro::Task<> releasing = teardown();
    co_await std::move(releasing);
    if (!self)
        co_return;
    m_level = 0;
    notify();
}

void MicLevelProbe::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    detach(teardown(), nullptr, "microphone probe release");
}

QCoro::Task<> MicLevelProbe::teardown()
{
    // This function is no coroutine itself, so the members are empty before it returns. A second
    // call finds nulls and has nothing to release.
    auto recorder = std::exchange(m_recorder, nullptr);
    auto sink = std::exchange(m_sink, nullptr);
    m_running = false;
    return releaseRecorder(std::move(recorder), std::move(sink));
}

void MicLevelProbe::onPcm(const QByteArray &chunk)
{
    if (m_disposed)
        return;
    // 16-bit little-endian samples read in place; a trailing odd byte is no sample.
    const qsizetype samples = chunk.size() / 2;
    if (samples == 0)
        return;
    const auto *bytes = reinterpret_cast<const uchar *>(chunk.constData());
    double peak = 0;
    double squares = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        // Dividing by 32768 maps the samples to -1 up to just below 1: -32768 gives -1.0 and 16384
        // gives 0.5.
        const double sample = qFromLittleEndian<qint16>(bytes + 2 * i) / 32768.0;
        peak = std::max(peak, std::abs(sample));
        squares += sample * sample;
    }
    const double rms = std::sqrt(squares / double(samples));
    m_level = micVisualLevel(peak, rms);
    // One sample can be enough: 1639 / 32768 is just above 0.05, while 1638 / 32768 is just below.
    if (rms > kHeardRms || peak > kHeardPeak)
        m_heard = true;
    notify();
}

void MicLevelProbe::notify()
{
    if (!m_disposed)
        emit changed();
}
