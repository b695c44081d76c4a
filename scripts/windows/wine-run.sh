#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program of the Windows build under Wine: CTest's emulator for the
# cross-built tests (CMAKE_CROSSCOMPILING_EMULATOR), and usable by hand:
#   scripts/windows/wine-run.sh build-win/zelvanor-decode.exe --help
# The Wine prefix lives in the cache beside the Windows Qt and is made on
# first use, once, even when several tests start together. The program finds
# Qt's and MinGW's DLLs through WINEPATH; Wine passes no QT_* variable on, so
# each one goes over as the WINEQT_* that Qt reads there instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/windows/common.sh
. "$root/scripts/windows/common.sh"

export WINEPREFIX=${WINEPREFIX:-$cache_root/wine}
export WINEDEBUG=-all
# No Mono or Gecko installer is asked for, here or by wineboot.
export WINEDLLOVERRIDES="mscoree,mshtml="
# No COM port of the prefix reaches a real serial port of the machine (see
# map_no_ports): a test maps the one it uses, and everything else, COM1 of
# build-win/Config.ini included, opens nothing.
if [[ ! -f $WINEPREFIX/.zelvanor-ready || ! -f $WINEPREFIX/.zelvanor-no-ports ]]; then
  mkdir -p "$cache_root"
  exec 9>"$cache_root/wine.lock"
  flock 9
  if [[ ! -f $WINEPREFIX/.zelvanor-ready ]]; then
    echo "windows/wine-run.sh: making the Wine prefix $WINEPREFIX (once; tens of seconds)" >&2
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.zelvanor-ready"
  fi
  if [[ ! -f $WINEPREFIX/.zelvanor-no-ports ]]; then
    map_no_ports wine
    touch "$WINEPREFIX/.zelvanor-no-ports"
  fi
  exec 9>&-
fi

# Drive Z: is the Linux root in every Wine prefix.
windows_path() {
  local p=${1//\//\\}
  printf 'Z:%s' "$p"
}
winepath_list=$(windows_path "$qt_prefix/bin")
for dir in "${mingw_runtime[@]}"; do
  winepath_list+=";$(windows_path "$dir")"
done
export WINEPATH="$winepath_list${WINEPATH:+;$WINEPATH}"

for name in ${!QT_@}; do
  export "WINE$name=${!name}"
done
# Qt Test and qDebug write nothing into a pipe or file under Wine otherwise.
export WINEQT_FORCE_STDERR_LOGGING=1
exec wine "$@"
