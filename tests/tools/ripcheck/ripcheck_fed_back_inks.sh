#!/usr/bin/env bash
# Scaled and turned raster images on a printer of more than four inks: the
# first pass makes the image's rows the output's independent inks and feeds
# them back to the interpreter as a DeviceN image over the ink names; the
# interpreter's separated bands bring inks 5 and up back by name. On
# first-start folders of a Marlo L45, images of 150 dpi printed at 300 dpi
# (the 200 % scale a layout gives them), plain and turned a quarter, print
# inks 1-8 (`ripcheck render --stage inks`) equal to those of the image
# doubled (and turned) printed unscaled:
# - "8 colors" as the first start gives it (inks 5-8 Hexachrome Orange and
#   Green, made by the job, and Light Cyan and Light Magenta, made from cyan
#   and magenta: six fed back): a CMYK TIFF, doubled by ImageMagick's
#   `-sample 200%` (and -rotate 270), and a TIFF of six inks (C, M, Y, K and
#   two extra samples, for inks 5 and 6), written here at both sizes, as
#   ImageMagick keeps no extra samples;
# - "6 colors" with the Hexachrome ink set (six inks, all fed back): the
#   six-ink TIFF;
# - "8 colors" with the four-spot ink set (eight fed back, all four spot
#   channels of the band device): a TIFF of eight inks.
# Arguments: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

qm_first_start_folder "$WORK/eight" "$RIPCHECK"
qm_write_marlo_l45_list "$WORK/eight"
cp -r "$WORK/eight" "$WORK/hex"
cp -r "$WORK/eight" "$WORK/spots"
qm_set_ini "$WORK/eight/qmmarlo.ini" MarloL45Selections "180 x 180 single dot,Normal dot,Off,8 colors,0,0,0,0,0"
qm_set_ini "$WORK/hex/qmmarlo.ini" MarloL45Selections "180 x 180 single dot,Normal dot,Off,6 colors,0,0,0,0,0"
qm_set_ini "$WORK/hex/qmmarlo.ini" SpotColorSet hex
qm_set_ini "$WORK/spots/qmmarlo.ini" MarloL45Selections "180 x 180 single dot,Normal dot,Off,8 colors,0,0,0,0,0"
qm_set_ini "$WORK/spots/qmmarlo.ini" SpotColor8Set 4spots

convert -size 40x30 gradient:'#ff2000-#0060ff' -colorspace CMYK -depth 8 -density 150 -units PixelsPerInch \
  -compress none "$WORK/cmyk.tif"
for turn in 0 270; do
  convert "$WORK/cmyk.tif" -sample 200% -rotate "$turn" -density 300 -units PixelsPerInch -compress none \
    "$WORK/cmyk_$turn.tif"
done
# ink_tiff OUT INKS DPI SCALE TURN: an image of INKS inks (40 x 30 pixels),
# each pixel SCALE x SCALE, turned a quarter counter-clockwise for TURN 270.
ink_tiff() {
  python3 - "$@" <<'PY'
import struct, sys
out, inks, dpi, scale, turn = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
def px(x, y):
    return bytes([x * 6, y * 8, x * 3 + y * 2, x * y % 97, 255 - x * 5, y * 7 + 40, x * 4 + 50, 200 - y * 6][:inks])
rows = [[px(x // scale, y // scale) for x in range(40 * scale)] for y in range(30 * scale)]
if turn == 270:
    rows = [[rows[r][len(rows[0]) - 1 - c] for r in range(len(rows))] for c in range(len(rows[0]))]
h, w = len(rows), len(rows[0])
data = b''.join(b''.join(r) for r in rows)
# header, bits per sample, two resolutions, the samples, the directory
bits, res = struct.pack('<%dH' % inks, *[8] * inks), struct.pack('<II', dpi, 1)
at_bits, at_res = 8, 8 + 2 * inks
at_extra = at_res + 16
at_data = at_extra + 2 * (inks - 4)
ifd = at_data + len(data) + (len(data) & 1)
short = lambda v: struct.pack('<HH', v, 0)
long_ = lambda v: struct.pack('<I', v)
entries = [(256, 4, 1, long_(w)), (257, 4, 1, long_(h)), (258, 3, inks, long_(at_bits)), (259, 3, 1, short(1)),
           (262, 3, 1, short(5)), (273, 4, 1, long_(at_data)), (277, 3, 1, short(inks)), (278, 4, 1, long_(h)),
           (279, 4, 1, long_(len(data))), (282, 5, 1, long_(at_res)), (283, 5, 1, long_(at_res + 8)),
           (284, 3, 1, short(1)), (296, 3, 1, short(2))]
extra = inks - 4
entries.append((338, 3, extra, struct.pack('<HH', 0, 0) if extra <= 2 else long_(at_extra)))
head = struct.pack('<2sHI', b'II', 42, ifd) + bits + res + res + struct.pack('<%dH' % extra, *[0] * extra) + data
head += b'\0' * (ifd - len(head))
directory = struct.pack('<H', len(entries)) + b''.join(struct.pack('<HHI', t, k, n) + v for t, k, n, v in entries)
open(out, 'wb').write(head + directory + struct.pack('<I', 0))
PY
}
for inks in 6 8; do
  ink_tiff "$WORK/ink$inks.tif" $inks 150 1 0
  for turn in 0 270; do ink_tiff "$WORK/ink${inks}_$turn.tif" $inks 300 2 "$turn"; done
done

# Runs: folder, image, rotation, ImageMagick's turn (a quarter
# counter-clockwise as PostScript's orientation turns the page is its
# -rotate 270), the inks the image must have ink on.
for run in "eight cmyk 0 0 123478" "eight cmyk 90 270 123478" "eight ink6 0 0 12345678" "eight ink6 90 270 12345678" \
           "hex ink6 0 0 123456" "hex ink6 90 270 123456" "spots ink8 0 0 12345678" "spots ink8 90 270 12345678"; do
  read -r folder name rotation turn inked <<<"$run"
  if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/$folder" --printer --dpi 300 "$WORK/${name}_$turn.tif" \
      "$WORK/want.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
    echo "FAIL the unscaled $name TIFF was not printed ($folder)"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/$folder" --printer --dpi 300 --scale 20000 \
      --rotation "$rotation" "$WORK/$name.tif" "$WORK/got.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
    echo "FAIL the scaled $name TIFF turned $rotation was not printed ($folder)"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if python3 - "$WORK/got.pam" "$WORK/want.pam" "$inked" <<'PY'; then
import sys
def pam(path):
    head, body = open(path, 'rb').read().split(b'ENDHDR\n', 1)
    f = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
    return int(f[b'WIDTH']), int(f[b'HEIGHT']), int(f[b'DEPTH']), int(f[b'MAXVAL']), body
got, want = pam(sys.argv[1]), pam(sys.argv[2])
inks = want[2]
if got[:4] != want[:4] or inks != max(int(c) for c in sys.argv[3]):
    print('the inks are %s, wanted %s (width, height, inks, maximum)' % (got[:4], want[:4])); sys.exit(1)
size = 2 if want[3] > 255 else 1
a, b = got[4], want[4]
n = len(b) // size
value = lambda d, i: d[i * size:(i + 1) * size]
bad = [i for i in range(n) if value(a, i) != value(b, i)]
if bad:
    per = [sum(1 for i in bad if i % inks == c) for c in range(inks)]
    print('%d of %d ink values differ (per ink %s), first at pixel %d ink %d' % (len(bad), n, per, bad[0] // inks,
                                                                               bad[0] % inks + 1)); sys.exit(1)
inked = ''.join(str(c + 1) for c in range(inks) if any(value(b, p * inks + c) != bytes(size) for p in range(n // inks)))
if inked != sys.argv[3]:
    print('inks with values: %s, wanted %s' % (inked, sys.argv[3])); sys.exit(1)
PY
    echo "ok   the 150 dpi $name TIFF at 300 dpi turned $rotation prints its inks as the image doubled and turned $turn ($folder)"
  else
    echo "FAIL the scaled $name TIFF turned $rotation differs from the image doubled and turned $turn ($folder)"; fail=1
  fi
done
exit $fail
