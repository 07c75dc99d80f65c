# Sourced by the scripts that drive real windows on a virtual X display.
# shellcheck source=wait_for.sh
. "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

# start_virtual_display FOLDER: starts an X server of its own on a display number the server
# picks (so parallel runs never race for one), waits until it takes clients and exports
# DISPLAY; its process id is then in virtual_display_pid, its log in FOLDER/xvfb.log. It asks
# no credentials of local clients, so a program started in another root or with an emptied
# environment draws on it too. -noreset: the server must not restart when a probing client
# disconnects.
start_virtual_display() {
    local folder=$1
    rm -f "$folder/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$folder/display" \
        >"$folder/xvfb.log" 2>&1 &
    virtual_display_pid=$!
    wait_for 10 test -s "$folder/display" || return 1
    DISPLAY=:$(cat "$folder/display")
    export DISPLAY
}
