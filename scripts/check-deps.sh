#!/usr/bin/env bash
# Checks that a list of Debian packages brings every file a build or the program needs: each
# needed file's owner (dpkg -S) must be a listed package or one that a listed package pulls
# in (apt-cache depends --recurse, without recommends). Names the package that is missing.
#
#   scripts/check-deps.sh build BUILD_DIR [--without PKG]
#       The packages of scripts/install-deps.sh against every CMake package the configure
#       found (<Pkg>_DIR in the cache), every pkg-config module it asked for and every QML
#       module the app's QML imports (with the modules those import in turn).
#       --without drops one package from the list, to see the check fail.
#   scripts/check-deps.sh package DEB [MAPS_FILE…]
#       The Depends of a built Debian package against the same QML modules, and against every
#       Qt library, plugin and QML module a running program mapped (/proc/PID/maps copies).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

qml_dir=$(qtpaths6 --query QT_INSTALL_QML)
qt_plugin_dir=$(qtpaths6 --query QT_INSTALL_PLUGINS)

# needed: lines "file<TAB>what needs it"
needed=$(mktemp)
trap 'rm -f "$needed"' EXIT
need() { printf '%s\t%s\n' "$1" "$2" >>"$needed"; }

# Every QML module the app's QML imports, and what their qmldir files import or depend on.
# Our own module (Kestrova) is built, not installed.
qml_modules() {
    local queue seen=" " uri dir
    mapfile -t queue < <(grep -rhoE '^\s*import\s+[A-Za-z][A-Za-z0-9_.]*' "$root/app" --include='*.qml' \
        | awk '{print $2}' | sort -u)
    while [ ${#queue[@]} -gt 0 ]; do
        uri=${queue[0]}
        queue=("${queue[@]:1}")
        case "$seen" in *" $uri "*) continue ;; esac
        seen="$seen$uri "
        [ "$uri" = Kestrova ] && continue
        dir="$qml_dir/${uri//.//}"
        if [ ! -f "$dir/qmldir" ]; then
            echo "no installed QML module $uri (looked for $dir/qmldir)"
            missing_module=1
            continue
        fi
        need "$dir/qmldir" "QML module $uri"
        mapfile -t -O "${#queue[@]}" queue < <(awk '$1 == "import" || $1 == "depends" {print $2}' "$dir/qmldir")
    done
}

# The configure's CMake packages and pkg-config modules.
build_needs() {
    local cache=$1/CMakeCache.txt name dir config module
    [ -f "$cache" ] || { echo "no CMakeCache.txt in $1: configure first" >&2; exit 2; }
    while IFS='=' read -r name dir; do
        name=${name%%_DIR:PATH}
        [ -d "$dir" ] || continue
        config=$(find "$dir" -maxdepth 1 \( -iname "${name}Config.cmake" -o -iname "${name}-config.cmake" \) | head -n 1)
        [ -n "$config" ] || config=$(find "$dir" -maxdepth 1 -name '*.cmake' | head -n 1)
        [ -n "$config" ] && need "$config" "CMake package $name"
    done < <(grep -E '^[A-Za-z0-9_]+_DIR:PATH=/' "$cache")
    while read -r module; do
        need "$(pkg-config --path "$module")" "pkg-config module $module"
    done < <(grep -E '^__pkg_config_arguments_' "$cache" | cut -d= -f2 | tr ';' '\n' \
        | grep -vE '^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)$' \
        | sed -E 's/[<>=].*//' | grep . | sort -u)
}

# Qt's own libraries, plugins and QML modules among the files a program mapped.
mapped_needs() {
    local file
    while read -r file; do
        case "$file" in
        "$qml_dir"/* | "$qt_plugin_dir"/* | */libQt6*.so*) need "$file" "loaded at run time" ;;
        esac
    done < <(awk '$6 ~ /^\// {print $6}' "$@" | sort -u)
}

# Every package the given ones bring, themselves included.
closure() {
    apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances "$@" 2>/dev/null | grep -v '^ ' | sed 's/:.*//' | sort -u
}

# Compares what is needed with what the listed packages bring; prints each gap.
verdict() {
    local brought owners status=0
    brought=$(closure "$@")
    # One dpkg -S for every file (it reads its whole database on each call): "pkg[, pkg]: path".
    owners=$(cut -f1 "$needed" | sort -u | xargs -r realpath | sort -u | xargs -r dpkg -S 2>/dev/null || true)
    local gaps
    gaps=$(awk -F'\t' -v brought="$brought" -v owners="$owners" '
        BEGIN {
            n = split(brought, b, "\n"); for (i = 1; i <= n; i++) have[b[i]] = 1
            n = split(owners, o, "\n")
            for (i = 1; i <= n; i++) {
                p = index(o[i], ": "); if (!p) continue
                owner[substr(o[i], p + 2)] = substr(o[i], 1, p - 1)
            }
        }
        {
            cmd = "realpath \"" $1 "\""; cmd | getline real; close(cmd)
            if (!(real in owner)) { print "no Debian package owns " $1 " (" $2 ")"; next }
            k = split(owner[real], names, ", "); ok = 0
            for (j = 1; j <= k; j++) { sub(/:.*/, "", names[j]); if (names[j] in have) ok = 1 }
            if (!ok && !(names[1] in told)) {
                told[names[1]] = 1
                print "missing package: " names[1] " (owns " $1 ", " $2 ")"
            }
        }' < <(sort -u "$needed"))
    if [ -n "$gaps" ]; then
        echo "$gaps"
        status=1
    fi
    return $status
}

missing_module=0
case "${1:-}" in
build)
    build_dir=$2
    shift 2
    without=""
    if [ "${1:-}" = --without ]; then without=$2; fi
    mapfile -t listed < <(bash "$root/scripts/install-deps.sh" --list | grep -vx "${without:-}")
    build_needs "$build_dir"
    qml_modules
    status=0
    verdict "${listed[@]}" || status=1
    echo "$(sort -u "$needed" | wc -l) needed files checked against ${#listed[@]} packages of scripts/install-deps.sh"
    ;;
package)
    deb=$2
    shift 2
    mapfile -t listed < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/\(.*\)//; s/\|.*//; s/^ +| +$//g' | grep .)
    qml_modules
    [ $# -gt 0 ] && mapped_needs "$@"
    status=0
    verdict "${listed[@]}" || status=1
    echo "$(sort -u "$needed" | wc -l) needed files checked against the package's ${#listed[@]} Depends"
    ;;
*)
    sed -n '2,13p' "$0" >&2
    exit 2
    ;;
esac
[ "$missing_module" = 0 ] || status=1
exit $status
