#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes zelvanor-VERSION-windows-x64.zip in the Windows build folder
# (WIN_BUILD_DIR, default build-win): the four programs, the Qt and MinGW
# DLLs they load and nothing else, the windows platform and style plugins,
# Qt's own Polish texts for its dialogs, a Config.ini holding 1, an example
# Devices.ini (all comments), the shipped register maps (devices/), the
# simulated board's scenarios and a short README.txt. Unzipped anywhere, zelvanor.exe starts as it is. Builds first
# when the build has not been made (scripts/windows/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/windows/common.sh
. "$root/scripts/windows/common.sh"
build=${WIN_BUILD_DIR:-$root/build-win}
export WIN_BUILD_DIR=$build
"$root/scripts/windows/build.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=zelvanor-$version-windows-x64
stage=$(mktemp -d "${TMPDIR:-/tmp}/zelvanor-package.XXXXXX")
trap 'rm -rf -- "$stage"' EXIT
dest=$stage/$name
mkdir -p "$dest/platforms" "$dest/styles" "$dest/translations" "$dest/scenarios" "$dest/devices"

programs=(zelvanor zelvanor-capture zelvanor-decode zelvanor-sim)
for p in "${programs[@]}"; do
  cp "$build/$p.exe" "$dest/"
done
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$dest/platforms/"
cp "$qt_prefix"/plugins/styles/*.dll "$dest/styles/"

# The DLLs the programs and plugins name, and the ones those name in turn,
# found in the Qt prefix or the MinGW runtime; Windows' own DLLs are not
# shipped.
objdump=x86_64-w64-mingw32-objdump
search=("$qt_prefix/bin" "${mingw_runtime[@]}")
declare -A shipped=()
queue=("$dest"/*.exe "$dest"/platforms/*.dll "$dest"/styles/*.dll)
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [[ -n ${shipped[$key]:-} ]] && continue
    for dir in "${search[@]}"; do
      if [[ -f $dir/$dll ]]; then
        cp "$dir/$dll" "$dest/"
        shipped[$key]=1
        queue+=("$dest/$dll")
        break
      fi
    done
  done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

# Debugging symbols stay in the build; the user's copy is stripped of them.
find "$dest" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# Qt looks for its plugins and translations relative to this file.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$dest/qt.conf"
cp "$(qtpaths6 --query QT_INSTALL_TRANSLATIONS 2>/dev/null || echo /usr/share/qt6/translations)/qtbase_pl.qm" "$dest/translations/"
printf '1\r\n' >"$dest/Config.ini"
sed 's/$/\r/' "$root/scripts/windows/Devices.ini" >"$dest/Devices.ini"
cp "$root"/sim/scenarios/*.txt "$dest/scenarios/"
# Beside Devices.ini, where the tool looks for maps; the user's own go there too.
cp "$root"/devices/*.map "$root"/devices/*.cmd "$dest/devices/"
sed 's/$/\r/' "$root/scripts/windows/README.txt" >"$dest/README.txt"

zip=$build/$name.zip
rm -f "$zip.part"
(cd "$stage" && zip -qr -X "$zip.part" "$name")
mv -f "$zip.part" "$zip"
echo "$zip ($(du -h "$zip" | cut -f1))"
