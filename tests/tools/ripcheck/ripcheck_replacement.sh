#!/usr/bin/env bash
# Renders a PostScript job holding a picture placeholder with ripcheck
# render --apr: the placeholder's own PostScript is dropped and the EPS file
# it names, found in the second search folder, is drawn in its place on the
# same page (its showpage does not end the outer page); a CMYK TIFF named so
# goes in as its rows inside the image wrapper. The bands equal Ghostscript's
# rendering of the job with the replacement written in by hand (for the TIFF:
# ripcheck wrapper's text, which Ghostscript draws as the TIFF's own values),
# and the box holds the TIFF's rows as libtiff decodes them.
# A name that would leave the search folder reads nothing; a missing file
# stops the job with --high-res-error. Argument: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail=0
mkdir -p "$WORK/pictures"

cat >"$WORK/pictures/QM_REPL_PHOTO.EPS" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 100 80
0 0 0 1 setcmykcolor 10 10 50 40 rectfill
0.3 0.6 0 0 setcmykcolor 30 30 60 40 rectfill
showpage
PS

# job NAME: the job whose placeholder names NAME.
job() {
  printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 288 144' '<< /PageSize [288 144] >> setpagedevice' \
    '0 1 0 0 setcmykcolor 150 20 100 100 rectfill' 'gsave 20 30 translate' \
    '%%BeginDocument: low.eps' '% Format: PSImage' '%%Title: the low resolution placeholder' \
    '/WidthPNT 100 def /HeightPNT 80 def' "/HRFileNameType ($1!EPSF) def" \
    '0.5 setgray 0 0 100 80 rectfill' '%%EndDocument' \
    'grestore' '1 0 0 0 setcmykcolor 200 100 50 30 rectfill' 'showpage'
}
# expected BODY: the job as fed, with BODY in the placeholder's place.
expected() {
  printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 288 144' '<< /PageSize [288 144] >> setpagedevice' \
    '0 1 0 0 setcmykcolor 150 20 100 100 rectfill' 'gsave 20 30 translate' \
    '%%BeginDocument: low.eps' '% Format: PSImage'
  printf '%s' "$1"
  printf '%s\n' '' 'grestore' '1 0 0 0 setcmykcolor 200 100 50 30 rectfill' 'showpage'
}

raster() { python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
sys.stdout.buffer.write(d[d.index(b"ENDHDR\n") + 7:])' "$1"; }

# check NAME JOB EXPECTED.ps [ripcheck options]
check() {
  local name="$1" jobfile="$2" want="$3"
  shift 3
  gs -q -dSAFER -sDEVICE=pamcmyk32 -r72 -o "$WORK/ref.pam" "$want" >/dev/null
  if ! wine "$RIPCHECK" render --dpi 72 --colors cmyk "$@" "$jobfile" "$WORK/got.pam" 2>"$WORK/err.txt"; then
    echo "FAIL $name: ripcheck failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  if cmp -s <(raster "$WORK/ref.pam") <(raster "$WORK/got.pam"); then echo "ok   $name"
  else echo "FAIL $name: the bands differ from Ghostscript's"; fail=1; fi
}

job QM_REPL_PHOTO.EPS >"$WORK/job.ps"
{
  expected "$(printf 'save\r\n10 dict begin\r\n/WidthPNT 100.00 def\r\n/HeightPNT 80.00 def\r\n1 setgray newpath 0 0 moveto WidthPNT dup 0 rlineto 0 HeightPNT rlineto neg 0 rlineto closepath fill\r\n/showpage {} def\r\n'; cat "$WORK/pictures/QM_REPL_PHOTO.EPS"; printf '\r\nend restore\r\n')"
} >"$WORK/want.ps"
check "EPS replacement from the second folder" "$WORK/job.ps" "$WORK/want.ps" --apr "$WORK/pictures"
check "EPS replacement, small chunks" "$WORK/job.ps" "$WORK/want.ps" --apr "$WORK/pictures" --chunk 64

# A CMYK TIFF of 100 x 80 pixels at 72 dpi fills the 100 x 80 pt box pixel for pixel.
convert -size 100x80 gradient:red-blue -colorspace CMYK -depth 8 -density 72 -units PixelsPerInch \
  -compress none "$WORK/pictures/QM_REPL_PHOTO.TIF"
job QM_REPL_PHOTO.TIF >"$WORK/tiffjob.ps"
wine "$RIPCHECK" wrapper --channels 4 --replacement 10000 8000 "$WORK/pictures/QM_REPL_PHOTO.TIF" "$WORK/wrapped.ps"
python3 - "$WORK/want.ps" "$WORK/wrapped.ps" "$WORK/tiffwant.ps" <<'PY'
import sys
want = open(sys.argv[1], 'rb').read()
start = want.index(b'% Format: PSImage\n') + len(b'% Format: PSImage\n')
end = want.index(b'\ngrestore')
open(sys.argv[3], 'wb').write(want[:start] + open(sys.argv[2], 'rb').read() + want[end:])
PY
check "TIFF replacement as image rows" "$WORK/tiffjob.ps" "$WORK/tiffwant.ps" --apr "$WORK/pictures"
# The page's box holds the TIFF's own rows as libtiff decodes them (through
# ImageMagick): the box at 20, 30 pt from the lower left, 100 x 80 pixels.
convert "$WORK/pictures/QM_REPL_PHOTO.TIF" -depth 8 "cmyk:$WORK/tif.raw"
if python3 - "$WORK/got.pam" "$WORK/tif.raw" <<'PY'
import sys
pam, want = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
header = dict(l.split(b' ', 1) for l in pam[:pam.index(b'ENDHDR\n')].split(b'\n')[1:] if b' ' in l)
width, height = int(header[b'WIDTH']), int(header[b'HEIGHT'])
data = pam[pam.index(b'ENDHDR\n') + 7:]
top = height - 30 - 80
got = b''.join(data[((top + y) * width + 20) * 4:((top + y) * width + 120) * 4] for y in range(80))
if len(want) != 100 * 80 * 4 or got != want:
    bad = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), None)
    print('the box differs from the TIFF\'s rows (%d bytes wanted, first difference at byte %s)' % (len(want), bad))
    sys.exit(1)
PY
then echo "ok   TIFF replacement: the box holds the TIFF's rows as libtiff reads them"
else echo "FAIL TIFF replacement: the box is not the TIFF's rows"; fail=1; fi

expected "" >"$WORK/dropped.ps"
for name in '..\QM_REPL_PHOTO.EPS' 'C:\QM_REPL_PHOTO.EPS'; do
  job "$name" >"$WORK/bad.ps"
  check "name $name reads nothing" "$WORK/bad.ps" "$WORK/dropped.ps" --apr "$WORK/pictures"
done

job MISSING.EPS >"$WORK/missing.ps"
check "a missing replacement is left out" "$WORK/missing.ps" "$WORK/dropped.ps" --apr "$WORK/pictures"
if wine "$RIPCHECK" render --dpi 72 --apr "$WORK/pictures" --high-res-error "$WORK/missing.ps" "$WORK/got.pam" \
    2>"$WORK/err.txt"; then
  echo "FAIL HighResError: the job went on without its picture"; fail=1
elif ! grep -q "APR replacement not found!" "$WORK/err.txt"; then
  echo "FAIL HighResError: no message"; cat "$WORK/err.txt"; fail=1
else
  echo "ok   HighResError stops the job"
fi
exit $fail
