# Sourced by the wine checks: a wine prefix of their own (set WINEPREFIX first), quiet,
# without .NET, the HTML engine or menu entries in the home folder. With KELDA_QT_WINDOWS set,
# the DLL search path reaches that Qt for Windows and the mingw-w64 runtime (the test
# programs); without it a program finds only what lies beside it (the Windows folder).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
unset WINEPATH
if [ -n "${KELDA_QT_WINDOWS:-}" ]; then
    mingw_runtime=$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libstdc++-6.dll)")
    export WINEPATH="Z:${KELDA_QT_WINDOWS//\//\\}\\bin;Z:${mingw_runtime//\//\\};Z:\\usr\\x86_64-w64-mingw32\\lib"
fi

# A fresh prefix; SimSun, the interface's font on Windows, stands for a CJK font of this
# machine, as wine has no SimSun of its own.
make_wine_prefix() {
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    wine wineboot --init >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v SimSun /d 'AR PL UMing CN' /f >/dev/null
    wineserver -w
}
