#!/usr/bin/env bash
# The translator driven from the command line: register libnorq.so in a class
# registry of this test's own, then put properties, run transdll and read the
# results back through autocall.
# Usage: norq_autocall_test.sh AUTOCALL LIBNORQ WORKDIR DATADIR
set -u
autocall=$1 library=$2 work=$3 data=$4

rm -rf "$work" && mkdir -p "$work" || exit 1
export KALMORA_CLASSES=$work/classes
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

expect_output() {  # name, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

"$autocall" register "$library" || { echo "cannot register $library" >&2; exit 1; }

run_args=(--set AckSwitch=0 --set MapSwitch=1
  --set "ErrorFile=$work/error.log" --set "AutoMapFile=$work/map.txt"
  --set "SourceFile=$data/orders.txt" --set "SourceMapFile=$data/orders.for"
  --set "DestMapFile=$data/orders.for" --set "FilterFile=$data/orders.fil")

# Properties read back as put; rslt is empty before any run.
out=$("$autocall" call norq.EDI --get rslt --set ePartner=ACME --get ePartner \
  --set USdate=y --get USdate 2>&1)
expect_output "fresh object" $'rslt=\nePartner=ACME\nUSdate=y' "$out"

# A run appends to an existing error file, rewrites the mapping file and
# returns the result; empty counters read back "0".
printf 'earlier run\r\n' > "$work/error.log"
printf 'stale mapping\r\n' > "$work/map.txt"
out=$("$autocall" call norq.EDI "${run_args[@]}" --invoke transdll \
  --get rslt --get JobNum --get IsaNum 2>&1)
expect_output "run" $'rslt=0/4/0////\nJobNum=0\nIsaNum=0' "$out"
log=$(sed -E 's#^(START|END): [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r$#\1: <time>\r#' \
  "$work/error.log" | od -c)
expected=$(printf 'earlier run\r\nSTART: <time>\r\nERRORS = 0\r\nEND: <time>\r\n' | od -c)
expect_output "error file" "$expected" "$log"
expect_output "mapping file" "$(printf '#1\tHDR\t\tORDERNO\t\tORDERDATE\t\r\n\t()\tPO-1\t31012024\r\n#2\tLIN\t\tITEM\t\tQTY\t\r\n\t()\tWIDGET\t12\r\n#4\tLIN\t\tITEM\t\tQTY\t\r\n\t()\tBOLT\t7\r\n' | od -c)" "$(od -c < "$work/map.txt")"

# A missing error file is created.
rm -f "$work/error.log"
"$autocall" call norq.EDI "${run_args[@]}" --invoke transdll > /dev/null 2>&1 \
  || fail "run without an error file"
grep -q '^ERRORS = 0' "$work/error.log" || fail "error file not created"

# A switch that is not a number fails the call and names the property.
out=$("$autocall" call norq.EDI "${run_args[@]}" --set AckSwitch=abc --invoke transdll 2>&1)
status=$?
[ $status -ne 0 ] || fail "AckSwitch=abc did not fail"
[[ $out == *"AckSwitch: 'abc' is not a valid integer value"* ]] || fail "AckSwitch message: $out"

# A missing definition fails the call and names the file, after a first
# run of the same object went through.
out=$("$autocall" call norq.EDI "${run_args[@]}" --set IsaNum=7 --invoke transdll --get rslt \
  --set "SourceMapFile=$work/missing.for" --invoke transdll 2>&1)
status=$?
[ $status -ne 0 ] || fail "a missing definition did not fail"
[[ $out == "rslt=0/4/7////"*"$work/missing.for"* ]] || fail "missing definition: $out"

[ $failures -eq 0 ] && echo "all checks passed"
exit $failures
