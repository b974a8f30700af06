#!/usr/bin/env bash
# Builds Release with the benchmarks, runs each against its baseline in the same run and
# prints one table: measure, ours, baseline, ratio, spread, goal, held, and the machine's load
# while it ran (the load average over a minute, at its start and end, or the median and
# highest over the start-up runs): figures taken under load say less.
#   scripts/bench.sh [--quick]     (--quick: fewer repetitions and start-up runs)
set -euo pipefail
cd "$(dirname "$0")/.."

REPETITIONS=9
STARTUP_RUNS=7
IDLE_SECONDS=60
if [ "${1:-}" = "--quick" ]; then
  REPETITIONS=1
  STARTUP_RUNS=5
  IDLE_SECONDS=20
fi

BUILD=${KESTROVA_BENCH_BUILD_DIR:-build-bench}

bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_TESTS=OFF \
  -DKESTROVA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# Repetitions interleave ours and the baseline at random, so a drift of the machine's speed
# touches both alike. Every repetition is kept, as CSV (name,iterations,real_time,cpu_time,
# time_unit,bytes_per_second,items_per_second,label,error_occurred,error_message,counters…),
# followed by the aggregates; a row reads the median and prints the spread of the repetitions.
run() {
  run_as "$1" "$1" "$REPETITIONS" "${@:2}"
}
# The same into a CSV of another name, with a number of repetitions of its own:
#   run_as CSV_NAME PROGRAM REPETITIONS [ARGS]
run_as() {
  local csv=$1 name=$2 repetitions=$3 before
  echo "running $csv" >&2
  before=$(load_now)
  step "$csv" "$BUILD/bench/$name" "${@:4}" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_format=csv >"$OUT/$csv.csv"
  echo "$csv $before-$(load_now)" >>"$OUT/loads"
}
# Runs one measuring step with its errors kept aside (the programs and the session buses they
# start are chatty); a step that fails stops the run and shows what it said.
#   step NAME COMMAND [ARGS]
step() {
  local name=$1
  if ! "${@:2}" 2>"$OUT/$name.err"; then
    echo "bench.sh: $name failed; its last words:" >&2
    tail -n 30 "$OUT/$name.err" >&2
    exit 1
  fi
}
# The machine's load average over the last minute.
load_now() {
  cut -d' ' -f1 /proc/loadavg
}
# Every repetition's value of one column (by its name in the CSV header) of the benchmarks
# whose name starts with `bench`, in the order they ran.
reps() {
  local name=$1 bench=$2 column=$3
  awk -F, -v b="\"$bench" -v c="$column" 'NR == 1 {for (i = 1; i <= NF; i++) {gsub(/"/, "", $i); if ($i == c) col = i}; next}
    index($1, b) == 1 && $1 !~ /_(mean|median|stddev|cv)"$/ && col {printf "%s ", $col}' "$OUT/$name.csv"
}
# The median of one column over the repetitions.
field() {
  reps "$@" | tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
# The median of a ratio of two counters that every repetition reports (a run against itself).
paired() {
  local top bottom
  top=$(reps "$1" "$2" "$3")
  bottom=$(reps "$1" "$2" "$4")
  awk -v t="$top" -v b="$bottom" 'BEGIN {n = split(t, x, " "); split(b, y, " ")
    for (i = 1; i <= n; i++) if (y[i] != 0) print x[i] / y[i]}' | sort -g | awk '{v[NR] = $1}
    END {if (NR % 2) print v[(NR + 1) / 2]; else if (NR) print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
# The spread of a ratio over the repetitions, "lowest-highest": the k-th repetition of the
# numerator over the k-th of the denominator (of the same benchmark, for two counters).
spread() {
  local top bottom
  top=$(reps "$1" "$2" "$3")
  bottom=$(reps "$1" "$4" "$5")
  awk -v t="$top" -v b="$bottom" 'BEGIN {n = split(t, x, " "); split(b, y, " ")
    for (i = 1; i <= n; i++) if (y[i] != 0) {r = x[i] / y[i]; if (!lo || r < lo) lo = r; if (r > hi) hi = r}
    if (lo) printf "%.2f-%.2f", lo, hi; else printf "-"}'
}

run bench_sse_parser --benchmark_filter=BM_SseParserAgainstSplit
run bench_audio_frame --benchmark_filter=BM_EncodeAgainstMemcpy
run bench_sample_conversion
run bench_interview_message_reducer --benchmark_filter='BM_ReducerUpsert|BM_VectorAppend'
# Its flatness from the two sizes in turns on the thread's processor time.
run_as reducer_flatness bench_interview_message_reducer $((REPETITIONS * 2 + 1)) --benchmark_filter='BM_ReducerFlatness'
run bench_resume_analysis_summary
run bench_echo_canceller --benchmark_filter=BM_EchoCancellerAgainstSpeex
run bench_interview_session_lists
run bench_mock_interview_session_lists
run bench_live_session_capture
# The whole-text contrast grows with the square of the document: left out of the table.
run bench_resume_import_preview --benchmark_filter='BM_ImportScreenPreview/|BM_AppendPiecesOnly'
# The flatness from the two sizes in turns on the thread's processor time, with more
# repetitions: a loaded machine moved the wall-time ratio of separate runs by a third.
run_as preview_flatness bench_resume_import_preview $((REPETITIONS * 2 + 1)) --benchmark_filter='BM_ImportScreenPreviewFlatness'
# The app's own processor time and wake-ups from /proc over a minute each: on the home left
# alone after sign-in, then in a live interview against the stand-in. The stand-in listens on
# the port the app was built for, which a stand-in started by hand (scripts/run.sh) may hold:
# the step runs in a network namespace of its own, with only its loopback, where nothing else
# listens. Where no namespace can be made (no root, no user namespaces), it shares the
# machine's loopback under the lock that tests on that port take.
echo "running the idle and live-interview cost" >&2
port=$(grep -E '^KESTROVA_API_PORT:' "$BUILD/CMakeCache.txt" | cut -d= -f2)
own_network=()
if [ "$(id -u)" -eq 0 ] && unshare --net ip link set lo up 2>/dev/null; then
  own_network=(unshare --net)
elif unshare --map-root-user --net ip link set lo up 2>/dev/null; then
  own_network=(unshare --map-root-user --net)
fi
if [ ${#own_network[@]} -gt 0 ]; then
  idle_cmd=("${own_network[@]}" sh -c 'ip link set lo up && exec "$@"' sh)
else
  echo "bench.sh: no network namespace here; the idle step needs port $port free" >&2
  idle_cmd=(flock /tmp/kestrova-api-port.lock)
fi
idle_before=$(load_now)
step idle "${idle_cmd[@]}" dbus-run-session -- /usr/bin/python3 bench/idle/idle_cost.py \
  --host "$BUILD/macos_host/Kestrova" --service "$BUILD/local_service/kestrova-local-service" --port "$port" \
  --seconds "$IDLE_SECONDS" >"$OUT/idle.txt"
echo "idle $idle_before-$(load_now)" >>"$OUT/loads"
echo "running the start-up and memory runs" >&2
step startup dbus-run-session -- "$BUILD/bench/startup_bench" --runs "$STARTUP_RUNS" \
  "$BUILD/macos_host/Kestrova" -- "$BUILD/bench/bench_minimal_window" >"$OUT/startup.txt"
# The floor: the first page's text and controls drawn bare, against the one-line window and
# against ours.
step floor dbus-run-session -- "$BUILD/bench/startup_bench" --runs "$STARTUP_RUNS" \
  "$BUILD/bench/bench_landing_text" -- "$BUILD/bench/bench_minimal_window" >"$OUT/floor.txt"
step above_floor dbus-run-session -- "$BUILD/bench/startup_bench" --runs "$STARTUP_RUNS" \
  "$BUILD/macos_host/Kestrova" -- "$BUILD/bench/bench_landing_text" >"$OUT/above_floor.txt"

# The parser and the split in turns within each repetition (thread processor time), so the
# ratio is taken over the same stretch of the machine's load.
sse=$(field bench_sse_parser BM_SseParserAgainstSplit parser_bytes_per_second)
sse_base=$(field bench_sse_parser BM_SseParserAgainstSplit split_bytes_per_second)
sse_ratio=$(paired bench_sse_parser BM_SseParserAgainstSplit parser_bytes_per_second split_bytes_per_second)
sse_spread=$(spread bench_sse_parser BM_SseParserAgainstSplit parser_bytes_per_second BM_SseParserAgainstSplit split_bytes_per_second)
# Framing and the copy in turns within each repetition, like the parser and the split.
frame=$(field bench_audio_frame BM_EncodeAgainstMemcpy encode_bytes_per_second)
frame_base=$(field bench_audio_frame BM_EncodeAgainstMemcpy memcpy_bytes_per_second)
frame_ratio=$(paired bench_audio_frame BM_EncodeAgainstMemcpy encode_bytes_per_second memcpy_bytes_per_second)
frame_spread=$(spread bench_audio_frame BM_EncodeAgainstMemcpy encode_bytes_per_second BM_EncodeAgainstMemcpy memcpy_bytes_per_second)
cap16=$(field bench_sample_conversion BM_CaptureAt16k items_per_second)
cap16_base=$(field bench_sample_conversion BM_PlainAt16k items_per_second)
cap16_spread=$(spread bench_sample_conversion BM_PlainAt16k items_per_second BM_CaptureAt16k items_per_second)
conv=$(field bench_sample_conversion BM_CaptureConversion items_per_second)
conv_base=$(field bench_sample_conversion BM_SpeexDirect items_per_second)
conv_spread=$(spread bench_sample_conversion BM_SpeexDirect items_per_second BM_CaptureConversion items_per_second)
red1k=$(field bench_interview_message_reducer BM_ReducerUpsert/1000 items_per_second)
red50k=$(field bench_interview_message_reducer BM_ReducerUpsert/50000 items_per_second)
red_ratio=$(paired reducer_flatness BM_ReducerFlatness large_ns_per_upsert small_ns_per_upsert)
red_spread=$(spread reducer_flatness BM_ReducerFlatness large_ns_per_upsert BM_ReducerFlatness small_ns_per_upsert)
vec1k=$(field bench_interview_message_reducer BM_VectorAppend/1000 items_per_second)
vec50k=$(field bench_interview_message_reducer BM_VectorAppend/50000 items_per_second)
sums=$(field bench_resume_analysis_summary BM_CoordinatorRefresh/50 items_per_second)
sums_base=$(field bench_resume_analysis_summary BM_PlainReadGroupSummarize/50 items_per_second)
sums_spread=$(spread bench_resume_analysis_summary BM_PlainReadGroupSummarize/50 items_per_second BM_CoordinatorRefresh/50 items_per_second)
aec=$(field bench_echo_canceller BM_EchoCancellerAgainstSpeex ours_frames_per_second)
aec_speex=$(field bench_echo_canceller BM_EchoCancellerAgainstSpeex speex_frames_per_second)
aec_ratio=$(paired bench_echo_canceller BM_EchoCancellerAgainstSpeex speex_frames_per_second ours_frames_per_second)
aec_spread=$(spread bench_echo_canceller BM_EchoCancellerAgainstSpeex speex_frames_per_second BM_EchoCancellerAgainstSpeex ours_frames_per_second)
lists_first=$(field bench_interview_session_lists BM_SessionLists/ first_1k_ns)
lists_last=$(field bench_interview_session_lists BM_SessionLists/ last_1k_ns)
lists_ratio=$(paired bench_interview_session_lists BM_SessionLists/ last_1k_ns first_1k_ns)
lists_spread=$(spread bench_interview_session_lists BM_SessionLists/ last_1k_ns BM_SessionLists/ first_1k_ns)
lists_resets=$(reps bench_interview_session_lists BM_SessionLists/ resets | awk '{for (i = 1; i <= NF; i++) s += $i; print s + 0}')
merge_first=$(field bench_interview_session_lists BM_SessionMergeOnly/ first_1k_ns)
merge_last=$(field bench_interview_session_lists BM_SessionMergeOnly/ last_1k_ns)
lists_rss=$(field bench_interview_session_lists BM_SessionLists/ rss_kib_per_1k)
merge_rss=$(field bench_interview_session_lists BM_SessionMergeOnly/ rss_kib_per_1k)
mock_first=$(field bench_mock_interview_session_lists BM_MockSessionLists/ first_1k_ns)
mock_last=$(field bench_mock_interview_session_lists BM_MockSessionLists/ last_1k_ns)
mock_ratio=$(paired bench_mock_interview_session_lists BM_MockSessionLists/ last_1k_ns first_1k_ns)
mock_spread=$(spread bench_mock_interview_session_lists BM_MockSessionLists/ last_1k_ns BM_MockSessionLists/ first_1k_ns)
mock_resets=$(reps bench_mock_interview_session_lists BM_MockSessionLists/ resets | awk '{for (i = 1; i <= NF; i++) s += $i; print s + 0}')
mock_base_first=$(field bench_mock_interview_session_lists BM_MockConversationOnly/ first_1k_ns)
mock_base_last=$(field bench_mock_interview_session_lists BM_MockConversationOnly/ last_1k_ns)
cap_p99=$(field bench_live_session_capture BM_CaptureToSocket/ p99_us)
cap_allocs=$(field bench_live_session_capture BM_CaptureToSocket/ allocs_per_frame)
copy_p99=$(field bench_live_session_capture BM_PlainCopyToSocket/ p99_us)
copy_allocs=$(field bench_live_session_capture BM_PlainCopyToSocket/ allocs_per_frame)
cap_spread=$(spread bench_live_session_capture BM_CaptureToSocket/ p99_us BM_PlainCopyToSocket/ p99_us)
preview_small=$(field bench_resume_import_preview BM_ImportScreenPreview/25000 bytes_per_second)
preview_large=$(field bench_resume_import_preview BM_ImportScreenPreview/200000 bytes_per_second)
preview_spread=$(spread bench_resume_import_preview BM_ImportScreenPreview/25000 bytes_per_second BM_ImportScreenPreview/200000 bytes_per_second)
append_small=$(field bench_resume_import_preview BM_AppendPiecesOnly/25000 bytes_per_second)
append_large=$(field bench_resume_import_preview BM_AppendPiecesOnly/200000 bytes_per_second)
flat_small=$(field preview_flatness BM_ImportScreenPreviewFlatness small_ns_per_byte)
flat_large=$(field preview_flatness BM_ImportScreenPreviewFlatness large_ns_per_byte)
flat_ratio=$(paired preview_flatness BM_ImportScreenPreviewFlatness large_ns_per_byte small_ns_per_byte)
flat_spread=$(spread preview_flatness BM_ImportScreenPreviewFlatness large_ns_per_byte BM_ImportScreenPreviewFlatness small_ns_per_byte)
flat_append_small=$(field preview_flatness BM_ImportScreenPreviewFlatness append_small_ns_per_byte)
flat_append_large=$(field preview_flatness BM_ImportScreenPreviewFlatness append_large_ns_per_byte)
flat_append_ratio=$(paired preview_flatness BM_ImportScreenPreviewFlatness append_large_ns_per_byte append_small_ns_per_byte)
idle_value() { grep "^$1 " "$OUT/idle.txt" | cut -d' ' -f2; }
idle_cpu=$(idle_value idle_home_cpu_percent)
idle_wakeups=$(idle_value idle_home_wakeups_per_s)
live_cpu=$(idle_value live_interview_cpu_percent)
live_wakeups=$(idle_value live_interview_wakeups_per_s)
awk -v sse="$sse" -v sse_base="$sse_base" -v sse_ratio="$sse_ratio" -v frame="$frame" -v frame_base="$frame_base" -v frame_ratio="$frame_ratio" \
    -v conv="$conv" -v conv_base="$conv_base" -v red1k="$red1k" -v red50k="$red50k" \
    -v vec1k="$vec1k" -v vec50k="$vec50k" -v sums="$sums" -v sums_base="$sums_base" -v aec="$aec" -v aec_speex="$aec_speex" -v aec_ratio="$aec_ratio" \
    -v lists_first="$lists_first" -v lists_last="$lists_last" -v lists_ratio="$lists_ratio" -v lists_resets="$lists_resets" \
    -v merge_first="$merge_first" -v merge_last="$merge_last" -v lists_rss="$lists_rss" -v merge_rss="$merge_rss" \
    -v mock_first="$mock_first" -v mock_last="$mock_last" -v mock_ratio="$mock_ratio" -v mock_spread="$mock_spread" \
    -v mock_resets="$mock_resets" -v mock_base_first="$mock_base_first" -v mock_base_last="$mock_base_last" \
    -v cap_p99="$cap_p99" -v cap_allocs="$cap_allocs" -v copy_p99="$copy_p99" -v copy_allocs="$copy_allocs" \
    -v preview_small="$preview_small" -v preview_large="$preview_large" -v append_small="$append_small" \
    -v append_large="$append_large" -v sse_spread="$sse_spread" -v frame_spread="$frame_spread" \
    -v conv_spread="$conv_spread" -v red_spread="$red_spread" -v sums_spread="$sums_spread" -v aec_spread="$aec_spread" \
    -v lists_spread="$lists_spread" -v cap_spread="$cap_spread" -v preview_spread="$preview_spread" \
    -v cap16="$cap16" -v cap16_base="$cap16_base" -v cap16_spread="$cap16_spread" \
    -v flat_small="$flat_small" -v flat_large="$flat_large" -v flat_ratio="$flat_ratio" -v flat_spread="$flat_spread" \
    -v flat_append_small="$flat_append_small" -v flat_append_large="$flat_append_large" -v flat_append_ratio="$flat_append_ratio" \
    -v out="$OUT" -v red_ratio="$red_ratio" -v idle_cpu="$idle_cpu" -v idle_wakeups="$idle_wakeups" -v live_cpu="$live_cpu" -v live_wakeups="$live_wakeups" '
# spread: the lowest and highest ratio over the repetitions ("-" where the run gives none);
# load: the load of the machine while the benchmark ran.
function row(measure, ours, base, ratio, goal, held, spread, load) {
  printf "| %-70s | %-18s | %-18s | %-7s | %-11s | %-8s | %-4s | %-13s |\n", measure, ours, base, ratio, spread == "" ? "-" : spread, goal, held ? "yes" : "no", load == "" ? "-" : load
}
# The start-up runs: S[run, measure] = "ours baseline ratio", SP[...] = "lowest-highest",
# SL[run, backend prefix] = "median (highest)" of the load over its runs.
function readStartup(run,   line, f) {
  while ((getline line < (out "/" run ".txt")) > 0) {
    split(line, f, " ")
    if (f[1] == "spread") SP[run, f[2]] = sprintf("%.2f-%.2f", f[3], f[4])
    else if (f[1] ~ /load$/) SL[run, substr(f[1], 1, length(f[1]) - 4)] = f[2] " (" f[3] ")"
    else S[run, f[1]] = f[2] " " f[3] " " f[4]
  }
}
# One start-up row: startupRow(run, measure, what, unit, goal, limit, strict): no goal is a
# row reported only; a strict goal is "below", otherwise "at most".
function startupRow(run, measure, what, unit, goal, limit, strict,   f, prefix, held) {
  split(S[run, measure], f, " ")
  prefix = measure ~ /^opengl_/ ? "opengl_" : ""
  held = goal == "report" || (f[3] != "" && (strict ? f[3] < limit : f[3] <= limit))
  row(what, sprintf("%.1f %s", f[1], unit), sprintf("%.1f %s", f[2], unit), f[3], goal, held, SP[run, measure], SL[run, prefix])
}
BEGIN {
  while ((getline line < (out "/loads")) > 0) {
    split(line, f, " ")
    L[f[1]] = f[2]
  }
  readStartup("startup")
  readStartup("floor")
  readStartup("above_floor")
  printf "| %-70s | %-18s | %-18s | %-7s | %-11s | %-8s | %-4s | %-13s |\n", "benchmark", "ours", "baseline", "ratio", "spread", "goal", "held", "load"
  printf "|%s|%s|%s|%s|%s|%s|%s|%s|\n", "------------------------------------------------------------------------", "--------------------", "--------------------", "---------", "-------------", "----------", "------", "---------------"
  r = sse_ratio
  row("event-stream parsing (vs indexOf line split)", sprintf("%.0f MB/s", sse / 1e6), sprintf("%.0f MB/s", sse_base / 1e6), sprintf("%.2f", r), ">= 0.5", r >= 0.5, sse_spread, L["bench_sse_parser"])
  # Start-up against the floor (the first page, its text and controls drawn bare) and against
  # the bare window: processor time to the first frame with content, which load disturbs far
  # less than the wall clock, and private memory 5 s after it. Against the bare window each
  # is held below what two Qt Quick peers from Debian reach, in the measure they were taken
  # in: 3.58 in processor time and 2.15 in resident memory (the private memory of the peers was
  # never measured, so the private row is reported beside it). The wall clock is reported only.
  for (b = 0; b < 2; b++) {
    p = b ? "opengl_" : ""
    on = b ? ", OpenGL" : ""
    startupRow("above_floor", p "first_frame_cpu_ms", "processor time to the first frame" on " (vs the floor)", "ms", "<= 1.3", 1.3, 0)
    startupRow("startup", p "first_frame_cpu_ms", "processor time to the first frame" on " (vs bare window)", "ms", "< 3.58", 3.58, 1)
    startupRow("above_floor", p "private_mib", "private memory 5 s after the first frame" on " (vs the floor)", "MiB", "<= 1.3", 1.3, 0)
    startupRow("startup", p "rss_mib", "resident memory 5 s after the first frame" on " (vs bare window)", "MiB", "< 2.15", 2.15, 1)
    startupRow("startup", p "private_mib", "private memory 5 s after the first frame" on " (vs bare window)", "MiB", "report")
    startupRow("startup", p "first_frame_ms", "wall clock to the first frame" on " (vs bare window)", "ms", "report")
    # What the first page costs drawn bare, against the bare window: how much of the rows
    # above the page costs and how much we do.
    startupRow("floor", p "first_frame_cpu_ms", "floor: processor time to the first frame" on " (vs bare window)", "ms", "report")
    startupRow("floor", p "private_mib", "floor: private memory 5 s after first frame" on " (vs bare window)", "MiB", "report")
    startupRow("floor", p "rss_mib", "floor: resident memory 5 s after first frame" on " (vs bare window)", "MiB", "report")
  }
  # The live capture: 16 kHz mono float fragments copied, quantised and measured, against
  # plain loops over buffers allocated once.
  r = cap16_base / cap16
  row("capture 16 kHz mono float -> int16 + level (vs plain)", sprintf("%.2f ns", 1e9 / cap16), sprintf("%.2f ns", 1e9 / cap16_base), sprintf("%.2f", r), "<= 3.0", r <= 3.0, cap16_spread, L["bench_sample_conversion"])
  # A source at another rate (the mock interview voice path): resampled on the way.
  r = conv_base / conv
  row("resampled 48 kHz float stereo -> 16 kHz int16, per frame", sprintf("%.2f ns", 1e9 / conv), sprintf("%.2f ns", 1e9 / conv_base), sprintf("%.2f", r), "<= 1.2", r <= 1.2, conv_spread, L["bench_sample_conversion"])
  r = frame_ratio
  row("framed audio (IAF1), 3200-byte payloads (vs memcpy)", sprintf("%.1f GB/s", frame / 1e9), sprintf("%.1f GB/s", frame_base / 1e9), sprintf("%.2f", r), ">= 0.5", r >= 0.5, frame_spread, L["bench_audio_frame"])
  r = sums_base / sums
  row("resume list re-poll, 50 resumes x 10 attempts (vs plain)", sprintf("%.0f us", 500e6 / sums), sprintf("%.0f us", 500e6 / sums_base), sprintf("%.2f", r), "<= 1.3", r <= 1.3, sums_spread, L["bench_resume_analysis_summary"])
  # The same signal through the canceller and preprocessor of speexdsp at the same rate, the
  # two in turns on processor time.
  r = aec_ratio
  row("echo cancellation per 10 ms frame at 48 kHz (vs speexdsp)", sprintf("%.1f us", 1e6 / aec), sprintf("%.1f us", 1e6 / aec_speex), sprintf("%.2f", r), "<= 0.7", r <= 0.7, aec_spread, L["bench_echo_canceller"])
  # The flatness from the two sizes in turns on processor time. The times per upsert are of
  # separate runs, whose ratio had the small store slower than the large one (near 0.65).
  r = red_ratio
  row("reducer per upsert, 50k vs 1k messages (flatness)", sprintf("%.0f / %.0f ns", 1e9 / red50k, 1e9 / red1k), sprintf("%.0f / %.0f ns", 1e9 / vec50k, 1e9 / vec1k), sprintf("%.2f", r), "<= 1.2", r <= 1.2, red_spread, L["reducer_flatness"])
  # Last against first of the same run, the median over the runs.
  r = lists_ratio
  row(sprintf("2-h session list models, last vs first 1k msgs, %d resets", lists_resets), sprintf("%.0f / %.0f ns", lists_last, lists_first), sprintf("%.0f / %.0f ns", merge_last, merge_first), sprintf("%.2f", r), "<= 1.2", r <= 1.2 && lists_resets == 0, lists_spread, L["bench_interview_session_lists"])
  # Memory is reported beside the merge alone, which holds every message once; no goal.
  row("2-h session list models, resident memory per 1k msgs", sprintf("%.1f KiB", lists_rss), sprintf("%.1f KiB", merge_rss), sprintf("%.2f", lists_rss / merge_rss), "report", 1, "", L["bench_interview_session_lists"])
  # The mock interview the same way: last against first thousand events of the same run.
  r = mock_ratio
  row(sprintf("2-h mock session lists, last vs first 1k events, %d resets", mock_resets), sprintf("%.0f / %.0f ns", mock_last, mock_first), sprintf("%.0f / %.0f ns", mock_base_last, mock_base_first), sprintf("%.2f", r), "<= 1.2", r <= 1.2 && mock_resets == 0, mock_spread, L["bench_mock_interview_session_lists"])
  # Latency from the host sending a frame to the socket sending it, with the allocations
  # each frame costs on the way; no goal.
  row("capture to socket per frame, p99 latency (vs plain copy)", sprintf("%.0f us, %.0f allocs", cap_p99, cap_allocs), sprintf("%.0f us, %.0f allocs", copy_p99, copy_allocs), sprintf("%.2f", cap_p99 / copy_p99), "report", 1, cap_spread, L["bench_live_session_capture"])
  # Cost per byte at 200 KB over that at 25 KB: the two sizes in turns on the processor
  # time of the thread, the median of the ratios of the repetitions (baseline: the pieces
  # appended).
  r = flat_ratio
  row("import screen preview per byte, 200 KB vs 25 KB (flatness)", sprintf("%.0f / %.0f ns", flat_large, flat_small), sprintf("%.2f / %.2f ns, %.2f", flat_append_large, flat_append_small, flat_append_ratio), sprintf("%.2f", r), "<= 1.1", r <= 1.1, flat_spread, L["preview_flatness"])
  # The same from separate wall-time runs, as it was measured before; no goal.
  r = preview_small / preview_large
  row("import screen preview flatness, separate wall-time runs", sprintf("%.0f / %.0f ns", 1e9 / preview_large, 1e9 / preview_small), sprintf("%.2f / %.2f ns", 1e9 / append_large, 1e9 / append_small), sprintf("%.2f", r), "report", 1, preview_spread, L["bench_resume_import_preview"])
  # The processor time of the app (all its threads) over a minute, from /proc.
  row("home left alone after sign-in, share of one core", sprintf("%.2f %%", idle_cpu), "-", "-", "<= 1 %", idle_cpu != "" && idle_cpu <= 1, "", L["idle"])
  row("home left alone after sign-in, wake-ups (all threads)", sprintf("%.1f /s", idle_wakeups), "-", "-", "<= 20/s", idle_wakeups != "" && idle_wakeups <= 20, "", L["idle"])
  row("live interview against the stand-in, share of one core", sprintf("%.2f %%, %.0f/s", live_cpu, live_wakeups), "-", "-", "<= 15 %", live_cpu != "" && live_cpu <= 15, "", L["idle"])
}'
