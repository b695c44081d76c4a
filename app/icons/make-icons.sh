#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the tool's pictures with ImageMagick; the PNGs are kept in the
# repository, so this runs only when a picture changes.
set -euo pipefail
cd "$(dirname "$0")"
font=DejaVu-Sans-Bold

# I²C over BUS, grey lettering on a light face: 32 and 16 pixels.
convert -size 32x32 xc:'#f0f0f0' -fill '#9a9a9a' -draw 'rectangle 0,0 31,31' \
  -fill '#f4f4f4' -draw 'rectangle 1,1 30,30' -fill '#606060' -font $font \
  -pointsize 13 -annotate +3+14 'I' -pointsize 8 -annotate +8+8 '2' -pointsize 13 -annotate +14+14 'C' \
  -fill '#707070' -draw 'rectangle 3,17 28,17' -pointsize 11 -annotate +3+29 'BUS' \
  -type TrueColor PNG24:zelvanor-32.png
convert -size 16x16 xc:'#f4f4f4' -fill '#606060' -font $font \
  -pointsize 8 -annotate +1+7 'I' -pointsize 5 -annotate +4+4 '2' -pointsize 8 -annotate +7+7 'C' \
  -fill '#707070' -draw 'line 1,8 14,8' -pointsize 6 -annotate +0+15 'BUS' \
  -type TrueColor PNG24:zelvanor-16.png

# The same face for the desktop's icon theme: drawn on a 256-unit grid,
# once as SVG for any size and once as a PNG for each size a theme expects.
face_svg='<rect width="256" height="256" fill="#9a9a9a"/>
  <rect x="8" y="8" width="240" height="240" fill="#f4f4f4"/>
  <g font-family="DejaVu Sans, Verdana, sans-serif" font-weight="bold">
    <text x="24" y="112" font-size="104" fill="#606060">I</text>
    <text x="64" y="64" font-size="64" fill="#606060">2</text>
    <text x="112" y="112" font-size="104" fill="#606060">C</text>
    <rect x="24" y="136" width="208" height="8" fill="#707070"/>
    <text x="24" y="232" font-size="88" fill="#707070">BUS</text>
  </g>'
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
  '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">' \
  "  $face_svg" '</svg>' >zelvanor.svg
for size in 48 64 128 256; do
  k=$(awk "BEGIN { print $size / 256 }")
  convert -size "${size}x${size}" xc:'#9a9a9a' -font $font -draw "scale $k,$k
    fill '#f4f4f4' rectangle 8,8 247,247
    fill '#606060' font-size 104 text 24,112 'I' font-size 64 text 64,64 '2' font-size 104 text 112,112 'C'
    fill '#707070' rectangle 24,136 231,143 font-size 88 text 24,232 'BUS'" \
    -define png:exclude-chunks=date,time -type TrueColor PNG24:"zelvanor-$size.png"
done

# A diskette, 22 by 20: dark body, metal shutter, white label.
convert -size 22x20 xc:none -fill '#203a80' -draw 'roundrectangle 1,0 20,19 1,1' \
  -fill '#c8c8d0' -draw 'rectangle 5,0 16,6' -fill '#203a80' -draw 'rectangle 12,1 14,5' \
  -fill '#f8f8f8' -draw 'rectangle 4,10 17,19' -fill '#9090a0' -draw 'line 6,13 15,13' -draw 'line 6,16 15,16' \
  PNG32:diskette.png

# The settings window's buttons: a green tick and a red cross, 18 by 18.
convert -size 18x18 xc:none -stroke '#008000' -strokewidth 3 -fill none \
  -draw 'polyline 3,9 7,13 15,4' PNG32:ok.png
convert -size 18x18 xc:none -stroke '#c00000' -strokewidth 3 \
  -draw 'line 4,4 14,14' -draw 'line 14,4 4,14' PNG32:cancel.png

# Explorer's icon of zelvanor.exe (app/zelvanor.rc): every size in one file.
convert zelvanor-16.png zelvanor-32.png zelvanor-48.png zelvanor-64.png zelvanor-128.png zelvanor-256.png zelvanor.ico
