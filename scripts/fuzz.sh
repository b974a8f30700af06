#!/usr/bin/env bash
# Fuzzes the parsers that face the network, locally: builds the fuzz targets with clang,
# libFuzzer, AddressSanitizer and UBSan in build-fuzz, then runs each for SECONDS of wall
# time (a minute unless given), starting from its checked-in seed corpus, and prints per
# target the runs, the coverage, the corpus and the findings. A finding is saved as
# build-fuzz/<target>-crash-… (or leak-, timeout-, oom-); the other targets still run and
# the script then fails. CI does not fuzz; it replays the seed corpora as tests. Needs the
# Debian packages clang and libclang-rt-dev (scripts/install-deps.sh).
#   scripts/fuzz.sh [--seconds SECONDS] [TARGET…]   targets: the folders in fuzz/corpus/
#   JOBS=N   build jobs (default: every processor)
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

seconds=60
if [ "${1:-}" = --seconds ]; then
    seconds="${2:?--seconds needs a number}"
    shift 2
fi
case "$seconds" in
    '' | *[!0-9]* | 0) echo "fuzz.sh: --seconds takes a whole number above 0" >&2; exit 2 ;;
esac
if [ $# -gt 0 ]; then targets=("$@"); else targets=($(ls fuzz/corpus)); fi
for target in "${targets[@]}"; do
    [ -d "fuzz/corpus/$target" ] || { echo "fuzz.sh: no target $target (fuzz/corpus/$target)" >&2; exit 2; }
done

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_FUZZ=ON >/dev/null
cmake --build build-fuzz --parallel "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

summary=()
found=0
for target in "${targets[@]}"; do
    # A working corpus of its own: what the run finds stays out of the checked-in seeds.
    work="build-fuzz/corpus/$target"
    log="build-fuzz/$target.log"
    mkdir -p "$work"
    cp -n "fuzz/corpus/$target/"* "$work/"
    rm -f "build-fuzz/$target-"{crash,leak,timeout,oom,slow-unit}-*
    echo "== fuzz_$target: ${seconds} s"
    # The whole output goes to the log; the screen gets the start, the end and any report.
    set +e
    "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/$target-" "$work" 2>&1 | tee "$log" |
        grep -E '^#[0-9]+[[:space:]]+INITED|^Done [0-9]+ runs|==[0-9]+==|SUMMARY|runtime error|check failed'
    status=${PIPESTATUS[0]}
    set -e
    runs=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$log")
    # The last status line: "#N<tab>NEW cov: C ft: F corp: K/SIZE …"
    last=$( (grep -E '^#[0-9]+[[:space:]]' "$log" || true) | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corpus=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")
    artifacts=("build-fuzz/$target-"{crash,leak,timeout,oom}-*)
    findings=${#artifacts[@]}
    if [ "$status" -ne 0 ] && [ "$findings" -eq 0 ]; then
        findings="exit $status"
    fi
    [ "$findings" = 0 ] || echo "   found: see $log"
    [ "$findings" = 0 ] || found=1
    summary+=("$(printf '%-30s %12s %7s %8s %12s %s' "$target" "${runs:-?}" "${cov:-?}" "${features:-?}" \
        "${corpus:-?}" "$findings")")
done

echo
printf '%-30s %12s %7s %8s %12s %s\n' target runs cov ft corpus findings
printf '%s\n' "${summary[@]}"
exit "$found"
