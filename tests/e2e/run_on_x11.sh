#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own, with Qt's X11 platform.
# Usage: run_on_x11.sh <program> [arguments]. Exit code 77: xvfb-run is missing (skip).
set -u
command -v xvfb-run >/dev/null || { echo "SKIP: xvfb-run is not installed"; exit 77; }
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
# A display number of our own, so that parallel runs do not race for the same one.
exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24 -noreset" "$@"
