#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes doc/window.png: the tool after one "Get I2C" against the simulated
# board, under a virtual X server; then doc/transactions.png: its
# "Transakcje" window for the same capture. Usage: doc/screenshot.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# Packages as the other scripts install them: through sudo unless root.
"$root/scripts/install-deps.sh"
if ! command -v xdotool >/dev/null; then
  as_root=()
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xdotool >/dev/null
fi

for n in $(seq 90 120); do [ -e /tmp/.X$n-lock ] || break; done
Xvfb :$n -screen 0 800x560x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
"$build/zelvanor-sim" --scenario eeprom >/dev/null &
sim=$!
trap 'kill $sim $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && [ -e "$build/ports/COM1" ] && break; sleep 0.1; done

export DISPLAY=:$n QT_QPA_PLATFORM=xcb
"$build/zelvanor" &
tool=$!
sleep 1.5
win=$(xdotool search --sync --name '^Zelvanor$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$win")"
# "Get I2C" sits at 112,8 (75 by 25) in the window.
xdotool mousemove $((X + 150)) $((Y + 20)) click 1
sleep 1.8
import -window "$win" "$root/doc/window.png"
# The event list's context menu; Up from the top takes its last item, "Transakcje…".
xdotool mousemove $((X + 80)) $((Y + 200)) click 3
sleep 0.5
xdotool key Up Return
table=$(xdotool search --sync --name '^Transakcje$' | head -n 1)
sleep 0.5
import -window "$table" +dither -colors 32 "$root/doc/transactions.png"
kill $tool
