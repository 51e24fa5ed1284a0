#!/bin/sh
# Checks the packages that ./make-packages wrote into DIR, for every program
# in DIR/linux/programs.txt:
#   - the build made all three programs, which the description names;
#   - lintian finds no error and no warning in any .deb (when it is installed);
#   - the split: each package holds its own files and nothing else, the
#     sample image the build's own;
#   - each gzip'ed manual page renders with man -l without a warning;
#   - installed from the packages into a scratch root: every program starts,
#     tolvcut cuts the installed sample image, tests/consumer/ builds against
#     the reader's CMake package and lists the sample's disks;
#   - the Windows zip (unless made with --deb, without DIR/windows): its list
#     of files, its text files in CR LF, its programs stripped and needing no
#     DLL beyond Windows' own but libgcrypt for d88info and d88merge (shipped
#     beside them with its licence), its sample image the Linux build's.
#   tests/packages.sh DIR
set -eu
dir=$(cd "$1" && pwd)
tests=$(cd "$(dirname "$0")" && pwd)
linux=$dir/linux
programs=$(cat "$linux/programs.txt")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
programs_deb=$(ls "$dir"/tolvcut_*.deb)
dev_deb=$(ls "$dir"/tolvcut-dev_*.deb)

fail() {
    echo "packages: $*" >&2
    exit 1
}

# The package says it holds these three: a build without one of them must
# have stopped before making any package.
[ "$(echo $programs)" = "tolvcut d88info d88merge" ] || fail "the build made $(echo $programs) alone"
description=$(dpkg-deb --field "$programs_deb" Description)
for program in $programs; do
    echo "$description" | grep -qw "$program" || fail "the description of $(basename "$programs_deb") lacks $program"
done

# No output goes to the system's /dev/null: what is said goes to files here.
if command -v lintian >"$dir/lintian-path"; then
    lintian --fail-on error,warning --display-info "$programs_deb" "$dev_deb" ||
        fail "lintian: errors or warnings (above)"
    echo "lintian: no errors, no warnings"
else
    echo "lintian is not installed: the packages go unchecked by it"
fi

# holds DEB PATTERN...: the files of DEB are exactly those the shell PATTERNs
# match, each PATTERN matching one at least.
holds() {
    deb=$1
    shift
    files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }')
    for file in $files; do
        matched=no
        for pattern in "$@"; do
            case $file in $pattern) matched=yes ;; esac
        done
        [ $matched = yes ] || fail "$(basename "$deb") holds $file, which is not its own"
    done
    for pattern in "$@"; do
        matched=no
        for file in $files; do
            case $file in $pattern) matched=yes ;; esac
        done
        [ $matched = yes ] || fail "$(basename "$deb") lacks $pattern"
    done
    echo "$(basename "$deb"): $(echo $files)"
}

set --
for program in $programs; do
    set -- "$@" "usr/bin/$program" "usr/share/man/man1/$program.1.gz"
done
holds "$programs_deb" "$@" usr/share/doc/tolvcut/copyright usr/share/doc/tolvcut/changelog.gz \
    usr/share/doc/tolvcut/README.md usr/share/doc/tolvcut/d88info-schema.md \
    usr/share/doc/tolvcut/d88merge-schema.md usr/share/doc/tolvcut/examples/sample.d88 \
    usr/share/doc/tolvcut/doc/tolvcut.md usr/share/doc/tolvcut/doc/d88info.md \
    usr/share/doc/tolvcut/doc/d88merge.md "usr/share/doc/tolvcut/doc/*.md"
holds "$dev_deb" "usr/include/tolvcut/image/*.h" "usr/lib/$multiarch/libd88image.a" \
    "usr/lib/$multiarch/cmake/tolvcut/tolvcutConfig.cmake" \
    "usr/lib/$multiarch/cmake/tolvcut/tolvcutConfigVersion.cmake" \
    "usr/lib/$multiarch/cmake/tolvcut/tolvcutTargets*.cmake" \
    usr/share/doc/tolvcut-dev/copyright usr/share/doc/tolvcut-dev/changelog.gz
dpkg-deb --field "$programs_deb" Depends | grep -q libc6 || fail "no computed dependencies"

root=$dir/package-root
rm -rf "$root" && mkdir -p "$root"
dpkg-deb -x "$programs_deb" "$root"
dpkg-deb -x "$dev_deb" "$root"
sample=$root/usr/share/doc/tolvcut/examples/sample.d88
cmp -s "$sample" "$linux/sample.d88" || fail "$(basename "$programs_deb") holds another sample image than the build's"

for program in $programs; do
    page=$root/usr/share/man/man1/$program.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$root/$program.1.txt") ||
        fail "man -l $program.1.gz failed: $warnings"
    [ -z "$warnings" ] || fail "man -l $program.1.gz warns: $warnings"
    grep -q "^ *$program  *- " "$root/$program.1.txt" || fail "man -l $program.1.gz: no NAME line"

    # Started with no argument a program may only complain, but it must start.
    mkdir "$root/start-$program"
    status=0
    (cd "$root/start-$program" && "$root/usr/bin/$program" </dev/null >said.txt 2>&1) || status=$?
    [ $status -lt 126 ] || fail "the installed $program does not start (status $status)"
done
grep -q "ファイルをオープンできません" "$root/tolvcut.1.txt" || fail "man -l tolvcut.1.gz lost the Japanese text"
echo "manual pages: $(echo $programs | sed 's/\([^ ]*\)/\1.1.gz/g') render with man -l without a warning"

mkdir -p "$root/out"
(cd "$root/out" && ../usr/bin/tolvcut "$sample" >../run.out)
files=$(ls "$root/out" | wc -l)
lines=$(grep -c '^cutting' "$root/run.out")
[ "$files" -eq 17 ] && [ "$lines" -eq 23 ] || fail "installed program: $files files, $lines lines"
echo "installed from the package: 17 files written, 23 cut"
"$root/usr/bin/d88info" "$sample" >"$root/d88info.out" ||
    fail "the installed d88info finds problems in the sample image: $(cat "$root/d88info.out")"
[ "$(grep -c '^disk ' "$root/d88info.out")" -eq 8 ] || fail "the installed d88info: $(cat "$root/d88info.out")"
echo "the installed d88info reports the sample's 8 disks, no problems"
# A second dump of the same bytes: the same file given twice is one dump.
cp "$sample" "$root/out/second.d88"
(cd "$root/out" && ../usr/bin/d88merge -o merged.d88 "$sample" second.d88 >../d88merge.out 2>&1) ||
    fail "the installed d88merge: $(cat "$root/d88merge.out")"
cmp -s "$root/out/merged.d88" "$sample" || fail "the installed d88merge changed the sample merged with a copy of it"
echo "the installed d88merge merges the sample with a copy of it into the same bytes"

# The reader from tolvcut-dev alone, found through its CMake package in the
# multiarch folder.
consumer=$root/consumer
if ! { cmake -S "$tests/consumer" -B "$consumer" -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$consumer"; } >"$root/consumer.log" 2>&1; then
    cat "$root/consumer.log" >&2
    fail "tests/consumer does not build against tolvcut-dev"
fi
grep -q "^tolvcut_DIR:PATH=$root/usr/lib/$multiarch/cmake/tolvcut\$" "$consumer/CMakeCache.txt" ||
    fail "tests/consumer found another tolvcut: $(grep '^tolvcut_DIR' "$consumer/CMakeCache.txt")"
"$consumer/listdisks" "$sample" | head -n 1 | grep -q '^0 0 TOLVANIK A$' ||
    fail "the consumer built against tolvcut-dev lists the sample wrongly"
echo "tests/consumer built against tolvcut-dev lists the sample's disks"

# Made with --deb, DIR holds no Windows tree and no zip.
if [ ! -d "$dir/windows" ]; then
    echo "no Windows tree in $dir (./make-packages --deb): no zip to check"
    exit 0
fi
zip=$(ls "$dir"/tolvcut-*-win32.zip)
unpacked=$dir/zip-contents
rm -rf "$unpacked" && mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
[ "$(ls "$unpacked" | wc -l)" -eq 1 ] || fail "$(basename "$zip") holds more than one folder"
folder=$unpacked/$(ls "$unpacked")
expected=$( (for program in $programs; do echo "$program.exe" && echo "$program-manual.txt"; done
             echo README.txt && echo LICENSE.txt && echo CHANGELOG.txt && echo d88info-schema.txt
             echo d88merge-schema.txt && echo sample.d88
             # libgcrypt, which d88info and d88merge link, and its licence
             echo libgcrypt-20.dll && echo libgpg-error-0.dll && echo LGPL-2.1.txt
             echo libgcrypt-copyright.txt && echo libgpg-error-copyright.txt) | sort)
listing=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
[ "$listing" = "$expected" ] || fail "$(basename "$zip") holds $(echo $listing), not $(echo $expected)"

cr=$(printf '\r')
for text in "$folder"/*.txt; do
    name=$(basename "$text")
    [ -s "$text" ] || fail "$name is empty"
    ! grep -q -v "$cr\$" "$text" || fail "$name has lines that do not end in CR LF"
    [ -z "$(tail -c 1 "$text" | tr -d '\n')" ] || fail "$name does not end with a line break"
    ! grep -q "$(printf '[\b\033]')" "$text" || fail "$name holds backspaces or escape sequences"
done
grep -q "chcp 932" "$folder/README.txt" || fail "README.txt is not the Windows user's README"
cmp -s "$folder/sample.d88" "$linux/sample.d88" || fail "$(basename "$zip") holds another sample image than the Linux build's"
for program in $programs; do
    exe=$folder/$program.exe
    ! i686-w64-mingw32-objdump -h "$exe" | grep -q '\.debug' || fail "$program.exe is not stripped"
    dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
    wanted="KERNEL32.dll msvcrt.dll "
    # d88info hashes and d88merge gives the merged image's SHA-1 through libgcrypt.
    [ "$program" = tolvcut ] || wanted="KERNEL32.dll libgcrypt-20.dll msvcrt.dll "
    [ "$dlls" = "$wanted" ] || fail "$program.exe needs $dlls"
done
echo "$(basename "$zip"): $(echo $listing); the texts in CR LF, the programs stripped"
