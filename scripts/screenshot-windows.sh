#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes doc/windows.png: zelvanor.exe of the Windows build under Wine, its
# real window (Qt's windows platform) on a virtual X server, after one
# "Get I2C" against the Linux simulated board mapped as Wine's COM3.
# Usage: scripts/screenshot-windows.sh [LINUX_BUILD_DIR [WIN_BUILD_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-$root/build}
win=${2:-$root/build-win}
# shellcheck source=scripts/windows/common.sh
. "$root/scripts/windows/common.sh"
run=$root/scripts/windows/wine-run.sh
export WINEPREFIX=${WINEPREFIX:-$cache_root/wine}
# shellcheck source=scripts/xsession.sh
. "$root/scripts/xsession.sh"
need_xdotool

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; WINEDEBUG=-all wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
sim_log=$work/sim.log
"$linux/zelvanor-sim" --link "$work/ports/COM3" --scenario eeprom >"$sim_log" &
pids+=($!)
until_true 10 "the simulated board" said "$sim_log" ready 1
terminal=$(sed -n 's/^ready //p' "$sim_log")
WINEDEBUG=-all wineserver -k 2>/dev/null || true
WINEDEBUG=-all wineserver -w 2>/dev/null || true
"$run" reg add 'HKLM\Software\Wine\Ports' /v COM3 /t REG_SZ /d "$terminal" /f >/dev/null
WINEDEBUG=-all wineserver -w

# The tool in a folder of its own, Config.ini beside it naming COM3.
mkdir -p "$work/tool"
cp "$win/zelvanor.exe" "$work/tool/"
printf '3\r\n' >"$work/tool/Config.ini"

start_xvfb 1024x768x24
pids+=("$xvfb_pid")
QT_QPA_PLATFORM=windows "$run" "$work/tool/zelvanor.exe" >/dev/null 2>&1 &
pids+=($!)
# Wine may first have to bring its prefix up.
window=$(mapped_window Zelvanor 120)
wait_drawn "$window"
# "Get I2C", in the window's client area as the form lays it out.
read -r get_x get_y < <(ui_centre "$root/app/unit1.ui" Button1)
xdotool mousemove --window "$window" "$get_x" "$get_y" click 1
until_true 10 "the reply" said "$sim_log" sent 1
wait_drawn "$window" "$(picture "$window")"
import -window root "$work/screen.png"
geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$root/doc/windows.png"
echo "$root/doc/windows.png"
