#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is needed, builds, and runs every test: the fuzzing targets
# for a bounded time, the whole suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the whole suite in the ordinary build.
# Every stage runs even when an earlier one fails; the status says whether
# any did.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
check_build_owner "$root" "$build"
"$root/scripts/install-deps.sh"
BUILD_DIR=$build "$root/scripts/build.sh"

failed=()
"$root/scripts/fuzz.sh" || failed+=(fuzzing)
"$root/scripts/sanitize.sh" || failed+=(sanitizers)
ctest --test-dir "$build" --output-on-failure -j2 || failed+=(tests)
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
