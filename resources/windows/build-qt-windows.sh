#!/bin/bash
# Qt for Windows (and the static SQLite under its driver), cross-compiled with mingw-w64 from
# Debian's own source packages, the same version as the host's Qt tools (which the cross build
# runs). The result lands in a cache keyed by this recipe's content, so a machine builds it
# once and a changed recipe builds again.
#
# usage: build-qt-windows.sh            builds if needed, prints the Qt prefix last
#        build-qt-windows.sh --prefix   prints the Qt prefix the recipe would use, builds nothing
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache_root=${KELDA_CACHE:-/var/cache/kelda}
toolchain=$here/mingw-toolchain.cmake
sources=$here/../qt-recipes.sh
recipe_hash=$(cat "$0" "$toolchain" "$sources" | sha256sum | cut -c1-16)
out=$cache_root/qt-windows-$recipe_hash
qt_prefix=$out/qt
sqlite_dir=$out/sqlite

if [ "${1:-}" = --prefix ]; then
    echo "$qt_prefix"
    exit 0
fi
if [ -f "$out/done" ]; then
    echo "$qt_prefix"
    exit 0
fi

# The Qt configure options, all in one place: only what KELDA loads.
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DQT_BUILD_MANUAL_TESTS=OFF
    -DFEATURE_gui=ON
    -DFEATURE_widgets=ON
    -DFEATURE_sql=ON
    -DFEATURE_sql_sqlite=ON
    -DFEATURE_system_sqlite=ON
    -DFEATURE_sql_odbc=OFF
    -DFEATURE_sql_psql=OFF
    -DFEATURE_sql_mysql=OFF
    -DFEATURE_sql_oci=OFF
    -DFEATURE_sql_db2=OFF
    -DFEATURE_sql_ibase=OFF
    -DFEATURE_testlib=ON
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_dynamicgl=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_direct2d=OFF
    # Qt builds its DirectWrite font database only with Direct2D; without this the windows
    # plug-in asks for it anyway and does not link. GDI draws the fonts.
    -DFEATURE_directwrite3=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_style_windows=ON
    -DFEATURE_style_windowsvista=ON
    -DFEATURE_style_fusion=ON
)

log() { echo "[qt-windows] $*" >&2; }
# shellcheck source=../qt-recipes.sh
source "$sources"

qt_src=$(debian_source qt6-base-dev)
sqlite_src=$(debian_source libsqlite3-0)
work=$cache_root/build-$recipe_hash
rm -rf "$work" "$out"
mkdir -p "$work" "$sqlite_dir/include" "$sqlite_dir/lib"
# Nothing from the host's pkg-config may reach a Windows build.
export PKG_CONFIG_LIBDIR=/nonexistent PKG_CONFIG_PATH=

# SQLite: the amalgamation made with the package's own tools (they need tclsh), then
# cross-compiled to a static library that the Qt driver links in.
log "making the SQLite amalgamation"
(cd "$work" && mkdir sqlite && cd sqlite && "$sqlite_src/configure" --disable-tcl >/dev/null &&
    make -s sqlite3.c >/dev/null)
log "cross-compiling SQLite"
x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=0 \
    -c "$work/sqlite/sqlite3.c" -o "$work/sqlite/sqlite3.o"
x86_64-w64-mingw32-ar rcs "$sqlite_dir/lib/libsqlite3.a" "$work/sqlite/sqlite3.o"
cp "$work/sqlite/sqlite3.h" "$work/sqlite/sqlite3ext.h" "$sqlite_dir/include/"

log "configuring Qt (source: $qt_src)"
cmake -S "$qt_src" -B "$work/qt" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DSQLite3_INCLUDE_DIR="$sqlite_dir/include" \
    -DSQLite3_LIBRARY="$sqlite_dir/lib/libsqlite3.a" \
    "${qt_options[@]}" >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log"; exit 1; }
grep -E '^(Qt Gui|Qt Widgets|Qt Sql|  SQLite|  Using system SQLite|  Windows|  Offscreen)' "$work/configure.log" >&2 || true

build_at_low_priority Qt "$work/qt" "$work/build.log"
log "installing Qt into $qt_prefix"
cmake --install "$work/qt" >/dev/null
rm -rf "$work"
touch "$out/done"
log "done"
echo "$qt_prefix"
