#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is needed, builds the tool, the simulated board and the
# command-line tools (zelvanor-decode, zelvanor-capture), and starts
# the tool connected to the board (published as ports/COM1 beside the tool).
# Options go to the simulated board: `demo.sh --help` shows them (once the board
# is built) and stops without installing or building anything, and a board
# that cannot start stops the demo with its own message and status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
check_build_owner "$root" "$build"

# --help answers at once: nothing is installed or built for it.
for arg in "$@"; do
  if [[ $arg == --help || $arg == -h ]]; then
    echo "Usage: scripts/demo.sh [simulated board options]"
    echo "Installs what is missing, builds the tool, the simulated board and the command-line"
    echo "tools in $build, and starts the tool connected to the board (COM1)."
    if [[ -x $build/zelvanor-sim ]]; then
      echo
      echo "The simulated board's options (from $build/zelvanor-sim):"
      "$build/zelvanor-sim" --help | sed '1,/^Options:/d'
    else
      echo
      echo "The simulated board's options are listed here once it is built: run scripts/demo.sh once"
      echo "(or scripts/build.sh), then scripts/demo.sh --help again; doc/guide.md describes them too."
    fi
    exit 0
  fi
done

"$root/scripts/install-deps.sh"
BUILD_TARGETS="zelvanor zelvanor-sim zelvanor-decode zelvanor-capture" BUILD_DIR=$build "$root/scripts/build.sh"

board_out=$(mktemp "${TMPDIR:-/tmp}/zelvanor-demo.XXXXXX")
sim=
# shellcheck disable=SC2317  # called by the trap
stop_board() {
  if [[ -n $sim ]]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  rm -f "$board_out"
}
trap stop_board EXIT

# The board says "ready" once its link is in place; a link left by an earlier
# run proves nothing. A board that ends first (--help, a wrong option, a
# missing scenario) has said why on its own output.
"$build/zelvanor-sim" "$@" >"$board_out" &
sim=$!
until grep -q '^ready ' "$board_out"; do
  if ! kill -0 "$sim" 2>/dev/null; then
    status=0
    wait "$sim" || status=$?
    sim=
    cat "$board_out"
    exit "$status"
  fi
  sleep 0.1
done

echo "The simulated board answers as COM1 ($build/ports/COM1)."
status=0
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the tool runs under a virtual X server (xvfb-run), where no one sees it." >&2
  echo "To stop the demo, press Ctrl+C." >&2
  xvfb-run -a "$build/zelvanor" || status=$?
else
  echo "To stop the demo, close the tool's window (or press Ctrl+C here)."
  "$build/zelvanor" || status=$?
fi
exit "$status"
