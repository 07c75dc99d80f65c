#!/usr/bin/env bash
# The Windows start-up figure: kelda.exe from the Windows folder under wine, against the empty
# Qt window built the same way (kelda_bench_empty_window.exe, copied into the same folder so it
# loads the same DLLs and plug-ins), alternating, in one run, on a virtual X display with Qt's
# windows plug-in. Both read the hook KELDA_QUIT_WHEN_IDLE and leave once the window is shown
# and the loop is idle; each start is timed from outside, exec to exit. One untimed start of
# each comes first (it makes data\ and records the drive; wine loads its own DLLs).
# Usage: wine_startup.sh <KELDA-windows folder> <Windows build folder> [rounds]
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    dist=$(realpath "${1:?usage: wine_startup.sh <KELDA-windows folder> <Windows build folder> [rounds]}")
    build=$(realpath "${2:?usage: wine_startup.sh <KELDA-windows folder> <Windows build folder> [rounds]}")
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24 -noreset" \
        bash "$0" --inside "$dist" "$build" "${3:-10}"
fi
dist=$2
build=$3
rounds=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$build/wine-bench
export WINEPREFIX=$work/prefix
unset KELDA_QT_WINDOWS
# shellcheck source=../tests/win32/wine_env.sh
. "$here/../tests/win32/wine_env.sh"
export QT_QPA_PLATFORM=windows

rm -rf "$work"
mkdir -p "$work"
make_wine_prefix
cp -r "$dist" "$work/KELDA"
rm -rf "$work/KELDA/data"
install -m 755 "$build/bench/kelda_bench_empty_window.exe" "$work/KELDA/"
x86_64-w64-mingw32-strip --strip-unneeded "$work/KELDA/kelda_bench_empty_window.exe"

# Milliseconds from exec to exit of one start.
timed() {
    local started
    started=$(date +%s%N)
    KELDA_QUIT_WHEN_IDLE=1 timeout 60 wine "$work/KELDA/$1" >/dev/null 2>&1
    echo $((($(date +%s%N) - started) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

timed kelda.exe >/dev/null
timed kelda_bench_empty_window.exe >/dev/null
kelda_times=()
empty_times=()
for ((round = 0; round < rounds; round++)); do
    # Alternating which goes first, as the Linux figures do.
    if ((round % 2 == 0)); then
        kelda_times+=("$(timed kelda.exe)")
        empty_times+=("$(timed kelda_bench_empty_window.exe)")
    else
        empty_times+=("$(timed kelda_bench_empty_window.exe)")
        kelda_times+=("$(timed kelda.exe)")
    fi
done
wineserver -k 2>/dev/null || true
kelda_ms=$(printf '%s\n' "${kelda_times[@]}" | median)
empty_ms=$(printf '%s\n' "${empty_times[@]}" | median)
echo "start-up under wine, median of $rounds (load average $(cut -d' ' -f1 /proc/loadavg)):"
echo "  kelda.exe                      $kelda_ms ms   (${kelda_times[*]})"
echo "  kelda_bench_empty_window.exe   $empty_ms ms   (${empty_times[*]})"
awk -v k="$kelda_ms" -v e="$empty_ms" 'BEGIN { printf "  ratio                          %.2f x\n", k / e }'
