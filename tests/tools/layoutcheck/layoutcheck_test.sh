#!/usr/bin/env bash
# Two generated EPS jobs of different sizes, rendered by Ghostscript, placed
# side by side on a roll: layoutcheck composes the layout page through layout
# processing and the real threads; its rows must equal the composite of
# Ghostscript's renderings at the placed offsets byte for byte, and, with cut
# marks, the mark pixels must sit at the places the layout computed for them.
set -euo pipefail
LAYOUTCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

qm_write_two_eps "$WORK"
for job in a b; do
  gs -q -dSAFER -dEPSCrop -r100 -sDEVICE=tiff32nc -o "$WORK/$job.tif" "$WORK/$job.eps" >/dev/null
  for compression in lzw pack; do
    gs -q -dSAFER -dEPSCrop -r100 -sDEVICE=tiff32nc -sCompression=$compression -o "$WORK/$job-$compression.tif" \
      "$WORK/$job.eps" >/dev/null
  done
  gs -q -dSAFER -dEPSCrop -r100 -sDEVICE=pamcmyk32 -o "$WORK/$job.pam" "$WORK/$job.eps" >/dev/null
done

# check NAME [--marks] [--crop X,Y,W,H] -- JOB X Y JOB X Y
check() {
  local name="$1"; shift
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  echo "${options[@]:-}" >"$WORK/options.txt"
  if ! wine "$LAYOUTCHECK" --dpi 100 "${options[@]}" "$WORK/got.pam" "$@" >"$WORK/items.txt" 2>"$WORK/err.txt"; then
    echo "FAIL $name: layoutcheck failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  if python3 - "$WORK" "$@" <<'PY'
import sys
work, args = sys.argv[1], sys.argv[2:]

def pam(path):
    data = open(path, 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
    return int(head[b'WIDTH']), int(head[b'HEIGHT']), data[end:]

got_w, got_h, got = pam(work + '/got.pam')
crop = '--crop' in open(work + '/options.txt').read()
items = []
for line in open(work + '/items.txt'):
    f = line.split()
    if f[0] == 'item': items.append({'at': list(map(int, f[1:])), 'marks': None})
    elif f[0] == 'marks': items[-1]['marks'] = list(map(int, f[1:]))
jobs = [args[i] for i in range(0, len(args), 3)]
assert len(jobs) == len(items), 'one line per item'
# The expected page: no ink, each rendering at its offset, the marks in full ink.
right = bottom = 0
for job, item in zip(jobs, items):
    x, y, w, h, cx, cy = item['at']
    m = item['marks'] or [0] * 11
    right = max(right, x + m[0] + w + m[2]); bottom = max(bottom, y + m[1] + h + m[3])
width = right + (right & 1)
page = bytearray(width * bottom * 4)
for job, item in zip(jobs, items):
    x, y, w, h, cx, cy = item['at']
    m = item['marks']
    left, top = (m[0], m[1]) if m else (0, 0)
    rw, rh, raster = pam(job.replace('-lzw', '').replace('-pack', '').replace('.tif', '.pam'))
    assert cx + w <= rw and cy + h <= rh, 'item window %s outside the rendering %s' % ((cx, cy, w, h), (rw, rh))
    if not crop: assert (rw, rh) == (w, h), 'item size %s vs rendering %s' % ((w, h), (rw, rh))
    for r in range(h):
        at = ((y + top + r) * width + x + left) * 4
        src = ((cy + r) * rw + cx) * 4
        page[at:at + w * 4] = raster[src:src + w * 4]
    if m:
        left, top, rightBand, bottomBand, topRow, bottomRow, leftCol, rightCol, thickX, thickY, markX = m
        total = left + w + rightBand
        rows = list(range(topRow - thickY + 1, topRow + 1)) + list(range(bottomRow - 1, bottomRow - 1 + thickY))
        for r in rows:
            for c in list(range(0, markX)) + list(range(total - markX, total)):
                at = ((y + r) * width + x + c) * 4
                page[at:at + 4] = b'\xff\xff\xff\xff'
if (got_w, got_h) != (width, bottom):
    print('page size %s, expected %s' % ((got_w, got_h), (width, bottom))); sys.exit(1)
if bytes(page) != got:
    bad = next(i for i in range(len(got)) if got[i] != page[i])
    print('first difference at row %d column %d: got %s expected %s' % (
        bad // 4 // width, bad // 4 % width, list(got[bad - bad % 4:][:4]), list(page[bad - bad % 4:][:4])))
    sys.exit(1)
PY
  then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi
}

check "two items side by side" -- "$WORK/a.tif" 0 0 "$WORK/b.tif" 110 12
check "two items side by side, one lower, at an origin" -- "$WORK/a.tif" 40 30 "$WORK/b.tif" 150 60
check "one item above the other" -- "$WORK/b.tif" 5 0 "$WORK/a.tif" 0 60
check "two items side by side with cut marks" --marks -- "$WORK/a.tif" 0 0 "$WORK/b.tif" 180 16
check "LZW and PackBits items side by side" -- "$WORK/a-lzw.tif" 0 0 "$WORK/b-pack.tif" 110 12
check "two PackBits items sharing rows" -- "$WORK/a-pack.tif" 0 0 "$WORK/b-pack.tif" 110 12
# A crop of 20 % .. 70 % across and 10 % .. 90 % down of the first image (100 x 75 pixels).
check "a cropped item beside another" --crop 2000,1000,5000,8000 -- "$WORK/a.tif" 0 0 "$WORK/b.tif" 60 5
check "two LZW items sharing rows" -- "$WORK/b-lzw.tif" 0 0 "$WORK/a-lzw.tif" 160 20
exit $fail
