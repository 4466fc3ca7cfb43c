#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of ./test.sh).
#   ./bench.sh [--postgres] [--sizes small,medium,large] [--filter REGEX] [--min-time SECONDS]
#              [--repetitions N] [--jobs N] [--readme]
# They build in a folder of their own, build-bench/, as the program ships:
# without Qt's assertions and without the tests. Every case runs N times
# (3 by default). The generated account sets are kept in
# build-bench/bench-cache (SQLite files) and, with --postgres, in a throwaway
# cluster under build-bench/bench-pg that lives for the run (its sets are
# generated again each time). Results of the run go to stdout and
# build-bench/bench-results/<benchmark>.json, its tables (medians, spread,
# x_bare, load) to build-bench/bench-results/tables.md and, with --readme,
# into README.md.
set -euo pipefail
cd "$(dirname "$0")"

postgres=0
sizes=small,medium,large
filter=.
min_time=
repetitions=3
jobs=$(nproc)
readme=0
while [ $# -gt 0 ]; do
    case "$1" in
    --postgres) postgres=1 ;;
    --sizes) sizes=$2; shift ;;
    --filter) filter=$2; shift ;;
    --min-time) min_time=$2; shift ;;
    --repetitions) repetitions=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --readme) readme=1 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

./scripts/setup.sh --no-build
out=build-bench
if [ ! -f "$out/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
else
    generator=()
fi
cmake -S . -B "$out" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_QT_ASSERTS=OFF \
    -DBUILD_TESTING=OFF -DVANTREL_BUILD_BENCH=ON >/dev/null
cmake --build "$out" --parallel "$jobs"

export VANTREL_BENCH_DIR="$PWD/$out/bench-cache"
export VANTREL_BENCH_SIZES="$sizes"
results=$out/bench-results
mkdir -p "$VANTREL_BENCH_DIR" "$results"
# The tables come from this run alone.
rm -f "$results"/*.json "$results/tables.md"

if [ "$postgres" = 1 ]; then
    pgdir="$PWD/$out/bench-pg"
    port=54329
    ./tests/support/pgcluster.sh start "$pgdir" "$port"
    trap './tests/support/pgcluster.sh stop "$pgdir"' EXIT
    export PGHOST="$pgdir" PGPORT="$port" PGUSER=tester
else
    unset PGHOST
fi

args=(--benchmark_filter="$filter" --benchmark_repetitions="$repetitions" --benchmark_display_aggregates_only=true)
[ -n "$min_time" ] && args+=(--benchmark_min_time="$min_time")
echo "load before: $(uptime)"
shopt -s nullglob
for exe in "$out"/bench/bench_*; do
    [ -x "$exe" ] && [ -f "$exe" ] || continue
    name=$(basename "$exe")
    echo "== $name"
    "$exe" "${args[@]}" --benchmark_out="$results/$name.json" --benchmark_out_format=json
    # A program none of whose cases the filter chose leaves an empty file.
    [ -s "$results/$name.json" ] || rm -f "$results/$name.json"
done
echo "load after: $(uptime)"

table=("$out/bench/vantrel-benchtable")
[ "$readme" = 1 ] && table+=(--readme README.md)
"${table[@]}" "$results"/*.json >"$results/tables.md"
echo "tables: $results/tables.md"
