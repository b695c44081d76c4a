#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the open board's capture firmware (BUILD_DIR/zelvanor-board.hex,
# built first when it is missing) into an Uno or Nano through its bootloader,
# with avrdude from Debian. `flash-board.sh --help` tells how.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
me=$(basename "$0")

usage() {
  cat <<EOF
Usage: $me [--dry-run] PORT [uno|nano|nano-old]

Writes the open board's capture firmware, $build/zelvanor-board.hex,
into an ATmega328P board through its bootloader with avrdude. The hex is
built first (by scripts/build.sh) when it is missing.

PORT      the board's serial device: /dev/ttyACM0 for an Uno, /dev/ttyUSB0
          for most Nanos; ls /dev/serial/by-id/ lists the boards plugged in.
uno       an Uno or a compatible (bootloader at 115200 baud), the default
nano      a Nano with the new bootloader (115200 baud)
nano-old  a Nano with the old bootloader (57600 baud); try it when nano
          gets no answer

--dry-run, -n  check everything and print the commands without running them
-h, --help     show this text

Close Zelvanor's window and any zelvanor-capture first: they hold the port.
A capacitor between RESET and GND (against the reset on every open) must be
taken off while flashing. Reading and writing PORT needs the group that owns
it (dialout on Debian): sudo usermod -aG dialout \$USER, then log in again.
BUILD_DIR chooses the build folder (default: build in the checkout).

Exit status: 0 when the board was written (or, with --dry-run, would be),
1 when something failed, 2 on wrong arguments.
EOF
}

fail() {
  printf '%s: %s\n' "$me" "$1" >&2
  exit "${2:-1}"
}

usage_error() {
  printf "%s: %s Run '%s --help' for the options.\n" "$me" "$1" "$me" >&2
  exit 2
}

dry=0
args=()
while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    -n | --dry-run) dry=1 ;;
    --) shift; args+=("$@"); break ;;
    -?*) usage_error "unknown option '$1'." ;;
    *) args+=("$1") ;;
  esac
  shift
done
((${#args[@]} >= 1)) || usage_error "name the board's port, for example /dev/ttyACM0."
((${#args[@]} <= 2)) || usage_error "unexpected argument '${args[2]}'."
port=${args[0]}
board=${args[1]:-uno}
case $board in
  uno | nano) baud=115200 ;;
  nano-old) baud=57600 ;;
  *) usage_error "no board '$board': choose uno, nano or nano-old." ;;
esac
[[ -n $port ]] || usage_error "name the board's port, for example /dev/ttyACM0."

if [[ ! -e $port ]]; then
  present=$(ls /dev/serial/by-id/ 2>/dev/null || true)
  fail "no port $port: plug the board in and name its port.
${present:+Boards plugged in now (in /dev/serial/by-id/): ${present//$'\n'/, }}${present:-No serial board is plugged in now (/dev/serial/by-id/ lists none); check the USB cable, some carry power only.}"
fi
[[ -c $port ]] || fail "$port is not a serial device: name the board's port, for example /dev/ttyACM0 or /dev/ttyUSB0."
if [[ ! -r $port || ! -w $port ]]; then
  group=$(stat -L -c %G "$port")
  user=$(id -un)
  fix="sudo usermod -aG $group $user, then log out and in again"
  if id -nG "$user" 2>/dev/null | tr ' ' '\n' | grep -qx "$group" && ! id -nG | tr ' ' '\n' | grep -qx "$group"; then
    fix="you are in the group $group already, but not in this session yet: log out and in again (or run: newgrp $group)"
  elif [[ $(stat -L -c %a "$port") != *[67]? ]]; then
    fix="only its owner may; sudo chgrp dialout $port && sudo chmod 660 $port lets the group dialout in until the board is plugged in again"
  fi
  fail "you may not read and write $port ($(stat -L -c '%U:%G %A' "$port")): $fix."
fi

hex=$build/zelvanor-board.hex
build_cmd=(env BUILD_TARGETS=zelvanor-board.hex "BUILD_DIR=$build" "$root/scripts/build.sh")
# Run beside the hex, so that no colon in the folder's name reaches -U,
# whose fields colons separate.
flash_cmd=(avrdude -p atmega328p -c arduino -P "$port" -b "$baud" -D -U flash:w:zelvanor-board.hex:i)

quoted() {
  local line
  printf -v line '%q ' "$@"
  printf '%s\n' "${line% }"
}
if ((dry)); then
  [[ -f $hex ]] || quoted "${build_cmd[@]}"
  printf '%s && %s\n' "$(quoted cd "$build")" "$(quoted "${flash_cmd[@]}")"
  exit 0
fi

command -v avrdude >/dev/null || fail "avrdude is not installed: sudo apt-get install avrdude (scripts/install-deps.sh installs it with the rest)."
if [[ ! -f $hex ]]; then
  command -v avr-gcc >/dev/null || fail "$hex is not built, and the AVR compiler that builds it is missing: install it with scripts/install-deps.sh (gcc-avr, avr-libc, binutils-avr) and try again."
  echo "$me: $hex is not built yet; building it." >&2
  "${build_cmd[@]}" || fail "the build failed (above); fix it, or install what it needs with scripts/install-deps.sh."
  [[ -f $hex ]] || fail "the build made no $hex: the AVR compiler is missing; install it with scripts/install-deps.sh (gcc-avr, avr-libc, binutils-avr) and try again."
fi
cd "$build"
if ! "${flash_cmd[@]}"; then
  fail "avrdude could not write the board on $port (its messages are above). Check:
  - the board type: nano-old for a Nano with the old bootloader, nano for one with the new;
  - that no other program holds $port (close Zelvanor's window and any zelvanor-capture);
  - that no capacitor holds RESET low (take it off for flashing);
  - that $port is this board's (ls -l /dev/serial/by-id/)."
fi
echo "$me: the board on $port now runs the open board's capture firmware."
