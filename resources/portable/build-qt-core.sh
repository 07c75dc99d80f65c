#!/bin/bash
# Qt Core without ICU for the portable folder, built from Debian's own qt6-base source with
# Debian's own options and compiler flags but ICU off: the folder then carries neither ICU's
# libraries nor its data. Same source, same options, so it exports what Debian's Qt Core
# exports and Debian's Qt Gui, Widgets and plug-ins load it. The result lands in a cache keyed
# by this recipe's content, so a machine builds it once and a changed recipe builds again.
#
# usage: build-qt-core.sh    builds if needed, prints the library's path last
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache_root=${KELDA_CACHE:-/var/cache/kelda}
sources=$here/../qt-recipes.sh
recipe_hash=$(cat "$0" "$sources" | sha256sum | cut -c1-16)
# Keyed by the installed Qt's version too: it must match the Qt Gui and Widgets it goes with.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
out=$cache_root/qt-core-$recipe_hash-$qt_version
library=$out/libQt6Core.so.6

# A second start waits for a build under way, then takes its result.
mkdir -p "$cache_root"
exec 9>"$out.lock"
flock 9
if [ -f "$out/done" ]; then
    echo "$library"
    exit 0
fi

# Debian's choices for Core (debian/rules), Core alone, and the one change: no ICU. Qt then
# does its own case mapping, collation by code point and the text codecs it has built in.
core_options=(
    -DCMAKE_BUILD_TYPE=None
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_gui=OFF
    -DFEATURE_widgets=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_testlib=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_mimetype_database=OFF
    -DFEATURE_doubleconversion=ON
    -DFEATURE_system_doubleconversion=ON
    -DFEATURE_glib=ON
    -DFEATURE_pcre2=ON
    -DFEATURE_system_pcre2=ON
    -DFEATURE_zlib=ON
    -DFEATURE_system_zlib=ON
    -DFEATURE_zstd=ON
    -DFEATURE_system_libb2=ON
    -DFEATURE_rpath=OFF
    -DFEATURE_relocatable=OFF
    -DFEATURE_icu=OFF
)

log() { echo "[qt-core] $*" >&2; }
# shellcheck source=../qt-recipes.sh
source "$sources"

qt_src=$(debian_source qt6-base-dev)
work=$cache_root/build-$recipe_hash
rm -rf "$work" "$out"
mkdir -p "$work" "$out"

# Debian's hardened flags, without debug information (nothing shipped keeps it) and without
# link-time optimisation, which would double the build's time for a few hundred kilobytes.
flags() { DEB_BUILD_MAINT_OPTIONS="hardening=+all optimize=-lto" dpkg-buildflags --get "$1" | sed -E "s/(^| )-g( |$)/\1/"; }
log "configuring Qt Core (source: $qt_src)"
CFLAGS=$(flags CFLAGS) CXXFLAGS=$(flags CXXFLAGS) CPPFLAGS=$(flags CPPFLAGS) LDFLAGS=$(flags LDFLAGS) \
    cmake -S "$qt_src" -B "$work/qt" -G Ninja -Wno-dev "${core_options[@]}" \
    >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log"; exit 1; }

build_at_low_priority "Qt Core" "$work/qt" "$work/build.log" Core
cp -L "$work/qt/lib/libQt6Core.so.6" "$library"
rm -rf "$work"
touch "$out/done"
log "done"
echo "$library"
