#!/usr/bin/env bash
# Makes the Windows folder: kelda.exe with the Qt DLLs and plug-ins it loads, the mingw-w64
# runtime DLLs, Qt's Chinese translation, qt.conf and the licences, every program file
# stripped; then the same folder as a zip beside it. The folder's data\ (the user's list) is
# never touched and never zipped.
# Usage: make_windows_folder.sh <kelda.exe> <Qt for Windows prefix> <folder>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe=${1:?usage: make_windows_folder.sh <kelda.exe> <Qt prefix> <folder>}
qt=${2:?usage: make_windows_folder.sh <kelda.exe> <Qt prefix> <folder>}
dist=${3:?usage: make_windows_folder.sh <kelda.exe> <Qt prefix> <folder>}
triple=x86_64-w64-mingw32
qt_translations=/usr/share/qt6/translations

# The plug-ins KELDA loads: the Windows display, the offscreen one for runs without a
# desktop, the native look, the store's SQLite driver, the ICO reader for programs' icons
# (BMP and PNG are built into Qt).
plugins=(
    platforms/qwindows.dll
    platforms/qoffscreen.dll
    styles/qwindowsvistastyle.dll
    sqldrivers/qsqlite.dll
    imageformats/qico.dll
)

fail() {
    echo "make_windows_folder: $*" >&2
    exit 1
}

# Where the DLLs that programs and plug-ins import are found: Qt's and the compiler's.
dll_folders=("$qt/bin" "$($triple-gcc-posix -print-file-name=libstdc++-6.dll | xargs dirname)"
             "/usr/$triple/lib")
system_dll() {
    # Windows' own DLLs: every name that none of our folders holds and that Windows ships.
    local name=${1,,}
    [[ $name == api-ms-win-* || $name == ext-ms-* ]] && return 0
    case $name in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | \
        oleaut32.dll | uuid.dll | version.dll | comdlg32.dll | winmm.dll | ws2_32.dll | \
        imm32.dll | dwmapi.dll | uxtheme.dll | shlwapi.dll | msvcrt.dll | userenv.dll | \
        netapi32.dll | d3d9.dll | d3d11.dll | dxgi.dll | dwrite.dll | d2d1.dll | wtsapi32.dll | \
        setupapi.dll | authz.dll | mpr.dll | comctl32.dll | ntdll.dll | crypt32.dll | \
        bcrypt.dll | secur32.dll | iphlpapi.dll | dnsapi.dll | winspool.drv | shcore.dll)
        return 0 ;;
    esac
    return 1
}

imports() { $triple-objdump -p "$1" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p'; }

find_dll() {
    local folder
    for folder in "${dll_folders[@]}"; do
        [[ -f $folder/$1 ]] && { echo "$folder/$1"; return 0; }
    done
    return 1
}

# Every DLL the program and the plug-ins need, directly or through other carried DLLs.
declare -A carried
collect() {
    local name path
    for name in $(imports "$1"); do
        [[ -n ${carried[$name]:-} ]] && continue
        if path=$(find_dll "$name"); then
            carried[$name]=$path
            collect "$path"
        else
            system_dll "$name" || fail "$1 needs $name, found nowhere"
        fi
    done
}

[[ -f $exe ]] || fail "$exe is missing"
collect "$exe"
for plugin in "${plugins[@]}"; do
    [[ -f $qt/plugins/$plugin ]] || fail "Qt plug-in $plugin is missing in $qt"
    collect "$qt/plugins/$plugin"
done

mkdir -p "$dist"
find "$dist" -mindepth 1 -maxdepth 1 ! -name data -exec rm -rf {} +
mkdir -p "$dist/translations" "$dist/licenses"
install -m 755 "$exe" "$dist/kelda.exe"
for plugin in "${plugins[@]}"; do
    mkdir -p "$dist/$(dirname "$plugin")"
    install -m 644 "$qt/plugins/$plugin" "$dist/$plugin"
done
for name in "${!carried[@]}"; do
    install -m 644 "${carried[$name]}" "$dist/$name"
done
# Unstripped, the runtime alone is ten times its size.
find "$dist" \( -name '*.exe' -o -name '*.dll' \) -exec $triple-strip --strip-unneeded {} +

install -m 644 "$qt_translations/qtbase_zh_CN.qm" "$dist/translations/"
install -m 644 "$here/qt.conf" "$dist/"
# Qt, SQLite, the compiler's runtime and the Chinese translation: their Debian licences.
for package in qt6-base-dev libsqlite3-0 gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev \
    qt6-translations-l10n; do
    copyright=/usr/share/doc/$package/copyright
    [[ -f $copyright ]] && install -m 644 "$copyright" "$dist/licenses/$package.copyright"
done

zip_file=$(realpath -m "$dist.zip")
rm -f "$zip_file"
(cd "$(dirname "$dist")" && zip -qr -X "$zip_file" "$(basename "$dist")" -x "$(basename "$dist")/data/*")
echo "Windows folder: $dist ($(du -sh "$dist" | cut -f1), ${#carried[@]} DLLs), $zip_file ($(du -h "$zip_file" | cut -f1))"
