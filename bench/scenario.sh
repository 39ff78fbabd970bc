#!/usr/bin/env bash
# The scenario benchmark in one command: builds build-bench in Release mode
# (the benchmark programs, libnorq.so and the runner library with its step
# clock), writes the engine benchmark's data when it is missing, and runs the
# engine benchmark's 10,000 small X12 850 files through one runner scenario
# in each case (see bench/README.md).
#
#   bash bench/scenario.sh [--files N] [--runs N] [--cases NAME,...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
data="$build/bench-data"
log="$build/bench-build.log"

echo "bench: building in $build (Release) ..." >&2
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALMORA_TESTS=OFF &&
       cmake --build "$build" --target bench_scenario_all; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench: build failed" >&2
  exit 1
fi
if [ ! -f "$data/manifest.txt" ] || [ "$build/bin/bench_gen" -nt "$data/manifest.txt" ]; then
  echo "bench: writing the data into $data ..." >&2
  "$build/bin/bench_gen" "$data" >/dev/null
fi

runner="$build/lib/libexecute_norq_timed.so"
exec "$build/bin/bench_scenario" --data "$data" --defs "$root/bench" --sql "$root/runner/sql" \
  --work "$build/scenario" --norq "$build/lib/libnorq.so" --runner "$runner" "$@"
