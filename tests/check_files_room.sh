#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The file-safety code in FOLDER (editor/files/) includes nothing else of the program: a quoted
# include names a header of the folder from the project root, and an include in angle brackets
# names none of the program's folders. Every form counts: spaces around "#" and "include", a
# name relative to the file, angle brackets, a macro. With --self-test, checks that each such
# form in a scratch folder is caught.
set -euo pipefail

check() {
    local folder=$1 bad=0 file line name
    for file in "$folder"/*; do
        while IFS= read -r line; do
            if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
                name=${BASH_REMATCH[1]}
                [[ $name == editor/files/* && $name != *..* ]] && continue
            elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
                name=${BASH_REMATCH[1]}
                [[ $name =~ ^(\.\./|\./)?(app|documents|editor|help|engine|tests|bench)/ ]] || continue
            fi
            echo "$file: $line"
            bad=1
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
    done
    return $bad
}

if [ "${1:-}" = --self-test ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    printf '#include "editor/files/Posix.h"\n#include <QString>\n#include <sys/stat.h>\n' > "$scratch/Good.h"
    check "$scratch" >/dev/null || { echo "a good folder was refused"; exit 1; }
    for form in '#include "editor/TScintilla.h"' '  #  include "editor/KeyMap.h"' \
                '#include "../TScintilla.h"' '#include "TScintilla.h"' \
                '#include <editor/TScintilla.h>' '#include "documents/OpenFiles.h"' \
                '#include "editor/files/../TScintilla.h"' '#include QUARN_HEADER'; do
        printf '%s\n' "$form" > "$scratch/Bad.h"
        if check "$scratch" >/dev/null; then
            echo "not caught: $form"
            exit 1
        fi
    done
    rm "$scratch/Bad.h"
    echo "every include form is seen"
    exit 0
fi
check "$1"
