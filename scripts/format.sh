#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats the project's own C and C++ files with clang-format and the style in .clang-format.
# The engine is not ours (its patches keep the engine's own style) and nothing generated is
# in the tree, so the list is every tracked *.c, *.cpp and *.h file.
#
#   scripts/format.sh               reformat every file in place
#   scripts/format.sh --check       change nothing; name each file that differs, fail if any
#   scripts/format.sh --self-test   show that --check refuses a misformatted line
#
# The tree is formatted by clang-format 14 (Debian 12), and a tree so formatted passes --check
# with 14 and with 19 (Debian 13) alike. The other way round it does not: 19 leaves joined some
# lines that 14 breaks (two string literals side by side in a "<<" chain), so a tree reformatted
# by 19 would fail the check on Debian 12; reformatting therefore takes 14. Another major
# version may format otherwise, so --check skips there (status 77, "SKIPPED:") rather than fail
# on a difference that is the tool's and not the code's. $QUARN_CLANG_FORMAT names another
# binary (clang-format-14 where 14 is installed beside another).
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${QUARN_CLANG_FORMAT:-clang-format}
formatting_major=14
agreed_majors="14 19"

skip() {
    echo "SKIPPED: the format check: $*"
    exit 77
}

list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -- '*.c' '*.cpp' '*.h'
    else
        find . -type d \( -name .git -o -name 'build*' \) -prune -o -type f \
            \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort
    fi
}

# Prints each file of the list given on standard input that clang-format would change.
differing() {
    local file
    while IFS= read -r file; do
        "$tool" --dry-run --Werror "$file" > /dev/null 2>&1 || echo "$file"
    done
}

command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
major=$("$tool" --version | sed -n 's/.*version \([0-9]\+\)\..*/\1/p')
agreed=0
case " $agreed_majors " in *" $major "*) agreed=1 ;; esac

case "${1:-}" in
    "")
        if [ "$major" != $formatting_major ]; then
            echo "the tree is formatted by clang-format $formatting_major, this is $major (Debian 12's is" \
                "14; elsewhere QUARN_CLANG_FORMAT=clang-format-14)" >&2
            exit 1
        fi
        list_files | xargs -d '\n' "$tool" -i
        ;;
    --check)
        [ $agreed = 1 ] || skip "clang-format $major is not one the tree is checked with ($agreed_majors)"
        bad=$(list_files | differing)
        if [ -n "$bad" ]; then
            printf 'not formatted as .clang-format says: %s\n' $bad
            echo "(scripts/format.sh reformats them)"
            exit 1
        fi
        echo "every C and C++ file is formatted as .clang-format says (clang-format $major)"
        ;;
    --self-test)
        # A file formatted as the style says passes; the same with one line misformatted fails.
        scratch=$(mktemp -d)
        trap 'rm -rf "$scratch"' EXIT
        cp .clang-format "$scratch/"
        printf 'int Sum(int a, int b)\n{\n    return a + b;\n}\n' > "$scratch/Good.cpp"
        printf 'int Sum(int a, int b)\n{\n    return a+b;\n}\n' > "$scratch/Bad.cpp"
        result=$(cd "$scratch" && printf '%s\n' Good.cpp Bad.cpp | differing)
        if [ "$result" != Bad.cpp ]; then
            echo "expected only Bad.cpp refused, got: ${result:-nothing}"
            exit 1
        fi
        echo "a misformatted line is refused, a formatted file passes"
        ;;
    *)
        echo "usage: $0 [--check | --self-test]" >&2
        exit 2
        ;;
esac
