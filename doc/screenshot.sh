#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes doc/window.png: the tool after one "Get I2C" against the simulated
# board, under a virtual X server; then doc/transactions.png: its
# "Transakcje" window for the same capture; then doc/watch.png: that window
# after a few repeated captures (a Nack every third reply), filtered to the
# problems of writes, the refused capture chosen in the history; then
# doc/devices.png: the "Urządzenia" window, with an address book beside the
# tool for the time being. Usage: doc/screenshot.sh [BUILD_DIR]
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
# The board's eeprom scenario, a temperature read and a clock set, all in
# one capture.
scenario=$(mktemp)
cat "$root/sim/scenarios/eeprom.txt" - > "$scenario" <<'EOF'
start
byte 90 ack
byte 00 ack
start
byte 91 ack
byte 19 ack
byte 80 nack
stop
start
byte D0 ack
byte 00 ack
byte 30 ack
byte 45 ack
byte 12 ack
byte 03 ack
byte 15 ack
byte 12 ack
byte 26 ack
stop
EOF
"$build/zelvanor-sim" --scenario "$scenario" --nack-every 3 >/dev/null &
sim=$!
book=$build/Devices.ini
made_book=
if [ ! -e "$book" ]; then
  printf '# The board on the bench\n0x50 24c02 Pamięć konfiguracji\n0x48 lm75 Czujnik zasilacza\n' > "$book"
  made_book=1
fi
trap 'kill $sim $xvfb 2>/dev/null || true; rm -f "$scenario"; [ -z "$made_book" ] || rm -f "$book"' EXIT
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
# The event list's context menu; Up from the top takes its last item,
# "Urządzenia…", twice the one before it, "Transakcje…".
xdotool mousemove $((X + 80)) $((Y + 200)) click 3
sleep 0.5
xdotool key Up Up Return
table=$(xdotool search --sync --name '^Transakcje$' | head -n 1)
sleep 0.5
import -window "$table" +dither -colors 32 "$root/doc/transactions.png"

# Ctrl+R repeats "Get I2C" four times, Ctrl+R again stops; the filter row and
# the history are reached with Tab and Shift+Tab in their order in the window.
xdotool windowfocus --sync "$table"
xdotool key ctrl+r
sleep 4.3
xdotool key ctrl+r
sleep 1.3
xdotool key Tab Down Tab space   # Kierunek: zapis, Tylko problemy
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab ctrl+Home Down Down   # back round to the history: its third capture
sleep 0.5
import -window "$table" +dither -colors 64 "$root/doc/watch.png"
xdotool windowunmap --sync "$table"
# The devices as the capture showed them, its new bytes marked.
xdotool mousemove $((X + 80)) $((Y + 200)) click 3
sleep 0.5
xdotool key Up Return
devices=$(xdotool search --sync --name '^Urządzenia$' | head -n 1)
sleep 0.5
import -window "$devices" +dither -colors 64 "$root/doc/devices.png"
kill $tool
