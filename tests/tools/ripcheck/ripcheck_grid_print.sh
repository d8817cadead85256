#!/usr/bin/env bash
# Two CMYK TIFF jobs put into the cells of a 2 x 1 grid (cells 1.25 x 1 in, margins
# and gaps 0.25 in) and printed with `ripcheck print --layout --grid` to LPT2
# (HP RTL, "draft" dither): the one smaller than its cell sits at the cell's
# origin or centred in it; the one wider than its cell is cropped to it
# (centred: its middle), scaled into it, or refused with message 368 as
# GridTooBig says. The decoded planes equal the jobs' pixels at the listed
# places (cut at the listed crop), screened from the page origin; a scaled
# job keeps inside its cell. Step and repeat with a column limit fills only
# the cells of its block.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0
qm_write_hp_printer_list "$WORK/prog"
# The scaled run prints EPS jobs of the same sizes, which the interpreter
# renders at their scale.
qm_write_two_eps "$WORK"
# a: 300 x 225 pixels at 300 dpi (1 x 0.75 in, inside a cell); b: 450 x 150
# (1.5 x 0.5 in, wider than a cell); ramps and stripes.
python3 - "$WORK" <<'PY'
import sys
for name, w, h in (('a', 300, 225), ('b', 450, 150)):
    out = bytearray()
    for y in range(h):
        for x in range(w):
            out += bytes((x * 255 // (w - 1), y * 255 // (h - 1), 200 if (x // 25) % 2 else 30, 60 if name == 'a' else 0))
    open('%s/%s.cmyk' % (sys.argv[1], name), 'wb').write(out)
PY
convert -size 300x225 -depth 8 "cmyk:$WORK/a.cmyk" -density 300 -units PixelsPerInch -compress none "$WORK/a.tif"
convert -size 450x150 -depth 8 "cmyk:$WORK/b.cmyk" -density 300 -units PixelsPerInch -compress none "$WORK/b.tif"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\n' >"$WORK/prog/qmmarlo.ini"

# Runs: name, GridPosition, GridTooBig.
for run in "origin-crop 5076 5090" "centre-crop 5077 5090" "centre-scale 5077 5091" "origin-reject 5076 5092"; do
  read -r name position toobig <<<"$run"
  ext=tif; [ "$toobig" = 5091 ] && ext=eps
  rm -f "$WORK"/decoded_*
  : >"$WORK/port.out"
  ln -s "$WORK/port.out" "$LINK"
  status=0
  RIPCHECK_TRACE=1 wine "$RIPCHECK" print --layout --grid "2,1,9000,7200,1800,1800,1800,1800,$position,$toobig" \
    --folder "$WORK/prog" "$WORK/b.$ext" "$WORK/a.$ext" </dev/null >"$WORK/items.txt" 2>"$WORK/err.txt" || status=$?
  rm -f "$LINK"
  if [ "$toobig" = 5092 ]; then
    if ! grep -q "This image does not fit in grid window" "$WORK/err.txt"; then
      echo "FAIL $name: message 368 was not shown"; cat "$WORK/err.txt"; fail=1; continue
    fi
  elif [ $status != 0 ]; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; continue
  fi
  if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
    echo "FAIL $name: the stream does not decode"; cat "$WORK/decode.txt" "$WORK/err.txt"; fail=1; continue
  fi
  if [ "$toobig" = 5092 ]; then
    # The refused job leaves the other one alone on the layout, printed by itself.
    # It prints at its cell's origin (0.25 in: 75 rows down and 75 pixels in).
    if grep -q '^page 1: .* width 375, 300 dpi, origin 0,0, 225 rows, 75 skipped' "$WORK/decode.txt" &&
       ! grep -q '^page 2' "$WORK/decode.txt"
    then echo "ok   $name: the wider job is refused with message 368, the other one prints alone"
    else echo "FAIL $name: not one page of the smaller job"; cat "$WORK/decode.txt"; fail=1; fi
    continue
  fi
  read -r _ DPI _ < <(grep '^dpi' "$WORK/items.txt")
  if python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$(dirname "$0")" "$name" "$DPI" <<'PY'
import sys
work, screening, name, dpi = sys.argv[1], sys.argv[2], sys.argv[4], int(sys.argv[5])
sys.path.insert(0, sys.argv[3])
from ordered_dither import load_matrix, pbm
matrix = load_matrix(screening)
px = lambda hundredths: hundredths * dpi // 7200
cell = (px(9000), px(7200))
origins = [(px(1800), px(1800)), (px(1800 + 9000 + 1800), px(1800))]
items, crop = [], {}
for l in open(work + '/items.txt'):
    f = l.split()
    if f[0] == 'item': items.append(list(map(int, f[1:])))
    elif f[0] == 'crop': crop[len(items) - 1] = tuple(map(int, f[1:]))
jobs = ['b', 'a']  # b is added first and takes cell 0
bad = 0
if len(items) != len(jobs):
    print('%d items placed, expected %d' % (len(items), len(jobs))); sys.exit(1)
# The composed page starts at the top left of its images.
expected = []
for k, (job, (x, y, iw, ih)) in enumerate(zip(jobs, items)):
    ox, oy = origins[k]
    centred = 'centre' in name
    expected.append((ox + (cell[0] - iw) // 2 if centred else ox, oy + (cell[1] - ih) // 2 if centred else oy))
base = (min(e[0] for e in expected), min(e[1] for e in expected))
origins = [(ox - base[0], oy - base[1]) for ox, oy in origins]
# The composed page prints at its origin on the media: the first cell's
# margins as whole blank bytes on the left (rounded up) and skipped rows on
# top, which the decoded planes hold; the page itself follows them.
lead, skip = (base[0] + 7) // 8 * 8, base[1]
decoded = [pbm('%s/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]
dw, dh = decoded[0][0], decoded[0][1]
drb = (dw + 7) // 8
w, h = dw - lead, dh - skip
rb = (w + 7) // 8
if w <= 0 or h <= 0 or any(decoded[p][2][r * drb + i] for p in range(4) for r in range(dh) for i in range(lead // 8)) \
        or any(decoded[p][2][r * drb:(r + 1) * drb].strip(b'\0') for p in range(4) for r in range(skip)):
    print('%s: the page is not at %d,%d on the media' % (name, lead, skip)); sys.exit(1)
planes = [(w, h, b''.join(decoded[p][2][(r + skip) * drb + lead // 8:(r + skip) * drb + lead // 8 + rb]
                          for r in range(h))) for p in range(4)]
expect = [bytearray(rb * h) for _ in range(4)]
order = {0: 3, 1: 0, 2: 1, 3: 2}
for k, (job, (x, y, iw, ih)) in enumerate(zip(jobs, items)):
    ox, oy = origins[k]
    rw, rh = {'a': (300, 225), 'b': (450, 150)}[job]
    raster = open('%s/%s.cmyk' % (work, job), 'rb').read()
    if not (ox <= x and oy <= y and x + iw <= ox + cell[0] and y + ih <= oy + cell[1]):
        print('%s: item %s at %d,%d %dx%d is not inside its cell at %d,%d' % (name, job, x, y, iw, ih, ox, oy)); bad = 1
    centred = 'centre' in name
    ex = ox + (cell[0] - iw) // 2 if centred else ox
    ey = oy + (cell[1] - ih) // 2 if centred else oy
    if (x, y) != (ex, ey):
        print('%s: item %s at %d,%d, expected %d,%d' % (name, job, x, y, ex, ey)); bad = 1
    if 'scale' in name and job == 'b':
        if iw >= rw or iw < cell[0] - 2:
            print('%s: the scaled job is %d wide, the cell %d, the job %d' % (name, iw, cell[0], rw)); bad = 1
        continue  # rendered at its scale by the interpreter; its place is checked above
    cx, cy = crop.get(k, (0, 0))
    if job == 'b' and 'crop' in name:
        if iw != cell[0] or k not in crop:
            print('%s: the cropped job is %d wide (crop %s), the cell %d' % (name, iw, crop.get(k), cell[0])); bad = 1
        if centred and abs(cx - (rw - iw) // 2) > 1:
            print('%s: the centred crop starts at %d, expected about %d' % (name, cx, (rw - iw) // 2)); bad = 1
    for r in range(ih):
        Y = y + r
        t = matrix[Y & 15]
        for c in range(iw):
            X = x + c
            s = ((r + cy) * rw + c + cx) * 4
            for p in range(4):
                if t[X & 15] < raster[s + order[p]]:
                    expect[p][Y * rb + X // 8] |= 0x80 >> (X % 8)
if 'scale' not in name:
    for p in range(4):
        got = planes[p][2][:rb * h]
        if bytes(expect[p]) != bytes(got):
            i = next(i for i in range(rb * h) if got[i] != expect[p][i])
            print('%s: plane %d differs first at row %d byte %d' % (name, p, i // rb, i % rb)); bad = 1
sys.exit(bad)
PY
  then echo "ok   $name: $(grep -c '^item' "$WORK/items.txt") image(s) in their cells, printed as their pixels"
  else echo "FAIL $name"; cat "$WORK/items.txt"; fail=1; fi
done

# Step and repeat in a 3 x 2 grid with a column limit of 2: the job in cell 0
# is repeated into cells 1, 3 and 4 only (the block of two columns from its
# cell), each copy printed as the job's pixels at its cell's origin.
rm -f "$WORK"/decoded_*
: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
status=0
wine "$RIPCHECK" print --layout --grid "3,2,9000,7200,1800,1800,1800,1800,5076,5090" --step-repeat "0,0,1185,2,0,0" \
  --folder "$WORK/prog" "$WORK/a.tif" </dev/null >"$WORK/items.txt" 2>"$WORK/err.txt" || status=$?
rm -f "$LINK"
if [ $status != 0 ] || ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  echo "FAIL step and repeat in a grid: the print failed or does not decode"; cat "$WORK/err.txt" "$WORK/decode.txt"; fail=1
elif python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$(dirname "$0")" <<'PY'
import sys
work, screening = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from ordered_dither import load_matrix, pbm
matrix = load_matrix(screening)
dpi = int(next(l.split()[1] for l in open(work + '/items.txt') if l.startswith('dpi')))
px = lambda hundredths: hundredths * dpi // 7200
origin = lambda c: (px(1800 + (c % 3) * (9000 + 1800)), px(1800 + (c // 3) * (7200 + 1800)))
cells = [0, 1, 3, 4]
base = origin(0)
items = [tuple(map(int, l.split()[1:])) for l in open(work + '/items.txt') if l.startswith('item ')]
want = [(origin(c)[0] - base[0], origin(c)[1] - base[1], 300, 225) for c in cells]
if sorted(items) != sorted(want):
    print('items %s, expected %s' % (items, want)); sys.exit(1)
lead, skip = (base[0] + 7) // 8 * 8, base[1]
decoded = [pbm('%s/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]
dw, dh = decoded[0][0], decoded[0][1]
drb = (dw + 7) // 8
w, h = dw - lead, dh - skip
rb = (w + 7) // 8
raster = open(work + '/a.cmyk', 'rb').read()
order = {0: 3, 1: 0, 2: 1, 3: 2}
expect = [bytearray(rb * h) for _ in range(4)]
for x, y, iw, ih in items:
    for r in range(ih):
        Y = y + r
        t = matrix[Y & 15]
        for c in range(iw):
            X = x + c
            s = (r * 300 + c) * 4
            for p in range(4):
                if t[X & 15] < raster[s + order[p]]:
                    expect[p][Y * rb + X // 8] |= 0x80 >> (X % 8)
for p in range(4):
    got = b''.join(decoded[p][2][(r + skip) * drb + lead // 8:(r + skip) * drb + lead // 8 + rb] for r in range(h))
    if bytes(expect[p]) != got:
        i = next(i for i in range(rb * h) if got[i] != expect[p][i])
        print('plane %d differs first at row %d byte %d' % (p, i // rb, i % rb)); sys.exit(1)
PY
then echo "ok   step and repeat in a grid: copies in cells 1, 3 and 4 only, printed as the job's pixels"
else echo "FAIL step and repeat in a grid"; cat "$WORK/items.txt"; fail=1; fi
exit $fail
