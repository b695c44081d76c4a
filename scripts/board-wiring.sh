#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws doc/board-wiring.png: an Uno and a Nano, each with the three wires
# of the open board (A4/SDA, A5/SCL, GND) to the bus under test. The picture
# is an SVG written here and made a PNG by rsvg-convert.
# Usage: scripts/board-wiring.sh [OUTPUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/doc/board-wiring.png}
command -v rsvg-convert >/dev/null || "$root/scripts/install-deps.sh"

svg=$(mktemp "${TMPDIR:-/tmp}/board-wiring.XXXXXX.svg")
trap 'rm -f "$svg"' EXIT

sda='#1f5fd6'
scl='#e08a00'
gnd='#202020'

# pins X Y up|down LABEL...: header pins from X on, 14 px apart, their
# labels above or below them, inside the board.
pins() {
  local x=$1 y=$2 side=$3 label ly anchor
  shift 3
  if [[ $side == up ]]; then ly=$((y - 8)) anchor=start; else ly=$((y + 8)) anchor=end; fi
  for label in "$@"; do
    printf '<rect x="%d" y="%d" width="9" height="9" fill="#111" stroke="#c8c8c8"/>\n' $((x - 4)) $((y - 4))
    printf '<text x="%d" y="%d" transform="rotate(-90 %d %d)" class="pin" text-anchor="%s">%s</text>\n' \
      $((x + 3)) "$ly" $((x + 3)) "$ly" "$anchor" "$label"
    x=$((x + 14))
  done
}

# wire COLOUR X1 Y1 X2 Y2 NAME: down from a pin, then right to the bus,
# named on the way.
wire() {
  printf '<text x="560" y="%d" class="note" text-anchor="middle">%s</text>\n' $(($5 - 4)) "$6"
  printf '<polyline points="%d,%d %d,%d %d,%d" fill="none" stroke="%s" stroke-width="4" stroke-linejoin="round"/>\n' \
    "$2" "$3" "$2" "$5" "$4" "$5" "$1"
  printf '<circle cx="%d" cy="%d" r="5" fill="%s"/>\n' "$2" "$3" "$1"
}

# bus Y TOP MIDDLE BOTTOM: the bus under test, its three terminals from Y on.
bus() {
  local y=$1
  cat <<EOF
<rect x="690" y="$((y - 34))" width="255" height="104" rx="8" fill="#f4f1e8" stroke="#6b6455" stroke-width="2"/>
<text x="817" y="$((y - 14))" class="title" text-anchor="middle">I2C bus under test</text>
<text x="705" y="$((y + 5))" class="label">$2</text>
<text x="705" y="$((y + 23))" class="label">$3</text>
<text x="705" y="$((y + 41))" class="label">$4</text>
<text x="817" y="$((y + 62))" class="note" text-anchor="middle">its own pull-ups; the board adds none</text>
EOF
}

{
  cat <<EOF
<svg xmlns="http://www.w3.org/2000/svg" width="960" height="760" viewBox="0 0 960 760">
<style>
  text { font-family: 'DejaVu Sans', sans-serif; fill: #202020; }
  .head { font-size: 22px; font-weight: bold; }
  .title { font-size: 15px; font-weight: bold; }
  .label { font-size: 14px; font-weight: bold; }
  .note { font-size: 12px; }
  .pin { font-size: 9px; fill: #ffffff; }
  .board { font-size: 16px; font-weight: bold; fill: #ffffff; }
</style>
<rect width="960" height="760" fill="#ffffff"/>
<text x="30" y="38" class="head">The open board: three wires, listening only</text>
<text x="30" y="62" class="note">Use one board, an Uno or a Nano. Connect GND first. The board never drives SDA or SCL.</text>

<text x="30" y="100" class="title">Uno (or a compatible with an ATmega328P)</text>
<rect x="20" y="150" width="70" height="56" fill="#9aa3ab" stroke="#555"/>
<text x="38" y="142" class="note" text-anchor="middle">USB</text>
<rect x="20" y="290" width="60" height="46" fill="#2b2b2b"/>
<rect x="60" y="120" width="400" height="240" rx="12" fill="#1d6f96" stroke="#0e3d55" stroke-width="2"/>
<rect x="230" y="200" width="190" height="46" fill="#2b2b2b"/>
<text x="325" y="229" class="pin" text-anchor="middle" style="font-size:12px">ATmega328P</text>
<text x="120" y="230" class="board">UNO</text>
EOF
  # The top header's SCL and SDA are the same pins as A5 and A4.
  pins 170 138 down SCL SDA AREF GND 13 12 11 10 9 8
  pins 324 138 down 7 6 5 4 3 2 1 0
  pins 190 342 up "" IOREF RESET 3V3 5V GND GND VIN
  pins 322 342 up A0 A1 A2 A3 A4 A5
  wire "$scl" 392 342 690 392 "A5 to SCL"
  wire "$sda" 378 342 690 410 "A4 to SDA"
  wire "$gnd" 260 342 690 428 "GND to GND"
  bus 392 "SCL" "SDA" "GND"
  cat <<EOF
<text x="60" y="455" class="note">A4 = SDA, A5 = SCL (on the R3 also the two pins by AREF)</text>

<text x="30" y="480" class="title">Nano (ATmega328P; not the Nano Every or the Nano 33)</text>
<rect x="40" y="555" width="44" height="40" fill="#9aa3ab" stroke="#555"/>
<text x="62" y="545" class="note" text-anchor="middle">USB</text>
<rect x="80" y="505" width="250" height="130" rx="6" fill="#1d6f96" stroke="#0e3d55" stroke-width="2"/>
<rect x="150" y="560" width="36" height="36" fill="#2b2b2b" transform="rotate(45 168 578)"/>
<text x="268" y="584" class="board" text-anchor="middle">NANO</text>
EOF
  # Both rows counted from the USB end, as printed on the board.
  pins 110 533 down D12 D11 D10 D9 D8 D7 D6 D5 D4 D3 D2 GND RST RX0 TX1
  pins 110 617 up D13 3V3 REF A0 A1 A2 A3 A4 A5 A6 A7 5V RST GND VIN
  wire "$gnd" 292 617 690 660 "GND to GND"
  wire "$scl" 222 617 690 678 "A5 to SCL"
  wire "$sda" 208 617 690 696 "A4 to SDA"
  bus 660 "GND" "SCL" "SDA"
  cat <<EOF
<text x="30" y="740" class="note">A 5 V bus: wire it directly. A 3.3 V bus: through a level shifter, or a 3.3 V board (see the guide).</text>
</svg>
EOF
} >"$svg"

tmp=$out.new-$$
rsvg-convert --format png --output "$tmp" "$svg"
mv -f "$tmp" "$out"
echo "wrote $out"
