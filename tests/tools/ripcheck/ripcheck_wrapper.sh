#!/usr/bin/env bash
# PostScript image wrappers: raster jobs wrapped as a picture replacement are
# rendered by Ghostscript to the raster's own values (ImageMagick's decoding,
# or the channels the job was made of): interleaved and planar CMYK, grey
# stored white-is-zero, and DeviceN images (CMYK with spot channels, RGB with
# extra channels, ink names holding parentheses and backslashes) whose every
# channel is its own tiffsep plate, while a device without those inks draws
# the alternative space.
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

# pattern OUT W H SAMPLES PHOTOMETRIC [INK,NAMES]: an uncompressed 8-bit job
# at 100 dpi whose channel c holds (x (c + 1) + y (7 - c) + 40 c) mod 256: a
# TIFF of that photometric (5 with ink names: InkSet 2 and InkNames), or with
# "ct" as photometric a Scitex CT of four channels (each row as four planes).
# channels FILE W H FIRST COUNT [invert]: whether the raster FILE (PNM, PAM or
# one raw grey plane) holds exactly the pattern's channels FIRST to
# FIRST + COUNT - 1, or 255 minus them.
PATTERN='def value(c, x, y): return (x * (c + 1) + y * (7 - c) + 40 * c) % 256'
pattern() {
  python3 - "$@" <<PY
import struct, sys
$PATTERN
out, w, h, spp, photo = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
names = sys.argv[6] if len(sys.argv) > 6 else ''
if photo == 'ct':
    control = bytearray(b' ' * 1024); control[80:82] = b'CT'; control[82:94] = b'1024'.ljust(12)
    params = bytearray(1024); params[0:1] = b'I'; params[1] = 4
    params[4:18] = ('%.6f' % (h / 100)).encode().ljust(14); params[18:32] = ('%.6f' % (w / 100)).encode().ljust(14)
    params[32:44] = str(h).encode().ljust(12); params[44:56] = str(w).encode().ljust(12)
    rows = b''.join(bytes(value(c, x, y) for x in range(w)) for y in range(h) for c in range(4))
    open(out, 'wb').write(bytes(control) + bytes(params) + rows)
    sys.exit(0)
photo = int(photo)
pixels = bytes(value(c, x, y) for y in range(h) for x in range(w) for c in range(spp))
extra = spp - 3 if photo == 2 else spp - 1 if photo < 2 else 0
tail, entries = bytearray(), []
def place(data):
    at = 8 + len(pixels) + len(tail)
    tail.extend(data + b'\0' * (len(data) & 1))
    return at
def field(tag, kind, values):
    data = values if kind == 2 else struct.pack('<%d%s' % (len(values), 'H' if kind == 3 else 'I'), *values)
    count = len(values) // 2 if kind == 5 else len(values)
    entries.append((tag, kind, count, data.ljust(4, b'\0') if len(data) <= 4 else struct.pack('<I', place(data))))
field(256, 3, [w]); field(257, 3, [h]); field(258, 3, [8] * spp); field(259, 3, [1]); field(262, 3, [photo])
field(273, 4, [8]); field(277, 3, [spp]); field(278, 3, [h]); field(279, 4, [len(pixels)])
field(282, 5, [100, 1]); field(283, 5, [100, 1]); field(284, 3, [1]); field(296, 3, [2])
if photo == 5 and names:
    field(332, 3, [2]); field(333, 2, b'\0'.join(n.encode() for n in names.split(',')) + b'\0'); field(334, 3, [spp])
if extra: field(338, 3, [0] * extra)
data = bytearray(b'II*\0' + struct.pack('<I', 8 + len(pixels) + len(tail)) + pixels + tail)
data += struct.pack('<H', len(entries))
for tag, kind, count, value_bytes in sorted(entries): data += struct.pack('<HHI', tag, kind, count) + value_bytes
open(out, 'wb').write(data + struct.pack('<I', 0))
PY
}
channels() {
  python3 - "$@" <<PY
import sys
$PATTERN
data, (w, h, first, count) = open(sys.argv[1], 'rb').read(), map(int, sys.argv[2:6])
invert = len(sys.argv) > 6
pixels = data[len(data) - w * h * count:] if data[:1] == b'P' else data
want = bytes(255 - v if invert else v for v in
             (value(c, x, y) for y in range(h) for x in range(w) for c in range(first, first + count)))
sys.exit(pixels != want)
PY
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

# The table: name, photometric, width, height, channels, the device without
# the job's inks, the ink names (| apart, - for none). Sizes are multiples of
# 25 pixels, so that the page is whole points at 100 dpi. Scitex CT stores its
# inks inverted, so its planar rows render as 255 minus the values.
while read -r name photometric w h count device inks; do
  [ "$inks" = - ] && inks=""
  names=()
  [ -n "$inks" ] && IFS='|' read -r -a names <<<"$inks"
  job="$WORK/$name.$([ "$photometric" = ct ] && echo ct || echo tif)"
  pattern "$job" "$w" "$h" "$count" "$photometric" "$(IFS=,; echo "${names[*]}")"
  args=(--channels "$count" --replacement $((w * 72)) $((h * 72)))
  for ink in "${names[@]}"; do args+=(--ink "$ink"); done
  if ! wine "$RIPCHECK" wrapper "${args[@]}" "$job" "$WORK/$name.ps"; then bad "$name: ripcheck wrapper"; continue; fi
  printf 'showpage\n' >>"$WORK/$name.ps"
  page=(-q -dSAFER -dNOPAUSE -dBATCH -r100 -dDEVICEWIDTHPOINTS=$((w * 72 / 100))
        -dDEVICEHEIGHTPOINTS=$((h * 72 / 100)) -dFIXEDMEDIA)
  # Without the job's inks the alternative space draws the process channels
  # (RGB or CMYK, the first ones), the others popped.
  gs "${page[@]}" -sDEVICE="$device" -o "$WORK/$name.out" "$WORK/$name.ps"
  process=4 invert=()
  [ "$device" = ppmraw ] && process=3
  [ "$photometric" = ct ] && invert=(invert)
  if channels "$WORK/$name.out" "$w" "$h" 0 "$process" "${invert[@]}"; then
    ok "$name: $device equals the job's first $process channels"
  else
    bad "$name: $device differs from the job's channels"
  fi
  [ ${#names[@]} -eq 0 ] && continue
  # With separations every named channel is its own plate (tiffsep stores
  # 255 - tint and writes a backslash in a plate's file name as %5C).
  mkdir -p "$WORK/$name.sep"
  gs "${page[@]}" -sDEVICE=tiffsep -o "$WORK/$name.sep/plate.tif" "$WORK/$name.ps"
  plates=0
  for c in "${!names[@]}"; do
    plate="$WORK/$name.sep/plate(${names[$c]//\\/%5C}).tif"
    if [ -f "$plate" ] && convert "$plate" -depth 8 gray:"$WORK/$name.plate" &&
       channels "$WORK/$name.plate" "$w" "$h" "$c" 1 invert; then
      plates=$((plates + 1))
    else
      bad "$name: plate ${names[$c]} differs from channel $c"
    fi
  done
  [ "$plates" -eq ${#names[@]} ] && ok "$name: ${#names[@]} tiffsep plates equal the channels"
done <<'CASES'
ct_planar ct 1000 500 4 pamcmyk32 -
cmyk_six 5 300 200 6 pamcmyk32 Cyan|Magenta|Yellow|Black|Orange|Green
cmyk_seven 5 250 150 7 pamcmyk32 Cyan|Magenta|Yellow|Black|Orange|Green|Violet
rgb_six 2 300 200 6 ppmraw Red)|Gr)een|Blue|x)show(y|Back\slash|)
rgb_eight 2 250 150 8 ppmraw R|G|B|(a|b)|c\|d|e
CASES
if grep -q '/StringSize 1000 def' "$WORK/ct_planar.ps" && grep -q 'MultipleDataSources true' "$WORK/ct_planar.ps" &&
   grep -q '/Decode \[1 0 1 0 1 0 1 0\]' "$WORK/ct_planar.ps"; then
  ok "planar rows: four strings of 1000 bytes, inks inverted"
else
  bad "planar rows' strings or decode array"
fi
text="$(tr -d '\r' <"$WORK/rgb_six.ps" | grep -a -A1 '^\[/DeviceN' || true)"
want='[/DeviceN [(Red\051) (Gr\051een) (Blue) (x\051show\050y) (Back\134slash) (\051)] /DeviceRGB
{pop pop pop}] setcolorspace'
[ "$text" = "$want" ] && ok "RGB DeviceN names escaped, three pops" || bad "RGB DeviceN lines: $text"

# The program's own road for planar rows: a Scitex CT of 40 x 30 pixels at
# 100 dpi rendered at 200 dpi, scaled 200 %, is wrapped and ripped by the
# interpreter; its bands are the inverted inks, each pixel doubled.
pattern "$WORK/small.ct" 40 30 4 ct
if wine "$RIPCHECK" render --dpi 200 --scale 20000 "$WORK/small.ct" "$WORK/small.pam" </dev/null >/dev/null \
     2>"$WORK/small.err" && qm_raster "$WORK/small.pam" >"$WORK/small.raw" && python3 - "$WORK/small.raw" <<PY
import sys
$PATTERN
data = open(sys.argv[1], 'rb').read()
want = b'80 60\n' + bytes(255 - value(c, x // 2, y // 2) for y in range(60) for x in range(80) for c in range(4))
sys.exit(data != want)
PY
then
  ok "a CT scaled 200 % through the interpreter equals its inverted inks doubled"
else
  bad "the scaled CT differs from its inks doubled"; cat "$WORK/small.err"
fi

# A grey picture stored white-is-zero (photometric 0), 300 x 200 at 100 dpi:
# the decode array [1 0] keeps it as it looks.
pattern "$WORK/grey.tif" 300 200 1 0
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
