#!/usr/bin/env bash
# Compares the engine of the working tree with the engine of an earlier
# commit, output byte for output byte, over the fuzz corpora and any further
# input folders (for instance a corpus a fuzzer has grown):
#
#   tests/fuzz/differential/compare.sh BASE_REV [EXTRA_DIR]
#
# EXTRA_DIR holds subfolders named like the sets (x12, edifact, fixed, tab,
# xml, crosswalk). Both engines are built in Release mode under
# build-differential/; the clock is frozen with faketime so that formulas
# reading the date give the same text in both. Exit status 1 when any input
# gives other outputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
base_rev=${1:?usage: compare.sh BASE_REV [EXTRA_DIR]}
extra=${2:-}
work="$root/build-differential"
command -v faketime >/dev/null || { echo "compare.sh: needs faketime (apt-get install faketime)" >&2; exit 2; }

build_tree() {  # tree builddir driver
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALMORA_TESTS=OFF >/dev/null
  # The driver links every archive it finds: archives of libraries that a
  # later or earlier commit no longer has must not be among them.
  rm -f "$2"/lib/*.a
  cmake --build "$2" --target norq >/dev/null
  # Each tree's own driver, against every static library it built: the
  # engine's house may differ between the two commits.
  # The shared libraries the archives call into (the engine's own left out:
  # its code comes from the archives).
  local shared=()
  for library in "$2"/lib/*.so; do
    [ -e "$library" ] && [ "$(basename "$library")" != libnorq.so ] && shared+=("$library")
  done
  g++ -O2 -std=c++20 -I"$1" -I"$1/tests/fuzz" "$1/tests/fuzz/differential/differential.cpp" \
    -Wl,--start-group "$2"/lib/*.a -Wl,--end-group "${shared[@]}" -Wl,-rpath,"$2/lib" \
    -lodbc -lpthread -o "$3"
}

mkdir -p "$work"
rm -rf "$work/base-tree"
git -C "$root" worktree prune
git -C "$root" worktree add --detach "$work/base-tree" "$base_rev" >/dev/null
trap 'git -C "$root" worktree remove --force "$work/base-tree" >/dev/null 2>&1 || true' EXIT
build_tree "$work/base-tree" "$work/build-base" "$work/differential-base"
build_tree "$root" "$work/build-now" "$work/differential-now"

status=0
for set in x12 edifact fixed tab xml crosswalk; do
  corpus=fuzz_translate_$set
  [ "$set" = crosswalk ] && corpus=fuzz_crosswalk
  dirs=("$root/tests/fuzz/corpus/$corpus")
  [ -d "$root/tests/fuzz/regressions/$corpus" ] && dirs+=("$root/tests/fuzz/regressions/$corpus")
  [ -n "$extra" ] && [ -d "$extra/$set" ] && dirs+=("$extra/$set")
  for side in base now; do
    faketime -f "2026-01-02 03:04:05" "$work/differential-$side" "$set" "${dirs[@]}" \
      >"$work/$set-$side.txt" 2>/dev/null
  done
  if cmp -s "$work/$set-base.txt" "$work/$set-now.txt"; then
    echo "$set: $(wc -l <"$work/$set-now.txt") inputs, outputs identical"
  else
    differing=$(paste -d ' ' "$work/$set-base.txt" "$work/$set-now.txt" | awk '$2 != $4' | wc -l)
    echo "$set: OUTPUTS DIFFER for $differing of $(wc -l <"$work/$set-now.txt") inputs, the first:"
    paste -d ' ' "$work/$set-base.txt" "$work/$set-now.txt" | awk '$2 != $4 {print "  " $1}' |
      sed -n 1,10p
    status=1
  fi
done
exit $status
