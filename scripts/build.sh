#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds the project in BUILD_DIR (default: build), as the
# checkout's owner. Arguments go to the configure step; BUILD_TARGETS, a list
# of targets, builds only those (default: everything), with one job a core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
check_build_owner "$root" "$build"
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
targets=()
if [[ -n ${BUILD_TARGETS:-} ]]; then
  read -ra names <<<"$BUILD_TARGETS"
  targets=(--target "${names[@]}")
fi
# Ninja would run more jobs than there are cores (cores + 2); CMAKE_BUILD_PARALLEL_LEVEL
# still sets another number.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$build" "${targets[@]}"
