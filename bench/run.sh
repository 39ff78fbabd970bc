#!/usr/bin/env bash
# The engine benchmark in one command: configures build-bench in Release
# mode, builds the benchmark programs with libnorq.so and autocall, writes
# the benchmark data into build-bench/bench-data when it is missing or older
# than its generator, and prints the table. Where node and npm can supply
# them, third-party X12 and EDIFACT parsers are installed into
# build-bench/npm and timed on the same files (bench/npm/drive.js).
#
#   bash bench/run.sh [--cases NAME,...] [--strict] [--no-npm]
#
# Arguments go to bench_runner (see bench_runner's usage).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
data="$build/bench-data"
log="$build/bench-build.log"

echo "bench: building in $build (Release) ..." >&2
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALMORA_TESTS=OFF &&
       cmake --build "$build" --target bench; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench: build failed" >&2
  exit 1
fi

if [ ! -f "$data/manifest.txt" ] || [ "$build/bin/bench_gen" -nt "$data/manifest.txt" ]; then
  echo "bench: writing the data into $data ..." >&2
  "$build/bin/bench_gen" "$data" >/dev/null
fi

exec "$build/bin/bench_runner" --data "$data" --lib "$build/lib/libnorq.so" \
  --defs "$root/bench" --npm-prefix "$build/npm" "$@"
