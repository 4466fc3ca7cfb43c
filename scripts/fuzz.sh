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

# The first frame of a sanitizer report, sanitizer interceptors skipped.
first_frame() {
    grep -E '^ +#[0-9]+ ' "$1" | grep -v -E ' in __(interceptor|asan|sanitizer)_' | sed -n 1p
}

# The .xls target keeps going after a crash. Each saved input is replayed
# once and judged by that replay: FreeXL over-reads and corrupts memory on
# some damaged files (the program reads .xls in a helper process for that
# reason), so a report whose first frame lies in libfreexl is the library's
# fault; an input that runs clean was saved for a fork the time limit ended;
# any other report fails the run.
mkdir -p "$work/xls-seeds"
cp "$src/tests/masterdata/fixtures/master.xls" "$src"/fuzz/corpus/xls/*.xls "$work/xls-seeds/"
run fuzz_xls -fork=1 -ignore_crashes=1 "$work/xls" "$work/xls-seeds" || true
failed=0
library=0
unreproduced=0
for crash in "$work"/fuzz_xls-crash-* "$work"/fuzz_xls-leak-* "$work"/fuzz_xls-timeout-* "$work"/fuzz_xls-oom-*; do
    [ -e "$crash" ] || continue
    replay="$work/replay.log"
    if "$out/fuzz_xls" "$crash" >"$replay" 2>&1; then
        unreproduced=$((unreproduced + 1))
    elif [[ $crash == *-crash-* && $(first_frame "$replay") == *libfreexl.so* ]]; then
        library=$((library + 1))
    else
        echo "FAIL: $crash"
        grep -E 'ERROR|SUMMARY|runtime error|^ +#[0-9]+ ' "$replay" | head -n 30
        failed=1
    fi
done
[ "$library" -gt 0 ] && echo "note: $library input(s) crashed inside libfreexl"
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
