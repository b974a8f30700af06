#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it without installing it: the
# host program (with the library's layers linked in: no library of ours beside it but the
# camera plugin), the desktop entry, the icon and AppStream metadata that appstreamcli accepts, both in English
# and Chinese; no lintian error; Depends that bring every QML module the screens import and
# every Qt library, plugin and QML module the running program maps. Then checks that
# `cmake --install` into a temporary prefix gives the same files.
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log") \
    || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/cpack/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's#^\./usr/##' | sort >"$work/package.txt"

status=0
for file in bin/Kestrova \
            share/applications/com.brevant.kestrova.desktop \
            share/icons/hicolor/256x256/apps/com.brevant.kestrova.png \
            share/metainfo/com.brevant.kestrova.metainfo.xml; do
    if ! grep -qx "$file" "$work/package.txt"; then
        echo "missing from the package: $file"
        status=1
    fi
done
if ! grep -qE '^lib/[^/]+/qt6/plugins/kestrova/libkestrova_camera\.so$' "$work/package.txt"; then
    echo "missing from the package: the camera plugin among Qt's plugins"
    status=1
fi
dpkg-deb -f "$deb" Package Version Depends
if grep 'libkestrova' "$work/package.txt" | grep -vq '/qt6/plugins/kestrova/libkestrova_camera\.so$'; then
    echo "the package carries a library of ours; the program links them in"
    status=1
fi

dpkg-deb -x "$deb" "$work/root"
metainfo="$work/root/usr/share/metainfo/com.brevant.kestrova.metainfo.xml"
desktop="$work/root/usr/share/applications/com.brevant.kestrova.desktop"
appstreamcli validate --no-net "$metainfo"
grep -qx 'Exec=Kestrova' "$desktop"
for key in 'Name\[zh_CN\]' 'Comment\[zh_CN\]'; do
    grep -qE "^$key=." "$desktop" || { echo "the desktop entry has no $key"; status=1; }
done
for element in name summary; do
    grep -qE "<$element xml:lang=\"zh-CN\">[^<]+</$element>" "$metainfo" \
        || { echo "the AppStream metadata has no Chinese $element"; status=1; }
done

if ! lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1; then
    echo "lintian finds errors:"
    cat "$work/lintian.txt"
    status=1
fi

# What the program loads, from its memory map once its first page is up on a display.
display=""
if [ -n "${KESTROVA_DISPLAY_FILE:-}" ] && [ -s "$KESTROVA_DISPLAY_FILE" ]; then
    display=":$(head -n1 "$KESTROVA_DISPLAY_FILE")"
fi
mkdir -p "$work/home" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
run=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
    QT_QPA_PLATFORM=xcb "$build/macos_host/Kestrova")
if [ -n "$display" ]; then
    DISPLAY=$display "${run[@]}" >"$work/app.log" 2>&1 &
else
    xvfb-run -a "${run[@]}" >"$work/app.log" 2>&1 &
fi
launcher=$!
app_pid=""
for _ in $(seq 150); do
    # This run's program only (other tests run the same binary): the launcher itself once env
    # has exec'd it, or xvfb-run's child.
    if tr '\0' ' ' <"/proc/$launcher/cmdline" 2>/dev/null | grep -q "^$build/macos_host/Kestrova"; then
        app_pid=$launcher
    else
        app_pid=$(pgrep -n -P "$launcher" -f "^$build/macos_host/Kestrova" || true)
    fi
    if [ -n "$app_pid" ] && grep -q 'libqxcb' "/proc/$app_pid/maps" 2>/dev/null \
        && grep -q '/qml/QtQuick/Controls/' "/proc/$app_pid/maps" 2>/dev/null; then
        break
    fi
    sleep 0.2
done
sleep 3
if [ -n "$app_pid" ] && cp "/proc/$app_pid/maps" "$work/maps.txt" 2>/dev/null; then
    bash "$(dirname "$0")/check-deps.sh" package "$deb" "$work/maps.txt" || status=1
    # What only scanning or sound needs is loaded at its first use, not for the first page.
    late=$(grep -oE 'lib(Qt6Multimedia|ZXing|kestrova_camera|pulse)[^/ ]*\.so[.0-9]*' "$work/maps.txt" | sort -u || true)
    if [ -n "$late" ]; then
        echo "the first page already maps what only scanning or sound needs:" $late
        status=1
    fi
    # Its pictures are JPEG, PNG (built into Qt) and SVG, read through the asset provider, which
    # asks only their own plugins; Qt's loader would load every image plugin.
    plugins=$(grep -oE 'imageformats/libq[a-z0-9]+\.so' "$work/maps.txt" | grep -vE 'libq(jpeg|svg)\.so' | sort -u || true)
    if [ -n "$plugins" ]; then
        echo "the first page maps image plugins its pictures do not use:" $plugins
        status=1
    fi
else
    echo "the program did not start:"
    cat "$work/app.log"
    status=1
fi
[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
wait "$launcher" 2>/dev/null || true

cmake --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . \( -type f -o -type l \) | sed 's#^\./##' | sort) >"$work/installed.txt"
if ! diff -u "$work/package.txt" "$work/installed.txt"; then
    echo "cmake --install and the package differ"
    status=1
fi
exit $status
