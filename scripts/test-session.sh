#!/usr/bin/env bash
# Runs a command inside the private test session (started by scripts/test.sh under
# dbus-run-session), with the services the tests expect there.
set -euo pipefail

# A secrets service for the keychain tests, unlocked, with its files in a private folder
# so the developer's own keyrings are never touched. It ends with the session bus.
if command -v gnome-keyring-daemon >/dev/null 2>&1 && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  keyring_home="$(mktemp -d "${TMPDIR:-/tmp}/kestrova-keyring-XXXXXX")"
  if echo -n PASS | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home" \
      gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null; then
    export KESTROVA_KEYRING=1
  fi
fi
exec "$@"
