#!/usr/bin/env bash
# What a clean `scripts/test.sh` costs: clones a revision into a fresh folder (no build, no
# compiler cache), runs the README's test command there on the given cores, and prints its
# wall, user and system time, the build's share of them and the size of the two large
# binaries.
#
#   scripts/build-cost.sh [--cpus 0,1] [--rev HEAD] [--dir DIR] [--keep]
#
# --cpus  the cores it may use (taskset); KESTROVA_JOBS follows their count. Default 0,1:
#         the two-core machine CI may run on.
# --rev   the revision to build (default HEAD; uncommitted changes are not part of it).
# --dir   where to clone (default: a new temporary folder, removed afterwards unless --keep).
# The suite's own result is printed too; a failing test does not hide the figures.
set -euo pipefail
cd "$(dirname "$0")/.."

cpus=0,1
rev=HEAD
dir=""
keep=0
while [ $# -gt 0 ]; do
    case "$1" in
    --cpus) cpus=$2; shift 2 ;;
    --rev) rev=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

if command -v ccache >/dev/null 2>&1; then
    # scripts/test.sh would use it; a clean build means no cache.
    export CCACHE_DISABLE=1
fi
jobs=$(awk -F, '{n = 0; for (i = 1; i <= NF; i++) {if (split($i, r, "-") == 2) n += r[2] - r[1] + 1; else n++}; print n}' <<<"$cpus")

if [ -z "$dir" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-build-cost-XXXXXX")
    [ "$keep" = 1 ] || trap 'rm -rf "$dir"' EXIT
fi
git clone -q --no-hardlinks . "$dir/src"
git -C "$dir/src" checkout -q --detach "$(git rev-parse "$rev")"
commit=$(git -C "$dir/src" rev-parse --short HEAD)

log="$dir/test.log"
start=$(date +%s.%N)
set +e
/usr/bin/time -f '%e %U %S %M' -o "$dir/time.txt" \
    taskset -c "$cpus" env KESTROVA_JOBS="$jobs" bash "$dir/src/scripts/test.sh" >"$log" 2>&1
status=$?
set -e
# time writes "Command exited with non-zero status N" first when the command fails.
read -r wall user sys _ < <(tail -n 1 "$dir/time.txt")

build="$dir/src/build-test"
# The build's span from ninja's own log: the first step's start to the last step's end (ms);
# the log has a line for each output, so a step with several outputs counts once.
steps=0 build_ms=0
if [ -f "$build/.ninja_log" ]; then
    read -r steps build_ms <<<"$(awk '!/^#/ {if (!(($1, $2) in seen)) n++; seen[$1, $2] = 1; if (min == "" || $1 < min) min = $1; if ($2 > max) max = $2} END {print n, max - min}' "$build/.ninja_log")"
fi
minutes() { awk -v s="$1" 'BEGIN {printf "%.1f min", s / 60}'; }
size() { [ -e "$1" ] && du -m --apparent-size "$1" | awk '{print $1 " MB"}' || echo "absent"; }

echo "commit          $commit on cores $cpus ($jobs jobs)"
echo "clean test.sh   wall $(minutes "$wall"), user $(minutes "$user"), system $(minutes "$sys")"
echo "  the build     wall $(minutes "$(awk -v ms="$build_ms" 'BEGIN {print ms / 1000}')"), $steps steps"
echo "  the suite     $(grep -E 'tests passed|tests failed' "$log" | tail -n 1)"
echo "Kestrova        $(size "$build/macos_host/Kestrova")"
echo "libkestrova_app $(size "$(ls "$build"/app/libkestrova_app.so* 2>/dev/null | head -n 1)")"
echo "exit            $status (log: $log)"
exit "$status"
