#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# SANITIZE_BUILD_DIR (default: build-asan) and runs the whole test suite there, the
# window tests against the simulated board included. Every process the tests
# start (the simulator, zelvanor-decode, the runs as nobody) writes its
# AddressSanitizer and leak reports to one folder; GCC's UBSan prints to
# standard error whatever log_path says, so the tests' own output is searched
# too. The run fails on a failed test or on any report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-asan}
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
check_build_owner "$root" "$build"

cmake -S "$root" -B "$build" -G Ninja -DZELVANOR_SANITIZE=ON >/dev/null
cmake --build "$build"
# A user's own files beside the built programs, where the guide lets them
# stand, change no test: a map with a wrong line and an address book.
# Written only where none stands yet.
[[ -e $build/Devices.ini ]] || printf '0x40 ina219 Zasilanie\n0x48 lm75 Czujnik\n' >"$build/Devices.ini"
[[ -e $build/devices/zz-own.map ]] || printf 'kind own-chip\n[0x00 value 12 r]\n' >"$build/devices/zz-own.map"

reports=$(mktemp -d "${TMPDIR:-/tmp}/zelvanor-sanitize.XXXXXX")
# The permission tests run as nobody, whose reports must land here too.
chmod 1777 "$reports"
trap 'rm -rf "$reports"' EXIT
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"

status=0
ctest --test-dir "$build" --output-on-failure -j2 || status=$?

found=0
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "== $(basename "$f")" >&2
    cat "$f" >&2
  done
  found=1
fi
# Every test's whole output, passed or failed.
if grep -nE 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer)|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' \
     "$build/Testing/Temporary/LastTest.log" >&2; then
  found=1
fi
if ((found)); then
  status=1
else
  echo "No sanitizer report."
fi
exit $status
