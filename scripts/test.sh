#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#
#   scripts/test.sh [--optimised | --sanitize] [ctest arguments…]
#
# Without an option: the Debug build in build-test (what CI runs).
# --optimised  RelWithDebInfo in build-opt: catches code that works only unoptimised
#              (dangling references the optimiser reuses, uninitialised reads).
# --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan; a report
#              fails the test that made it.
# KESTROVA_JOBS sets the build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-test
config=(-DCMAKE_BUILD_TYPE=Debug)
case "${1:-}" in
--optimised)
    shift
    build_dir=build-opt
    config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    ;;
--sanitize)
    shift
    build_dir=build-asan
    config=(-DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON)
    # Leak checking is off: Qt, fontconfig and the GL stack keep process-lifetime
    # allocations that would fail every test. Memory errors and UB are what this run is for.
    # The web engine's own allocator frees some blocks with a smaller size than it took them
    # (new_delete_type_mismatch inside libQt6WebEngineCore); that check is off for the same reason.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_init_order=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan-suppressions.txt}"
    ;;
esac
jobs="${KESTROVA_JOBS:-$(nproc)}"

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

bash scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja "${config[@]}" "${launcher[@]}" -DKESTROVA_BUILD_TESTS=ON \
    -DKESTROVA_BUILD_BENCH=ON -DKESTROVA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build_dir" --parallel "$jobs"
# A private session bus for the whole run: tests that use the keychain or desktop
# services never reach the developer's own session.
exec dbus-run-session -- bash scripts/test-session.sh ctest --test-dir "$build_dir" \
    --output-on-failure --parallel "$jobs" "$@"
