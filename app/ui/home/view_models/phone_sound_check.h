#pragma once

#include "platform/audio/microphone_audio_recorder.h"
#include "ui/home/view_models/mic_level_probe.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The model of the phone's full-screen sound check: a microphone level probe that runs while
// the page is open, and the way out, which happens once. finished carries the
// SoundCheckOutcome as an int (0 start, 1 skipped, 2 dismissed).
class PhoneSoundCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen")
    Q_PROPERTY(MicLevelProbe *probe READ probe CONSTANT FINAL)
    Q_PROPERTY(bool forStart READ forStart CONSTANT FINAL)

public:
    // forStart: a start opened the check, so the page offers to start or skip.
    PhoneSoundCheck(MicrophoneAudioRecorderFactory recorderFactory, bool forStart, QObject *parent = nullptr);
    ~PhoneSoundCheck() override;

    MicLevelProbe *probe() const { return m_probe; }
    bool forStart() const { return m_forStart; }

    // The page has opened: the probe starts listening.
    Q_INVOKABLE void open();
    // The first call stops the probe and then reports finished; later calls do nothing.
    // An outcome out of range counts as dismissed.
    Q_INVOKABLE void leave(int outcome);

signals:
    void finished(int outcome);

private:
    MicLevelProbe *m_probe;
    bool m_forStart;
    bool m_leaving = false;
};
