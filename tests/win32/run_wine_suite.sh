#!/usr/bin/env bash
# Runs the Qt Test suite of the Windows build under wine, with Qt's windows plug-in on a
# virtual X display: every tests/test_*.exe of the build, two at a time, each in the same wine
# prefix. The tests that are not built for Windows are listed, with the reason, in
# tests/CMakeLists.txt.
# Usage: run_wine_suite.sh <Windows build folder> <Qt for Windows prefix>
set -uo pipefail

if [ "${1:-}" != --inside ]; then
    build=$(realpath "${1:?usage: run_wine_suite.sh <Windows build folder> <Qt prefix>}")
    qt=$(realpath "${2:?usage: run_wine_suite.sh <Windows build folder> <Qt prefix>}")
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24 -noreset" \
        bash "$0" --inside "$build" "$qt"
fi
build=$2
export KELDA_QT_WINDOWS=$3
export WINEPREFIX=$build/wine-suite/prefix
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine_env.sh
. "$here/wine_env.sh"
logs=$build/wine-suite/logs
make_wine_prefix
rm -rf "$logs" && mkdir -p "$logs"
# The offscreen plug-in does not return under wine; the windows plug-in draws on the display.
export QT_QPA_PLATFORM=windows

run_one() {
    local test=$1 name status started
    name=$(basename "$test" .exe)
    started=$(date +%s%N)
    # A Windows program's own output does not reach wine's terminal: Qt Test writes its report
    # to a file instead.
    timeout 300 wine "$test" -o "Z:${logs//\//\\}\\$name.log,txt" >"$logs/$name.wine" 2>&1
    status=$?
    echo $status >"$logs/$name.status"
    printf '%-28s %s (%d ms)\n' "$name" "$([ $status = 0 ] && echo passed || echo "FAILED ($status)")" \
        $((($(date +%s%N) - started) / 1000000))
}
export -f run_one
export logs

mapfile -t tests < <(find "$build/tests" -maxdepth 1 -name 'test_*.exe' | sort)
[ ${#tests[@]} -gt 0 ] || { echo "no tests in $build/tests"; exit 1; }
printf '%s\n' "${tests[@]}" | xargs -P 2 -I{} bash -c 'run_one "$1"' _ {}
failed=0
for test in "${tests[@]}"; do
    name=$(basename "$test" .exe)
    if [ "$(cat "$logs/$name.status")" != 0 ] || ! grep -q '^Totals: .* 0 failed' "$logs/$name.log"; then
        failed=$((failed + 1))
        echo "--- $name"
        grep -E '^(FAIL|QFATAL|QWARN|   Loc)|Totals' "$logs/$name.log" | head -n 30
    fi
done
wineserver -k 2>/dev/null
echo "${#tests[@]} test programs under wine, $failed failed"
[ $failed = 0 ]
