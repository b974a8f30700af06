#!/usr/bin/env bash
# Fuzzes the parsers that face the network, locally: builds the fuzz targets with clang,
# libFuzzer, AddressSanitizer and UBSan in build-fuzz, then runs each for RUNS executions
# (ten million unless given), starting from its checked-in seed corpus. CI does not fuzz; it
# replays the seed corpora as tests. Needs the Debian package clang.
#   scripts/fuzz.sh [RUNS [TARGET…]]      targets: the names of the folders in fuzz/corpus/
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${1:-10000000}"
shift || true
if [ $# -gt 0 ]; then targets=("$@"); else targets=($(ls fuzz/corpus)); fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_FUZZ=ON >/dev/null
cmake --build build-fuzz --parallel "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

for target in "${targets[@]}"; do
    # A working corpus of its own: what the run finds stays out of the checked-in seeds.
    work="build-fuzz/corpus/$target"
    mkdir -p "$work"
    cp -n "fuzz/corpus/$target/"* "$work/"
    echo "== fuzz_$target: $runs runs"
    "build-fuzz/fuzz/fuzz_$target" -runs="$runs" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/$target-" "$work"
done
