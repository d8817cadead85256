#!/usr/bin/env bash
# Two generated EPS jobs of different sizes placed side by side on a roll and
# printed with `ripcheck print --layout` (the program's open and print
# commands, layout processing, each item rendered in a pass of its own by the
# interpreter into an intermediate TIFF file, band composition of the page
# from those files, the HP driver) to LPT2, which the wine prefix links to a
# file. The decoded RTL planes must equal Ghostscript's renderings of the two
# jobs at the placed offsets, the composed page screened with the ordered
# dither of the "draft" finish from the page's origin, bit for bit; with cut
# marks on, the images move in by the mark bands the layout computed, and
# every printed pixel outside the images lies in those mark bands, the top
# and bottom band of each item holding its corner marks.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_write_hp_printer_list "$WORK/prog"
qm_write_two_eps "$WORK"


for marks in 0 1; do
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nCropMarks=%d\r\nCropMarkThickness=3\r\nQMPName=Proofer\r\n' "$marks" >"$WORK/prog/qmmarlo.ini"
rm -f "$WORK"/decoded_*
: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
if ! wine "$RIPCHECK" print --layout --folder "$WORK/prog" "$WORK/a.eps" "$WORK/b.eps" </dev/null \
    >"$WORK/items.txt" 2>"$WORK/err.txt"; then
  echo "FAIL the layout print failed"; cat "$WORK/err.txt"; exit 1
fi
rm -f "$LINK"
if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  echo "FAIL the stream does not decode"; cat "$WORK/decode.txt"; exit 1
fi
read -r _ DPI _ < <(grep '^dpi' "$WORK/items.txt")
for job in a b; do
  gs -q -dSAFER -dEPSCrop -r"$DPI" -sDEVICE=pamcmyk32 -o "$WORK/$job.pam" "$WORK/$job.eps" >/dev/null
done

if python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$(dirname "$0")" <<'PY'
import sys
work, screening = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from ordered_dither import load_matrix, pam, pbm
# The ordered dither matrix of the screening code.
matrix = load_matrix(screening)

lines = [l.split() for l in open(work + '/items.txt')]
items = []  # x, y, width, lines of each item's image, and its mark bands when it has them
for l in lines:
    if l[0] == 'item':
        items.append([list(map(int, l[1:])), None])
    elif l[0] == 'marks':
        items[-1][1] = list(map(int, l[1:]))
assert len(items) == 2, 'two placed items: %s' % items
planes = [pbm('%s/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]  # K, C, M, Y
w, h = planes[0][0], planes[0][1]
rb = (w + 7) // 8
expect = [bytearray(rb * h) for _ in range(4)]
image = bytearray(w * h)  # 1 where an image lies
bands = []                # each item's mark bands: (x0, y0, x1, y1)
order = {0: 3, 1: 0, 2: 1, 3: 2}  # decoded plane -> CMYK sample
for job, ((x, y, iw, ih), marks) in zip('ab', items):
    if marks:
        left, top, across, down = marks[:4]
        x0, y0, x1, y1 = x, y, x + iw + across, y + ih + down
        # The top and bottom bands hold the corner marks; the side bands only
        # keep the image's rows clear.
        bands += [(x0, y0, x1, y0 + top, 1), (x0, y0 + top + ih, x1, y1, 1),
                  (x0, y0 + top, x0 + left, y0 + top + ih, 0), (x0 + left + iw, y0 + top, x1, y0 + top + ih, 0)]
        x, y = x + left, y + top
    rw, rh, raster = pam('%s/%s.pam' % (work, job))
    assert (rw, rh) == (iw, ih), 'item %s is %dx%d, Ghostscript %dx%d' % (job, iw, ih, rw, rh)
    assert x + iw <= w and y + ih <= h, 'item %s outside the printed page' % job
    for r in range(ih):
        Y = y + r
        t = matrix[Y & 15]
        for c in range(iw):
            X = x + c
            image[Y * w + X] = 1
            px = raster[(r * rw + c) * 4:(r * rw + c) * 4 + 4]
            for p in range(4):
                if t[X & 15] < px[order[p]]:
                    expect[p][Y * rb + X // 8] |= 0x80 >> (X % 8)

def inked(X, Y):
    return any(planes[p][2][Y * rb + X // 8] & (0x80 >> (X % 8)) for p in range(4))

bad = 0
for p in range(4):
    got = bytearray(planes[p][2][:rb * h])
    if bands:  # the mark pixels are checked below
        for Y in range(h):
            for X in range(w):
                if not image[Y * w + X]:
                    got[Y * rb + X // 8] &= ~(0x80 >> (X % 8)) & 0xFF
    if bytes(expect[p]) != bytes(got):
        i = next(i for i in range(rb * h) if got[i] != expect[p][i])
        print('plane %d differs first at row %d byte %d: got %02x expected %02x' % (p, i // rb, i % rb, got[i], expect[p][i]))
        bad = 1
    elif not any(got):
        print('plane %d is blank' % p); bad = 1
if bands:
    inside = bytearray(w * h)
    for (x0, y0, x1, y1, marked) in bands:
        found = False
        for Y in range(y0, min(y1, h)):
            for X in range(x0, min(x1, w)):
                inside[Y * w + X] = 1
                found = found or inked(X, Y)
        if marked and not found:
            print('no mark pixel in the band %s' % ((x0, y0, x1, y1),)); bad = 1
    stray = next(((X, Y) for Y in range(h) for X in range(w)
                  if not image[Y * w + X] and not inside[Y * w + X] and inked(X, Y)), None)
    if stray:
        print('a printed pixel at %s lies outside the images and their mark bands' % (stray,)); bad = 1
sys.exit(bad)
PY
then echo "ok   two EPS jobs side by side print as Ghostscript renders them (cut marks $marks)"
else echo "FAIL the printed planes are not the composite of the renderings (cut marks $marks)"; cat "$WORK/items.txt" "$WORK/decode.txt"; fail=1; fi
done
exit $fail
