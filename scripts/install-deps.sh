#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs everything the project needs on a fresh Debian 12 machine. Run it as
# yourself or as root: packages that are missing are installed through sudo
# when you are not root; nothing happens when all of them are present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  clang libclang-rt-14-dev          # libFuzzer and the sanitizers
  xvfb xauth x11-utils imagemagick   # windows under a virtual X server, screenshots
  fonts-dejavu-core
  fonts-liberation                   # Liberation Sans Narrow: the captions fit the laid-out places
  util-linux                         # setpriv, for the permission tests
  qt6-translations-l10n              # Qt's own Polish texts for its dialogs
  qt6-l10n-tools                     # lrelease: the window's Polish texts
  sigrok-cli                         # the open-source analyser that reads our VCD
  help2man                           # man pages from the tools' --help
  desktop-file-utils                 # desktop-file-validate, for the install check
  gcc-avr avr-libc binutils-avr      # the open board's firmware
  simavr libsimavr-dev               # its tests on a simulated ATmega328P
  avrdude                            # flashing it into a board
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

as_root=()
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
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
