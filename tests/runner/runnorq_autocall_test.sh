#!/usr/bin/env bash
# The runner driven from the command line: libnorq.so and libexecute_norq.so
# registered in a class registry of this test's own, the sample home copied
# into a work directory, and its scenario run through autocall.
# Usage: runnorq_autocall_test.sh AUTOCALL LIBNORQ LIBEXECUTE_NORQ WORKDIR SAMPLE_HOME
set -u
autocall=$1 norq=$2 runner=$3 work=$4 sample=$5

rm -rf "$work" && mkdir -p "$work" || exit 1
export KALMORA_CLASSES=$work/classes
home=$work/home
cp -r "$sample" "$home" && mkdir -p "$home/logs" "$home/out" || exit 1
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

expect_output() {  # name, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

"$autocall" register "$norq" && "$autocall" register "$runner" \
  || { echo "cannot register the libraries" >&2; exit 1; }

inputs=(--set ProdName=Kalmora --set ProdIni=kalmora.ini --set "HomeDir=$home")

out=$("$autocall" call execute_norq.RUNNORQ --get Rslt --get Coreci --get ErFileName \
  --get MapFileName 2>&1)
expect_output "fresh object" $'Rslt=\nCoreci=\nErFileName=\nMapFileName=' "$out"

# The sample scenario: the 850's 15 records, interchange 100 of the partner.
out=$("$autocall" call execute_norq.RUNNORQ "${inputs[@]}" \
  --set BatchFile=scenarios/ORDERS850.bat --invoke CrossWalk \
  --get Rslt --get Coreci --get ErFileName --get MapFileName 2>&1)
expect_output "CrossWalk" "Rslt=0/15/100//SA|//
Coreci=15
ErFileName=$home/logs/error1.log
MapFileName=$home/logs/Destination_Mapping1.xls" "$out"
[ -s "$home/out/order850_flat.txt" ] || fail "no target written"
[ "$(wc -l < "$home/logs/edilog.csv")" -eq 1 ] || fail "run log: $(cat "$home/logs/edilog.csv")"
grep -q '^JOBCNT+1'$'\r''$' "$home/partners/BUYERCO.ini" || fail "job counter not advanced"

# A missing scenario fails, naming it; the object's outputs stay as they were.
out=$("$autocall" call execute_norq.RUNNORQ "${inputs[@]}" --get Rslt \
  --set BatchFile=scenarios/missing.bat --invoke CrossWalk 2>&1)
status=$?
[ $status -eq 1 ] || fail "a missing scenario exited $status"
expect_output "missing scenario" "Rslt=
autocall: File not found: $home/scenarios/missing.bat" "$out"

# An unknown member fails, naming it.
out=$("$autocall" call execute_norq.RUNNORQ --invoke RunAll 2>&1)
status=$?
[ $status -eq 1 ] || fail "an unknown member exited $status"
[[ $out == *RunAll* ]] || fail "unknown member: $out"

[ $failures -eq 0 ] && echo "all checks passed"
exit $failures
