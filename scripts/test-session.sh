#!/usr/bin/env bash
# Runs a command inside the private test session (started by scripts/test.sh under
# dbus-run-session), with the services the tests expect there.
set -euo pipefail
exec "$@"
