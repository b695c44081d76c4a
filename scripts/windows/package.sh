#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes zelvanor-VERSION-windows-x64.zip in the Windows build folder
# (WIN_BUILD_DIR, default build-win): the four programs, the Qt and MinGW
# DLLs they load and nothing else, the windows platform and style plugins,
# Qt's own Polish texts for its dialogs, a Config.ini holding 1, an example
# Devices.ini (all comments), the shipped register maps (devices/), the
# simulated board's scenarios, a short README.txt, the guide (guide/), our
# LICENSE.txt, and THIRD-PARTY.txt with the licence texts of everything else
# (licenses/). Unzipped anywhere, zelvanor.exe starts as it is. Builds first
# when the build has not been made (scripts/windows/build.sh).
# scripts/windows/zip-test.sh tests the zip as a user gets it.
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
# The open board's firmware, for avrdude (the guide's "Build your own board");
# the build makes it whenever the AVR compiler is installed, as test.sh has it.
if [[ ! -f $build/zelvanor-board.hex ]]; then
  echo "package.sh: $build/zelvanor-board.hex is missing: install the AVR compiler (scripts/install-deps.sh) and build again" >&2
  exit 1
fi
cp "$build/zelvanor-board.hex" "$dest/"

# The guide, with its pictures.
mkdir -p "$dest/guide"
cp "$root/doc/guide.md" "$root"/doc/*.png "$dest/guide/"

# The licences. Qt's texts come from the very source it was built from,
# the MinGW runtime's from the installed packages that hold those DLLs.
qt_work=$cache_root/qt-$qt_version-work
qt_src=$qt_work/src
if [[ ! -f $qt_src/LICENSES/LGPL-3.0-only.txt ]]; then
  qt_src=$stage/qt-src
  mkdir -p "$qt_src"
  tar -C "$qt_src" --strip-components=1 -xf "$qt_work"/qt6-base_*.orig.tar.xz
fi
third=$qt_src/src/3rdparty
licence_texts=(
  "$qt_src/LICENSES/LGPL-3.0-only.txt" LGPL-3.0.txt
  "$qt_src/LICENSES/GPL-3.0-only.txt" GPL-3.0.txt
  "$root/licenses/GPL-2.0.txt" GPL-2.0.txt
  "$third/double-conversion/LICENSE" double-conversion.txt
  "$third/pcre2/LICENCE" pcre2.txt
  "$third/pcre2/LICENCE-SLJIT" pcre2-sljit.txt
  "$third/zlib/LICENSE" zlib.txt
  "$third/tinycbor/LICENSE" tinycbor.txt
  "$third/easing/LICENSE" easing.txt
  "$third/rfc6234/LICENSE" rfc6234.txt
  "$third/sha3/CC0_LICENSE" sha3-keccak.txt
  "$third/sha3/BRG_ENDIAN_LICENSE" sha3-brg_endian.txt
  "$third/blake2/COPYING" blake2.txt
  "$qt_src/src/corelib/tools/LICENSE.siphash" siphash.txt
  "$qt_src/src/corelib/text/UNICODE_LICENSE.txt" unicode.txt
  "$third/freetype/LICENSE.txt" freetype.txt
  "$third/freetype/docs/FTL.TXT" freetype-FTL.txt
  "$third/freetype/ZLIB-LICENSE.txt" freetype-zlib.txt
  "$third/freetype/BDF-LICENSE.txt" freetype-bdf.txt
  "$third/freetype/PCF-LICENSE.txt" freetype-pcf.txt
  "$third/harfbuzz-ng/COPYING" harfbuzz.txt
  "$third/libpng/LICENSE" libpng.txt
  "$third/md4c/LICENSE.md" md4c.txt
  "$third/icc/LICENSE.txt" icc.txt
  "$qt_src/src/gui/painting/QIMAGETRANSFORM_LICENSE.txt" qimagetransform.txt
  "$qt_src/src/gui/text/AGLFN_LICENSE.txt" aglfn.txt
  /usr/share/doc/gcc-mingw-w64-base/copyright gcc-runtime.txt
  /usr/share/doc/mingw-w64-common/copyright mingw-w64.txt
  "$root/licenses/LiberationFonts.txt" LiberationFonts.txt
)
mkdir -p "$dest/licenses"
for ((i = 0; i < ${#licence_texts[@]}; i += 2)); do
  sed 's/\r*$/\r/' "${licence_texts[i]}" >"$dest/licenses/${licence_texts[i + 1]}"
done
sed 's/$/\r/' "$root/LICENSE" >"$dest/LICENSE.txt"

# What each of those is, and the way to the exact Qt source.
version_of() { dpkg-query -W -f='${Version}' "$1"; }
dsc=$(cd "$qt_work" && ls qt6-base_*.dsc | head -n1)
qt_debian=${dsc#qt6-base_}
qt_debian=${qt_debian%.dsc}
orig=$(cd "$qt_work" && ls qt6-base_*.orig.tar.xz | head -n1)
qt_orig=${orig#qt6-base_}
qt_orig=${qt_orig%.orig.tar.xz}
options=
for option in "${qt_options[@]}"; do
  options+="      $option"$'\n'
done
text=$(<"$root/scripts/windows/THIRD-PARTY.txt")
text=${text//@QT_VERSION@/$qt_version}
text=${text//@QT_DEBIAN_VERSION@/$qt_debian}
text=${text//@QT_ORIG_VERSION@/$qt_orig}
text=${text//@QT_ORIG_SHA256@/$(sha256sum <"$qt_work/$orig" | cut -d' ' -f1)}
text=${text//@QT_OPTIONS@/${options%$'\n'}}
text=${text//@QT_L10N_VERSION@/$(version_of qt6-translations-l10n)}
text=${text//@GCC_VERSION@/$(version_of gcc-mingw-w64-x86-64-posix-runtime)}
text=${text//@GCC_SOURCE_VERSION@/$(dpkg-query -W -f='${source:Version}' gcc-mingw-w64-x86-64-posix-runtime)}
text=${text//@MINGW_VERSION@/$(version_of mingw-w64-x86-64-dev)}
text=${text//@LIBERATION_VERSION@/$(version_of fonts-liberation)}
text=${text//@ZELVANOR_VERSION@/$version}
printf '%s\n' "$text" | sed 's/$/\r/' >"$dest/THIRD-PARTY.txt"

zip=$build/$name.zip
rm -f "$zip.part"
(cd "$stage" && zip -qr -X "$zip.part" "$name")
mv -f "$zip.part" "$zip"
echo "$zip ($(du -h "$zip" | cut -f1))"
