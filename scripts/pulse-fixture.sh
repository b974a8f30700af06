#!/usr/bin/env bash
# Starts or stops the private PulseAudio server that CTest's audio fixture gives to tests
# labelled "audio": a null sink (the computer's sound) and a null source (the microphone),
# both the defaults, on a socket in the given directory. Stopped by its own PID only.
set -euo pipefail
action=$1 dir=$2
sink=kestrova_test_sink
source=kestrova_test_source
export XDG_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir PULSE_STATE_PATH=$dir/state
export PULSE_SERVER=unix:$dir/native HOME=$dir
case "$action" in
start)
    if [ -s "$dir/pid" ]; then "$0" stop "$dir"; fi
    mkdir -p "$dir/state"
    chmod 700 "$dir"
    # No session bus for it: the bus name belongs to one server per session, and a
    # private test server needs none (nor an X11-launched bus).
    env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" \
    pulseaudio --daemonize=yes --exit-idle-time=-1 -n --use-pid-file=yes --log-target=file:"$dir/log" \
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
    if [ -s "$dir/pid" ]; then
        kill "$(cat "$dir/pid")" 2>/dev/null || true
        rm -f "$dir/pid"
    fi
    ;;
esac
