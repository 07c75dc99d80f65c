# Sourced by the scripts that drive real windows.
# wait_for SECONDS COMMAND...: true as soon as COMMAND succeeds, polled every 0.1 s.
wait_for() {
    local tries=$(($1 * 10))
    shift
    for ((i = 0; i < tries; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
