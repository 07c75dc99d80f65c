#!/usr/bin/env bash
# The Windows folder end to end under wine, as a user drives it, on a virtual X display with a
# window manager. The folder lies on a drive letter of its own (K:, a wine
# drive mapping of a test folder): the first start makes K:\KELDA\data\ and shows its title; a
# category and a shortcut are made through the real dialogs, the program's path turned into
# %removedrive%\... by the replace button; the shortcut starts a small Windows program in its
# own folder with its parameters; the options write K:\autorun.inf and set and clear the Run
# value; a second start raises the first and ends with 0; a list changed on Linux with
# %removedrive%/ paths launches; with the settings on the drive a session leaves nothing in
# the registry; a damaged table is refused and left byte-identical.
# Screenshots of the main window, a dialog and the tray menu, in Chinese and in English, go
# to <work folder>/wine-e2e/shots/.
# Usage: run_wine_e2e.sh <KELDA-windows folder> <work folder>
set -u

if [ "${1:-}" != --inside ]; then
    dist=$(realpath "${1:?usage: run_wine_e2e.sh <KELDA-windows folder> <work folder>}")
    work=$(realpath -m "${2:?usage: run_wine_e2e.sh <KELDA-windows folder> <work folder>}")
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24 -noreset" \
        timeout 900 bash "$0" --inside "$dist" "$work/wine-e2e"
fi

dist=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$work/prefix
# No KELDA_QT_WINDOWS: kelda.exe must find every DLL in its own folder.
unset KELDA_QT_WINDOWS
# shellcheck source=wine_env.sh
. "$here/wine_env.sh"
stick=$work/stick
shots=$work/shots
kelda='K:\KELDA\kelda.exe'
title='kelda portable drive:K'
pids=()

cleanup() {
    wineserver -k 2>/dev/null
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    import -window root "$shots/failure.png" 2>/dev/null && echo "screen: $shots/failure.png"
    xwininfo -root -tree 2>&1 | grep -v "has no name" | head -20
    exit 1
}

# shellcheck source=../e2e/wait_for.sh
. "$here/../e2e/wait_for.sh"

shot() {
    sleep 1
    import -window root "$shots/$1.png" || fail "no screenshot $1"
    echo "screenshot: $shots/$1.png"
}

main_window() { xdotool search --onlyvisible --name "^$title\$" | head -1 | grep .; }
# A window of the program other than the main one, by its title.
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -1 | grep .; }
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# With no X tray host on the display, wine shows the notification area in a window of its own,
# drawn by its explorer.exe. Docked into an X tray host (trayer), wine's icon was now and then
# never drawn and did not answer a click; this window always does.
tray_window() { window_named 'Wine System Tray'; }

# "x y width height" of a window on the screen. xdotool's own geometry counts the window
# manager's frame twice for wine's windows; xwininfo's absolute corner is the client area's.
window_box() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                             /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# click WINDOW X Y [BUTTON]: a click at a point of the window's client area.
click() {
    local x y width height
    # Without an id xwininfo would wait for a click of its own.
    [ -n "$1" ] || fail "no window to click"
    read -r x y width height < <(window_box "$1")
    xdotool mousemove $((x + $2)) $((y + $3)) click "${4:-1}"
}

# The id that a lookup ("main_window", "window_named TITLE") prints, asked again until it
# answers: xdotool misses a window now and then while wine maps another.
found_window() {
    local attempt
    for attempt in $(seq 50); do
        "$@" && return
        sleep 0.2
    done
    return 1
}

# A click in the main window's client area.
click_main() {
    local id
    id=$(found_window main_window) || fail "no main window titled '$title' to click"
    click "$id" "$1" "$2"
}

# Gives a newly shown window of the program the keyboard: a click on its inert top-left
# margin (wine does not always hand a new window the focus by itself).
focus_window() {
    local id
    id=$(found_window window_named "$1") || fail "no window titled '$1'"
    click "$id" 4 4
    sleep 1
}

# A click on the first icon of wine's tray window, raised first: the centre of its first 16x16
# place (one such place per icon, from the window's left edge).
click_icon() {
    local window
    window=$(tray_window) || fail "no tray window 'Wine System Tray'"
    xdotool windowraise "$window"
    click "$window" 10 10 "$1"
}

# The toolbar buttons' centres in the main window's client area: the menu bar above them,
# then "新建" (category) and, after "删除" and a divider, "新建" (shortcut).
toolbar_y=39
new_category_x=36
new_shortcut_x=183
options_x=625

# A sum of the screen's top-left corner: the tray window lies there and its menu opens below it.
menu_corner_sum() { import -window root -crop 320x260+0+0 png:- | md5sum; }

# Opens the tray menu with a right click on the icon; true when the menu changed that corner.
# The pointer then leaves for the far corner, so that only the menu can change it.
open_tray_menu() {
    local before
    xdotool mousemove 1000 740
    sleep 2
    before=$(menu_corner_sum)
    click_icon 3
    xdotool mousemove 1000 740
    sleep 2
    [ "$(menu_corner_sum)" != "$before" ]
}

# Opens the tray menu, shoots it and closes it.
tray_menu_shot() {
    local attempt
    for attempt in 1 2 3; do
        if open_tray_menu; then
            shot "$1"
            xdotool key Escape
            return
        fi
    done
    fail "the tray menu did not open"
}

start_kelda() {
    wine "$kelda" >>"$work/kelda.log" 2>&1 &
    kelda_pid=$!
    pids+=("$kelda_pid")
}

# Ends the running program with the file menu's "退出" / "Exit" (Ctrl+Q), after a click on
# the status bar gives the window the keyboard (wine does not always hand it over at once).
quit_kelda() {
    local attempt
    for attempt in 1 2 3; do
        click_main 400 590
        sleep 1
        xdotool key ctrl+q
        if wait_for 10 bash -c "! kill -0 $kelda_pid"; then
            wait "$kelda_pid"
            return
        fi
    done
    fail "Ctrl+Q did not end the program"
}

# A second start: it must raise the running window and leave with 0 at once.
second_start() {
    local started=$SECONDS status
    timeout 30 wine "$kelda" >>"$work/kelda.log" 2>&1
    status=$?
    [ "$status" -eq 0 ] || fail "the second start ended with $status"
    ((SECONDS - started <= 15)) || fail "the second start did not leave at once"
    kill -0 "$kelda_pid" 2>/dev/null || fail "the first instance ended at the second start"
}

# Starts the first shortcut the find box finds for `text` (a second start puts the focus
# there), then waits for the probe's record.
launch_through_find() {
    rm -f "$stick/Apps/Probe/launched.txt"
    second_start
    wait_for 10 main_window || fail "the second start did not show the window"
    sleep 1
    xdotool type --delay 50 "$1"
    xdotool key Return
    wait_for 20 test -f "$stick/Apps/Probe/launched.txt" || fail "the probe did not start for '$1'"
}

reg_query_run() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v kelda 2>/dev/null |
        tr -d '\r' | grep -i 'kelda'
}

rm -rf "$work"
mkdir -p "$stick/Apps/Probe" "$shots"
echo "Building the probe program and the wine prefix $WINEPREFIX"
x86_64-w64-mingw32-g++-posix -std=c++17 -O1 -static "$here/LaunchProbe.cpp" -lshell32 \
    -o "$stick/Apps/Probe/probe.exe" || fail "cannot build the probe"
make_wine_prefix
ln -s "$stick" "$WINEPREFIX/dosdevices/k:"
cp -r "$dist" "$stick/KELDA"
rm -rf "$stick/KELDA/data"

wait_for 5 xdotool getdisplaygeometry || fail "no X display"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=("$!")
wait_for 5 window_manager_running || fail "the window manager did not come up"

# --- first start, in Chinese
start_kelda
wait_for 60 main_window || fail "no main window titled '$title'"
[ -f "$stick/KELDA/data/t_sc.dat" ] || fail "K:\\KELDA\\data\\t_sc.dat was not made"
[ -f "$stick/KELDA/data/t_scg.dat" ] || fail "K:\\KELDA\\data\\t_scg.dat was not made"
wait_for 20 tray_window || fail "no tray window 'Wine System Tray'"
shot main-zh

# A category through its dialog: a name, the first picture, OK.
click_main "$new_category_x" "$toolbar_y"
wait_for 10 window_named '快速启动分类' || fail "the new category dialog did not open"
focus_window '快速启动分类'
xdotool key ctrl+a
xdotool type --delay 50 'Tools'
xdotool key Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^快速启动分类\$'" ||
    fail "the new category dialog did not close"

# A shortcut through its dialog: name, program, parameters, then the replace button.
click_main "$new_shortcut_x" "$toolbar_y"
wait_for 10 window_named '新建快速启动项目' || fail "the new shortcut dialog did not open"
focus_window '新建快速启动项目'
xdotool key Tab
xdotool type --delay 50 'Probe'
xdotool key Tab
xdotool type --delay 50 'K:\Apps\Probe\probe.exe'
xdotool key Tab Tab
xdotool type --delay 50 'alpha beta'
xdotool key Tab space
shot dialog-zh
xdotool key Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^新建快速启动项目\$'" ||
    fail "the new shortcut dialog did not close"
wait_for 10 grep -aq '%removedrive%\\Apps\\Probe\\probe.exe' "$stick/KELDA/data/t_sc.dat" ||
    fail "the stored path is not %removedrive%\\Apps\\Probe\\probe.exe"

# The shortcut starts the probe in its own folder with its parameters.
launch_through_find probe
printf 'K:\\Apps\\Probe\nalpha\nbeta\n' | cmp -s - "$stick/Apps/Probe/launched.txt" ||
    fail "the probe recorded $(tr '\n' '|' <"$stick/Apps/Probe/launched.txt") instead of its folder and parameters"

# The options through the toolbar's "设置" / "Options", in the session's language.
options() {
    click_main "$options_x" "$toolbar_y"
    wait_for 10 window_named "$1" || fail "the options titled '$1' did not open"
    focus_window "$1"
}
# The focus starts on "Windows启动时运行"; the autorun.inf button comes after the other two
# boxes, the language and the drive; its message box goes with Return, the next Return is OK.
options '设置'
xdotool key space
shot options-zh
xdotool key Tab Tab Tab Tab Tab space
wait_for 10 test -f "$stick/autorun.inf" || fail "K:\\autorun.inf was not written"
grep -qi 'KELDA\\kelda.exe' "$stick/autorun.inf" || fail "autorun.inf does not name KELDA\\kelda.exe"
sleep 1
xdotool key Return
sleep 1
xdotool key Return
wait_for 10 reg_query_run || fail "the Run value kelda was not set"
reg_query_run | grep -qi 'K:\\KELDA\\kelda.exe' || fail "the Run value does not name K:\\KELDA\\kelda.exe"
options '设置'
xdotool key space Return
sleep 2
reg_query_run && fail "the Run value kelda stayed after run at start was cleared"

# The tray menu with the category's submenu.
tray_menu_shot tray-zh
quit_kelda

# --- a list changed on Linux: the shortcut's path written with /, as Linux writes it
python3 - "$stick/KELDA/data/t_sc.dat" <<'EOF' || fail "cannot change the list on Linux"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE t_sc SET FileName = '%removedrive%/Apps/Probe/probe.exe',"
           " Parameters = 'from linux', SCTEXT = 'Linux probe'")
db.commit()
EOF
start_kelda
wait_for 60 main_window || fail "no main window with the list changed on Linux"
launch_through_find linux
printf 'K:\\Apps\\Probe\nfrom\nlinux\n' | cmp -s - "$stick/Apps/Probe/launched.txt" ||
    fail "the Linux list's shortcut recorded $(tr '\n' '|' <"$stick/Apps/Probe/launched.txt")"
quit_kelda

# --- the same in English (the language is read at start)
wine reg add 'HKLM\Software\kelda' /v language /d en /f >/dev/null
start_kelda
wait_for 60 main_window || fail "no main window in English"
shot main-en
options Options
shot options-en
xdotool key Escape
tray_menu_shot tray-en
quit_kelda

# --- no trace on the host: the earlier sessions left the language and the drive variable in
# the registry. Turning "Keep settings on the drive" on in the options (and saying yes) moves
# them into K:\KELDA\data\kelda.ini; then a whole session (a launch, the options, the end)
# and a start from another drive letter write nothing to the registry, and the settings come
# back from the stick.
host_traces() {
    local key
    for key in 'HKLM\Software\kelda' 'HKCU\Software\kelda'; do
        wine reg query "$key" 2>/dev/null | tr -d '\r' | grep -i 'REG_'
    done
    wine reg query 'HKCU\Environment' /v removedrive 2>/dev/null | tr -d '\r' | grep -i 'REG_'
}
[ -n "$(host_traces)" ] || fail "the earlier sessions left nothing in the registry to move"
start_kelda
wait_for 60 main_window || fail "no main window before the settings move to the drive"
# The focus starts on "Run when Windows starts"; the third box keeps the settings on the drive.
options Options
xdotool key Tab Tab space
sleep 1
xdotool key Return
wait_for 10 window_named 'Confirm' || fail "turning the settings on the drive on asked nothing"
focus_window 'Confirm'
xdotool key Return
sleep 2
traces=$(host_traces)
[ -z "$traces" ] || fail "the settings were not moved off the registry: $traces"
grep -q 'portable=1' "$stick/KELDA/data/kelda.ini" || fail "portable=1 is not in kelda.ini"
grep -q 'language=en' "$stick/KELDA/data/kelda.ini" || fail "the language did not move to kelda.ini"
launch_through_find linux
options Options
xdotool key Return
sleep 2
quit_kelda
traces=$(host_traces)
[ -z "$traces" ] || fail "the no-trace session wrote to the registry: $traces"
grep -qi 'removedrive=K:' "$stick/KELDA/data/kelda.ini" ||
    fail "the drive was not recorded in K:\\KELDA\\data\\kelda.ini"

# The stick comes back as L:: the English settings come from the stick, the drive bar says
# that %removedrive% still stands for K: (recorded in the file), and its "Use the current
# drive" records L: there; the registry stays empty.
rm "$WINEPREFIX/dosdevices/k:"
ln -s "$stick" "$WINEPREFIX/dosdevices/l:"
kelda='L:\KELDA\kelda.exe'
start_kelda
wait_for 60 main_window || fail "no main window titled '$title' from drive L:"
use_current_drive_x=640
drive_bar_y=129
click_main "$use_current_drive_x" "$drive_bar_y"
title='kelda portable drive:L'
wait_for 10 main_window || fail "the drive bar's button did not make the title '$title'"
grep -qi 'removedrive=L:' "$stick/KELDA/data/kelda.ini" ||
    fail "the drive bar did not record L: in kelda.ini"
options Options
xdotool key Escape
quit_kelda
traces=$(host_traces)
[ -z "$traces" ] || fail "the start from drive L: wrote to the registry: $traces"
rm "$WINEPREFIX/dosdevices/l:"
ln -s "$stick" "$WINEPREFIX/dosdevices/k:"
kelda='K:\KELDA\kelda.exe'

# --- a damaged table: refused, and left as it was
printf 'this is no table' | dd of="$stick/KELDA/data/t_sc.dat" bs=1 seek=0 conv=notrunc 2>/dev/null
before=$(sha256sum <"$stick/KELDA/data/t_sc.dat")
start_kelda
sleep 15
shot damaged-en
wineserver -k 2>/dev/null
wait "$kelda_pid" 2>/dev/null
[ "$(sha256sum <"$stick/KELDA/data/t_sc.dat")" = "$before" ] || fail "the damaged table was changed"
echo "PASS"
