#!/usr/bin/env bash
# Starts or stops the Xvfb server that CTest's display fixture gives to tests labelled
# "display". It picks a free display itself and is stopped by its own PID only.
set -euo pipefail
action=$1 display_file=$2 pid_file=$3
case "$action" in
start)
    rm -f "$display_file" "$pid_file"
    exec 3>"$display_file"
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! >"$pid_file"
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "Xvfb did not start" >&2
        exit 1
    fi
    # A system tray, so the status item is really there for the tests.
    DISPLAY=":$(head -n1 "$display_file")" trayer --edge top --align right --widthtype pixel \
        --width 120 --height 24 >/dev/null 2>&1 &
    echo $! >>"$pid_file"
    sleep 0.5
    ;;
stop)
    if [ -s "$pid_file" ]; then
        # shellcheck disable=SC2046
        kill $(cat "$pid_file") 2>/dev/null || true
        rm -f "$pid_file" "$display_file"
    fi
    ;;
esac
