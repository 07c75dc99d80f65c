#!/usr/bin/env bash
# Makes the portable folder: the program with the Qt libraries and plug-ins it loads and
# every other shared library that a minimal Linux desktop may lack, found through the
# program's $ORIGIN run path; a CJK font for hosts without one, Qt's Chinese translation,
# qt.conf, the icon and a .desktop file. The libraries named in host-libraries.txt, and what
# only they need, come from the host. Qt Core is the one built without ICU
# (build-qt-core.sh), so neither ICU's libraries nor its data are carried. The folder's data/
# (the user's list) is never touched.
# Usage: make_portable.sh <kelda binary> <folder> <Qt Core without ICU>
set -euo pipefail

usage="usage: make_portable.sh <kelda binary> <folder> <Qt Core without ICU>"
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:?$usage}
dist=${2:?$usage}
qt_core=${3:?$usage}
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
qt_translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)
tango=/usr/share/icons/Tango
chinese_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# The plug-ins the program loads: the display (X11, Wayland, offscreen for runs without
# one), the desktop themes and input methods, the store's SQLite driver, the ICO reader for
# program icons and the SVG readers for the icon theme's and .desktop entries' pictures (BMP
# and PNG are built into Qt). The windows are drawn by the raster engine and no OpenGL
# context is ever made, so neither display's OpenGL integration (nor Qt OpenGL) is carried.
plugins=(
    platforms/libqxcb.so
    platforms/libqoffscreen.so
    platforms/libqwayland-generic.so
    wayland-shell-integration/libxdg-shell.so
    wayland-decoration-client/libbradient.so
    platformthemes/libqgtk3.so
    platformthemes/libqxdgdesktopportal.so
    platforminputcontexts/libibusplatforminputcontextplugin.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
    sqldrivers/libqsqlite.so
    imageformats/libqico.so
    imageformats/libqsvg.so
    iconengines/libqsvgicon.so
)

fail() {
    echo "make_portable: $*" >&2
    exit 1
}

mapfile -t host_patterns < <(grep -v -e '^#' -e '^$' "$here/host-libraries.txt")
from_host() {
    local pattern
    for pattern in "${host_patterns[@]}"; do
        # shellcheck disable=SC2053 # the pattern is a wildcard on purpose
        [[ $1 == $pattern ]] && return 0
    done
    return 1
}

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

# Where the build machine's loader finds each library the program and its plug-ins load.
declare -A found
resolve_all() {
    local object line
    for object in "$@"; do
        while read -r line; do
            [[ $line =~ ^([^[:space:]]+)\ =\>\ (/[^[:space:]]+) ]] &&
                found[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        done < <(ldd "$object")
    done
}

# The libraries to carry: everything `object` needs, directly or through other carried
# libraries, that the host does not provide.
declare -A carried
collect() {
    local name
    for name in $(needed "$1"); do
        from_host "$name" && continue
        [[ -n ${carried[$name]:-} ]] && continue
        [[ -n ${found[$name]:-} ]] || fail "$1 needs $name, which is not installed"
        carried[$name]=${found[$name]}
        collect "${found[$name]}"
    done
}

# Every file of the folder but data/ is replaced.
mkdir -p "$dist"
find "$dist" -mindepth 1 -maxdepth 1 ! -name data -exec rm -rf {} +
mkdir -p "$dist/lib" "$dist/plugins" "$dist/translations" "$dist/fonts" "$dist/licenses"

sources=("$binary")
for plugin in "${plugins[@]}"; do
    [[ -f $qt_plugins/$plugin ]] || fail "Qt plug-in $plugin is missing (make deps-portable)"
    sources+=("$qt_plugins/$plugin")
done
resolve_all "${sources[@]}"
found[libQt6Core.so.6]=$qt_core
for object in "${sources[@]}"; do
    collect "$object"
done

# The program's run path (set at link time) leads every library and plug-in to lib/.
readelf -d "$binary" | grep -q '(RPATH).*\[\$ORIGIN/lib\]' ||
    fail "$binary has no \$ORIGIN/lib run path (app/CMakeLists.txt)"
install -m 755 "$binary" "$dist/kelda"
for plugin in "${plugins[@]}"; do
    mkdir -p "$dist/plugins/$(dirname "$plugin")"
    install -m 644 "$qt_plugins/$plugin" "$dist/plugins/$plugin"
done
for name in "${!carried[@]}"; do
    install -m 644 "${carried[$name]}" "$dist/lib/$name"
done
# Nothing shipped keeps its symbol tables or debug sections.
strip --strip-unneeded "$dist/kelda" "$dist"/lib/* "$dist"/plugins/*/*

install -m 644 "$qt_translations/qtbase_zh_CN.qm" "$dist/translations/"
install -m 644 "$chinese_font" "$dist/fonts/"
app_icon=$(grep -v '^#' "$here/../app.txt" | head -1)
install -m 644 "$tango/scalable/$app_icon.svg" "$dist/kelda.svg"
install -m 644 "$here/qt.conf" "$here/kelda.desktop" "$dist/"

# The licence of every Debian package a carried file comes from; dpkg may list a library
# under /lib or /usr/lib, so both are asked for, in one query. A source package's binary
# packages share one copyright file: it is carried once, under the source package's name.
carried_files() {
    for name in "${!carried[@]}"; do echo "${carried[$name]}"; done
    for plugin in "${plugins[@]}"; do echo "$qt_plugins/$plugin"; done
    echo "$qt_translations/qtbase_zh_CN.qm"
    echo "$chinese_font"
    echo "$tango/scalable/$app_icon.svg"
}
mapfile -t candidates < <(carried_files | sed -e 's|^/usr/|/|' -e 'p' -e 's|^/|/usr/|' | sort -u)
mapfile -t packages < <({ dpkg -S "${candidates[@]}" 2>/dev/null || true; } |
    sed -n 's/^\([^:,]*\).*: \/.*/\1/p' | sort -u)
dpkg-query -W -f='${Package} ${source:Package}\n' "${packages[@]}" |
    while read -r package source; do
        copyright=/usr/share/doc/$package/copyright
        if [[ -f $copyright && ! -f $dist/licenses/$source.copyright ]]; then
            install -m 644 "$copyright" "$dist/licenses/$source.copyright"
        fi
    done

echo "Portable folder: $dist ($(du -sh "$dist" | cut -f1), ${#carried[@]} libraries)"
