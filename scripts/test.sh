#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite twice: once in
# the ordinary build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)

# Tests write to the null and full devices; a device node replaced by a
# regular file (a stray rename over it, as root) would make them lie.
for dev in null:3 full:7; do
  node=/dev/${dev%%:*}
  if [ ! -c "$node" ] && [ "$(id -u)" -eq 0 ]; then
    echo "warning: $node is not a character device; recreating it" >&2
    rm -f "$node" && mknod -m 666 "$node" c 1 "${dev##*:}"
  fi
done

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

bash scripts/build.sh build-asan -DKALMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")
