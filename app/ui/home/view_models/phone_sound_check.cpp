/*
 * Starts a microphone probe when the page opens and, on leaving, stops it and passes the outcome
 * on through finished.
 */
#include "ui/home/view_models/phone_sound_check.h"

#include "ui/home/view_models/home_interview_start_flow.h"
#include "utils/detach.h"

PhoneSoundCheck::PhoneSoundCheck(MicrophoneAudioRecorderFactory recorderFactory, bool forStart, QObject *parent)
    : QObject(parent), m_probe(new MicLevelProbe(std::move(recorderFactory), this)), m_forStart(forStart)
{
}

PhoneSoundCheck::~PhoneSoundCheck() { m_probe->dispose(); }

void PhoneSoundCheck::open() { detach(m_probe->start(), this, "phone sound check start"); }

void PhoneSoundCheck::leave(int outcome)
{
    if (m_leaving)
        return;
    m_leaving = true;
    // With outcomes 0 to 2, a call with 7 or -1 reports 2.
    const int chosen = outcome >= int(SoundCheckOutcome::start) && outcome <= int(SoundCheckOutcome::dismissed)
                           ? outcome
                           : int(SoundCheckOutcome::dismissed);
    // The outcome is captured by value because the callback can run after leave() has returned.
    detach(m_probe->stop(), this, "phone sound check stop", [this, chosen] { emit finished(chosen); });
}
