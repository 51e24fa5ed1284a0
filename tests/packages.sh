#!/bin/sh
# Builds the Debian package and the Windows zip and checks them: the package's
# metadata, the program installed from it into a scratch root and run on the
# sample image, the zip's contents.
#   tests/packages.sh LINUX_BUILD WINDOWS_BUILD
set -eu
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)

# cpack says little that matters unless it fails.
pack() {
    (cd "$1" && shift && cpack "$@" >cpack.log 2>&1) || { cat "$1/cpack.log" >&2; exit 1; }
}

rm -f "$linux"/tolvcut_*.deb
pack "$linux" -G DEB
deb=$(ls "$linux"/tolvcut_*.deb)
dpkg-deb --field "$deb" Package Version Section Maintainer Depends
dpkg-deb --field "$deb" Depends | grep -q libc6 || { echo "no computed dependencies" >&2; exit 1; }

root="$linux/package-root"
rm -rf "$root" && mkdir -p "$root/out"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/tolvcut usr/share/man/man1/tolvcut.1 usr/lib/cmake/tolvcut/tolvcutConfig.cmake \
            usr/include/tolvcut/image/d88image.h; do
    [ -f "$root/$file" ] || { echo "missing from the package: $file" >&2; exit 1; }
done
(cd "$root/out" && ../usr/bin/tolvcut "$linux/sample.d88" >../run.out)
files=$(ls "$root/out" | wc -l)
lines=$(grep -c '^cutting' "$root/run.out")
[ "$files" -eq 17 ] && [ "$lines" -eq 23 ] || { echo "installed program: $files files, $lines lines" >&2; exit 1; }
echo "installed from the package: 17 files written, 23 cut"

rm -f "$windows"/tolvcut-*.zip
pack "$windows"
zip=$(ls "$windows"/tolvcut-*-win32.zip)
listing=$(cmake -E tar tf "$zip")
for file in tolvcut.exe README.md LICENSE; do
    echo "$listing" | grep -q "/$file\$" || { echo "missing from $zip: $file" >&2; exit 1; }
done
echo "$(basename "$zip"): $(echo "$listing" | tr '\n' ' ')"
