#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes doc/windows.png: zelvanor.exe of the Windows build under Wine, its
# real window (Qt's windows platform) on a virtual X server, after one
# "Get I2C" against the Linux simulated board mapped as Wine's COM3.
# Usage: doc/screenshot-windows.sh [LINUX_BUILD_DIR [WIN_BUILD_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-$root/build}
win=${2:-$root/build-win}
# shellcheck source=scripts/windows/common.sh
. "$root/scripts/windows/common.sh"
run=$root/scripts/windows/wine-run.sh
export WINEPREFIX=${WINEPREFIX:-$cache_root/wine}
# shellcheck source=doc/xsession.sh
. "$root/doc/xsession.sh"
need_xdotool

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; WINEDEBUG=-all wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
"$linux/zelvanor-sim" --link "$work/ports/COM3" --scenario eeprom >"$work/sim.log" &
pids+=($!)
for _ in $(seq 50); do grep -q '^ready ' "$work/sim.log" && break; sleep 0.1; done
terminal=$(sed -n 's/^ready //p' "$work/sim.log")
WINEDEBUG=-all wineserver -k 2>/dev/null || true
WINEDEBUG=-all wineserver -w 2>/dev/null || true
"$run" reg add 'HKLM\Software\Wine\Ports' /v COM3 /t REG_SZ /d "$terminal" /f >/dev/null
WINEDEBUG=-all wineserver -w

# The tool in a folder of its own, Config.ini beside it naming COM3.
mkdir -p "$work/tool"
cp "$win/zelvanor.exe" "$work/tool/"
printf '3\r\n' >"$work/tool/Config.ini"

n=$(free_display)
Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n
QT_QPA_PLATFORM=windows "$run" "$work/tool/zelvanor.exe" >/dev/null 2>&1 &
pids+=($!)
window=
for _ in $(seq 300); do
  window=$(xdotool search --name '^Zelvanor$' 2>/dev/null | head -n1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "screenshot-windows.sh: the window did not come up" >&2; exit 1; }
sleep 2
# "Get I2C" stands at 112,8 (75 x 25) in the window's client area.
xdotool mousemove --window "$window" 150 20 click 1
sleep 3
import -window root "$work/screen.png"
geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$root/doc/windows.png"
echo "$root/doc/windows.png"
