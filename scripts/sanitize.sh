#!/usr/bin/env bash
# Builds the core library and its tests that need no window (the areas in
# VANTREL_SANITIZE_AREAS: data, queries and documents, and the workbook
# readers' test) with clang's
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, and runs
# them. Any report fails the run, also one from a process a test starts.
# test.sh runs this after the plain tests.
#   scripts/sanitize.sh [ctest arguments]      (SANITIZE_JOBS: parallel jobs)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$src/build-asan
jobs=${SANITIZE_JOBS:-$(nproc)}

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ -f "$out/CMakeCache.txt" ]; then
    cmake -S "$src" -B "$out" >/dev/null
else
    # Clang: its UBSan also checks calls through function pointers of the
    # wrong type, and a second compiler keeps the code to the standard.
    cmake -S "$src" -B "$out" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVANTREL_SANITIZE=ON -DVANTREL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$out" --target sanitized_tests --parallel "$jobs"

# Reports go to files, so that one from a helper process, whose failure the
# test may expect, still fails the run. Leak checking stays on: these tests
# leave none of Qt's or the drivers' memory unreachable at exit, so a report
# is a leak of ours. The tests see VANTREL_SANITIZED=1 (a test whose timing
# the sanitizers' slowdown upsets may lighten its load).
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/report"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/report"
status=0
(cd "$out" && ctest -L sanitized --output-on-failure --parallel "$jobs" "$@") || status=1
for report in "$reports"/*; do
    [ -e "$report" ] || continue
    echo "== $(basename "$report")"
    cat "$report"
    status=1
done
exit $status
