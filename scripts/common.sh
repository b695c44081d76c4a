# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the other scripts: checks that keep the build folder its user's.

# A build belongs to whoever owns the checkout. Run through sudo, a script
# would build as root and leave a build folder that its owner cannot write
# (a later `cmake --install build` then fails on install_manifest.txt); the
# scripts ask sudo themselves for the one step that needs root, installing
# packages. A build folder that already holds someone else's files (made by
# an earlier run as root) is named, with the command that gives it back.
check_build_owner() {
  local root=$1 build=$2 me owner
  me=$(id -u)
  owner=$(stat -c %u "$root")
  if [[ $me == 0 && -n ${SUDO_UID:-} && $SUDO_UID != 0 && $owner == "$SUDO_UID" ]]; then
    echo "$(basename "$0"): run this as ${SUDO_USER:-yourself}, without sudo: it asks sudo only to install" >&2
    echo "packages. Built as root, $build would belong to root and a later install as you would fail." >&2
    exit 1
  fi
  if [[ $me != 0 && -e $build ]]; then
    local foreign
    foreign=$(find "$build" ! -user "$me" -print -quit 2>/dev/null || true)
    if [[ -n $foreign ]]; then
      echo "$(basename "$0"): $build holds files that are not yours (for example $foreign)," >&2
      echo "probably from a run as root. Give the folder back, or remove it:" >&2
      echo "  sudo chown -R $(id -un): '$build'" >&2
      echo "  sudo rm -rf '$build'" >&2
      exit 1
    fi
  fi
}
