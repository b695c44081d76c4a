#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the Windows build needs on a Debian 12 machine: the MinGW-w64
# cross compiler (posix threads, which Qt needs), Wine to run the result, zip
# for the package, and Qt's own source from Debian's archive. Debian's
# qt6-base source package is the very Qt the Linux build uses; a deb-src
# entry mirroring the machine's deb entries is added when there is none.
# Run it as yourself (sudo is asked for the steps that need root) or as root.
set -euo pipefail
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64                        # runs the tests and the tool
  zip unzip xz-utils perl            # the package and its test; Qt's source and its build scripts
  fonts-liberation                   # the windows' fonts, built into zelvanor.exe
  qt6-translations-l10n              # Qt's Polish texts for its dialogs, shipped in the zip
  xdotool imagemagick                # the window from the zip driven and photographed
  cmake ninja-build xvfb xauth
  qt6-base-dev qt6-base-dev-tools    # the machine's own Qt: moc, rcc, uic, qtpaths6 and its CMake files
)
as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "windows/install-deps.sh: installing needs root and sudo is not installed; run it as root." >&2
    exit 1
  fi
  as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# apt-get source needs deb-src entries for the same archive and suites.
need_src=1
if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_src=0
fi
if ((need_src)); then
  list=/etc/apt/sources.list.d/zelvanor-deb-src.sources
  tmp=$(mktemp)
  if compgen -G '/etc/apt/sources.list.d/*.sources' >/dev/null; then
    # deb822 files: the same stanzas, typed deb-src.
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ $f == "$list" ]] && continue
      sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$f" >>"$tmp"
      echo >>"$tmp"
    done
  fi
  if [[ -f /etc/apt/sources.list ]]; then
    # One-line entries become a deb-src line each.
    sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+([^[:space:]]+)[[:space:]]+(.*)$/Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p' \
      /etc/apt/sources.list >>"$tmp"
  fi
  "${as_root[@]}" install -m 644 "$tmp" "$list"
  rm -f "$tmp"
  echo "windows/install-deps.sh: added $list so that apt-get source finds Qt's source" >&2
fi

if ((${#missing[@]} || need_src)); then
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi
if ((${#missing[@]})); then
  echo "windows/install-deps.sh: installing ${missing[*]}" >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
