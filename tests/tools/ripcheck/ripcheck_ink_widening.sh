#!/usr/bin/env bash
# Two CMYK TIFF jobs side by side on a layout printed with `ripcheck print
# --layout` to a Marlo L45 at "720 x 720 variable dot" with the "draft"
# finish, where the printer takes two pixels a printed dot: the composed page
# is set up in dots, every item placed at twice its x and each of its pixels
# printed twice. The screened planes handed to the driver (and the stream's
# raster, decoded) must equal, bit for bit, the print at "720 x 720 single
# dot" of the same layout made of the jobs already widened (each pixel twice,
# ImageMagick's -sample 200%x100%): the same inks, dithered from the same
# page origin. The variable-dot stream sends each pair of dots as the
# printer's dot code (both set: the large dot, one: the small dot). At the
# single-dot resolution the plain jobs print one dot a pixel.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_first_start_folder "$WORK/prog" "$RIPCHECK"
qm_write_marlo_l45_list "$WORK/prog"
qm_roll_36in "$WORK/prog"
sed -i 's/^Finish=.*/Finish=draft\r/; s/^Sharpness=.*/Sharpness=0\r/; s/^CropMarks=.*/CropMarks=0\r/;
        s/^Slugs=.*/Slugs=0\r/; s/^LayoutResolution=.*/LayoutResolution=720 720\r/' "$WORK/prog/qmmarlo.ini"
grep -q '^Finish=draft' "$WORK/prog/qmmarlo.ini" || bad "the first start wrote no Finish"
grep -q '^LayoutResolution=720 720' "$WORK/prog/qmmarlo.ini" || bad "the first start wrote no LayoutResolution"
convert -size 37x21 plasma:fractal -seed 7 -colorspace CMYK -depth 8 -compress none -units PixelsPerInch -density 720 \
  "$WORK/a.tif"
convert -size 23x17 plasma:fractal -seed 11 -colorspace CMYK -depth 8 -compress none -units PixelsPerInch -density 720 \
  "$WORK/b.tif"
for job in a b; do
  convert "$WORK/$job.tif" -sample 200%x100% -units PixelsPerInch -density 720 -compress none "$WORK/wide_$job.tif"
done

# run NAME RESOLUTION JOB...: the layout of the jobs printed at the L45
# resolution; its items in $WORK/NAME.txt, its screened planes as
# $WORK/NAME_<ink>.pbm, its stream decoded as $WORK/NAME-stream_<plane>.pbm.
run() {
  local name="$1" resolution="$2"
  shift 2
  sed -i "s/^MarloL45Selections=.*/MarloL45Selections=$resolution,Normal dot,Off,4 colors,0,0,0,0,0\r/" \
    "$WORK/prog/qmmarlo.ini"
  rm -f "$LINK"
  : >"$WORK/$name.out"
  ln -s "$WORK/$name.out" "$LINK"
  if ! timeout 300 wine "$RIPCHECK" print --layout --folder "$WORK/prog" --planes "Z:$WORK/$name" "$@" </dev/null \
      >"$WORK/$name.txt" 2>"$WORK/err.txt"; then
    rm -f "$LINK"
    bad "$name: the layout print failed"; cat "$WORK/err.txt"; return 1
  fi
  rm -f "$LINK"
  if ! wine "$RTLDECODE" --marlo "Z:$WORK/$name.out" "Z:$WORK/$name-stream" </dev/null >"$WORK/$name-decode.txt" 2>&1; then
    bad "$name: the stream does not decode"; cat "$WORK/$name-decode.txt"; return 1
  fi
}

run variable "720 x 720 variable dot" "$WORK/a.tif" "$WORK/b.tif" || exit 1
run widened "720 x 720 single dot" "$WORK/wide_a.tif" "$WORK/wide_b.tif" || exit 1
run single "720 x 720 single dot" "$WORK/a.tif" "$WORK/b.tif" || exit 1

if python3 - "$WORK" <<'PY'
import sys
work = sys.argv[1]
def pbm(path):
    magic, size, body = open(path, 'rb').read().split(b'\n', 2)
    w, h = map(int, size.split())
    return w, h, body
def items(name):
    return [list(map(int, l.split()[1:])) for l in open('%s/%s.txt' % (work, name)) if l.startswith('item')]
bad = 0
def check(cond, text):
    global bad
    print(('ok   ' if cond else 'FAIL ') + text)
    bad |= not cond
plain, wide = items('variable'), items('widened')
check(len(plain) == 2 and items('single') == plain, 'the plain jobs are placed alike at both resolutions: %s' % plain)
check(wide == [[2 * x, y, 2 * w, h] for x, y, w, h in plain], 'the widened jobs lie at twice the places: %s' % wide)
for ink in 'cmyk':
    v, w_, s = (pbm('%s/%s_%s.pbm' % (work, name, ink)) for name in ('variable', 'widened', 'single'))
    check(v[0] == 2 * s[0] and v[1] == s[1], 'the variable-dot page is twice as wide in %s: %dx%d, plain %dx%d'
          % (ink, v[0], v[1], s[0], s[1]))
    check(v == w_ and any(v[2]), 'the variable-dot page\'s %s plane equals the widened jobs\' print' % ink)
# The streams: their rasters are as wide as the pages' dots (in whole bytes).
for name in ('variable', 'single'):
    text = open('%s/%s-decode.txt' % (work, name)).read()
    width = (pbm('%s/%s_c.pbm' % (work, name))[0] + 7) // 8 * 8
    check(('marlo: %d x ' % width) in text, 'the %s stream\'s raster is %d dots wide: %s' % (name, width, text.strip()))
# The variable-dot stream carries the printer's dot codes: a pair of dots
# both set is the large dot (2), one of them the small dot (1); the stream's
# planes are the widened print's with every pair so coded.
import glob, os
def remapped(body):
    out = bytearray(body)
    for i, b in enumerate(out):
        v = 0
        for shift in (6, 4, 2, 0):
            f = (b >> shift) & 3
            v |= {0: 0, 1: 1, 2: 1, 3: 2}[f] << shift
        out[i] = v
    return bytes(out)
streams = sorted(glob.glob('%s/variable-stream_*.pbm' % work))
check(len(streams) == 4, 'the variable-dot stream decodes to 4 planes: %s' % [os.path.basename(s) for s in streams])
for path in streams:
    v, w_ = pbm(path), pbm(path.replace('variable-stream_', 'widened-stream_'))
    check(v[:2] == w_[:2] and v[2] == remapped(w_[2]) and any(v[2]),
          'the variable-dot stream\'s %s is the widened print\'s in dot codes' % os.path.basename(path))
sys.exit(bad)
PY
then :; else fail=1; fi
exit $fail
