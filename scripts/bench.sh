#!/usr/bin/env bash
# Builds Release with the benchmarks, runs each against its baseline in the same run and
# prints one table: measure, ours, baseline, ratio, goal, held.
#   scripts/bench.sh [--quick]     (--quick: fewer repetitions and start-up runs)
set -euo pipefail
cd "$(dirname "$0")/.."

REPETITIONS=9
STARTUP_RUNS=7
if [ "${1:-}" = "--quick" ]; then
  REPETITIONS=1
  STARTUP_RUNS=5
fi

BUILD=${KESTROVA_BENCH_BUILD_DIR:-build-bench}

bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_TESTS=OFF \
  -DKESTROVA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# Repetitions interleave ours and the baseline at random, so a drift of the machine's speed
# touches both alike. Median of the repetitions, as CSV: name,iterations,real_time,cpu_time,time_unit,
# bytes_per_second,items_per_second,...
run() {
  local name=$1
  echo "running $name" >&2
  "$BUILD/bench/$name" "${@:2}" --benchmark_repetitions="$REPETITIONS" --benchmark_enable_random_interleaving=true \
    --benchmark_format=csv \
    --benchmark_report_aggregates_only=true 2>/dev/null >"$OUT/$name.csv"
}
# A column of one benchmark's median row: field 6 bytes/s, 7 items/s.
field() {
  local name=$1 bench=$2 column=$3
  awk -F, -v b="\"$bench" -v c="$column" 'index($1, b) == 1 && ($1 ~ /_median"$/ || $1 == b "\"") {print $c; exit}' \
    "$OUT/$name.csv"
}

run bench_sse_parser
run bench_audio_frame
run bench_sample_conversion
run bench_interview_message_reducer
run bench_resume_analysis_summary
run bench_echo_canceller
run bench_interview_session_lists
# The whole-text contrast grows with the square of the document: left out of the table.
run bench_resume_import_preview --benchmark_filter='BM_ImportScreenPreview|BM_AppendPiecesOnly'
echo "running the start-up and memory runs" >&2
dbus-run-session -- "$BUILD/bench/startup_bench" --runs "$STARTUP_RUNS" \
  "$BUILD/macos_host/Kestrova" -- "$BUILD/bench/bench_minimal_window" 2>/dev/null >"$OUT/startup.txt"

# A user counter of one benchmark's median row, by its column name in the CSV header.
counter() {
  local name=$1 bench=$2 column=$3
  awk -F, -v b="\"$bench" -v c="$column" 'NR == 1 {for (i = 1; i <= NF; i++) {gsub(/"/, "", $i); if ($i == c) col = i}; next}
    index($1, b) == 1 && $1 !~ /_(mean|stddev|cv)"$/ && col {print $col; exit}' "$OUT/$name.csv"
}

sse=$(field bench_sse_parser BM_SseParser 6)
sse_base=$(field bench_sse_parser BM_SplitLinesIndexOf 6)
frame=$(field bench_audio_frame BM_EncodeFramedV1 6)
frame_base=$(field bench_audio_frame BM_Memcpy 6)
conv=$(field bench_sample_conversion BM_CaptureConversion 7)
conv_base=$(field bench_sample_conversion BM_SpeexDirect 7)
red1k=$(field bench_interview_message_reducer BM_ReducerUpsert/1000 7)
red50k=$(field bench_interview_message_reducer BM_ReducerUpsert/50000 7)
vec1k=$(field bench_interview_message_reducer BM_VectorAppend/1000 7)
vec50k=$(field bench_interview_message_reducer BM_VectorAppend/50000 7)
sums=$(field bench_resume_analysis_summary BM_CoordinatorRefresh/50 7)
sums_base=$(field bench_resume_analysis_summary BM_PlainReadGroupSummarize/50 7)
aec=$(field bench_echo_canceller BM_EchoCanceller 7)
aec_base=$(field bench_echo_canceller BM_FrameCopy 7)
lists_first=$(counter bench_interview_session_lists BM_SessionLists/ first_1k_ns)
lists_last=$(counter bench_interview_session_lists BM_SessionLists/ last_1k_ns)
lists_resets=$(counter bench_interview_session_lists BM_SessionLists/ resets)
merge_first=$(counter bench_interview_session_lists BM_SessionMergeOnly/ first_1k_ns)
merge_last=$(counter bench_interview_session_lists BM_SessionMergeOnly/ last_1k_ns)
lists_rss=$(counter bench_interview_session_lists BM_SessionLists/ rss_kib_per_1k)
merge_rss=$(counter bench_interview_session_lists BM_SessionMergeOnly/ rss_kib_per_1k)
preview_small=$(field bench_resume_import_preview BM_ImportScreenPreview/25000 6)
preview_large=$(field bench_resume_import_preview BM_ImportScreenPreview/200000 6)
append_small=$(field bench_resume_import_preview BM_AppendPiecesOnly/25000 6)
append_large=$(field bench_resume_import_preview BM_AppendPiecesOnly/200000 6)
read -r _ start start_base start_ratio < <(grep '^first_frame_ms' "$OUT/startup.txt")
read -r _ rss rss_base rss_ratio < <(grep '^rss_mib' "$OUT/startup.txt")
read -r _ gl_start gl_start_base gl_start_ratio < <(grep '^opengl_first_frame_ms' "$OUT/startup.txt")
read -r _ gl_rss gl_rss_base gl_rss_ratio < <(grep '^opengl_rss_mib' "$OUT/startup.txt")

awk -v sse="$sse" -v sse_base="$sse_base" -v frame="$frame" -v frame_base="$frame_base" \
    -v conv="$conv" -v conv_base="$conv_base" -v red1k="$red1k" -v red50k="$red50k" \
    -v vec1k="$vec1k" -v vec50k="$vec50k" -v sums="$sums" -v sums_base="$sums_base" -v aec="$aec" -v aec_base="$aec_base" -v start="$start" -v start_base="$start_base" \
    -v start_ratio="$start_ratio" -v rss="$rss" -v rss_base="$rss_base" -v rss_ratio="$rss_ratio" \
    -v gl_start="$gl_start" -v gl_start_base="$gl_start_base" -v gl_start_ratio="$gl_start_ratio" \
    -v gl_rss="$gl_rss" -v gl_rss_base="$gl_rss_base" -v gl_rss_ratio="$gl_rss_ratio" \
    -v lists_first="$lists_first" -v lists_last="$lists_last" -v lists_resets="$lists_resets" \
    -v merge_first="$merge_first" -v merge_last="$merge_last" -v lists_rss="$lists_rss" -v merge_rss="$merge_rss" \
    -v preview_small="$preview_small" -v preview_large="$preview_large" -v append_small="$append_small" \
    -v append_large="$append_large" '
function row(measure, ours, base, ratio, goal, held) {
  printf "| %-54s | %-15s | %-15s | %-7s | %-7s | %-4s |\n", measure, ours, base, ratio, goal, held ? "yes" : "no"
}
BEGIN {
  printf "| %-54s | %-15s | %-15s | %-7s | %-7s | %-4s |\n", "benchmark", "ours", "baseline", "ratio", "goal", "held"
  printf "|%s|%s|%s|%s|%s|%s|\n", "--------------------------------------------------------", "-----------------", "-----------------", "---------", "---------", "------"
  r = sse / sse_base
  row("event-stream parsing (vs indexOf line split)", sprintf("%.0f MB/s", sse / 1e6), sprintf("%.0f MB/s", sse_base / 1e6), sprintf("%.2f", r), ">= 0.5", r >= 0.5)
  row("time to the first frame with content (vs bare window)", sprintf("%.1f ms", start), sprintf("%.1f ms", start_base), start_ratio, "<= 1.5", start_ratio <= 1.5)
  row("resident memory 5 s after the first frame", sprintf("%.1f MiB", rss), sprintf("%.1f MiB", rss_base), rss_ratio, "<= 1.5", rss_ratio <= 1.5)
  # The same two with the default backend, OpenGL (llvmpipe under Xvfb).
  row("first frame with content, OpenGL backend", sprintf("%.1f ms", gl_start), sprintf("%.1f ms", gl_start_base), gl_start_ratio, "<= 1.5", gl_start_ratio <= 1.5)
  row("resident memory 5 s after the first frame, OpenGL", sprintf("%.1f MiB", gl_rss), sprintf("%.1f MiB", gl_rss_base), gl_rss_ratio, "<= 1.5", gl_rss_ratio <= 1.5)
  r = conv_base / conv
  row("48 kHz float stereo -> 16 kHz mono int16, per frame", sprintf("%.2f ns", 1e9 / conv), sprintf("%.2f ns", 1e9 / conv_base), sprintf("%.2f", r), "<= 1.2", r <= 1.2)
  r = frame / frame_base
  row("framed audio (IAF1), 3200-byte payloads (vs memcpy)", sprintf("%.1f GB/s", frame / 1e9), sprintf("%.1f GB/s", frame_base / 1e9), sprintf("%.2f", r), ">= 0.5", r >= 0.5)
  r = sums_base / sums
  row("resume list re-poll, 50 resumes x 10 attempts (vs plain)", sprintf("%.0f us", 500e6 / sums), sprintf("%.0f us", 500e6 / sums_base), sprintf("%.2f", r), "<= 1.3", r <= 1.3)
  # The cost of the canceller alone per 10 ms of microphone: the goal is its anchor on this machine.
  r = aec_base / aec
  row("echo cancellation per 10 ms frame at 48 kHz (vs copy)", sprintf("%.1f us", 1e6 / aec), sprintf("%.3f us", 1e6 / aec_base), sprintf("%.0f", r), "<= 79 us", 1e6 / aec <= 79)
  r = red1k / red50k
  row("reducer per upsert, 50k vs 1k messages (flatness)", sprintf("%.0f / %.0f ns", 1e9 / red50k, 1e9 / red1k), sprintf("%.0f / %.0f ns", 1e9 / vec50k, 1e9 / vec1k), sprintf("%.2f", r), "<= 1.2", r <= 1.2)
  r = lists_last / lists_first
  row(sprintf("2-h session list models, last vs first 1k msgs, %d resets", lists_resets), sprintf("%.0f / %.0f ns", lists_last, lists_first), sprintf("%.0f / %.0f ns", merge_last, merge_first), sprintf("%.2f", r), "<= 1.2", r <= 1.2 && lists_resets == 0)
  # Memory is reported beside the merge alone, which holds every message once; no goal.
  row("2-h session list models, resident memory per 1k msgs", sprintf("%.1f KiB", lists_rss), sprintf("%.1f KiB", merge_rss), sprintf("%.2f", lists_rss / merge_rss), "report", 1)
  # Cost per byte at 200 KB over that at 25 KB, from bytes per second.
  r = preview_small / preview_large
  row("import screen preview per byte, 200 KB vs 25 KB (flatness)", sprintf("%.0f / %.0f ns", 1e9 / preview_large, 1e9 / preview_small), sprintf("%.2f / %.2f ns", 1e9 / append_large, 1e9 / append_small), sprintf("%.2f", r), "<= 1.2", r <= 1.2)
}'
