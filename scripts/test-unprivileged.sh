#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the plain test suite (no fuzzing, no sanitizers) as an
# ordinary user, to show that every test passes, or skips with its reason,
# without root's rights too. Run as root (as CI does), it takes the user
# TEST_USER (default zeltest), creates it when there is none, copies the
# checkout into a fresh folder that user owns (the checkout itself may lie
# where others cannot enter, such as /root) and builds and tests there as
# that user. Run as anyone else, it does the same as that user. The copy is
# removed at the end; the status is the suite's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
user=${TEST_USER:-zeltest}

if ((EUID == 0)); then
  if ! id -u "$user" >/dev/null 2>&1; then
    if ! command -v useradd >/dev/null; then
      echo "test-unprivileged.sh: there is no user $user and no useradd to create one." >&2
      echo "Create an ordinary user and name it in TEST_USER." >&2
      exit 1
    fi
    useradd --create-home --shell /bin/bash "$user"
    echo "test-unprivileged.sh: created the user $user for the run." >&2
  fi
  if [[ $(id -u "$user") == 0 ]]; then
    echo "test-unprivileged.sh: $user has root's rights; name an ordinary user in TEST_USER." >&2
    exit 1
  fi
  as_user=(runuser -u "$user" --)
else
  user=$(id -un)
  as_user=()
fi

home=$(getent passwd "$user" | cut -d: -f6)
[[ -n $home && -d $home ]] || home=/tmp
# The copy lives in /tmp, which every user may enter, whatever the checkout's folder.
work=$("${as_user[@]}" mktemp -d /tmp/zelvanor-unprivileged.XXXXXX)
trap 'rm -rf -- "$work"' EXIT

# Everything but build folders and the repository's history; extracted by the
# user, so every file is the user's.
tar -C "$root" --exclude='./build*' --exclude='./.git' -cf - . |
  "${as_user[@]}" tar -C "$work" --no-same-owner -xf - --one-top-level=src

echo "test-unprivileged.sh: building and testing as $user in $work" >&2
# The environment a login shell gives the user (their PATH, HOME, and the
# locale the system sets, possibly none), not root's, nor one made up here:
# the suite must pass where the user would run it. CMAKE_BUILD_PARALLEL_LEVEL,
# when set, still limits the build's jobs.
keep=
[[ -n ${CMAKE_BUILD_PARALLEL_LEVEL:-} ]] && keep="export CMAKE_BUILD_PARALLEL_LEVEL=$(printf %q "$CMAKE_BUILD_PARALLEL_LEVEL");"
# shellcheck disable=SC2016 # expanded by the inner shell
run="$keep"'
  set -euo pipefail
  BUILD_DIR="$0/build" "$0/src/scripts/build.sh"
  ctest --test-dir "$0/build" --output-on-failure -j2 </dev/null'
if ((EUID == 0)); then
  runuser -l "$user" -c "$run" "$work"
else
  env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash ${TERM:+TERM="$TERM"} \
    bash -l -c "$run" "$work"
fi
