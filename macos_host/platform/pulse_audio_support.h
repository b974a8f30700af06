#pragma once

#include "pulse_functions.h"

// What both PulseAudio backends do the same way with a threaded mainloop.
namespace pulse_audio {

// Holds the mainloop's lock for a scope; callbacks run under the same lock. No mainloop yet
// (none is made before the first connect) means no PulseAudio thread, so nothing to lock.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop *m) : m_m(m)
    {
        if (m_m)
            pulseFunctions()->threadedMainloopLock(m_m);
    }
    ~MainloopLock()
    {
        if (m_m)
            pulseFunctions()->threadedMainloopUnlock(m_m);
    }
    MainloopLock(const MainloopLock &) = delete;
    MainloopLock &operator=(const MainloopLock &) = delete;

private:
    pa_threaded_mainloop *m_m;
};

// Silences every callback of the context, disconnects and drops it; null afterwards.
// Call with the mainloop locked.
void releaseContext(pa_context *&context);

// Silences every callback of the stream, disconnects it if it got that far and drops it;
// null afterwards. Call with the mainloop locked.
void releaseStream(pa_stream *&stream);

} // namespace pulse_audio
