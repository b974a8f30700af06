#!/usr/bin/env bash
# The one list of Debian 12 packages Kestrova needs to build, run and test.
# Idempotent: does nothing when every package is already installed.
#   scripts/install-deps.sh --list    prints the list instead (scripts/check-deps.sh reads it)
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # the linker (CMakeLists.txt)
  mold
  # Qt 6.4
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools
  qt6-qpa-plugins libgl-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qttest
  # the file dialog: Qt's own needs the folder model; the desktop's chooser through the GTK
  # platform theme where the desktop has one; Qt's catalogues translate its texts
  qml6-module-qt-labs-folderlistmodel qt6-gtk-platformtheme qt6-translations-l10n
  # the phone's pairing scanner: camera frames, QR codes read by zxing-cpp
  qt6-multimedia-dev libzxing-dev
  # embedded web pages
  qt6-webengine-dev qml6-module-qtwebengine qml6-module-qtwebchannel
  # async, secrets, the relay's audio encryption
  qcoro-qt6-dev qtkeychain-qt6-dev libssl-dev
  # UTF-8 and strict JSON checks of what the service sends
  libsimdjson-dev
  # audio
  libpulse-dev pulseaudio pulseaudio-utils libspeexdsp-dev espeak-ng sox
  # echo cancellation and noise suppression of the mock interview's voice path
  libwebrtc-audio-processing-dev
  # global hot keys (X11 key grabs)
  libxcb1-dev libxcb-keysyms1-dev
  # tests: display, keyring, screenshots, benchmarks
  xvfb xauth trayer dbus dbus-x11 gnome-keyring imagemagick libbenchmark-dev
  # tests: real key presses and mouse drags under Xvfb
  xdotool
  # scripts/bench.sh: the idle step's loopback in a network namespace of its own
  iproute2
  # screenshots in WebP, TIFF and other formats beyond the built-in ones
  qt6-image-formats-plugins
  # tests: the app as assistive technology sees it (Debian's /usr/bin/python3 drives it)
  at-spi2-core python3-pyatspi
  # start-up benchmark: watches the private X server for the first frame
  libxcb1-dev libxcb-damage0-dev
  # WeChat Pay QR codes
  libqrencode-dev
  # the Debian package: dpkg-shlibdeps finds its dependencies, appstreamcli checks its metadata,
  # lintian the rest; scripts/check-deps.sh asks apt-cache what a package pulls in
  dpkg-dev appstream lintian apt
  # fonts so Chinese renders
  fonts-noto-cjk
  # fuzzing (scripts/fuzz.sh): clang 14 and its libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
)

if [ "${1:-}" = --list ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
