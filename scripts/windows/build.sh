#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the four programs, the tests and the benchmarks for 64-bit Windows
# in WIN_BUILD_DIR (default: build-win in the checkout), cross-compiled with
# MinGW-w64 against the Windows Qt that build-qt.sh makes once into the cache
# (it installs what is missing and returns at once when the Qt is there).
# Arguments go to the configure step; BUILD_TARGETS, a list of targets,
# builds only those (default: everything). CTest runs the tests through
# wine-run.sh (scripts/windows/test.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${WIN_BUILD_DIR:-$root/build-win}
# shellcheck source=scripts/common.sh
. "$root/scripts/common.sh"
# shellcheck source=scripts/windows/common.sh
. "$root/scripts/windows/common.sh"
check_build_owner "$root" "$build"
"$root/scripts/windows/build-qt.sh"
host_qt=$(host_qt_options)
mapfile -t host_qt <<<"$host_qt"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt_prefix" \
  "${host_qt[@]}" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh" \
  "$@" >/dev/null
targets=()
if [[ -n ${BUILD_TARGETS:-} ]]; then
  read -ra names <<<"$BUILD_TARGETS"
  targets=(--target "${names[@]}")
fi
cmake --build "$build" "${targets[@]}"
