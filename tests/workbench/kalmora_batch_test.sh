#!/usr/bin/env bash
# kalmora with a scenario on its command line: in a runnable copy of the
# sample home, with the translator and the runner registered in a class
# registry of this test's own, and no display, so a window or a box could
# not open.
# Usage: kalmora_batch_test.sh AUTOCALL LIBNORQ LIBEXECUTE_NORQ KALMORA WORKDIR SAMPLE_HOME_SCRIPT
set -u
autocall=$1 norq=$2 runner=$3 kalmora=$4 work=$5 sample_home=$6

rm -rf "$work" && mkdir -p "$work" || exit 1
export KALMORA_CLASSES=$work/classes
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
home=$work/home
bash "$sample_home" "$home" || exit 1
"$autocall" register "$norq" && "$autocall" register "$runner" \
  || { echo "cannot register the libraries" >&2; exit 1; }
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

run() {  # expected status, arguments...
  local expected=$1
  shift
  (cd "$home" && timeout 300 "$kalmora" "$@" </dev/null >"$work/out.txt" 2>&1)
  local status=$?
  [ $status -eq "$expected" ] || fail "kalmora $*: exited $status, not $expected: $(cat "$work/out.txt")"
}

# The sample scenario: its target written (and moved on to processed).
run 0 scenarios/ORDERS850.bat partners/BUYERCO.ini
[ -s "$home/processed/order850_flat1.txt.1" ] || fail "the sample scenario wrote no target"

# Manual input with a crosswalk cannot run unattended.
printf 'MANURC+Y\r\n' > "$home/links/MANUAL.lik"
printf '%s\r\n' 'kalmora "MANUAL.bat" "partners/BUYERCO.ini" "X12_850.for" "FLAT_PO.for" "manual.inp" "X12_850_FLAT.fil" "manual.txt" "MANUAL.lik" "@" "Manual" ""' \
  > "$home/scenarios/MANUAL.bat"
run 1 scenarios/MANUAL.bat partners/BUYERCO.ini
grep -q "For Manual Input use Process Source Data or Process Target Data Buttons" "$work/out.txt" \
  || fail "manual input: $(cat "$work/out.txt")"

# A scenario file that does not exist.
run 1 scenarios/missing.bat partners/BUYERCO.ini
grep -q "missing.bat" "$work/out.txt" || fail "missing scenario: $(cat "$work/out.txt")"

exit $((failures > 0))
