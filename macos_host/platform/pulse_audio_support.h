#pragma once

#include "pulse_functions.h"

// What both PulseAudio backends do the same way with a threaded mainloop.
namespace pulse_audio {

using MainloopLock = PulseMainloopLock;

// Silences every callback of the context, disconnects and drops it; null afterwards.
// Call with the mainloop locked.
void releaseContext(pa_context *&context);

// Silences every callback of the stream, disconnects it if it got that far and drops it;
// null afterwards. Call with the mainloop locked.
void releaseStream(pa_stream *&stream);

} // namespace pulse_audio
