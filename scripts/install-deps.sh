#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs everything the project needs on a fresh Debian 12 machine. Run it as
# yourself or as root: packages that are missing are installed through sudo
# when you are not root; nothing happens when all of them are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  clang                              # libFuzzer and the sanitizers, with clang's runtime below
  xvfb xauth x11-utils imagemagick   # windows under a virtual X server, screenshots
  fonts-dejavu-core
  fonts-liberation                   # Liberation Sans Narrow: the captions fit the laid-out places
  util-linux                         # setpriv, for the permission tests
  qt6-translations-l10n              # Qt's own Polish texts for its dialogs
  qt6-l10n-tools                     # lrelease: the window's Polish texts
  sigrok-cli                         # the open-source analyser that reads our VCD
  help2man                           # man pages from the tools' --help
  groff-base                         # formats them for the man page check
  desktop-file-utils                 # desktop-file-validate, for the install check
  gcc-avr avr-libc binutils-avr      # the open board's firmware
  simavr libsimavr-dev               # its tests on a simulated ATmega328P
  avrdude                            # scripts/flash-board.sh writes the firmware into a board
  librsvg2-bin                       # rsvg-convert: scripts/board-wiring.sh draws the wiring picture
)
# Installs those of the packages named that are missing.
updated=0
install_missing() {
  local missing=() p as_root=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
      echo "install-deps.sh: these packages are missing: ${missing[*]}" >&2
      echo "Installing them needs root, and sudo is not installed. Either install them as root:" >&2
      echo "  su -c 'apt-get install ${missing[*]}'" >&2
      echo "or, as root, install sudo and let yourself use it, then log in again:" >&2
      echo "  su -c 'apt-get install sudo && usermod -aG sudo $(id -un)'" >&2
      exit 1
    fi
    echo "Installing with sudo (it may ask for your password): ${missing[*]}" >&2
    as_root=(sudo)
  fi
  if ((!updated)); then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    updated=1
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
install_missing "${packages[@]}"
# clang's runtime (libFuzzer, the sanitizers) is a package of its own, named
# for the major version of the clang just installed.
install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
