#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is needed, builds, and runs every test:
# - the fuzzing targets for a bounded time;
# - the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
# - the whole suite in the ordinary build, as an ordinary user: as yourself,
#   or, run as root, as the user test-unprivileged.sh takes (root ignores
#   permission bits, and the sanitizer run has covered root already);
# - the Windows build: its suite under Wine, the end-to-end capture under
#   Wine against the simulated board, and the zip (scripts/windows/). The
#   one-off Windows Qt build (half an hour) runs beside the Linux stages at
#   the lowest priority, since those spend most of their time waiting on
#   the board's timing. ZELVANOR_WINDOWS=0 leaves the Windows stage out.
# Every stage runs even when an earlier one fails; the status says whether
# any did. The end prints each stage's time in a table, and the total.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
check_build_owner "$root" "$build"

# Each stage's time and outcome, printed as a table at the end.
times=()
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
record() { times+=("$(printf '%-34s %7s  %s' "$1" "$(minutes "$2")" "$3")"); }
failed=()
# run_stage NAME TAG COMMAND...: TAG joins the failures when COMMAND fails.
run_stage() {
  local name=$1 tag=$2 start=$SECONDS outcome=ok
  shift 2
  echo "== $name: $(date -u +%T)"
  "$@" || { failed+=("$tag"); outcome=FAILED; }
  record "$name" $((SECONDS - start)) "$outcome"
}

start=$SECONDS
"$root/scripts/install-deps.sh"
windows=${ZELVANOR_WINDOWS:-1}
qt_job=
if [[ $windows != 0 ]]; then
  "$root/scripts/windows/install-deps.sh"
  # shellcheck source=scripts/windows/common.sh
  . "$root/scripts/windows/common.sh"
  if [[ ! -f $qt_prefix/.complete ]]; then
    mkdir -p "$cache_root"
    echo "== Windows Qt: building once into $qt_prefix, beside the Linux stages (log: $cache_root/build-qt.log)"
    qt_seconds=$cache_root/build-qt.seconds
    rm -f "$qt_seconds"
    (
      began=$SECONDS
      nice -n 19 ionice -c 3 "$root/scripts/windows/build-qt.sh" >"$cache_root/build-qt.log" 2>&1
      echo $((SECONDS - began)) >"$qt_seconds"
    ) &
    qt_job=$!
  fi
fi
record packages $((SECONDS - start)) ok

plain_suite() {
  BUILD_DIR=$build "$root/scripts/build.sh" &&
    ctest --test-dir "$build" --output-on-failure -j2
}
windows_stage() {
  if [[ -n $qt_job ]] && ! wait "$qt_job"; then
    tail -n 40 "$cache_root/build-qt.log" >&2
    failed+=(windows-qt)
    return 1
  fi
  # The end-to-end run compares with a Linux window: the sanitizer
  # build's as root (it is there), the plain one otherwise.
  local linux=$build
  ((EUID == 0)) && linux=${SANITIZE_BUILD_DIR:-$root/build-asan}
  LINUX_BUILD_DIR=$linux "$root/scripts/windows/test.sh"
}

run_stage fuzzing fuzzing "$root/scripts/fuzz.sh"
run_stage sanitizers sanitizers "$root/scripts/sanitize.sh"
if ((EUID == 0)); then
  run_stage "plain suite as an ordinary user" tests "$root/scripts/test-unprivileged.sh"
else
  run_stage "plain suite" tests plain_suite
fi
if [[ $windows != 0 ]]; then
  run_stage Windows windows windows_stage
  if [[ -n $qt_job ]]; then
    if [[ -f $qt_seconds ]]; then
      record "(Windows Qt, beside the above)" "$(cat "$qt_seconds")" ok
    else
      record "(Windows Qt, beside the above)" $((SECONDS - start)) FAILED
    fi
  fi
fi
echo "== done: $(date -u +%T)"
echo
printf '%-34s %7s  %s\n' stage "m:ss" outcome
printf '%s\n' "${times[@]}"
printf '%-34s %7s\n' total "$(minutes $((SECONDS - start)))"
if ((${#failed[@]})); then
  # The failing stage's own summary, which scrolled past long ago.
  if [[ " ${failed[*]} " == *" fuzzing "* ]]; then
    cat "${FUZZ_BUILD_DIR:-$root/build-fuzz}/fuzz-summary.txt" >&2 || true
  fi
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
