/*
 * Builds the table of libpulse functions at run time and hands out one shared, read-only copy. The
 * first call to pulseFunctions() loads the library and looks up each name; later calls return the
 * same answer. The table is all or nothing: callers test the one pointer for null and may then
 * call through its members without testing them.
 */
#include "pulse_functions.h"

#include "library_functions.h"

#include <QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcPulseFunctions, "kestrova.pulse")

namespace {

// Fills a table from the library, or returns nothing if the library or one function is missing;
// the helpers in library_functions log which. The 0 passed to QLibrary is the major version, so on
// Linux it looks for libpulse.so.0 and needs no development package.
std::optional<PulseFunctions> loadPulse()
{
    // Never unloaded: the functions are kept for the life of the process, and PulseAudio's
    // threads may outlive any one user of them.
    static QLibrary library(QStringLiteral("pulse"), 0);
    if (!library_functions::load(library, lcPulseFunctions))
        return std::nullopt;
    // The slot is taken as auto & because each has its own function pointer type, and the cast in
    // library_functions::resolve() goes to that type.
    const auto resolve = [](const char *name, auto &function) {
        return library_functions::resolve(library, name, function, lcPulseFunctions);
    };
    PulseFunctions f;
    // The chain stops at the first missing name: without pa_context_new, the log names that one
    // and pa_context_set_state_callback is not looked up. A member added to PulseFunctions needs a
    // line here too, or it stays null in a table that counts as complete.
    const bool all = resolve("pa_threaded_mainloop_free", f.threadedMainloopFree)
        && resolve("pa_threaded_mainloop_get_api", f.threadedMainloopGetApi)
        && resolve("pa_threaded_mainloop_lock", f.threadedMainloopLock)
        && resolve("pa_threaded_mainloop_new", f.threadedMainloopNew)
        && resolve("pa_threaded_mainloop_set_name", f.threadedMainloopSetName)
        && resolve("pa_threaded_mainloop_signal", f.threadedMainloopSignal)
        && resolve("pa_threaded_mainloop_start", f.threadedMainloopStart)
        && resolve("pa_threaded_mainloop_stop", f.threadedMainloopStop)
        && resolve("pa_threaded_mainloop_unlock", f.threadedMainloopUnlock)
        && resolve("pa_threaded_mainloop_wait", f.threadedMainloopWait)
        && resolve("pa_context_connect", f.contextConnect)
        && resolve("pa_context_disconnect", f.contextDisconnect)
        && resolve("pa_context_errno", f.contextErrno)
        && resolve("pa_context_get_server_info", f.contextGetServerInfo)
        && resolve("pa_context_get_sink_info_by_name", f.contextGetSinkInfoByName)
        && resolve("pa_context_get_source_info_by_index", f.contextGetSourceInfoByIndex)
        && resolve("pa_context_get_source_info_by_name", f.contextGetSourceInfoByName)
        && resolve("pa_context_get_source_info_list", f.contextGetSourceInfoList)
        && resolve("pa_context_get_state", f.contextGetState)
        && resolve("pa_context_new", f.contextNew)
        && resolve("pa_context_set_state_callback", f.contextSetStateCallback)
        && resolve("pa_context_set_subscribe_callback", f.contextSetSubscribeCallback)
        && resolve("pa_context_subscribe", f.contextSubscribe)
        && resolve("pa_context_unref", f.contextUnref)
        && resolve("pa_operation_unref", f.operationUnref)
        && resolve("pa_stream_connect_playback", f.streamConnectPlayback)
        && resolve("pa_stream_connect_record", f.streamConnectRecord)
        && resolve("pa_stream_disconnect", f.streamDisconnect)
        && resolve("pa_stream_drop", f.streamDrop)
        && resolve("pa_stream_get_buffer_attr", f.streamGetBufferAttr)
        && resolve("pa_stream_get_latency", f.streamGetLatency)
        && resolve("pa_stream_get_sample_spec", f.streamGetSampleSpec)
        && resolve("pa_stream_get_state", f.streamGetState)
        && resolve("pa_stream_get_timing_info", f.streamGetTimingInfo)
        && resolve("pa_stream_is_suspended", f.streamIsSuspended)
        && resolve("pa_stream_new", f.streamNew)
        && resolve("pa_stream_peek", f.streamPeek)
        && resolve("pa_stream_readable_size", f.streamReadableSize)
        && resolve("pa_stream_set_moved_callback", f.streamSetMovedCallback)
        && resolve("pa_stream_set_read_callback", f.streamSetReadCallback)
        && resolve("pa_stream_set_state_callback", f.streamSetStateCallback)
        && resolve("pa_stream_set_suspended_callback", f.streamSetSuspendedCallback)
        && resolve("pa_stream_set_write_callback", f.streamSetWriteCallback)
        && resolve("pa_stream_unref", f.streamUnref)
        && resolve("pa_stream_update_timing_info", f.streamUpdateTimingInfo)
        && resolve("pa_stream_write", f.streamWrite)
        && resolve("pa_strerror", f.strerror)
        && resolve("pa_gettimeofday", f.gettimeofday)
        && resolve("pa_timeval_add", f.timevalAdd)
        && resolve("pa_usec_to_bytes", f.usecToBytes);
    // A partly filled table is thrown away, since the slots after the missing name are still null.
    if (!all)
        return std::nullopt;
    return f;
}

} // namespace

const PulseFunctions *pulseFunctions()
{
    // Initialising a function's static runs once, and other threads arriving meanwhile wait for
    // it. A failure is kept as well: libpulse installed later is found only after a restart.
    static const std::optional<PulseFunctions> functions = loadPulse();
    // Points into the static, so callers may keep the pointer. PulseMainloopLock relies on the
    // answer not changing: it calls through it unchecked at both lock and unlock.
    return functions ? &*functions : nullptr;
}
