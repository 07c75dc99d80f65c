#!/usr/bin/env bash
# Cross-compiles the Win32 half of the platform layer with its Qt-free checks (mingw-w64) and
# runs them under wine in a throwaway prefix inside the given build folder. The application icon
# (kelda.ico, made by the CMake target kelda_app_icon) goes into the resources as in kelda.exe.
# Usage: tests/win32/wincheck.sh OUTPUT_FOLDER APP_ICON
set -euo pipefail
out=$(realpath -m "$1")
app_icon=$(realpath "$2")
cd "$(dirname "$0")/../.."

cxx=x86_64-w64-mingw32-g++
windres=x86_64-w64-mingw32-windres
flags=(-std=c++17 -O1 -Wall -Wextra -Werror -static -Icore/platform -Itests/win32 -I"$out")
platform_sources=(core/platform/*Win32.cpp core/platform/SystemPlatform.cpp core/platform/HotKeyText.cpp
                  core/platform/PeIconReader.cpp core/platform/EnvironmentVariables.cpp)

export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all
# No .NET or HTML engine to install, no menu entries written into the home folder.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"

[ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
rm -rf "$out"
mkdir -p "$out/fixture"
cp "$app_icon" "$out/kelda.ico"

# The version header of the real resource script, as CMake would configure it.
version=$(sed -n 's/^project(kelda VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
IFS=. read -r major minor patch tweak <<<"$version"
sed -e "s/@PROJECT_VERSION_MAJOR@/$major/" -e "s/@PROJECT_VERSION_MINOR@/$minor/" \
    -e "s/@PROJECT_VERSION_PATCH@/$patch/" -e "s/@PROJECT_VERSION_TWEAK@/$tweak/" \
    -e "s/@PROJECT_VERSION@/$version/" resources/kelda_version.h.in >"$out/kelda_version.h"

echo "Building the fixture program and the checks with $cxx"
g++ -std=c++17 -Wall -Wextra -Werror -Iresources tests/win32/MakeFixtureIcon.cpp \
    -o "$out/make-fixture-icon"
"$out/make-fixture-icon" "$out/fixture.ico"
$windres -I"$out" tests/win32/LaunchProbe.rc -o "$out/probe-resources.o"
$cxx "${flags[@]}" tests/win32/LaunchProbe.cpp "$out/probe-resources.o" -lshell32 \
    -o "$out/fixture/probe.exe"
$windres -I"$out" resources/kelda.rc -o "$out/kelda-resources.o"
# A program carrying nothing but kelda.exe's resources, for the icon case.
$cxx "${flags[@]}" tests/win32/ResourceCarrier.cpp "$out/kelda-resources.o" \
    -o "$out/fixture/resources.exe"
$cxx "${flags[@]}" tests/win32/WinCheck.cpp tests/win32/WinTestSupport.cpp \
    "${platform_sources[@]}" "$out/kelda-resources.o" \
    -lshell32 -luser32 -lgdi32 -ladvapi32 -lversion -lole32 -luuid -o "$out/wincheck.exe"

echo "Creating the wine prefix $WINEPREFIX"
wine wineboot --init >/dev/null 2>&1
# The null display driver: windows without an X server, so the broadcast has receivers.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
wineserver -w

# Links as a stick written on Linux may carry them, each naming what lies outside: a backup
# folder, a link inside a backup, autorun.inf, a link inside folders to be deleted. Wine shows
# a Unix link to a folder as a reparse point, as Windows shows its own links; a link to a file
# it shows as that file (and deletes that file through it), which Windows never does: a file
# link there is a reparse point, deleted as itself. So inside the trees only folder links.
links=$out/links
mkdir -p "$links/outside" "$links/backup/2026-01-01_00-00-00" "$links/drive" \
    "$links/tree/deleted" "$links/tree/held"
echo -n keep >"$links/outside/keep.txt"
echo -n profile >"$links/outside/profile.txt"
ln -s "$links/outside" "$links/backup/x.partial"
ln -s "$links/outside" "$links/backup/2026-01-01_00-00-00/inner"
echo -n x >"$links/backup/2026-01-01_00-00-00/t_sc.dat"
ln -s "$links/outside/profile.txt" "$links/drive/autorun.inf"
for tree in deleted held; do
    echo -n x >"$links/tree/$tree/a.exe"
    ln -s "$links/outside" "$links/tree/$tree/folder-link"
done

status=0
timeout 150 wine "$out/wincheck.exe" || status=$?
wineserver -k 2>/dev/null || true
exit $status
