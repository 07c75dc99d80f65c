#!/usr/bin/env bash
# End-to-end check of the real program on a virtual X display with a window manager and a
# tray host: the window and the tray icon come up, the store is created beside the program
# and backed up once the program is idle, a second start leaves at once, minimising leaves
# the tray icon alone and a click on it brings the window back, the tray menu opens on a
# right click and its "退出" ends the program, with "min" = 1 the program starts with the
# icon alone until the icon is clicked, and closing the window ends the program. A second
# start and the global hotkey bring a window hidden in the tray back. The start reads no picture
# through an image format plug-in.
# Usage: run_e2e.sh <kelda binary> [screenshot path]. Exit code 77: tools missing (skip);
# with CI=true a missing tool fails the check instead (`make deps-test` installs them all).
set -u

if [ "${1:-}" != --inside ]; then
    binary=${1:?usage: run_e2e.sh <kelda binary> [screenshot path]}
    shot=${2:-$PWD/e2e-shot.png}
    for tool in Xvfb openbox trayer xdotool xwininfo xprop; do
        command -v "$tool" >/dev/null && continue
        if [ "${CI:-}" = true ]; then
            echo "FAIL: $tool is not installed"
            exit 1
        fi
        echo "SKIP: $tool is not installed"
        exit 77
    done
    exec timeout 60 bash "$0" --inside "$binary" "$shot"
fi

binary=$2
shot=$3
work=$(mktemp -d /tmp/kelda-e2e.XXXXXX)
pids=()

cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    xwininfo -root -tree 2>&1 | grep -v "has no name" | head -20
    exit 1
}

# shellcheck source=virtual_display.sh
. "$(dirname "$0")/virtual_display.sh"

# Nothing may touch the real home folder: every per-user location lies in the sandbox.
mkdir -p "$work/app" "$work/config" "$work/runtime" "$work/cache" "$work/home"
chmod 700 "$work/runtime"
cp "$binary" "$work/app/kelda"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache
export HOME=$work/home QT_QPA_PLATFORM=xcb
unset removedrive
kelda=$work/app/kelda
title='^kelda portable drive:'

main_window_shown() { xdotool search --onlyvisible --name "$title"; }
main_window() { xdotool search --name "$title" | head -1 | grep .; }
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# A window the window manager manages (shown or minimised) is in its client list; one the
# program has hidden is not.
managed() { xprop -root _NET_CLIENT_LIST | grep -qw "$(printf '0x%x' "$1")"; }
minimised() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
shown_and_not_minimised() { main_window_shown >/dev/null && ! minimised "$1"; }
tray_panel() { xdotool search --name '^panel$' | head -1 | grep .; }
# The program's icon is the kelda window embedded in the tray panel.
tray_icon() { xwininfo -tree -id "$(tray_panel)" | awk '/\("kelda" "KELDA"\)/ { print $1; exit }' | grep .; }
# The open tray menu: a visible kelda window named KELDA that is not the icon.
tray_menu() {
    local icon=$(($(tray_icon)))
    for window in $(xdotool search --onlyvisible --classname '^kelda$'); do
        [ "$window" != "$icon" ] && [ "$(xdotool getwindowname "$window")" = KELDA ] && return 0
    done
    return 1
}
click_icon() {
    eval "$(xdotool getwindowgeometry --shell "$(tray_icon)")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click "$1"
}

start_virtual_display "$work" || fail "Xvfb did not start"
display_pid=$virtual_display_pid
pids+=("$display_pid")
wait_for 5 xdotool getdisplaygeometry || fail "no X display"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
pids+=("$wm_pid")
wait_for 5 window_manager_running || fail "the window manager did not come up"
trayer --edge bottom --align right --widthtype request --height 24 --transparent false &
trayer_pid=$!
pids+=("$trayer_pid")
wait_for 5 tray_panel || fail "the tray host did not come up"

"$kelda" &
first=$!
pids+=("$first")
wait_for 10 main_window_shown || fail "the main window did not appear"
[ -f "$work/app/data/t_sc.dat" ] || fail "data/t_sc.dat was not created beside the program"
[ -f "$work/app/data/t_scg.dat" ] || fail "data/t_scg.dat was not created beside the program"
wait_for 10 tray_icon || fail "no tray icon in the tray host"
# Qt's own small pictures (the extension arrows, the clear button) come from the program's
# pack: up to here, nothing was read through an image format plug-in.
grep '/imageformats/' "/proc/$first/maps" && fail "the start loaded an image format plug-in"
backup_written() { ls "$work"/app/data/backup/*/t_sc.dat; }
wait_for 10 backup_written || fail "no backup in data/backup once the program was idle"

started=$SECONDS
timeout 10 "$kelda"
status=$?
[ "$status" -eq 0 ] || fail "the second start ended with $status"
((SECONDS - started <= 5)) || fail "the second start did not leave at once"
kill -0 "$first" 2>/dev/null || fail "the first instance ended at the second start"
[ "$(main_window_shown | wc -l)" -eq 1 ] || fail "the second start showed a window"

window=$(main_window)
xdotool windowminimize "$window"
wait_for 5 bash -c "! xdotool search --onlyvisible --name '$title'" ||
    fail "minimising did not take the window off the screen"
wait_for 5 bash -c "! xprop -root _NET_CLIENT_LIST | grep -qw $(printf '0x%x' "$window")" ||
    fail "the minimised window stayed with the window manager instead of the tray alone"
tray_icon >/dev/null || fail "the tray icon went away when the window was minimised"
click_icon 1
wait_for 5 shown_and_not_minimised "$window" || fail "a click on the tray icon did not restore the window"
managed "$window" || fail "the restored window is not managed by the window manager"

click_icon 3
wait_for 5 tray_menu || fail "a right click on the tray icon opened no menu"
if command -v import >/dev/null; then
    sleep 0.5
    import -window root "$shot" || fail "no screenshot"
    echo "screenshot: $shot"
fi
# The last menu item is "退出".
xdotool key Up Return
wait_for 5 bash -c "! kill -0 $first" || fail "the tray menu's 退出 did not end the program"
wait "$first"
status=$?
pids=("$display_pid" "$wm_pid" "$trayer_pid")
[ "$status" -eq 0 ] || fail "the program ended with $status"

mkdir -p "$XDG_CONFIG_HOME/kelda"
printf '[SOFTWARE]\nkelda\\min=1\n' >"$XDG_CONFIG_HOME/kelda/kelda.ini"
"$kelda" &
hidden=$!
pids+=("$hidden")
wait_for 10 tray_icon || fail "no tray icon at the hidden start"
sleep 1
main_window_shown >/dev/null && fail "min=1 showed the main window at start"
click_icon 1
wait_for 5 main_window_shown || fail "a click on the tray icon did not show the main window"

# Closing the window (Alt+F4 makes the window manager ask it to close) ends the program.
hidden_start=${pids[-1]}
xdotool windowactivate --sync "$(main_window)" key alt+F4
wait_for 5 bash -c "! kill -0 $hidden_start" || fail "closing the window did not end the program"
wait "$hidden_start"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status after its window was closed"

# A second start shows the window hidden in the tray, then leaves.
"$kelda" &
pids+=("$!")
wait_for 10 tray_icon || fail "no tray icon at the second hidden start"
sleep 1
main_window_shown >/dev/null && fail "min=1 showed the main window at the second hidden start"
timeout 10 "$kelda"
status=$?
[ "$status" -eq 0 ] || fail "the second start ended with $status"
wait_for 5 main_window_shown || fail "a second start did not show the window hidden in the tray"

# Ended without a word, the instance leaves its lock and socket behind; the next one takes
# them over. The global hotkey (Alt+Shift+K unless set otherwise) shows its hidden window.
kill -KILL "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null
"$kelda" &
pids+=("$!")
wait_for 10 tray_icon || fail "no tray icon at the third hidden start"
sleep 1
main_window_shown >/dev/null && fail "min=1 showed the main window at the third hidden start"
xdotool key alt+shift+k
wait_for 5 main_window_shown || fail "the global hotkey did not show the window"
echo "PASS"
