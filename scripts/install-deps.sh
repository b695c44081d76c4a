#!/usr/bin/env bash
# Installs everything the project needs on a fresh Debian 12 machine (run as root).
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
  sigrok-cli                         # the open-source analyser that reads our VCD
  help2man                           # man pages from the tools' --help
  desktop-file-utils                 # desktop-file-validate, for the install check
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
