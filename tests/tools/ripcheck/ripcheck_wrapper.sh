#!/usr/bin/env bash
# PostScript image wrappers: raster jobs wrapped as a picture replacement are
# rendered by Ghostscript to the raster's own values (ImageMagick's decoding),
# and the wrapper of a planar job declares its four row strings.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

# render NAME DEVICE W H: Ghostscript's raster at 100 dpi of $WORK/NAME.ps
# drawn on a W x H pt page (a replacement draws inside the job's page, so the
# page is ended here).
render() {
  printf 'showpage\n' >>"$WORK/$1.ps"
  gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE="$2" -r100 -dDEVICEWIDTHPOINTS="$3" -dDEVICEHEIGHTPOINTS="$4" \
     -dFIXEDMEDIA -o "$WORK/$1.gs" "$WORK/$1.ps"
  qm_raster "$WORK/$1.gs" >"$WORK/$1.raw"
}

# A CMYK picture of 1000 x 500 pixels at 100 dpi (10 x 5 in) replacing a box of that size.
convert -size 1000x500 gradient:red-blue -colorspace CMYK -depth 8 -density 100 -units PixelsPerInch \
  -compress none "$WORK/cmyk.tif"
wine "$RIPCHECK" wrapper --channels 4 --replacement 72000 36000 "$WORK/cmyk.tif" "$WORK/cmyk.ps"
render cmyk pamcmyk32 720 360
convert "$WORK/cmyk.tif" -depth 8 pam:"$WORK/cmyk.pam" && qm_raster "$WORK/cmyk.pam" >"$WORK/cmyk.want"
if cmp -s "$WORK/cmyk.raw" "$WORK/cmyk.want"; then ok "CMYK picture equals its raster"; else bad "CMYK picture differs"; fi
grep -q 'rlineto' "$WORK/cmyk.ps" && ok "the white box is drawn with rlineto" || bad "no rlineto in the white box"
grep -q '/StringSize 4000 def' "$WORK/cmyk.ps" && ok "StringSize 4000" || bad "StringSize of a 1000-pixel CMYK row"

# A grey picture stored white-is-zero (photometric 0), 300 x 200 at 100 dpi:
# the decode array [1 0] keeps it as it looks.
python3 - "$WORK/grey.tif" <<'PY'
import struct, sys
w, h = 300, 200
pixels = bytes((x + y) % 256 for y in range(h) for x in range(w))
entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 0),
           (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(pixels)),
           (282, 5, 1, 0), (283, 5, 1, 0), (296, 3, 1, 2)]
ifd = 8 + len(pixels)
rational = ifd + 2 + 12 * len(entries) + 4
out = bytearray(b'II*\x00' + struct.pack('<I', ifd) + pixels)
out += struct.pack('<H', len(entries))
for tag, kind, count, value in entries:
    if kind == 5:
        value = rational
    fmt = '<HHIHH' if kind == 3 else '<HHII'
    out += struct.pack(fmt, tag, kind, count, value, 0) if kind == 3 else struct.pack(fmt, tag, kind, count, value)
out += struct.pack('<I', 0) + struct.pack('<II', 100, 1)
open(sys.argv[1], 'wb').write(out)
PY
wine "$RIPCHECK" wrapper --channels 4 --replacement 21600 14400 "$WORK/grey.tif" "$WORK/grey.ps"
grep -q '/Decode \[1 0\]' "$WORK/grey.ps" && ok "white-is-zero grey decodes [1 0]" || bad "grey decode array"
render grey pgmraw 216 144
convert "$WORK/grey.tif" -depth 8 pgm:"$WORK/grey.pgm" && qm_raster "$WORK/grey.pgm" >"$WORK/grey.want"
# Ghostscript's inverted decode rounds half of the values one level apart.
if python3 -c "import sys; a, b = (open(f, 'rb').read() for f in sys.argv[1:]); \
sys.exit(len(a) != len(b) or max(abs(x - y) for x, y in zip(a, b)) > 1)" "$WORK/grey.raw" "$WORK/grey.want"; then
  ok "grey picture equals its raster within one level"
else
  bad "grey picture differs"
fi
exit $fail
