#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the SPDX licence line at the top of every source file of ours that lacks it, in the
# file's own comment syntax: after a shebang line or an XML declaration, otherwise first.
# Run it again after adding files. With --check it changes nothing, names the files that lack
# the line and fails if there are any (the test suite runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = --check ] && check=1

# Our files: those git tracks, or outside a clone every file but the build trees.
list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files
    else
        find . -type d \( -name .git -o -name 'build*' \) -prune -o -type f -print | sed 's|^\./||'
    fi
}

# The line a file must carry; nothing for files that take none (pictures, documentation, the
# licence, the changelog and copyright file whose formats have no comments).
header_for() {
    local id="SPDX-License-Identifier: GPL-3.0-or-later"
    case $1 in
        # AppStream data stays under the metadata licence it declares, as AppStream requires.
        *.metainfo.xml.in) echo "<!-- SPDX-License-Identifier: CC0-1.0 -->" ;;
        *.cpp | *.h) echo "// $id" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.desktop) echo "# $id" ;;
        *.1.in) echo ".\\\" $id" ;;
        *.qrc | *.svg) echo "<!-- $id -->" ;;
    esac
}

missing=0
while IFS= read -r file; do
    header=$(header_for "$file")
    [ -n "$header" ] || continue
    line=1
    case $(head -n 1 "$file") in '#!'* | '<?xml'*) line=2 ;; esac
    [ "$(sed -n "${line}p" "$file")" = "$header" ] && continue
    if [ $check = 1 ]; then
        echo "no SPDX line: $file"
        missing=$((missing + 1))
        continue
    fi
    # Written back over the same file, so its mode (executable scripts) stays.
    tmp=$(mktemp)
    { head -n $((line - 1)) "$file"; printf '%s\n' "$header"; tail -n +"$line" "$file"; } > "$tmp"
    cat "$tmp" > "$file"
    rm -f "$tmp"
    echo "added: $file"
done < <(list_files)
[ $missing = 0 ]
