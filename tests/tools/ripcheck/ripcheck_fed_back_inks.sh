#!/usr/bin/env bash
# Scaled and turned raster images on a printer of more than four inks: the
# first pass makes the image's rows the output's independent inks and feeds
# them back to the interpreter as a DeviceN image over the ink names; the
# interpreter's separated bands bring inks 5 and up back by name. On a
# first-start folder of a Marlo L45 with "8 colors" (inks 5-8 Hexachrome
# Orange and Green, made by the job; Light Cyan and Light Magenta, made from
# cyan and magenta), images of 150 dpi printed at 300 dpi (the 200 % scale a
# layout gives them), plain and turned a quarter, print inks 1-8 (`ripcheck
# render --stage inks`) equal to those of the image doubled (and turned)
# printed unscaled:
# - a CMYK TIFF, doubled by ImageMagick's `-sample 200%` (and -rotate 270);
# - a TIFF of six inks (C, M, Y, K and two extra samples, for inks 5 and 6),
#   written here at both sizes, as ImageMagick keeps no extra samples.
# Arguments: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

qm_first_start_folder "$WORK/eight" "$RIPCHECK"
qm_write_marlo_l45_list "$WORK/eight"
qm_set_ini "$WORK/eight/qmmarlo.ini" MarloL45Selections "180 x 180 single dot,Normal dot,Off,8 colors,0,0,0,0,0"

convert -size 40x30 gradient:'#ff2000-#0060ff' -colorspace CMYK -depth 8 -density 150 -units PixelsPerInch \
  -compress none "$WORK/cmyk.tif"
for turn in 0 270; do
  convert "$WORK/cmyk.tif" -sample 200% -rotate "$turn" -density 300 -units PixelsPerInch -compress none \
    "$WORK/cmyk_$turn.tif"
done
# six_tiff OUT DPI SCALE TURN: the six-ink image (40 x 30 pixels), each pixel
# SCALE x SCALE, turned a quarter counter-clockwise for TURN 270.
six_tiff() {
  python3 - "$@" <<'PY'
import struct, sys
out, dpi, scale, turn = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
def px(x, y):
    return bytes([x * 6, y * 8, x * 3 + y * 2, x * y % 97, 255 - x * 5, y * 7 + 40])
rows = [[px(x // scale, y // scale) for x in range(40 * scale)] for y in range(30 * scale)]
if turn == 270:
    rows = [[rows[r][len(rows[0]) - 1 - c] for r in range(len(rows))] for c in range(len(rows[0]))]
h, w = len(rows), len(rows[0])
data = b''.join(b''.join(r) for r in rows)
# header, bits per sample, two resolutions, the samples, the directory
bits, res = struct.pack('<6H', *[8] * 6), struct.pack('<II', dpi, 1)
at_bits, at_res = 8, 20
at_data = at_res + 16
ifd = at_data + len(data) + (len(data) & 1)
short = lambda v: struct.pack('<HH', v, 0)
long_ = lambda v: struct.pack('<I', v)
entries = [(256, 4, 1, long_(w)), (257, 4, 1, long_(h)), (258, 3, 6, long_(at_bits)), (259, 3, 1, short(1)),
           (262, 3, 1, short(5)), (273, 4, 1, long_(at_data)), (277, 3, 1, short(6)), (278, 4, 1, long_(h)),
           (279, 4, 1, long_(len(data))), (282, 5, 1, long_(at_res)), (283, 5, 1, long_(at_res + 8)),
           (284, 3, 1, short(1)), (296, 3, 1, short(2)), (338, 3, 2, struct.pack('<HH', 0, 0))]
head = struct.pack('<2sHI', b'II', 42, ifd) + bits + res + res + data
head += b'\0' * (ifd - len(head))
directory = struct.pack('<H', len(entries)) + b''.join(struct.pack('<HHI', t, k, n) + v for t, k, n, v in entries)
open(out, 'wb').write(head + directory + struct.pack('<I', 0))
PY
}
six_tiff "$WORK/six.tif" 150 1 0
for turn in 0 270; do six_tiff "$WORK/six_$turn.tif" 300 2 "$turn"; done

# Runs: image, rotation, ImageMagick's turn (a quarter counter-clockwise as
# PostScript's orientation turns the page is its -rotate 270).
for run in "cmyk 0 0" "cmyk 90 270" "six 0 0" "six 90 270"; do
  read -r name rotation turn <<<"$run"
  if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/eight" --printer --dpi 300 "$WORK/${name}_$turn.tif" \
      "$WORK/want.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
    echo "FAIL the unscaled $name TIFF was not printed"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/eight" --printer --dpi 300 --scale 20000 \
      --rotation "$rotation" "$WORK/$name.tif" "$WORK/got.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
    echo "FAIL the scaled $name TIFF turned $rotation was not printed"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if python3 - "$WORK/got.pam" "$WORK/want.pam" "$name" <<'PY'; then
import sys
def pam(path):
    head, body = open(path, 'rb').read().split(b'ENDHDR\n', 1)
    f = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
    return int(f[b'WIDTH']), int(f[b'HEIGHT']), int(f[b'DEPTH']), int(f[b'MAXVAL']), body
got, want = pam(sys.argv[1]), pam(sys.argv[2])
if got[:4] != want[:4] or want[2] != 8:
    print('the inks are %s, wanted %s (width, height, 8 inks, maximum)' % (got[:4], want[:4])); sys.exit(1)
size = 2 if want[3] > 255 else 1
a, b = got[4], want[4]
n = len(b) // size
value = lambda d, i: d[i * size:(i + 1) * size]
bad = [i for i in range(n) if value(a, i) != value(b, i)]
if bad:
    per = [sum(1 for i in bad if i % 8 == c) for c in range(8)]
    print('%d of %d ink values differ (per ink %s), first at pixel %d ink %d' % (len(bad), n, per, bad[0] // 8,
                                                                               bad[0] % 8 + 1)); sys.exit(1)
inked = [any(value(b, p * 8 + c) != bytes(size) for p in range(n // 8)) for c in range(8)]
# The six-ink image has ink on its extra inks too; every image on the light inks.
need = [0, 1, 2, 3, 4, 5, 6, 7] if sys.argv[3] == 'six' else [0, 1, 2, 3, 6, 7]
if not all(inked[c] for c in need):
    print('inks with values: %s' % ''.join('x' if i else '.' for i in inked)); sys.exit(1)
PY
    echo "ok   the 150 dpi $name TIFF at 300 dpi turned $rotation prints inks 1-8 as the image doubled and turned $turn"
  else
    echo "FAIL the scaled $name TIFF turned $rotation differs from the image doubled and turned $turn"; fail=1
  fi
done
exit $fail
