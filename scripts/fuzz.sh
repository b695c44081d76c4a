#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang in FUZZ_BUILD_DIR (default: build-fuzz)
# and runs each for FUZZ_SECONDS (default 20) from its seed corpus in
# tests/fuzz/corpus. New inputs go to a scratch corpus in the build folder, so
# the repository's seeds stay as they are. Fails on any crash, hang (an input
# that takes over 10 s), leak, memory blow-up or sanitizer report; the
# offending input is kept in FUZZ_BUILD_DIR/fuzz-artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
check_build_owner "$root" "$build"
seconds=${FUZZ_SECONDS:-20}
targets=(config decoder decodetool devices registermap commandmap)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZELVANOR_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
failed=0
summary=()
for t in "${targets[@]}"; do
  work=$build/fuzz-corpus/$t
  mkdir -p "$work"
  log=$build/fuzz-$t.log
  echo "== fuzz_$t: $seconds s"
  dict=()
  [[ -f $root/tests/fuzz/$t.dict ]] && dict=(-dict="$root/tests/fuzz/$t.dict")
  status=0
  # A crash or report is libFuzzer's own exit status; -error_exitcode makes
  # a UBSan or leak report count the same way.
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -error_exitcode=77 -timeout_exitcode=78 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$artifacts/$t-" "$work" "$root/tests/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n1)
  if [[ $status -ne 0 ]] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    failed=1
    summary+=("fuzz_$t: FAILED (exit status $status) after ${runs:-?} executions; see $log and $artifacts")
    tail -n 40 "$log"
  else
    summary+=("fuzz_$t: ${runs:-?} executions in ${took:-?} s (${rate:-?}/s), corpus $(ls "$work" | wc -l) inputs, no crash")
  fi
done
# Kept for the end of a longer run's log, where a reader looks first.
printf '%s\n' "${summary[@]}" | tee "$build/fuzz-summary.txt"
exit $failed
