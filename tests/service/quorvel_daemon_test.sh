#!/usr/bin/env bash
# quorvel as the service runs it: --daemon with a one-second tick on a
# scheduler file of the test's own, first with the real runner on a copy of
# the sample home, then with a stand-in runner that holds its run open while
# the daemon gets SIGTERM, and past the time of the next tick.
# Usage: quorvel_daemon_test.sh QUORVEL AUTOCALL LIBNORQ LIBEXECUTE_NORQ LIBWAITING_RUNNER WORKDIR SAMPLE_HOME_SCRIPT
set -u
quorvel=$1 autocall=$2 norq=$3 runner=$4 waiting=$5 work=$6 sample_home=$7

rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Waits (up to two minutes, so a slow machine never fails it) until the
# command succeeds.
wait_for() {
  for _ in $(seq 1200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

yesterday=$(date -d yesterday +%d/%m/%Y)
row() {  # scenario, home
  printf '%s\t%s\t08:00:00\t\t\t0:1:0:0\tY\t%s|Kalmora|kalmora.ini\t\r\n' "$1" "$yesterday" "$2"
}
last_run_filled() { cut -f4 "$1" | grep -q .; }

# --- the real runner: a due scenario runs, leaves its run-log line and its
# moved row.
export KALMORA_CLASSES=$work/classes
home=$work/home
bash "$sample_home" "$home" || exit 1
"$autocall" register "$norq" >/dev/null && "$autocall" register "$runner" >/dev/null \
  || { echo "cannot register the libraries" >&2; exit 1; }
sched=$work/scheduler.txt
row "$home/scenarios/ORDERS850.bat" "$home" > "$sched"

"$quorvel" --daemon --tick 1 --scheduler "$sched" 2>"$work/daemon.err" &
pid=$!
wait_for last_run_filled "$sched" || fail "the row was not moved: $(cat "$sched")"
wait_for test -s "$home/logs/edilog.csv" || fail "no run-log line"
kill -TERM $pid
wait $pid
status=$?
[ $status -eq 0 ] || fail "the daemon exited $status: $(cat "$work/daemon.err")"
[ "$(wc -l < "$home/logs/edilog.csv")" -eq 1 ] || fail "run log: $(cat "$home/logs/edilog.csv")"
[ -s "$home/processed/order850_flat1.txt.1" ] || fail "no target written and moved"
next_date=$(cut -f2 "$sched")
[ "$next_date" != "$yesterday" ] || fail "Next Run not moved: $(cat "$sched")"
[[ $(cat "$sched") == *$'\t0:1:0:0\tY\t'"$home|Kalmora|kalmora.ini"$'\t\r' ]] \
  || fail "row cells changed: $(cat -A "$sched")"

# --- SIGTERM during a run: the run ends, no other row starts.
export KALMORA_CLASSES=$work/classes-waiting
"$autocall" register "$waiting" >/dev/null || { echo "cannot register the stand-in" >&2; exit 1; }
sched=$work/scheduler-waiting.txt
{ row "$work/first.bat" "$work"; row "$work/second.bat" "$work"; } > "$sched"
"$quorvel" --daemon --tick 1 --scheduler "$sched" 2>"$work/daemon-waiting.err" &
pid=$!
wait_for test -e "$work/first.bat.started" || fail "the first row did not start"
kill -TERM $pid
touch "$work/first.bat.go" "$work/second.bat.go"
wait $pid
status=$?
[ $status -eq 0 ] || fail "the daemon exited $status: $(cat "$work/daemon-waiting.err")"
[ -e "$work/first.bat.ended" ] || fail "the first run did not end"
[ ! -e "$work/second.bat.started" ] || fail "the second row started after SIGTERM"
[ "$(cut -f4 "$sched" | head -1)" != "" ] || fail "the first row was not moved"
[ "$(cut -f4 "$sched" | tail -1)" == "" ] || fail "the second row was moved"

# --- a tick whose time comes during a run starts as soon as the run ends,
# not a whole tick after it: a row due every second, a two-second tick and a
# run held open past the next tick's time.
sched=$work/scheduler-held.txt
printf '%s\t%s\t08:00:00\t\t\t0:0:0:1\tY\t%s|Kalmora|kalmora.ini\t\r\n' \
  "$work/held.bat" "$yesterday" "$work" > "$sched"
"$quorvel" --daemon --tick 2 --scheduler "$sched" 2>"$work/daemon-held.err" &
pid=$!
wait_for test -e "$work/held.bat.started" || fail "the held row did not start"
sleep 3
rm -f "$work/held.bat.started"
released=$(date +%s%N)
touch "$work/held.bat.go"
wait_for test -e "$work/held.bat.started" || fail "the held row did not run again"
restarted=$(date +%s%N)
kill -TERM $pid
wait $pid
# The old rhythm waited the whole tick (2 s) after the run; now the next
# tick follows at once (the margin is for a loaded machine).
gap_ms=$(( (restarted - released) / 1000000 ))
[ $gap_ms -lt 1500 ] || fail "the next tick came ${gap_ms} ms after the held run ended"

[ $failures -eq 0 ] && echo "all checks passed"
exit $failures
