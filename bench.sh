#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of ./test.sh).
#   ./bench.sh [--postgres] [--sizes small,medium,large] [--filter REGEX] [--min-time SECONDS]
# The generated account sets are kept in build/bench-cache (SQLite files) and,
# with --postgres, in a throwaway cluster under build/bench-pg that lives for
# the run (its sets are generated again each time). Results go to stdout and
# build/bench-results/<benchmark>.json.
set -euo pipefail
cd "$(dirname "$0")"

postgres=0
sizes=small,medium,large
filter=.
min_time=
while [ $# -gt 0 ]; do
    case "$1" in
    --postgres) postgres=1 ;;
    --sizes) sizes=$2; shift ;;
    --filter) filter=$2; shift ;;
    --min-time) min_time=$2; shift ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

./scripts/setup.sh
if ! grep -q 'VANTREL_BUILD_BENCH:BOOL=ON' build/CMakeCache.txt; then
    cmake -S . -B build -DVANTREL_BUILD_BENCH=ON >/dev/null
    cmake --build build --parallel "$(nproc)"
fi

export VANTREL_BENCH_DIR="$PWD/build/bench-cache"
export VANTREL_BENCH_SIZES="$sizes"
mkdir -p "$VANTREL_BENCH_DIR" build/bench-results

if [ "$postgres" = 1 ]; then
    pgdir="$PWD/build/bench-pg"
    port=54329
    ./tests/support/pgcluster.sh start "$pgdir" "$port"
    trap './tests/support/pgcluster.sh stop "$pgdir"' EXIT
    export PGHOST="$pgdir" PGPORT="$port" PGUSER=tester
else
    unset PGHOST
fi

args=(--benchmark_filter="$filter")
[ -n "$min_time" ] && args+=(--benchmark_min_time="$min_time")
shopt -s nullglob
for exe in build/bench/bench_*; do
    [ -x "$exe" ] && [ -f "$exe" ] || continue
    name=$(basename "$exe")
    echo "== $name"
    "$exe" "${args[@]}" --benchmark_out="build/bench-results/$name.json" --benchmark_out_format=json
done
