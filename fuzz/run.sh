#!/usr/bin/env bash
# Runs one fuzzer: every input of its seed corpus once, then new inputs for
# SECONDS, keeping what it learns in WORK/corpus (emptied first when
# LINGWIN_FUZZ_FRESH=1). An input that fails is saved in WORK/crashes; copy it
# into the seed corpus once the fault is fixed, so it is replayed from then on.
#   fuzz/run.sh FUZZER SEEDS WORK SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
[ "${LINGWIN_FUZZ_FRESH:-}" = 1 ] && rm -rf "$work/corpus"
mkdir -p "$work/corpus" "$work/crashes"
log=$work/log.txt
options=(-timeout=30 -rss_limit_mb=2048 -artifact_prefix="$work/crashes/" -print_final_stats=1)

report() {
  tail -n 60 "$log"
  echo "$(basename "$fuzzer"): failed; the input is in $work/crashes" >&2
  exit 1
}

"$fuzzer" "${options[@]}" "$seeds"/* >"$log" 2>&1 || report
replayed=$(ls "$seeds" | wc -l)
"$fuzzer" "${options[@]}" -max_total_time="$seconds" "$work/corpus" "$seeds" >"$log" 2>&1 || report
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$(basename "$fuzzer"): $replayed seeds replayed, ${runs:-?} inputs in ${seconds}s, no failure"
