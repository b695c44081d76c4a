#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes doc/registers.png: the "Urządzenia" window showing a device through
# its register map, an INA219 named in Devices.ini, after two "Get I2C"
# against the simulated board: its power scenario, then a second capture in
# which the bus voltage and the current have changed, under a virtual X
# server.
# Usage: doc/screenshot-registers.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/install-deps.sh"
# shellcheck source=doc/xsession.sh
. "$root/doc/xsession.sh"
need_xdotool

n=$(free_display)
Xvfb :$n -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
later=$(mktemp)
cat > "$later" <<'EOF'
start
byte 80 ack
byte 02 ack
start
byte 81 ack
byte 2E ack
byte E2 nack
stop
start
byte 80 ack
byte 04 ack
start
byte 81 ack
byte 05 ack
byte DC nack
stop
EOF
"$build/zelvanor-sim" --scenario power --scenario "$later" >/dev/null &
sim=$!
book=$build/Devices.ini
saved=
if [ -e "$book" ]; then
  saved=$(mktemp)
  cp -p "$book" "$saved"
fi
printf '# The board on the bench\n0x40 ina219 Zasilanie\n' > "$book"
restore() {
  kill $sim $xvfb 2>/dev/null || true
  rm -f "$later"
  if [ -n "$saved" ]; then mv "$saved" "$book"; else rm -f "$book"; fi
}
trap restore EXIT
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
xdotool click 1
sleep 1.5
# The event list's context menu; Up from the top takes its last item,
# "Urządzenia…".
xdotool mousemove $((X + 80)) $((Y + 200)) click 3
sleep 0.5
xdotool key Up Return
devices=$(xdotool search --sync --name '^Urządzenia$' | head -n 1)
xdotool windowsize --sync "$devices" 660 330
sleep 0.7
import -window "$devices" +dither -colors 64 "$root/doc/registers.png"
kill $tool
