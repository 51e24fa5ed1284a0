#!/bin/sh
# The folders' rule: a library includes only itself and the libraries below
# it, never a program's folder, so that every arrow of the layout points
# down. A row a library: its folder, then the folders it may include.
#   sh tests/layout.sh SOURCE_DIR
set -eu
cd "$1"
status=0
while read -r library allowed; do
    for file in "$library"/*.h "$library"/*.cpp; do
        [ -e "$file" ] || continue
        for included in $(sed -n 's/^#include "\([^/"]*\)\/.*/\1/p' "$file" | sort -u); do
            case " $allowed " in
            *" $included "*) ;;
            *)
                echo "$file includes $included/, which the library $library may not use" >&2
                status=1
                ;;
            esac
        done
    done
done <<'ROWS'
image image
series series image
files files
inspection inspection series files image
ROWS
exit $status
