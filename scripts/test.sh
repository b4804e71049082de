#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds quarn and runs the whole test suite headless: first the normal build, then a second
# build with clang, AddressSanitizer and UndefinedBehaviorSanitizer (leak checking on), which
# also runs the fuzzers for a bounded number of inputs. Ends with CTest's summary.
# QUARN_SKIP_SANITIZERS=1 runs the normal build only.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
"$here/deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs=${QUARN_JOBS:-$(nproc)}

"$here/build.sh"
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

if [ "${QUARN_SKIP_SANITIZERS:-0}" != 1 ]; then
    # llvm brings llvm-symbolizer, which turns the sanitizers' stacks into names (and lets
    # leak suppressions match them).
    "$here/deps.sh" clang llvm
    # The sanitizers' runtime belongs to the release's clang: libclang-rt-N-dev for clang N.
    "$here/deps.sh" "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
    CC=clang CXX=clang++ QUARN_BUILD_DIR=build-san "$here/build.sh" \
        -DCMAKE_BUILD_TYPE=Debug -DQUARN_SANITIZE=ON -DQUARN_FUZZ=ON
    cd "$root/build-san"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j"$jobs" -E '^(package|package_build|desktop_files)$'
fi
