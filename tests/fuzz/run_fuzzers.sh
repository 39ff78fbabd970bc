#!/usr/bin/env bash
# Runs every fuzzing harness of a KALMORA_FUZZ build for a bounded time.
#   tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS [HARNESS...]
#
# Each harness first replays the inputs that once broke it
# (tests/fuzz/regressions/<harness>/), then fuzzes for SECONDS on a copy of
# its seed corpus (tests/fuzz/corpus/<harness>/) made under
# BUILD_DIR/fuzz-run/<harness>/; nothing is written into the source tree.
# Harnesses run side by side, FUZZ_JOBS at a time (default: the number of
# processors). Any crash, leak, sanitizer report, time-out (10 s for one
# input) or memory blow-up (2048 MB) fails the run; the input that did it is
# left in BUILD_DIR/fuzz-run/<harness>/artifacts/. One summary line per
# harness at the end; the exit status is non-zero when any harness failed.
set -uo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 BUILD_DIR SECONDS [HARNESS...]" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd) || exit 2
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$build_dir/bin
run_root=$build_dir/fuzz-run
jobs=${FUZZ_JOBS:-$(nproc)}

all_harnesses=(
  fuzz_definition fuzz_crosswalk
  fuzz_translate_x12 fuzz_translate_edifact fuzz_translate_fixed fuzz_translate_tab
  fuzz_translate_xml
  fuzz_formula fuzz_calc fuzz_eval fuzz_xml_flattener
  fuzz_scenario_line fuzz_partner_file fuzz_data_link fuzz_schedule_file
  fuzz_mail_message fuzz_ftp_listing
)
if [[ $# -gt 0 ]]; then harnesses=("$@"); else harnesses=("${all_harnesses[@]}"); fi

dictionary_for() {
  case $1 in
    fuzz_definition) echo definition.dict ;;
    fuzz_crosswalk) echo crosswalk.dict ;;
    fuzz_translate_x12) echo x12.dict ;;
    fuzz_translate_edifact) echo edifact.dict ;;
    fuzz_translate_xml | fuzz_xml_flattener) echo xml.dict ;;
    fuzz_formula) echo formula.dict ;;
    fuzz_calc) echo calc.dict ;;
    fuzz_eval) echo eval.dict ;;
    fuzz_scenario_line) echo scenario.dict ;;
    fuzz_partner_file) echo partner.dict ;;
    fuzz_data_link) echo data_link.dict ;;
    fuzz_schedule_file) echo schedule.dict ;;
    fuzz_mail_message) echo mail.dict ;;
    fuzz_ftp_listing) echo ftp_listing.dict ;;
    *) echo "" ;;
  esac
}

# Inputs longer than this are not tried. A formula of n steps can double
# SELF n times (UPPER(SELF SELF)|...), which is the analyst's choice, not a
# fault: formulas are kept short enough that such growth stays small.
max_len_for() {
  case $1 in
    fuzz_formula) echo 256 ;;
    *) echo "" ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One harness: writes its verdict line to $dir/summary, exits non-zero on
# failure.
run_one() {
  local name=$1
  local exe=$bin_dir/$name
  local dir=$run_root/$name
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  if [[ ! -x $exe ]]; then
    echo "$name: FAILED, not built ($exe)" >"$dir/summary"
    return 1
  fi
  cp -R "$here/corpus/$name/." "$dir/corpus/" 2>/dev/null || true
  local seeds
  seeds=$(find "$dir/corpus" -type f | wc -l)

  local options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/")
  local dict
  dict=$(dictionary_for "$name")
  [[ -n $dict ]] && options+=(-dict="$here/$dict")
  local max_len
  max_len=$(max_len_for "$name")
  [[ -n $max_len ]] && options+=(-max_len="$max_len")

  # Harnesses keep their work files under TMPDIR and may write beside the
  # current directory: both stay in the run directory.
  cd "$dir" || return 1
  export TMPDIR=$dir/tmp

  # A regression that breaks the harness again fails it; the fuzzing still
  # runs, to tell whether anything else is wrong.
  local regression=""
  if [[ -d $here/regressions/$name ]] && [[ -n $(ls -A "$here/regressions/$name") ]]; then
    if ! "$exe" "${options[@]}" "$here/regressions/$name"/* >"$dir/regressions.log" 2>&1; then
      regression=$(sed -n 's/^Running: //p' "$dir/regressions.log" | tail -1)
      regression="regression ${regression#"$here/"} breaks it again (log $dir/regressions.log); "
      rm -f "$dir/artifacts"/*
    fi
  fi

  "$exe" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$dir/corpus" \
    >"$dir/fuzz.log" 2>&1
  local status=$?
  local runs cov corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/fuzz.log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/fuzz.log" | tail -1 | cut -d' ' -f2)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  local found
  found=$(find "$dir/artifacts" -type f | head -1)
  if [[ $status -ne 0 || -n $found ]]; then
    local what
    what=$(grep -m1 -E '^==[0-9]+==ERROR|SUMMARY: |ALARM|out-of-memory|runtime error|unexpected ' \
      "$dir/fuzz.log")
    echo "$name: FAILED: ${regression}fuzzing failed after ${runs:-?} runs:" \
      "${what:-exit status $status}; input: ${found:-none} (log $dir/fuzz.log)" >"$dir/summary"
    return 1
  fi
  local verdict="ok, ${seconds} s, ${runs:-?} runs, coverage ${cov:-?}, corpus $seeds -> $corpus"
  if [[ -n $regression ]]; then
    echo "$name: FAILED: ${regression}fuzzing $verdict" >"$dir/summary"
    return 1
  fi
  echo "$name: $verdict" >"$dir/summary"
  return 0
}

mkdir -p "$run_root"
for name in "${harnesses[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $jobs ]]; do wait -n; done
  (run_one "$name") &
done
wait

# The verdicts come from the summary files, not from exit statuses that a
# `wait -n` may already have collected.
failed=0
echo "Fuzzing summary (${seconds} s per harness, $jobs at a time):"
for name in "${harnesses[@]}"; do
  line=$(cat "$run_root/$name/summary" 2>/dev/null || echo "$name: FAILED, no summary")
  echo "$line"
  [[ $line == "$name: ok,"* ]] || failed=1
done
if [[ $failed -ne 0 ]]; then
  echo "Fuzzing FAILED. Keep each input found as a regression:" \
    "copy it to tests/fuzz/regressions/<harness>/ and add a case to the hostile-input test."
fi
exit $failed
