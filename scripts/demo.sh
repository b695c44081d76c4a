#!/usr/bin/env bash
# Installs what is needed, builds, and starts the tool connected to the
# simulated board (published as ports/COM1 beside the tool).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
BUILD_DIR=$build "$root/scripts/build.sh"

"$build/zelvanor-sim" "$@" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$build/ports/COM1" ] && break; sleep 0.1; done

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the tool under a virtual X server (xvfb-run)." >&2
  xvfb-run -a "$build/zelvanor"
else
  "$build/zelvanor"
fi
