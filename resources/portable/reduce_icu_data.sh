#!/usr/bin/env bash
# Makes a libicudata that holds only the ICU data items listed in icu-data-items.txt, from the
# host's own library: its data package is cut out of the library by its symbol, the listed
# items are copied into a new package of the same name, and that is compiled into a library
# with the same soname and symbol. ICU itself is not rebuilt; libicuuc and libicui18n stay
# Debian's. Needs icu-devtools (icupkg, genccode), binutils and gcc.
# Usage: reduce_icu_data.sh <host libicudata.so.NN> <output library>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
library=$(realpath "${1:?usage: reduce_icu_data.sh <host libicudata> <output library>}")
output=${2:?usage: reduce_icu_data.sh <host libicudata> <output library>}

fail() {
    echo "reduce_icu_data: $*" >&2
    exit 1
}

soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
version=${soname##*.so.}
symbol=icudt${version}_dat
package=icudt${version}l
read -r address size < <(nm -DS --defined-only "$library" | awk -v s="$symbol" '$4 == s {print $1, $2}') ||
    fail "$library has no $symbol"
# The symbol's file offset: its address less its section's address, plus the section's offset.
read -r section_address section_offset < <(objdump -h "$library" |
    awk '$2 == ".rodata" {print $4, $6}')
offset=$((0x$address - 0x$section_address + 0x$section_offset))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/items" "$work/small" "$work/code"
dd if="$library" of="$work/$package.dat" iflag=skip_bytes,count_bytes skip="$offset" \
   count=$((0x$size)) status=none
grep -v -e '^#' -e '^$' "$here/icu-data-items.txt" >"$work/keep.txt"
icupkg -x "$work/keep.txt" -d "$work/items" "$work/$package.dat"
# The new package must carry the old one's name: ICU looks its items up as <name>/<item>.
icupkg -a "$work/keep.txt" -s "$work/items" new "$work/small/$package.dat"
genccode -e "icudt$version" -a gcc -d "$work/code" "$work/small/$package.dat" >/dev/null
gcc -shared -nostdlib -Wl,-soname,"$soname" -Wl,-z,noexecstack -o "$work/$soname" "$work"/code/*.S
strip --strip-unneeded "$work/$soname"
install -m 644 "$work/$soname" "$output"
