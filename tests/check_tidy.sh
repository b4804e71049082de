#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the checks in .clang-tidy on the project's own C++ files, as the build
# compiles them (BUILD/compile_commands.json), and fails on the first finding; findings in the
# project's headers count, those in the engine's, Qt's and the generated files do not.
#
#   check_tidy.sh SOURCE BUILD     the whole tree
#   check_tidy.sh --self-test SOURCE BUILD
#                                  one file of the tree with a flagged line added, which must
#                                  be refused, and the same file without it, which must pass
#
# $QUARN_CLANG_TIDY names another binary; $QUARN_JOBS the number of files checked at once.
set -euo pipefail
tool=${QUARN_CLANG_TIDY:-clang-tidy}
self_test=0
if [ "${1:-}" = --self-test ]; then
    self_test=1
    shift
fi
[ $# -eq 2 ] || { echo "usage: $0 [--self-test] SOURCE BUILD" >&2; exit 2; }
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

skip() {
    echo "SKIPPED: the clang-tidy check: $*"
    exit 77
}
command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/deps.sh installs it)"
command -v python3 > /dev/null || skip "python3 is not installed (it reads compile_commands.json)"
[ -f "$build/compile_commands.json" ] || skip "$build has no compile_commands.json"

# The project's folders; the build folders under the source (build*/) hold generated files.
ours="^$source/(app|documents|editor|help|tests|bench|engine)/"

# The translation units of ours that the build compiles, one a line.
units() {
    python3 - "$build/compile_commands.json" "$ours" <<'EOF'
import json, re, sys
ours = re.compile(sys.argv[2])
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = entry["file"]
    if not path.startswith("/"):
        path = entry["directory"] + "/" + path
    if ours.match(path) and path.endswith((".cpp", ".c")) and path not in seen:
        seen.add(path)
        print(path)
EOF
}

# Checks the files named on standard input; prints the findings and fails if there are any.
tidy() {
    # g++'s options that clang does not know are the build's, not a finding.
    xargs -d '\n' -P "${QUARN_JOBS:-4}" -n 1 "$tool" -p "$build" --quiet \
        --header-filter="$ours" --extra-arg=-Wno-unknown-warning-option \
        --extra-arg=-Wno-unused-command-line-argument 2> "$scratch/stderr"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ $self_test = 0 ]; then
    units > "$scratch/units"
    [ -s "$scratch/units" ] || { echo "no file of ours in $build/compile_commands.json"; exit 1; }
    if ! tidy < "$scratch/units" > "$scratch/out"; then
        cat "$scratch/out"
        grep -v '^[0-9]* warnings\? generated\.$' "$scratch/stderr" | grep -v '^Suppressed ' >&2 || true
        echo "clang-tidy finds the above ($("$tool" --version | sed -n 's/.*version //p'))"
        exit 1
    fi
    echo "clang-tidy finds nothing in $(wc -l < "$scratch/units") files"
    exit 0
fi

# The self-test: a copy of one small file of the tree, checked with the tree's compile options,
# passes; with a product of two ints widened to a size it is refused.
unit=$source/help/Doctype.cpp
grep -qxF "$unit" <(units) || { echo "$unit is not in the build"; exit 1; }
copy=$scratch/Doctype.cpp
cp "$unit" "$copy"
python3 - "$build/compile_commands.json" "$unit" "$copy" "$scratch/compile_commands.json" <<'EOF'
import json, sys
entries = [e for e in json.load(open(sys.argv[1])) if e["file"] == sys.argv[2]]
for e in entries:
    for key in ("command", "arguments"):
        if key in e:
            e[key] = (e[key].replace(sys.argv[2], sys.argv[3]) if key == "command"
                      else [a.replace(sys.argv[2], sys.argv[3]) for a in e[key]])
    e["file"] = sys.argv[3]
json.dump(entries[:1], open(sys.argv[4], "w"))
EOF
cp "$source/.clang-tidy" "$scratch/"
build=$scratch
ours="^$scratch/"
echo "$copy" | tidy > /dev/null || { echo "the unchanged file is refused:"; cat "$scratch/stderr"; exit 1; }
printf '\nunsigned long QuarnWidened(int rows, int columns)\n{\n    return rows * columns;\n}\n' >> "$copy"
if echo "$copy" | tidy > "$scratch/out"; then
    echo "a flagged line is not refused"
    exit 1
fi
grep -q 'bugprone-implicit-widening-of-multiplication-result' "$scratch/out" ||
    { echo "refused, but not for the flagged line:"; cat "$scratch/out"; exit 1; }
echo "a flagged line is refused, the file without it passes"
