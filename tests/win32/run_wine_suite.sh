#!/usr/bin/env bash
# Runs the Qt Test suite of the Windows build under wine, with Qt's windows plug-in on a
# virtual X display: every tests/test_*.exe of the build, six at a time, each in a wine
# prefix of its own (a hard-linked copy of one made once), so that no test sees another's
# registry. The test programs that are not built for Windows are listed, with the reason, in
# tests/CMakeLists.txt; the test functions that are not run under wine, in not_under_wine.txt.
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
template=$build/wine-suite/prefix
export WINEPREFIX=$template
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine_env.sh
. "$here/wine_env.sh"
logs=$build/wine-suite/logs
prefixes=$build/wine-suite/prefixes
make_wine_prefix
rm -rf "$logs" "$prefixes" && mkdir -p "$logs" "$prefixes"
# The offscreen plug-in does not return under wine; the windows plug-in draws on the display.
export QT_QPA_PLATFORM=windows

# The functions of a test program that not_under_wine.txt lists.
functions_not_run() {
    awk -v t="$1" '$1 == t { print $2 }' "$here/not_under_wine.txt"
}

run_one() {
    local test=$1 name status started listed functions
    name=$(basename "$test" .exe)
    started=$(date +%s%N)
    export WINEPREFIX=$prefixes/$name
    cp -al "$template" "$WINEPREFIX"
    # Qt Test runs the functions named on its command line, or all of them when none is named.
    listed=$(wine "$test" -functions 2>/dev/null | tr -d '\r' | sed -n 's/()$//p')
    functions=()
    [ -z "$listed" ] || mapfile -t functions < <(grep -vxF -f <(functions_not_run "$name") <<<"$listed")
    if [ -n "$listed" ] && [ ${#functions[@]} = 0 ]; then
        echo 0 >"$logs/$name.status"
        echo "Totals: 0 passed, 0 failed (all listed in not_under_wine.txt)" >"$logs/$name.log"
        printf '%-28s %s\n' "$name" "not run (all listed in not_under_wine.txt)"
        rm -rf "$WINEPREFIX"
        return
    fi
    # A Windows program's own output does not reach wine's terminal: Qt Test writes its report
    # to a file instead.
    timeout 300 wine "$test" -o "Z:${logs//\//\\}\\$name.log,txt" "${functions[@]}" \
        >"$logs/$name.wine" 2>&1
    status=$?
    wineserver -k 2>/dev/null
    rm -rf "$WINEPREFIX"
    echo $status >"$logs/$name.status"
    printf '%-28s %s (%d ms)\n' "$name" "$([ $status = 0 ] && echo passed || echo "FAILED ($status)")" \
        $((($(date +%s%N) - started) / 1000000))
}
export -f run_one functions_not_run
export logs prefixes template here

mapfile -t tests < <(find "$build/tests" -maxdepth 1 -name 'test_*.exe' | sort)
[ ${#tests[@]} -gt 0 ] || { echo "no tests in $build/tests"; exit 1; }
# The slowest programs (one to three minutes each under wine) start first, so that none of
# them is left running alone at the end. They spend most of their time waiting for wine (the
# load stays near one with four running), so six run at a time on two cores.
slowest_first=(test_shortcut_editor test_commands test_tray test_main_window test_find_box
               test_batch_search test_interface_language test_options)
in_running_order() {
    local name test
    for name in "${slowest_first[@]}"; do
        [ ! -f "$build/tests/$name.exe" ] || echo "$build/tests/$name.exe"
    done
    for test in "${tests[@]}"; do
        [[ " ${slowest_first[*]} " == *" $(basename "$test" .exe) "* ]] || echo "$test"
    done
}
in_running_order | xargs -P 6 -I{} bash -c 'run_one "$1"' _ {}
failed=0
for test in "${tests[@]}"; do
    name=$(basename "$test" .exe)
    if [ "$(cat "$logs/$name.status")" != 0 ] || ! grep -q '^Totals: .* 0 failed' "$logs/$name.log"; then
        failed=$((failed + 1))
        echo "--- $name"
        grep -E '^(FAIL|QFATAL|QWARN|   Loc)|Totals' "$logs/$name.log" | head -n 30
    fi
done
echo "${#tests[@]} test programs under wine, $failed failed"
[ $failed = 0 ]
