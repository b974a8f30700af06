#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it without installing it: the
# host program (with the library's layers linked in: no library of ours beside it), the
# desktop entry, the icon and AppStream metadata that appstreamcli accepts; then checks that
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
dpkg-deb -f "$deb" Package Version Depends
if grep -q 'libkestrova' "$work/package.txt"; then
    echo "the package carries a library of ours; the program links them in"
    status=1
fi

dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.brevant.kestrova.metainfo.xml"
grep -qx 'Exec=Kestrova' "$work/root/usr/share/applications/com.brevant.kestrova.desktop"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . \( -type f -o -type l \) | sed 's#^\./##' | sort) >"$work/installed.txt"
if ! diff -u "$work/package.txt" "$work/installed.txt"; then
    echo "cmake --install and the package differ"
    status=1
fi
exit $status
