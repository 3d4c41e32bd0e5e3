#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The library, server and web view tests and the fuzz corpora, built with clang's AddressSanitizer
# and UndefinedBehaviorSanitizer into build-sanitize/ and run under a virtual X display. The first
# report of either stops its test and fails the run; LeakSanitizer's reports count too, but for the
# system libraries named in tools/lsan-suppressions.txt. Only what these tests need is built.
#   tools/sanitize.sh [CTEST ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SORVIKA_SANITIZE_BUILD:-$root/build-sanitize}

library_tests=(tst_model tst_codec tst_game tst_profile tst_online tst_protocol)
server_tests=(server_e2e server_guard)
webview_tests=(tst_httpget tst_pagecleaner tst_webview tst_leaderboard)
tests=("${library_tests[@]}" "${server_tests[@]}" "${webview_tests[@]}")
mapfile -t fuzz_targets < <(cd "$root/tests/fuzz/corpus" && ls)

# Warnings are gcc's build's business (tools/build.sh); this build looks for faults at run time.
# -O1 with line tables only: reports still name file and line, and the build (most of this run's
# time) is much lighter than with full debug information at -O2.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" \
    -DSORVIKA_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target sorvika-server "${tests[@]}" "${fuzz_targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0}
symbolizer=$(command -v llvm-symbolizer llvm-symbolizer-14 | head -n1 || true)
[[ -n $symbolizer ]] && export ASAN_SYMBOLIZER_PATH=$symbolizer

regex="^($(IFS='|'; echo "${tests[*]}"))\$|^fuzz_"
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --output-on-failure --timeout 900 -j1 -R "$regex" "$@"
