#pragma once

#include "platform/audio/microphone_audio_recorder.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcMicLevelProbe)

// Records the microphone only to show how loud it is: the level of the latest chunk and
// whether anything loud enough to be speech arrived. It keeps no audio.
class MicLevelProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the phone sound check")
    Q_PROPERTY(double level READ level NOTIFY changed FINAL)
    Q_PROPERTY(bool heard READ heard NOTIFY changed FINAL)
    Q_PROPERTY(bool running READ running NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)

public:
    // A chunk counts as heard above either of these (full scale 1).
    static constexpr double kHeardRms = 0.01;
    static constexpr double kHeardPeak = 0.05;

    // Without a factory, each recorder is a PlatformMicrophoneAudioRecorder.
    explicit MicLevelProbe(MicrophoneAudioRecorderFactory factory = {}, QObject *parent = nullptr);
    ~MicLevelProbe() override;

    double level() const { return m_level; }
    // Latched: once heard, heard until the probe goes.
    bool heard() const { return m_heard; }
    bool running() const { return m_running; }
    bool failed() const { return m_error != nullptr; }
    // Why the last start failed; none after a start that worked.
    AppExceptionPtr error() const { return m_error; }

    // Completes once recording runs or the start has failed. Does nothing while a start or a
    // recording is under way, or once disposed.
    QCoro::Task<> start();
    // Ends the recording (the recorder's stop and close are awaited) and drops the level to 0.
    QCoro::Task<> stop();
    // Releases the recorder in the background; the probe neither starts nor notifies again.
    void dispose();

signals:
    void changed();

private:
    void onPcm(const QByteArray &chunk);
    // Forgets the recorder now; the returned task stops and closes it, whether or not the
    // probe is still there when that ends.
    QCoro::Task<> teardown();
    void notify();

    MicrophoneAudioRecorderFactory m_recorderFactory;
    std::shared_ptr<MicrophoneAudioRecorder> m_recorder;
    std::shared_ptr<MicrophoneChunkSink> m_sink;
    bool m_disposed = false;
    double m_level = 0;
    bool m_heard = false;
    bool m_running = false;
    AppExceptionPtr m_error;
};
