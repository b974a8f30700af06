#pragma once

#include <pulse/pulseaudio.h>

// The libpulse functions the program calls, resolved from the library the first time sound is
// opened rather than linked: libpulse and its dozen dependencies are mapped and relocated at
// every start otherwise, while most sessions open no sound stream before the window shows.
// Here, in the engine, because both the host and the library reach PulseAudio.
struct PulseFunctions {
    decltype(&pa_threaded_mainloop_free) threadedMainloopFree = nullptr;
    decltype(&pa_threaded_mainloop_get_api) threadedMainloopGetApi = nullptr;
    decltype(&pa_threaded_mainloop_lock) threadedMainloopLock = nullptr;
    decltype(&pa_threaded_mainloop_new) threadedMainloopNew = nullptr;
    decltype(&pa_threaded_mainloop_set_name) threadedMainloopSetName = nullptr;
    decltype(&pa_threaded_mainloop_signal) threadedMainloopSignal = nullptr;
    decltype(&pa_threaded_mainloop_start) threadedMainloopStart = nullptr;
    decltype(&pa_threaded_mainloop_stop) threadedMainloopStop = nullptr;
    decltype(&pa_threaded_mainloop_unlock) threadedMainloopUnlock = nullptr;
    decltype(&pa_threaded_mainloop_wait) threadedMainloopWait = nullptr;
    decltype(&pa_context_connect) contextConnect = nullptr;
    decltype(&pa_context_disconnect) contextDisconnect = nullptr;
    decltype(&pa_context_errno) contextErrno = nullptr;
    decltype(&pa_context_get_server_info) contextGetServerInfo = nullptr;
    decltype(&pa_context_get_sink_info_by_name) contextGetSinkInfoByName = nullptr;
    decltype(&pa_context_get_source_info_by_index) contextGetSourceInfoByIndex = nullptr;
    decltype(&pa_context_get_source_info_by_name) contextGetSourceInfoByName = nullptr;
    decltype(&pa_context_get_source_info_list) contextGetSourceInfoList = nullptr;
    decltype(&pa_context_get_state) contextGetState = nullptr;
    decltype(&pa_context_new) contextNew = nullptr;
    decltype(&pa_context_set_state_callback) contextSetStateCallback = nullptr;
    decltype(&pa_context_set_subscribe_callback) contextSetSubscribeCallback = nullptr;
    decltype(&pa_context_subscribe) contextSubscribe = nullptr;
    decltype(&pa_context_unref) contextUnref = nullptr;
    decltype(&pa_operation_unref) operationUnref = nullptr;
    decltype(&pa_stream_connect_playback) streamConnectPlayback = nullptr;
    decltype(&pa_stream_connect_record) streamConnectRecord = nullptr;
    decltype(&pa_stream_disconnect) streamDisconnect = nullptr;
    decltype(&pa_stream_drop) streamDrop = nullptr;
    decltype(&pa_stream_get_buffer_attr) streamGetBufferAttr = nullptr;
    decltype(&pa_stream_get_latency) streamGetLatency = nullptr;
    decltype(&pa_stream_get_sample_spec) streamGetSampleSpec = nullptr;
    decltype(&pa_stream_get_state) streamGetState = nullptr;
    decltype(&pa_stream_get_timing_info) streamGetTimingInfo = nullptr;
    decltype(&pa_stream_is_suspended) streamIsSuspended = nullptr;
    decltype(&pa_stream_new) streamNew = nullptr;
    decltype(&pa_stream_peek) streamPeek = nullptr;
    decltype(&pa_stream_readable_size) streamReadableSize = nullptr;
    decltype(&pa_stream_set_moved_callback) streamSetMovedCallback = nullptr;
    decltype(&pa_stream_set_read_callback) streamSetReadCallback = nullptr;
    decltype(&pa_stream_set_state_callback) streamSetStateCallback = nullptr;
    decltype(&pa_stream_set_suspended_callback) streamSetSuspendedCallback = nullptr;
    decltype(&pa_stream_set_write_callback) streamSetWriteCallback = nullptr;
    decltype(&pa_stream_unref) streamUnref = nullptr;
    decltype(&pa_stream_update_timing_info) streamUpdateTimingInfo = nullptr;
    decltype(&pa_stream_write) streamWrite = nullptr;
    decltype(&pa_strerror) strerror = nullptr;
    decltype(&pa_gettimeofday) gettimeofday = nullptr;
    decltype(&pa_timeval_add) timevalAdd = nullptr;
    decltype(&pa_usec_to_bytes) usecToBytes = nullptr;
};

// Null when libpulse cannot be loaded or lacks one of them; the answer is kept.
// Safe from any thread.
const PulseFunctions *pulseFunctions();

// Holds a threaded mainloop's lock for a scope; PulseAudio's callbacks run under the same lock.
// No mainloop yet (none is made before the first connect) means no PulseAudio thread, so
// nothing to lock.
class PulseMainloopLock {
public:
    explicit PulseMainloopLock(pa_threaded_mainloop *m) : m_m(m)
    {
        if (m_m)
            pulseFunctions()->threadedMainloopLock(m_m);
    }
    ~PulseMainloopLock()
    {
        if (m_m)
            pulseFunctions()->threadedMainloopUnlock(m_m);
    }
    PulseMainloopLock(const PulseMainloopLock &) = delete;
    PulseMainloopLock &operator=(const PulseMainloopLock &) = delete;

private:
    pa_threaded_mainloop *m_m;
};
