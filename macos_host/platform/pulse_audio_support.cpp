/*
 * Tears down PulseAudio contexts and streams in one fixed order: callbacks off, connection closed,
 * reference dropped, pointer nulled, so a second call does nothing.
 */
#include "pulse_audio_support.h"

namespace pulse_audio {

void releaseContext(pa_context *&context)
{
    if (!context)
        return;
    const PulseFunctions &pa = *pulseFunctions(); // loaded: there is a context
    // Disconnecting changes the state, which would call back into an owner that may be in its
    // destructor.
    pa.contextSetStateCallback(context, nullptr, nullptr);
    pa.contextSetSubscribeCallback(context, nullptr, nullptr);
    pa.contextDisconnect(context);
    pa.contextUnref(context);
    context = nullptr;
}

void releaseStream(pa_stream *&stream)
{
    if (!stream)
        return;
    const PulseFunctions &pa = *pulseFunctions(); // loaded: there is a stream
    pa.streamSetStateCallback(stream, nullptr, nullptr);
    pa.streamSetReadCallback(stream, nullptr, nullptr);
    pa.streamSetWriteCallback(stream, nullptr, nullptr);
    pa.streamSetMovedCallback(stream, nullptr, nullptr);
    pa.streamSetSuspendedCallback(stream, nullptr, nullptr);
    const pa_stream_state_t state = pa.streamGetState(stream);
    // An unconnected, failed or terminated stream has no connection to close; it only loses its
    // reference.
    if (state == PA_STREAM_READY || state == PA_STREAM_CREATING)
        pa.streamDisconnect(stream);
    pa.streamUnref(stream);
    stream = nullptr;
}

} // namespace pulse_audio
