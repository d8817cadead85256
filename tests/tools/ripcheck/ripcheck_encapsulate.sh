#!/usr/bin/env bash
# Scaled and turned raster images go through the interpreter: the RIP pass
# writes the image as a PostScript job (the image wrapper and its rows) and
# rips that. `ripcheck render` of 150 dpi images at 300 dpi with the 200 %
# scale the layout gives them, and turned:
# - a CMYK TIFF: the bands equal ImageMagick's `-sample 200%` of it, turned
#   a quarter (90: a quarter counter-clockwise, as PostScript's orientation
#   turns the page, ImageMagick's -rotate 270) and a half;
# - an RGB JPEG: the bands equal Ghostscript's rendering of a PostScript
#   image of ImageMagick's decoding of it, drawn at twice its size; printed
#   with colour management (sRGB images to PostScript CMYK) the interpreter
#   renders it as RGB and the inks equal lcms2's own transform (cmsref) of
#   Ghostscript's RGB rendering of the same page;
# - a 16-bit TIFF, which the wrapper cannot carry: refused with the message;
# - the 150 dpi CMYK TIFF beside a 300 dpi one on a layout printed with
#   `ripcheck print --layout` to LPT2 ("draft" dither): its own pass renders
#   it doubled into an intermediate file, and the decoded planes equal both
#   images' pixels (the first as ImageMagick's -sample 200%) at their places,
#   screened from the page origin.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

convert -size 40x30 gradient:'#ff2000-#0060ff' -colorspace CMYK -depth 8 -density 150 -units PixelsPerInch \
  -compress none "$WORK/cmyk.tif"
convert -size 40x30 gradient:'#ff3300-#2266ff' -density 150 -units PixelsPerInch -quality 90 "$WORK/rgb.jpg"
convert -size 40x30 gradient: -depth 16 -density 150 -units PixelsPerInch -compress none "$WORK/deep.tif"

# compare OUT.pam REFERENCE-SAMPLES WIDTH HEIGHT
compare_bands() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
head, body = data.split(b'ENDHDR\n', 1)
fields = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
size = (int(fields[b'WIDTH']), int(fields[b'HEIGHT']))
want = open(sys.argv[2], 'rb').read()
if size != (int(sys.argv[3]), int(sys.argv[4])):
    print('the bands are %d x %d, wanted %s x %s' % (size + tuple(sys.argv[3:5]))); sys.exit(1)
if body != want:
    i = next((i for i in range(min(len(body), len(want))) if body[i] != want[i]), min(len(body), len(want)))
    print('%d of %d samples differ, first at pixel %d' % (sum(a != b for a, b in zip(body, want)), len(want), i // 4)); sys.exit(1)
PY
}

# Runs: rotation, ImageMagick's turn of the doubled image, width, height.
for run in "0 0 80 60" "90 270 60 80" "180 180 80 60" "270 90 60 80"; do
  read -r rotation turn w h <<<"$run"
  convert "$WORK/cmyk.tif" -sample 200% -rotate "$turn" -depth 8 "cmyk:$WORK/want.cmyk"
  if ! wine "$RIPCHECK" render --dpi 300 --scale 20000 --rotation "$rotation" "$WORK/cmyk.tif" "$WORK/out.pam" \
      </dev/null >/dev/null 2>"$WORK/err.txt"; then
    echo "FAIL the CMYK TIFF turned $rotation was not rendered"; cat "$WORK/err.txt"; fail=1
  elif compare_bands "$WORK/out.pam" "$WORK/want.cmyk" "$w" "$h"; then
    echo "ok   a 150 dpi CMYK TIFF at 300 dpi, turned $rotation, equals ImageMagick's -sample 200% -rotate $turn"
  else
    echo "FAIL the CMYK TIFF turned $rotation differs from ImageMagick's -sample 200% -rotate $turn"; fail=1
  fi
done

# The JPEG against Ghostscript drawing ImageMagick's pixels of it on a page
# of the same size (40 x 30 pixels at 150 dpi: 19.2 x 14.4 pt).
convert "$WORK/rgb.jpg" -depth 8 "rgb:$WORK/rgb.raw"
python3 - "$WORK" <<'PY'
import sys
work = sys.argv[1]
pixels = open(work + '/rgb.raw', 'rb').read()
open(work + '/ref.ps', 'w').write(
    '<< /PageSize [19.2 14.4] >> setpagedevice\n19.2 14.4 scale\n'
    '40 30 8 [40 0 0 -30 0 30] <%s> false 3 colorimage\nshowpage\n' % pixels.hex())
PY
gs -q -dSAFER -r300 -sDEVICE=pamcmyk32 -o "$WORK/ref.pam" "$WORK/ref.ps"
python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); open(sys.argv[2], 'wb').write(d.split(b'ENDHDR\n', 1)[1])" \
  "$WORK/ref.pam" "$WORK/want.cmyk"
if ! wine "$RIPCHECK" render --dpi 300 --scale 20000 "$WORK/rgb.jpg" "$WORK/out.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the RGB JPEG was not rendered"; cat "$WORK/err.txt"; fail=1
elif compare_bands "$WORK/out.pam" "$WORK/want.cmyk" 80 60; then
  echo "ok   a 150 dpi RGB JPEG at 300 dpi equals Ghostscript's rendering of its pixels at twice their size"
else
  echo "FAIL the RGB JPEG differs from Ghostscript's rendering of its pixels"; fail=1
fi

# The same JPEG with colour management: the page's RGB through the RGB image
# profile, as the JPEG's own rows go when it prints unscaled.
ICC=/usr/share/color/icc/ghostscript
qm_write_hp_printer_list "$WORK/managed"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nColorBlind=1\r\nICCProfileIn_RGBImage="%s" 0 1\r\nICCProfileOut_CMYK="%s" 0 1\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\n' \
  "$(winepath -w "$ICC/srgb.icc")" "$(winepath -w "$ICC/ps_cmyk.icc")" >"$WORK/managed/qmmarlo.ini"
gs -q -dSAFER -r300 -sDEVICE=ppmraw -o "$WORK/ref.ppm" "$WORK/ref.ps"
python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); open(sys.argv[2], 'wb').write(d[len(d) - 80 * 60 * 3:])" \
  "$WORK/ref.ppm" "$WORK/ref.rgb"
"$QM_BUILD_DIR/tests/tools/cmsref/cmsref" transform "$WORK/ref.rgb" "$WORK/want.cmyk" rgb8 cmyk8 "$ICC/srgb.icc" 0 \
  "$ICC/ps_cmyk.icc" 0
if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/managed" --dpi 300 --scale 20000 "$WORK/rgb.jpg" \
    "$WORK/inks.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the RGB JPEG was not rendered with colour management"; cat "$WORK/err.txt"; fail=1
elif python3 - "$WORK/inks.pam" "$WORK/want.cmyk" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
head, body = data.split(b'ENDHDR\n', 1)
fields = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
maxval, want = int(fields[b'MAXVAL']), open(sys.argv[2], 'rb').read()
size = 2 if maxval > 255 else 1
got = [int.from_bytes(body[i:i + size], 'big') for i in range(0, len(body), size)]
if (int(fields[b'WIDTH']), int(fields[b'HEIGHT'])) != (80, 60) or len(got) != len(want):
    print('the inks are %s x %s, wanted 80 x 60' % (fields[b'WIDTH'], fields[b'HEIGHT'])); sys.exit(1)
# 12-bit inks of the error diffusion road: each the byte of lcms2's result widened (v << 4 | v >> 4).
bad = [i for i, (g, w) in enumerate(zip(got, want)) if g != (w << 4 | w >> 4 if size == 2 else w)]
if bad:
    print('%d of %d inks differ, first at pixel %d: %d, wanted %d' % (len(bad), len(want), bad[0] // 4,
                                                                     got[bad[0]], want[bad[0]])); sys.exit(1)
PY
then echo "ok   the RGB JPEG with colour management equals lcms2's transform of Ghostscript's RGB rendering"
else echo "FAIL the RGB JPEG with colour management differs from lcms2's transform of the RGB rendering"; fail=1; fi

if wine "$RIPCHECK" render --dpi 300 --scale 20000 "$WORK/deep.tif" "$WORK/out.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the 16-bit TIFF was printed scaled"; fail=1
elif grep -q "raster images cannot be yet" "$WORK/err.txt"; then
  echo "ok   a scaled 16-bit TIFF is refused with the message"
else
  echo "FAIL the scaled 16-bit TIFF failed without the message"; cat "$WORK/err.txt"; fail=1
fi

# ---- a scaled image on a layout ----
qm_write_hp_printer_list "$WORK/prog"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\nTemporaryDirectory=%s\r\n[Printer Options]\r\nQMPName=Proofer\r\n' \
  "$(winepath -w "$WORK/prog/temp")" >"$WORK/prog/qmmarlo.ini"
convert -size 60x40 gradient:'#00ff40-#ff00c0' -colorspace CMYK -depth 8 -density 300 -units PixelsPerInch \
  -compress none "$WORK/sharp.tif"
convert "$WORK/cmyk.tif" -sample 200% -depth 8 "cmyk:$WORK/a.cmyk"
convert "$WORK/sharp.tif" -depth 8 "cmyk:$WORK/b.cmyk"
: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
status=0
wine "$RIPCHECK" print --layout --folder "$WORK/prog" "$WORK/cmyk.tif" "$WORK/sharp.tif" </dev/null \
  >"$WORK/items.txt" 2>"$WORK/err.txt" || status=$?
rm -f "$LINK"
if [ $status != 0 ] || ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  echo "FAIL the layout with a scaled image did not print or decode"; cat "$WORK/err.txt" "$WORK/decode.txt"; fail=1
elif python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$(dirname "$0")" <<'PY'
import sys
work, screening = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from ordered_dither import load_matrix, pbm
matrix = load_matrix(screening)
items = [list(map(int, l.split()[1:])) for l in open(work + '/items.txt') if l.startswith('item ')]
sizes = [(80, 60), (60, 40)]
if [tuple(i[2:4]) for i in items] != sizes:
    print('the items are %s, wanted sizes %s' % (items, sizes)); sys.exit(1)
planes = [pbm('%s/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]  # K, C, M, Y
w, h = planes[0][0], planes[0][1]
rb = (w + 7) // 8
expect = [bytearray(rb * h) for _ in range(4)]
order = {0: 3, 1: 0, 2: 1, 3: 2}
for (x, y, iw, ih), name in zip(items, 'ab'):
    pixels = open('%s/%s.cmyk' % (work, name), 'rb').read()
    for r in range(ih):
        t = matrix[(y + r) & 15]
        for c in range(iw):
            px = pixels[(r * iw + c) * 4:(r * iw + c) * 4 + 4]
            for p in range(4):
                if t[(x + c) & 15] < px[order[p]]:
                    expect[p][(y + r) * rb + (x + c) // 8] |= 0x80 >> ((x + c) % 8)
bad = 0
for p in range(4):
    got = planes[p][2][:rb * h]
    if bytes(expect[p]) != got:
        i = next(i for i in range(rb * h) if got[i] != expect[p][i])
        print('plane %d differs first at row %d byte %d' % (p, i // rb, i % rb)); bad = 1
sys.exit(bad)
PY
then echo "ok   a 150 dpi TIFF on a layout prints doubled beside a 300 dpi one, both as their pixels"
else echo "FAIL the layout with a scaled image differs from the images' pixels"; cat "$WORK/items.txt"; fail=1; fi
exit $fail
