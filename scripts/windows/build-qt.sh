#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows Qt (Core, Gui, Widgets, Test and the windows, offscreen
# and minimal platform plugins) from Debian's own qt6-base source with
# MinGW-w64, once, into a cache outside the checkout (see common.sh). Later
# runs find it there and return at once. Debian's moc, rcc and uic serve as
# host tools. About 1,050 build steps: half an hour on two quiet cores.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/windows/common.sh
. "$root/scripts/windows/common.sh"
if [[ -f $qt_prefix/.complete ]]; then
  exit 0
fi
"$root/scripts/windows/install-deps.sh"

work=$cache_root/qt-$qt_version-work
mkdir -p "$work"
cd "$work"
if ! compgen -G 'qt6-base_*.orig.tar.xz' >/dev/null; then
  echo "windows/build-qt.sh: fetching Qt $qt_version's source from Debian's archive" >&2
  apt-get source --download-only "qt6-base=$qt_version*" >/dev/null 2>&1 ||
    apt-get source --download-only qt6-base >/dev/null
fi
src=$work/src
if [[ ! -f $src/CMakeLists.txt ]]; then
  rm -rf "$src"
  mkdir -p "$src"
  tar -C "$src" --strip-components=1 -xf qt6-base_*.orig.tar.xz
fi
build=$work/build-$qt_key
echo "windows/build-qt.sh: building Qt $qt_version for Windows into $qt_prefix (once; about half an hour on two cores)" >&2
start=$SECONDS
host_qt=$(host_qt_options)
mapfile -t host_qt <<<"$host_qt"
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  "${host_qt[@]}" \
  -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}" >"$work/configure-$qt_key.log" 2>&1 ||
  { tail -n 40 "$work/configure-$qt_key.log" >&2; exit 1; }
cmake --build "$build" >"$work/build-$qt_key.log" 2>&1 ||
  { tail -n 40 "$work/build-$qt_key.log" >&2; exit 1; }
cmake --install "$build" >/dev/null
# The generated toolchain file names this very prefix; the project is built
# with its own toolchain file and CMAKE_PREFIX_PATH instead, so a moved
# cache still works.
touch "$qt_prefix/.complete"
echo "windows/build-qt.sh: Qt built in $(((SECONDS - start) / 60)) min, $(du -sh "$qt_prefix" | cut -f1) installed" >&2
rm -rf "$build"
