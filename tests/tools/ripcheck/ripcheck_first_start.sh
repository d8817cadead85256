#!/usr/bin/env bash
# Files that real tools made, on the settings a first start writes (plus the
# HP "1000 series" on LPT2 that a new user adds, and a 36 in roll where a page
# needs more than the first start's 6 x 6 in media):
# - an EPS whose box does not start at 0 0 (gs eps2write) renders as
#   Ghostscript's -dEPSCrop does; a PDF page whose MediaBox is off the origin,
#   also turned by qpdf --rotate, renders as Ghostscript's own;
# - a landscape DSC document drawn on an upright page (dvips's comments and
#   matrix) renders as Ghostscript with /Orientation 1, and prints whole;
# - flat 25/50/75 % tints are diffused with the diffusion gamma of 1.8
#   (EvenBetterGamma off), in the screened rows and in the printed stream;
# - a TIFF with RowsPerStrip above ImageLength and an unassociated alpha
#   sample (ImageMagick) prints at the output resolution, and at 72 dpi
#   scaled to its size there;
# - tiny and small JPEG images without density fit the first-start media;
# - PostScript without a page count prints every page;
# - `ripcheck render --stage inks|screened` without --folder is refused;
# - a program folder that holds qmcms.dll in System finds it without the
#   build's WINEDLLPATH.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
TOOLS="$(cd "$(dirname "$0")/.." && pwd)"
source "$TOOLS/jobscripts.sh"
qm_scratch lpt2
fail=0
# same NAME A B: the two images are equal (pamcompare.py).
same() {
  local verdict
  if verdict="$(python3 "$TOOLS/pamcompare.py" "$2" "$3")"; then ok "$1"; else bad "$1: $verdict"; fi
}
# render NAME ARGS...: ripcheck render, its messages shown on failure.
render() {
  local name="$1"
  shift
  wine "$RIPCHECK" render "$@" </dev/null 2>"$WORK/err.txt" && return 0
  bad "$name: ripcheck render failed"
  cat "$WORK/err.txt"
  return 1
}

PROG="$WORK/prog"
qm_first_start_folder "$PROG" "$RIPCHECK" || exit 1
grep -q $'^EvenBetterGamma=0 0\r$' "$PROG/qmmarlo.ini" && grep -q $'^CurrImageArea=43200 43200\r$' "$PROG/qmmarlo.ini" &&
  ok "the first start wrote its settings (diffusion gamma on, 6 x 6 in media)" ||
  bad "the first start's settings are not the expected ones"
ROLL="$WORK/roll"
cp -r "$PROG" "$ROLL"
qm_roll_36in "$ROLL"

# ---- an EPS box away from the origin ----
cat >"$WORK/art.ps" <<'PS'
%!PS
0.8 0.1 0.1 0 setcmykcolor 200 300 150 100 rectfill
0 0 0 1 setcmykcolor /Helvetica findfont 24 scalefont setfont 210 340 moveto (Boxed) show
0 0.6 0.9 0 setcmykcolor 330 380 moveto 20 0 rlineto 0 20 rlineto fill
showpage
PS
gs -q -dSAFER -sDEVICE=eps2write -o "$WORK/art.eps" "$WORK/art.ps"
grep -aq '^%%BoundingBox: 200 300 350 400' "$WORK/art.eps" || bad "eps2write gave another box"
gs -q -dSAFER -dEPSCrop -sDEVICE=pamcmyk32 -r150 -o "$WORK/art_gs.pam" "$WORK/art.eps"
render "EPS box at 200 300" --folder "$PROG" --dpi 150 "$WORK/art.eps" "$WORK/art.pam" &&
  same "an EPS whose box is not at 0 0 renders as Ghostscript's -dEPSCrop" "$WORK/art.pam" "$WORK/art_gs.pam"

# ---- a landscape document as dvips writes it ----
cat >"$WORK/land.ps" <<'PS'
%!PS-Adobe-2.0
%%Creator: dvips(k) 2022.1 Copyright 2022 Radical Eye Software
%%Title: land.dvi
%%Pages: 1
%%PageOrder: Ascend
%%Orientation: Landscape
%%BoundingBox: 0 0 612 792
%%DocumentPaperSizes: Letter
%%EndComments
%%Page: 1 1
gsave 0 792 translate [0 -1 1 0 0 0] concat
0 0 0 1 setcmykcolor /Helvetica findfont 48 scalefont setfont 72 500 moveto (Landscape page) show
0.9 0.2 0 0 setcmykcolor 20 20 752 40 rectfill 700 100 60 450 rectfill
0 0.8 0.8 0 setcmykcolor 0 0 10 10 rectfill 782 602 10 10 rectfill
grestore
showpage
%%Trailer
%%EOF
PS
gs -q -dSAFER -sPAPERSIZE=letter -sDEVICE=pamcmyk32 -r50 -o "$WORK/land_gs.pam" \
  -c "<< /Orientation 1 >> setpagedevice" -f "$WORK/land.ps"
render "landscape" --folder "$PROG" --dpi 50 "$WORK/land.ps" "$WORK/land.pam" &&
  same "a landscape document renders whole and upright, as Ghostscript with /Orientation 1" \
    "$WORK/land.pam" "$WORK/land_gs.pam"
if qm_print "$ROLL" "$WORK/land.ps" "landscape print"; then
  if grep -q "page 1: [0-9]* x 2550 pixels" "$WORK/decode.txt" && qm_compare_planes "$WORK/screened" "$WORK/decoded"; then
    ok "the landscape document prints as an 11 x 8.5 in page"
  else bad "the landscape print is not an 11 x 8.5 in page of the screened rows"; cat "$WORK/decode.txt"; fi
fi

# ---- PDF pages: the interpreter places the box and the turn itself ----
# A page whose MediaBox is off the origin (as cropping tools leave them), and
# the same turned by qpdf's --rotate, render as Ghostscript's own rendering.
python3 - "$WORK/box.pdf" <<'PY'
import sys
content = b"0 0 1 0 k 120 120 100 50 re f 0 0 0 1 k 300 250 90 40 re f 1 0 0 0 k 100 290 10 10 re f"
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [100 100 400 300] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
out, offsets = b"%PDF-1.4\n", []
for i, o in enumerate(objs):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
for turn in 0 90 180 270; do
  job="$WORK/box$turn.pdf"
  if [ $turn = 0 ]; then cp "$WORK/box.pdf" "$job"; else qpdf --rotate=+$turn:1 "$WORK/box.pdf" "$job"; fi
  gs -q -dSAFER -sDEVICE=pamcmyk32 -r72 -o "$WORK/box_gs.pam" "$job"
  render "PDF box turned $turn" --folder "$PROG" --dpi 72 "$job" "$WORK/box.pam" &&
    same "a PDF page off the origin, turned $turn, renders as Ghostscript's own" "$WORK/box.pam" "$WORK/box_gs.pam"
done

# ---- the default diffusion: flat tints follow the diffusion gamma ----
cat >"$WORK/tints.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 216
0 1 2 { /i exch def /t i 1 add 0.25 mul def t t t t setcmykcolor 0 i 72 mul 144 72 rectfill } for
showpage
PS
render "screened tints" --stage screened --folder "$PROG" --dpi 300 "$WORK/tints.ps" "$WORK/dots.pam"
if qm_print "$PROG" "$WORK/tints.ps" "tints print"; then
  qm_compare_planes "$WORK/screened" "$WORK/decoded" && ok "the printed tints are the screened rows" ||
    bad "the printed tints are not the screened rows"
fi
python3 - "$WORK" "$TOOLS" <<'PY' || fail=1
import sys
work, tools = sys.argv[1:3]
sys.path.insert(0, tools)
import pamcompare
# Patches bottom up: 25 % at the bottom of the page, 75 % at the top.
tints = [0.75, 0.50, 0.25]
want = [1 - (1 - t) ** (1 / 1.8) for t in tints]
failed = False
def report(what, channel, row, got, expected):
    global failed
    good = abs(got - expected) <= 0.005
    failed = failed or not good
    print('%s %s ink %s, %d %% tint: %.4f of the pixels, %.4f by the gamma'
          % ('ok  ' if good else 'FAIL', what, channel, round(tints[row] * 100), got, expected))
w, h, depth, maxval, dots = pamcompare.read(work + '/dots.pam')
if (w, h, depth, maxval) != (600, 900, 4, 1):
    print('FAIL screened tints: %dx%dx%d/%d' % (w, h, depth, maxval)); sys.exit(1)
for row in range(3):
    area = dots[row * 300 * w * 4:(row + 1) * 300 * w * 4]
    for ch, name in enumerate('CMYK'):
        report('screened', name, row, area[ch::4].count(1) / (300.0 * w), want[row])
# The printed planes, decoded (in the printer's K, C, M, Y order).
for plane, name in enumerate('KCMY'):
    pw, ph, _, _, bits = pamcompare.read('%s/decoded_p1_%d.pbm' % (work, plane))
    rowbytes = (pw + 7) // 8
    for row in range(3):
        ones = sum(bin(b).count('1') for b in bits[row * 300 * rowbytes:(row + 1) * 300 * rowbytes])
        report('printed', name, row, ones / (300.0 * 600), want[row])
sys.exit(1 if failed else 0)
PY

# ---- TIFF: RowsPerStrip above ImageLength, unassociated alpha ----
for dpi in 300 72; do
  convert -size 16x16 gradient:red-blue \( -size 16x16 gradient:white-black \) -alpha off -compose CopyOpacity \
    -composite -depth 8 -units PixelsPerInch -density $dpi -define tiff:rows-per-strip=64 \
    -define tiff:alpha=unassociated "$WORK/rgba$dpi.tif"
done
tiffinfo "$WORK/rgba300.tif" | grep -q "Rows/Strip: 64" || bad "ImageMagick wrote another RowsPerStrip"
if qm_print "$PROG" "$WORK/rgba300.tif" "TIFF at 300 dpi"; then
  grep -q "page 1: [0-9]* x 16 pixels" "$WORK/decode.txt" && qm_compare_planes "$WORK/screened" "$WORK/decoded" k &&
    ok "a TIFF with RowsPerStrip above ImageLength prints its 16 rows" ||
    { bad "the TIFF at 300 dpi did not print its rows"; cat "$WORK/decode.txt"; }
fi
# At 72 dpi the layout scales it to keep its size: the interpreter draws it,
# 16 pixels at 72 dpi becoming 67 at 300 dpi, its alpha sample dropped.
if qm_print "$PROG" "$WORK/rgba72.tif" "TIFF at 72 dpi"; then
  grep -q "page 1: [0-9]* x 67 pixels.*, width 67," "$WORK/decode.txt" && qm_compare_planes "$WORK/screened" "$WORK/decoded" k &&
    ok "a 72 dpi TIFF prints scaled to its size at the output resolution" ||
    { bad "the TIFF at 72 dpi did not print at its scaled size"; cat "$WORK/decode.txt"; }
fi

# ---- JPEG images without density fit the first-start media ----
for size in 16 200; do
  convert -size ${size}x$size gradient:orange-navy "$WORK/j$size.jpg"
  wine "$RIPCHECK" print --verbose --folder "$PROG" "$WORK/j$size.jpg" </dev/null >/dev/null 2>"$WORK/err.txt" || true
  if grep -q "will not fit" "$WORK/err.txt"; then bad "a $size x $size JPEG does not fit the first-start media"
  else ok "a $size x $size JPEG without density fits the first-start media"; fi
done

# ---- PostScript that gives no page count ----
# groff's output without its "%%Pages:" line prints every page on the 36 in
# roll, each on a layout of its own as the first start sets it.
printf 'Page one\n.bp\nPage two\n.bp\nPage three\n' | groff -Tps -P-pa4 | sed '/^%%Pages:/d' >"$WORK/nocount.ps"
if qm_print_to_port "$WORK/port.out" wine "$RIPCHECK" print --folder "$ROLL" "$WORK/nocount.ps" </dev/null >/dev/null \
    2>"$WORK/err.txt" && wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  pages=$(grep -c '^page [0-9]*: 2480 x 3508 pixels' "$WORK/decode.txt" || true)
  if [ "$pages" = 3 ]; then ok "groff PostScript without %%Pages: prints its 3 A4 pages"
  else bad "groff PostScript without %%Pages: printed $pages A4 pages, not 3"; cat "$WORK/decode.txt"; fi
else bad "groff PostScript without %%Pages: did not print"; cat "$WORK/err.txt"; fi

# ---- ripcheck render's stages need a program folder ----
for stage in inks screened; do
  if wine "$RIPCHECK" render --stage $stage "$WORK/tints.ps" "$WORK/x.pam" </dev/null 2>"$WORK/err.txt"; then
    bad "--stage $stage without --folder was taken"
  elif grep -q "needs --folder" "$WORK/err.txt"; then ok "--stage $stage without --folder is refused"
  else bad "--stage $stage without --folder failed without its reason"; cat "$WORK/err.txt"; fi
done

# ---- an installed program folder finds the colour library ----
# (ripcheck's own folder holds the library's stub, which needs WINEDLLPATH.)
for installed in yes no; do
  folder="$WORK/installed_$installed"
  mkdir -p "$folder/System" "$folder/temp"
  [ $installed = yes ] && cp "$QM_BUILD_DIR/System/qmcms.dll" "$folder/System/"
  env -u WINEDLLPATH wine "$RIPCHECK" print --verbose --folder "$folder" "$WORK/tints.ps" </dev/null >/dev/null \
    2>"$WORK/err.txt" || true
  if grep -q "could not be loaded" "$WORK/err.txt"; then loaded=no; else loaded=yes; fi
  if [ $loaded = $installed ]; then ok "without WINEDLLPATH, System\\qmcms.dll $installed: library loaded $loaded"
  else bad "without WINEDLLPATH, System\\qmcms.dll $installed: library loaded $loaded"; cat "$WORK/err.txt"; fi
done
exit $fail
