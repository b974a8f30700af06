#include "pulse_functions.h"

#include <QLibrary>
#include <QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcPulseFunctions, "kestrova.pulse")

namespace {

template<typename Function>
bool resolveInto(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        qCWarning(lcPulseFunctions) << "libpulse has no" << name;
    return function != nullptr;
}

std::optional<PulseFunctions> loadPulse()
{
    // Never unloaded: the functions are kept for the life of the process, and PulseAudio's
    // threads may outlive any one user of them.
    static QLibrary library(QStringLiteral("pulse"), 0);
    if (!library.load()) {
        qCWarning(lcPulseFunctions).noquote() << "libpulse cannot be loaded:" << library.errorString();
        return std::nullopt;
    }
    PulseFunctions f;
    const bool all = resolveInto(library, "pa_threaded_mainloop_free", f.threadedMainloopFree)
        && resolveInto(library, "pa_threaded_mainloop_get_api", f.threadedMainloopGetApi)
        && resolveInto(library, "pa_threaded_mainloop_lock", f.threadedMainloopLock)
        && resolveInto(library, "pa_threaded_mainloop_new", f.threadedMainloopNew)
        && resolveInto(library, "pa_threaded_mainloop_set_name", f.threadedMainloopSetName)
        && resolveInto(library, "pa_threaded_mainloop_signal", f.threadedMainloopSignal)
        && resolveInto(library, "pa_threaded_mainloop_start", f.threadedMainloopStart)
        && resolveInto(library, "pa_threaded_mainloop_stop", f.threadedMainloopStop)
        && resolveInto(library, "pa_threaded_mainloop_unlock", f.threadedMainloopUnlock)
        && resolveInto(library, "pa_threaded_mainloop_wait", f.threadedMainloopWait)
        && resolveInto(library, "pa_context_connect", f.contextConnect)
        && resolveInto(library, "pa_context_disconnect", f.contextDisconnect)
        && resolveInto(library, "pa_context_errno", f.contextErrno)
        && resolveInto(library, "pa_context_get_server_info", f.contextGetServerInfo)
        && resolveInto(library, "pa_context_get_sink_info_by_name", f.contextGetSinkInfoByName)
        && resolveInto(library, "pa_context_get_source_info_by_index", f.contextGetSourceInfoByIndex)
        && resolveInto(library, "pa_context_get_source_info_by_name", f.contextGetSourceInfoByName)
        && resolveInto(library, "pa_context_get_source_info_list", f.contextGetSourceInfoList)
        && resolveInto(library, "pa_context_get_state", f.contextGetState)
        && resolveInto(library, "pa_context_new", f.contextNew)
        && resolveInto(library, "pa_context_set_state_callback", f.contextSetStateCallback)
        && resolveInto(library, "pa_context_set_subscribe_callback", f.contextSetSubscribeCallback)
        && resolveInto(library, "pa_context_subscribe", f.contextSubscribe)
        && resolveInto(library, "pa_context_unref", f.contextUnref)
        && resolveInto(library, "pa_operation_unref", f.operationUnref)
        && resolveInto(library, "pa_stream_connect_playback", f.streamConnectPlayback)
        && resolveInto(library, "pa_stream_connect_record", f.streamConnectRecord)
        && resolveInto(library, "pa_stream_disconnect", f.streamDisconnect)
        && resolveInto(library, "pa_stream_drop", f.streamDrop)
        && resolveInto(library, "pa_stream_get_buffer_attr", f.streamGetBufferAttr)
        && resolveInto(library, "pa_stream_get_latency", f.streamGetLatency)
        && resolveInto(library, "pa_stream_get_sample_spec", f.streamGetSampleSpec)
        && resolveInto(library, "pa_stream_get_state", f.streamGetState)
        && resolveInto(library, "pa_stream_get_timing_info", f.streamGetTimingInfo)
        && resolveInto(library, "pa_stream_is_suspended", f.streamIsSuspended)
        && resolveInto(library, "pa_stream_new", f.streamNew)
        && resolveInto(library, "pa_stream_peek", f.streamPeek)
        && resolveInto(library, "pa_stream_readable_size", f.streamReadableSize)
        && resolveInto(library, "pa_stream_set_moved_callback", f.streamSetMovedCallback)
        && resolveInto(library, "pa_stream_set_read_callback", f.streamSetReadCallback)
        && resolveInto(library, "pa_stream_set_state_callback", f.streamSetStateCallback)
        && resolveInto(library, "pa_stream_set_suspended_callback", f.streamSetSuspendedCallback)
        && resolveInto(library, "pa_stream_set_write_callback", f.streamSetWriteCallback)
        && resolveInto(library, "pa_stream_unref", f.streamUnref)
        && resolveInto(library, "pa_stream_update_timing_info", f.streamUpdateTimingInfo)
        && resolveInto(library, "pa_stream_write", f.streamWrite)
        && resolveInto(library, "pa_strerror", f.strerror)
        && resolveInto(library, "pa_gettimeofday", f.gettimeofday)
        && resolveInto(library, "pa_timeval_add", f.timevalAdd)
        && resolveInto(library, "pa_usec_to_bytes", f.usecToBytes);
    if (!all)
        return std::nullopt;
    return f;
}

} // namespace

const PulseFunctions *pulseFunctions()
{
    static const std::optional<PulseFunctions> functions = loadPulse();
    return functions ? &*functions : nullptr;
}
