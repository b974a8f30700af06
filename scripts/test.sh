#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_BUILD_TESTS=ON -DKESTROVA_BUILD_BENCH=ON \
    -DKESTROVA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-test --parallel "$(nproc)"
# A private session bus for the whole run: tests that use the keychain or desktop
# services never reach the developer's own session.
exec dbus-run-session -- bash scripts/test-session.sh ctest --test-dir build-test \
    --output-on-failure --parallel "$(nproc)" "$@"
