#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets of tests/fuzz for libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for SECONDS, starting from its seed
# corpus. Inputs that reach new code are kept in build-fuzz/corpus/<target>/ (copy the telling
# ones into tests/fuzz/corpus/<target>/); a crash or a broken property stops that target, leaves
# its input as build-fuzz/crash-* and fails the run. Each target's last line of statistics follows.
#   tools/fuzz.sh SECONDS [TARGET...]      (no TARGET: every one)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SORVIKA_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
[[ $seconds =~ ^[0-9]+$ ]] || { echo "SECONDS must be a whole number: $seconds" >&2; exit 2; }

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORVIKA_FUZZ=ON -DSORVIKA_SANITIZE=ON >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
    mapfile -t targets < <(cd "$root/tests/fuzz/corpus" && ls)
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan-suppressions.txt:print_suppressions=0}
symbolizer=$(command -v llvm-symbolizer llvm-symbolizer-14 | head -n1 || true)
[[ -n $symbolizer ]] && export ASAN_SYMBOLIZER_PATH=$symbolizer

failed=()
for target in "${targets[@]}"; do
    kept=$build/corpus/$target
    mkdir -p "$kept"
    log=$build/$target.log
    echo "== $target: $seconds s"
    if (cd "$build" && "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        "$kept" "$root/tests/fuzz/corpus/$target" >"$log" 2>&1); then
        status=ok
    else
        status=FAILED
        failed+=("$target")
        grep -E "property broken|ERROR: |SUMMARY: " "$log" | head -n5 || true
    fi
    # The last status line gives the coverage (cov: edges, ft: features) and the corpus; the final
    # statistics the executions.
    grep -E "^#[0-9]+" "$log" | tail -n1 || true
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | tr '\n' ' ' || true
    echo "-> $status (log: $log)"
done
if ((${#failed[@]})); then
    echo "Failed: ${failed[*]}" >&2
    exit 1
fi
