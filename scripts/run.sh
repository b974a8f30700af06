#!/usr/bin/env bash
# Installs what is missing, builds Kestrova and runs it against the local service
# stand-in, on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_BUILD_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)"

port=$(grep -E '^KESTROVA_API_PORT:' build/CMakeCache.txt | cut -d= -f2)
build/local_service/kestrova-local-service --port "$port" &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true' EXIT

echo "Local service: http://127.0.0.1:$port (its log shows requests as they arrive)"
echo "Sign-in: any phone number or e-mail address with the development code 246810 (printed by the"
echo "local service above); the captcha is not checked. Redeem code KESTROVA500 grants 500 points once."
build/macos_host/Kestrova
