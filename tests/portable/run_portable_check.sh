#!/usr/bin/env bash
# The portable folder on a Linux machine without Qt and without CJK fonts: a minimal Debian 12
# root (mmdebstrap, minbase) holding only what every desktop has: glibc, the X client, GL,
# message bus, GLib and font-configuration libraries and one Latin font. It is made once and
# kept in <cache>. Each start gets a mount namespace of its own: a fresh tmpfs as the root's
# /tmp, and another as the "stick" at /media/stick onto which the folder is copied; the X
# server runs outside.
# Checks: the root has no Qt and no CJK font; every library of the folder resolves inside it
# (the GTK theme's own toolkit excepted); KELDA starts from the stick, makes data/ beside
# itself and shows its window, whose title names the stick by its mount point; its Chinese
# menu and toolbar texts are drawn with the carried font: with that font taken away the same
# window shows empty boxes instead; a list on the stick starts a program on the stick, found by
# typing its name, in its own folder with its parameters.
# Usage: run_portable_check.sh <portable folder> <cache folder>
set -euo pipefail

dist=$(realpath "${1:?usage: run_portable_check.sh <portable folder> <cache folder>}")
cache=$(realpath -m "${2:?usage: run_portable_check.sh <portable folder> <cache folder>}")
root=$cache/root
root_packages=libx11-6,libx11-xcb1,libxcb1,libgl1,libegl1,libopengl0,libfontconfig1,fontconfig,fonts-dejavu-core,libwayland-client0,libwayland-cursor0,libwayland-egl1,libdbus-1-3,libglib2.0-0
title='^kelda portable drive:'
pids=()

fail() {
    echo "FAIL: $*"
    exit 1
}

cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap cleanup EXIT

for tool in mmdebstrap unshare chroot Xvfb xdotool import compare convert desktop-file-validate \
    sqlite3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (make deps-portable-check)"
done
[ -x "$dist/kelda" ] || fail "no program in $dist (make portable)"

# shellcheck source=../e2e/virtual_display.sh
. "$(dirname "$0")/../e2e/virtual_display.sh"

# Debian's main archive as this machine's apt is configured to reach it.
debian_mirror() {
    local uri
    uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources \
              2>/dev/null |
          sed -n -e 's/^URIs:[[:space:]]*//p' -e 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?//p' |
          tr ' ' '\n' | grep -E '^https?://.*/debian/?$' | head -1 || true)
    echo "${uri:-http://deb.debian.org/debian}"
}

# The root is kept for as long as it was made from the same list of packages.
make_root() {
    [ "$(cat "$root/.kelda-root-ready" 2>/dev/null)" = "$root_packages" ] && return 0
    echo "Making the minimal root (kept in $root)"
    rm -rf "$root" "$root.new"
    mkdir -p "$cache"
    # Its own mount namespace: nothing it mounts can outlive it.
    unshare --mount --propagation private \
        mmdebstrap --quiet --variant=minbase --mode=root --include="$root_packages" \
        bookworm "$root.new" "$(debian_mirror)" || fail "could not make the minimal root"
    echo "$root_packages" >"$root.new/.kelda-root-ready"
    mv "$root.new" "$root"
}

# in_root MODE COMMAND...: runs COMMAND inside the root with the folder on the stick. MODE
# "without-font" takes the folder's fonts away first; "with-list" puts the list and the
# program of make_list on the stick too. The last command replaces the shell, so the
# caller's $! is the program itself.
in_root() {
    local fonts=$1
    shift
    exec unshare --mount --propagation private bash -c '
        set -e
        root=$1 dist=$2 fonts=$3 list=$4
        shift 4
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o size=16m none "$root/tmp"
        mkdir -p "$root/tmp/.X11-unix" "$root/media/stick"
        mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
        mount -t tmpfs -o size=256m none "$root/media/stick"
        cp -a "$dist" "$root/media/stick/KELDA"
        [ "$fonts" != without-font ] || rm -rf "$root/media/stick/KELDA/fonts"
        [ "$fonts" != with-list ] || cp -a "$list/." "$root/media/stick/"
        exec chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
            XDG_CONFIG_HOME=/tmp/config XDG_RUNTIME_DIR=/tmp/runtime DISPLAY="$DISPLAY" "$@"
    ' in_root "$root" "$dist" "$fonts" "$list" "$@"
}

# A list as a user makes it, in the tables KELDA keeps: one category with one shortcut to a
# program on the stick, stored with the drive variable. The program writes where it ran and
# its parameters on the stick.
list=$cache/list
make_list() {
    rm -rf "$list"
    mkdir -p "$list/KELDA/data" "$list/Apps/Probe"
    printf '#!/bin/sh\necho "$PWD $*" >/media/stick/launched.txt\n' >"$list/Apps/Probe/probe"
    chmod 755 "$list/Apps/Probe/probe"
    sqlite3 "$list/KELDA/data/t_scg.dat" "CREATE TABLE t_scg (groupindex INTEGER,
        groupname TEXT NOT NULL COLLATE BINARY PRIMARY KEY, imageindex INTEGER);
        INSERT INTO t_scg VALUES (1, '工具', 3);"
    sqlite3 "$list/KELDA/data/t_sc.dat" "CREATE TABLE t_sc (ShortCutGroupName TEXT, SCTEXT TEXT,
        FileName TEXT NOT NULL COLLATE BINARY PRIMARY KEY, Parameters TEXT, FICON BLOB);
        INSERT INTO t_sc VALUES ('工具', '探针 probe', '%removedrive%/Apps/Probe/probe',
                                 'alpha beta', NULL);"
}

make_root
[ -z "$(find "$root/usr/lib" "$root/lib" -name 'libQt6*' -print -quit 2>/dev/null)" ] ||
    fail "the root has Qt"
chinese_fonts=$(chroot "$root" fc-list :lang=zh-cn family)
[ -z "$chinese_fonts" ] || fail "the root has CJK fonts: $chinese_fonts"
desktop-file-validate "$dist/kelda.desktop" || fail "kelda.desktop is not a valid desktop entry"

# Every library and plug-in resolves inside the root from the folder or the root's own. The
# program's run path serves them all once it runs; ldd, given them alone, is told the same.
missing=$(in_root with-font bash -c '
    cd /media/stick/KELDA
    for file in kelda lib/* plugins/*/*; do
        LD_LIBRARY_PATH=$PWD/lib ldd "$file" |
            sed -n "s|^[[:space:]]*\(.*\) => not found|$file: \1|p"
    done')
missing=$(grep -v -E '^plugins/platformthemes/libqgtk3\.so: lib(gtk|gdk|pango|gdk_pixbuf|cairo|atk)' \
          <<<"$missing" || true)
[ -z "$missing" ] || fail "libraries not found inside the root:
$missing"

start_virtual_display "$cache" || fail "Xvfb did not start"
pids+=("$virtual_display_pid")

main_window() { xdotool search --onlyvisible --name "$title" | head -1 | grep .; }

# start_and_shoot FONTS SHOT: starts KELDA from the stick, waits for its window, checks the
# data folder beside it, saves a picture of the window, ends it.
start_and_shoot() {
    local fonts=$1 shot=$2 log=$cache/kelda-$1.log window name program
    in_root "$fonts" /media/stick/KELDA/kelda >"$log" 2>&1 &
    program=$!
    pids+=("$program")
    wait_for 20 main_window || { cat "$log"; fail "the window did not appear ($fonts)"; }
    [ -f "/proc/$program/root/media/stick/KELDA/data/t_sc.dat" ] ||
        fail "data/ was not made beside the program on the stick ($fonts)"
    window=$(main_window)
    name=$(xdotool getwindowname "$window")
    [ "$name" = "kelda portable drive:/media/stick" ] ||
        fail "the title names \"$name\", not the stick's mount point ($fonts)"
    sleep 0.5 # the first paint
    import -window "$window" "$shot" || fail "no screenshot ($fonts)"
    # What the running program maps from its folder, against what the folder carries.
    sed -n 's|.*/media/stick/KELDA/||p' "/proc/$program/maps" | sort -u >"$cache/mapped-$fonts.txt"
    kill "$program"
    wait "$program" 2>/dev/null || true
}

start_and_shoot with-font "$cache/shot-with-font.png"
start_and_shoot without-font "$cache/shot-without-font.png"

# The list on the stick: the program's name typed into the find box, which has the keyboard
# at start, and Enter start the program.
launch_from_list() {
    local log=$cache/kelda-with-list.log program window launched
    make_list
    in_root with-list /media/stick/KELDA/kelda >"$log" 2>&1 &
    program=$!
    pids+=("$program")
    wait_for 20 main_window || { cat "$log"; fail "the window did not appear (with a list)"; }
    window=$(main_window)
    launched=/proc/$program/root/media/stick/launched.txt
    xdotool windowfocus --sync "$window"
    xdotool type --delay 50 probe
    sleep 0.5 # the find fills the list
    xdotool key Return
    wait_for 10 test -s "$launched" || { cat "$log"; fail "typing the name and Enter started nothing"; }
    [ "$(cat "$launched")" = "/media/stick/Apps/Probe alpha beta" ] ||
        fail "the program ran as \"$(cat "$launched")\", not in its folder with its parameters"
    kill "$program"
    wait "$program" 2>/dev/null || true
}
launch_from_list
(cd "$dist" && find kelda lib plugins fonts -type f | sort) >"$cache/carried.txt"
echo "Mapped under X11 ($(wc -l <"$cache/mapped-with-font.txt") of $(wc -l <"$cache/carried.txt")" \
     "carried files); carried but not mapped here:"
comm -23 "$cache/carried.txt" "$cache/mapped-with-font.txt" | sed 's/^/    /'

# The menu bar carries "文件" and "帮助": drawn text has many shades (anti-aliasing).
shades=$(convert "$cache/shot-with-font.png" -crop 120x20+0+0 +repage -format %k info:)
((shades >= 8)) || fail "the menu bar shows no text ($shades shades)"
changed=$(compare -metric AE "$cache/shot-with-font.png" "$cache/shot-without-font.png" null: 2>&1 || true)
((${changed%%.*} >= 1000)) ||
    fail "the carried font changed only $changed pixels: the Chinese texts were not drawn with it"
echo "PASS: the portable folder ran in a root without Qt and CJK fonts, drew Chinese" \
     "($changed pixels differ without its font; pictures in $cache) and started a program" \
     "from its list"
