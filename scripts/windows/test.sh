#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows programs and tests (build.sh) and runs the Windows suite
# under Wine through CTest, on a virtual X server so that a test that shows a
# real window finds one (the widget tests run offscreen and need none); then
# the end-to-end capture under Wine against the Linux simulated board
# (e2e.sh, whose Linux side comes from LINUX_BUILD_DIR); then the zip
# (package.sh), unpacked and run as its user gets it (zip-test.sh: a fresh
# Wine prefix, no build or Qt in reach). CTEST_ARGS adds options, for example
# CTEST_ARGS='-R tst_windowsfiles'.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${WIN_BUILD_DIR:-$root/build-win}
WIN_BUILD_DIR=$build "$root/scripts/windows/build.sh"
read -ra extra <<<"${CTEST_ARGS:-}"
run=(ctest --test-dir "$build" --output-on-failure -j2 "${extra[@]}")
if [[ -z ${DISPLAY:-} ]] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s '-screen 0 1280x1024x24' "${run[@]}")
fi
status=0
"${run[@]}" || status=1
WIN_BUILD_DIR=$build "$root/scripts/windows/e2e.sh" || status=1
if WIN_BUILD_DIR=$build "$root/scripts/windows/package.sh"; then
  WIN_BUILD_DIR=$build "$root/scripts/windows/zip-test.sh" || status=1
else
  status=1
fi
exit $status
