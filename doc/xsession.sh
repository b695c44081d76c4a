# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the screenshot scripts share, sourced by them.

# xdotool, installed as the other scripts install packages: through sudo
# unless root.
need_xdotool() {
  command -v xdotool >/dev/null && return
  local as_root=()
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xdotool >/dev/null
}

# The number of the first display from 90 on that no X server holds.
free_display() {
  local n
  for n in $(seq 90 120); do [ -e /tmp/.X$n-lock ] || break; done
  echo "$n"
}
