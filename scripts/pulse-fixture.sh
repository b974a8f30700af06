#!/usr/bin/env bash
# Starts or stops the private PulseAudio server that CTest's audio fixture gives to tests
# labelled "audio": a null sink (the computer's sound) and a null source (the microphone),
# both the defaults, on a socket in the given directory. Stopped by its own PID only.
# No realtime threads and no CPU limiter: as root the daemon would run its sink threads at
# realtime priority with a hard 200 ms realtime-CPU limit (SIGKILL, no log line) and end itself
# on a burst of CPU use, both things a loaded test machine can trigger; the tests measure the
# app, not the sound server's scheduling.
set -euo pipefail
action=$1 dir=$2
sink=kestrova_test_sink
source=kestrova_test_source
export XDG_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir PULSE_STATE_PATH=$dir/state
export PULSE_SERVER=unix:$dir/native HOME=$dir
# Alive: a process that is not a zombie (the daemon's parent may never reap it).
running() { [ -r "/proc/$1/stat" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat")" != Z ]; }
case "$action" in
start)
    if [ -s "$dir/pid" ]; then "$0" stop "$dir"; fi
    mkdir -p "$dir/state"
    chmod 700 "$dir"
    # No session bus for it: the bus name belongs to one server per session, and a
    # private test server needs none (nor an X11-launched bus).
    env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" \
    pulseaudio --daemonize=yes --exit-idle-time=-1 -n --use-pid-file=yes --log-target=file:"$dir/log" \
        --log-time=yes --realtime=no --high-priority=no --no-cpu-limit=yes \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        --load="module-null-sink sink_name=$sink rate=48000 channels=2" \
        --load="module-null-source source_name=$source rate=48000 channels=1"
    for _ in $(seq 100); do
        if pactl info >/dev/null 2>&1; then
            pactl set-default-sink "$sink"
            pactl set-default-source "$source"
            exit 0
        fi
        sleep 0.1
    done
    echo "PulseAudio did not start" >&2
    cat "$dir/log" >&2 || true
    exit 1
    ;;
stop)
    # A server that ended on its own took every later audio test with it: say so, with its
    # log. (A clean exit removes the PID file itself; only a stop here retires the log.)
    pid=$(cat "$dir/pid" 2>/dev/null || true)
    rm -f "$dir/pid"
    if [ -n "$pid" ] && running "$pid" && kill "$pid" 2>/dev/null; then
        mv -f "$dir/log" "$dir/log.stopped" 2>/dev/null || true
    elif [ -e "$dir/log" ]; then
        echo "PulseAudio${pid:+ (PID $pid)} had ended before it was stopped; its log:" >&2
        cat "$dir/log" >&2
        mv -f "$dir/log" "$dir/log.stopped"
        exit 1
    fi
    ;;
esac
