# What the two Qt recipes share (sourced, not run): Debian's own source packages, and a build
# at low priority that shows its progress. The caller sets cache_root and defines log().

# A deb-src entry made from the machine's own apt sources (URIs, suites and components as they
# are), in an apt state of our own so that the host's apt stays untouched; sets apt_options.
prepare_apt() {
    local apt=$cache_root/apt
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -n -e 's/^Types:.*/Types: deb-src/p' -e '/^\(URIs\|Suites\|Components\|Signed-By\):/p' \
            -e 's/^$//p' /etc/apt/sources.list.d/debian.sources >"$apt/sources.list.d/src.sources"
    fi
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt/sources.list.d/src.list"
    fi
    apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    log "reading the source package lists"
    apt-get "${apt_options[@]}" update -qq
}

# The source package that built the installed binary package $1, in the installed version:
# unpacked once into $cache_root/src/<package>-<version>; prints the unpacked tree. Two
# recipes may run at once: one fetches while the other waits.
debian_source() {
    local package version dir
    package=$(dpkg-query -W -f='${source:Package}' "$1")
    version=$(dpkg-query -W -f='${source:Version}' "$1")
    dir=$cache_root/src/$package-$version
    mkdir -p "$cache_root/src"
    (
        flock 9
        if [ ! -f "$dir/.unpacked" ]; then
            prepare_apt
            log "fetching the source of $package $version"
            rm -rf "$dir" && mkdir -p "$dir"
            (cd "$dir" && apt-get "${apt_options[@]}" source -qq "$package=$version" >/dev/null)
            touch "$dir/.unpacked"
        fi
    ) 9>"$cache_root/src/.lock"
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

# ninja at low priority, so that the machine's other builds keep going: builds TARGET... (all
# when none) of BUILD_FOLDER into LOG, printing ninja's [done/total] every 30 s; on failure,
# prints the first errors and fails.
build_at_low_priority() {
    local label=$1 folder=$2 build_log=$3 pid step
    shift 3
    log "building $label ($(nproc) jobs)"
    nice -n 15 ninja -C "$folder" -j "$(nproc)" "$@" >"$build_log" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        sleep 30
        step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$build_log" | tail -n1 || true)
        log "building $label ${step:-[starting]}"
    done
    wait "$pid" || { grep -B2 -A20 -m3 'FAILED\|error:' "$build_log" | head -n 80; return 1; }
}
