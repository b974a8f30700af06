#pragma once

#include <pulse/pulseaudio.h>

// What both PulseAudio backends do the same way with a threaded mainloop.
namespace pulse_audio {

// Holds the mainloop's lock for a scope; callbacks run under the same lock.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop *m) : m_m(m) { pa_threaded_mainloop_lock(m_m); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_m); }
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
