#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite twice: once in
# the ordinary build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

bash scripts/build.sh build-asan -DKALMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
# intercept_tls_get_addr=0: the leak checker's runtime guesses the bounds of a
# thread-local block that a library loaded at run time (glib, through the mail
# code) gets from the heap, and when the block happens to start 16 bytes into a
# page it takes the bytes before it for a header and walks a made-up range until
# it crashes ("Tracer caught signal 11"), whichever program it is. Without the
# guess such a block is still found: the thread's own block points at it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")
