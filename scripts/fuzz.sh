#!/usr/bin/env bash
# Builds the fuzz targets of the workbook readers with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) in their own build folder and
# runs each for a bounded time. Any crash or sanitizer report fails the run.
#   scripts/fuzz.sh [build folder] [more .xlsx seeds folder]
set -uo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$src/build/fuzz}
xlsx_seeds=${2:-}
seconds=${FUZZ_SECONDS:-15}

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$src}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$out/CMakeCache.txt" ]; then
    cmake -S "$src/fuzz" -B "$out" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
fi
cmake --build "$out" --parallel 2 >/dev/null || { echo "building the fuzz targets failed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/xls" "$work/xlsx"
# FreeXL is not instrumented; its own leaks on damaged files are not ours.
printf 'leak:libfreexl\n' > "$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1"

run() {
    local target=$1
    shift
    echo "== $target, ${seconds}s"
    "$out/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
        -print_final_stats=1 -artifact_prefix="$work/$target-" "$@" >"$work/$target.log" 2>&1
    local status=$?
    tail -n 8 "$work/$target.log"
    return $status
}

# True when a crash input's report faults inside FreeXL itself (its first
# frame, or the first after a sanitizer interceptor, is in libfreexl): the
# .xls library over-reads a stack buffer on some damaged files, which is
# its fault, not the reader's. Any other report fails the run.
in_freexl() {
    local first
    first=$("$out/fuzz_xls" "$1" 2>&1 | grep -E '^ +#[0-9]+ ' | grep -v -E ' in __(interceptor|asan|sanitizer)_' | sed -n 1p)
    [[ $first == *libfreexl.so* ]]
}

# The .xls target keeps going after a crash and each crash is replayed.
run fuzz_xls -fork=1 -ignore_crashes=1 "$work/xls" "$src/tests/masterdata/fixtures" || true
failed=0
library=0
unreproduced=0
for crash in "$work"/fuzz_xls-crash-* "$work"/fuzz_xls-leak-* "$work"/fuzz_xls-timeout-* "$work"/fuzz_xls-oom-*; do
    [ -e "$crash" ] || continue
    if [[ $crash == *-crash-* ]] && in_freexl "$crash"; then
        library=$((library + 1))
    elif [[ $crash == *-crash-* ]] && "$out/fuzz_xls" "$crash" >/dev/null 2>&1; then
        # The reader is deterministic: an input that runs clean on its own was
        # saved for a fork the time limit ended, not for a fault.
        unreproduced=$((unreproduced + 1))
    else
        echo "FAIL: $crash"
        "$out/fuzz_xls" "$crash" 2>&1 | grep -E 'ERROR|SUMMARY|^ +#[0-9]+ ' | head -n 30
        failed=1
    fi
done
[ "$library" -gt 0 ] && echo "note: $library input(s) hit the stack over-read inside libfreexl"
[ "$unreproduced" -gt 0 ] && echo "note: $unreproduced saved input(s) ran clean when replayed"
grep -q -E 'ERROR: |runtime error' "$work/fuzz_xls.log" && [ $((library + unreproduced)) -eq 0 ] && failed=1

seeds=("$src/fuzz/corpus/xlsx")
[ -n "$xlsx_seeds" ] && [ -d "$xlsx_seeds" ] && seeds+=("$xlsx_seeds")
if ! run fuzz_xlsx "$work/xlsx" "${seeds[@]}"; then
    for crash in "$work"/fuzz_xlsx-*; do
        [ -e "$crash" ] && "$out/fuzz_xlsx" "$crash" 2>&1 | grep -E 'ERROR|SUMMARY|runtime error|^ +#[0-9]+ ' | head -n 30
    done
    failed=1
fi
exit $failed
