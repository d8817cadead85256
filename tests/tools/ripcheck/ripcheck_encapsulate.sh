#!/usr/bin/env bash
# Scaled and turned raster images go through the interpreter: the RIP pass
# writes the image as a PostScript job (the image wrapper and its rows) and
# rips that. `ripcheck render` of 150 dpi images at 300 dpi with the 200 %
# scale the layout gives them, and turned:
# - a CMYK TIFF: the bands equal ImageMagick's `-sample 200%` of it, turned
#   a quarter (90: a quarter counter-clockwise, as PostScript's orientation
#   turns the page, ImageMagick's -rotate 270) and a half;
# - an RGB JPEG: the bands equal Ghostscript's rendering of a PostScript
#   image of ImageMagick's decoding of it, drawn at twice its size;
# - a 16-bit TIFF, which the wrapper cannot carry: refused with the message.
# Arguments: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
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

if wine "$RIPCHECK" render --dpi 300 --scale 20000 "$WORK/deep.tif" "$WORK/out.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the 16-bit TIFF was printed scaled"; fail=1
elif grep -q "raster images cannot be yet" "$WORK/err.txt"; then
  echo "ok   a scaled 16-bit TIFF is refused with the message"
else
  echo "FAIL the scaled 16-bit TIFF failed without the message"; cat "$WORK/err.txt"; fail=1
fi
exit $fail
