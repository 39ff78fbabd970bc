#!/usr/bin/env bash
# The runner driven from the command line: libnorq.so and libexecute_norq.so
# registered in a class registry of this test's own, a runnable copy of the
# sample home made in a work directory, and its scenarios run through
# autocall.
# Usage: runnorq_autocall_test.sh AUTOCALL LIBNORQ LIBEXECUTE_NORQ WORKDIR SAMPLE_HOME_SCRIPT
set -u
autocall=$1 norq=$2 runner=$3 work=$4 sample_home=$5

rm -rf "$work" && mkdir -p "$work" || exit 1
export KALMORA_CLASSES=$work/classes
home=$work/home
bash "$sample_home" "$home" || exit 1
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

# The sample scenarios: the 850 of BUYERCO into a flat file (interchange
# 101 from the partner's counter), then, chained, its 15 records into the
# warehouse database, whose job is the call's last.
out=$("$autocall" call execute_norq.RUNNORQ "${inputs[@]}" \
  --set BatchFile=scenarios/ORDERS850.bat --invoke CrossWalk \
  --get Rslt --get Coreci --get ErFileName --get MapFileName 2>&1)
expect_output "CrossWalk" "Rslt=0/15/0////
Coreci=15
ErFileName=$home/logs/warehouse/error1.log
MapFileName=$home/logs/warehouse/Destination_Mapping1.xls" "$out"
[ -s "$home/processed/order850_flat1.txt.1" ] || fail "no target moved to processed"
[ -s "$home/archive/order850.x12.1.1" ] || fail "no source moved to archive"
[ "$(wc -l < "$home/logs/edilog.csv")" -eq 1 ] || fail "run log: $(cat "$home/logs/edilog.csv")"
grep -q '^JOBCNT+1'$'\r''$' "$home/partners/BUYERCO.ini" || fail "job counter not advanced"
grep -q '^ISACNT+101'$'\r''$' "$home/partners/BUYERCO.ini" || fail "interchange counter not stored"
rows=$(sqlite3 "$home/db/kalmora.db" 'SELECT count(*) FROM po_lines' 2>&1)
[ "$rows" == 2 ] || fail "order lines in the database: $rows"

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
