#!/usr/bin/env bash
# Renders generated PostScript, EPS and PDF jobs with ripcheck (the real job,
# RIP and band threads over the interpreter kit) and compares the bands with
# Ghostscript's own rendering byte for byte.
set -euo pipefail
RIPCHECK="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail=0
source "$(dirname "$0")/../jobscripts.sh"

# check NAME JOB COLORS DPI BANDS [PAGE] [CHUNK]
check() {
  local name="$1" job="$2" colors="$3" dpi="$4" bands="$5" page="${6:-1}" chunk="${7:-65535}"
  local device=pamcmyk32
  [ "$colors" = rgb ] && device=ppmraw
  [ "$colors" = gray ] && device=pgmraw
  gs -q -dSAFER -sDEVICE=$device -r$dpi -dFirstPage=$page -dLastPage=$page -o "$WORK/ref.out" "$job" >/dev/null
  if ! wine "$RIPCHECK" render --dpi "$dpi" --colors "$colors" --band-height "$bands" --page "$page" --chunk "$chunk" \
      "$job" "$WORK/got.pam" 2>"$WORK/err.txt"; then
    echo "FAIL $name: ripcheck failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  qm_raster "$WORK/ref.out" >"$WORK/ref.raw"
  qm_raster "$WORK/got.pam" >"$WORK/got.raw"
  if cmp -s "$WORK/ref.raw" "$WORK/got.raw"; then echo "ok   $name"
  else echo "FAIL $name: bands differ from gs ($(head -1 "$WORK/ref.raw") vs $(head -1 "$WORK/got.raw"))"; fail=1; fi
}

# A three-page PostScript job, landscape (792 x 612), with text, fills and an image.
cat >"$WORK/job.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 792 612
%%Pages: 3
%%EndComments
<< /PageSize [792 612] >> setpagedevice
/page { /n exch def
  0.2 n mul 0.7 0.1 0.05 setcmykcolor 40 40 700 300 rectfill
  0 0 1 setrgbcolor 100 350 moveto 500 200 lineto 12 setlinewidth stroke
  0 setgray /Helvetica findfont 48 scalefont setfont 60 520 moveto (Page ) show n 3 string cvs show
  gsave 300 380 translate 200 150 scale 8 8 8 [8 0 0 8 0 0] {<00ff00ff00ff00ff40c0>} false 3 colorimage grestore
  showpage } def
%%Page: 1 1
1 page
%%Page: 2 2
2 page
%%Page: 3 3
3 page
%%EOF
PS
# An EPS figure without showpage.
cat >"$WORK/figure.eps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 300 200
<< /PageSize [300 200] >> setpagedevice
1 0 0 0.2 setcmykcolor 10 10 280 180 rectfill
0 setgray 20 20 moveto 280 180 lineto 4 setlinewidth stroke
PS
printf 'showpage\n' >"$WORK/figure_ref.ps"
cat "$WORK/figure.eps" "$WORK/figure_ref.ps" >"$WORK/figure_shown.eps"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/job.pdf" "$WORK/job.ps" >/dev/null
cp "$WORK/job.pdf" "$WORK/a).pdf"
# Grey jobs draw in grey and RGB: gs's grey devices convert CMYK colours one
# level apart from one another (pgmraw against pnggray, tiffgray and the
# display device), so CMYK colours have no single grey reference.
sed 's/0.2 n mul 0.7 0.1 0.05 setcmykcolor/0.2 n mul 0.3 0.6 setrgbcolor/' "$WORK/job.ps" >"$WORK/job_gray.ps"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/job_gray.pdf" "$WORK/job_gray.ps" >/dev/null

for colors in cmyk rgb gray; do
  job=job; [ $colors = gray ] && job=job_gray
  for bands in 1 37 10000; do
    check "ps $colors bands $bands page 1" "$WORK/$job.ps" $colors 72 $bands 1
  done
  check "ps $colors page 3" "$WORK/$job.ps" $colors 100 64 3
  check "pdf $colors page 2" "$WORK/$job.pdf" $colors 72 50 2
done
check "ps 150 dpi page 2" "$WORK/job.ps" cmyk 150 100 2
check "pdf 1 page" "$WORK/job.pdf" rgb 96 33 1
check "a).pdf" "$WORK/a).pdf" cmyk 72 80 3

# EPS: the reference is the same figure with its showpage
gs -q -dSAFER -sDEVICE=pamcmyk32 -r72 -o "$WORK/ref.out" "$WORK/figure_shown.eps" >/dev/null
wine "$RIPCHECK" render --dpi 72 --band-height 16 "$WORK/figure.eps" "$WORK/got.pam" 2>"$WORK/err.txt" || { echo "FAIL eps"; cat "$WORK/err.txt"; fail=1; }
qm_raster "$WORK/ref.out" >"$WORK/ref.raw"; qm_raster "$WORK/got.pam" >"$WORK/got.raw"
cmp -s "$WORK/ref.raw" "$WORK/got.raw" && echo "ok   eps without showpage" || { echo "FAIL eps differs"; fail=1; }

# Chunks of 1 byte and of 65,535 bytes give the same bands.
wine "$RIPCHECK" render --dpi 72 --band-height 20 --page 2 --chunk 1 "$WORK/job.ps" "$WORK/one.pam" 2>/dev/null
wine "$RIPCHECK" render --dpi 72 --band-height 20 --page 2 --chunk 65535 "$WORK/job.ps" "$WORK/big.pam" 2>/dev/null
cmp -s "$WORK/one.pam" "$WORK/big.pam" && echo "ok   1-byte and 65535-byte chunks" || { echo "FAIL chunk sizes differ"; fail=1; }

# A job with a PostScript error fails with its error line.
printf '%%!PS\n%%%%BoundingBox: 0 0 100 100\nnosuchoperator\nshowpage\n' >"$WORK/bad.ps"
if wine "$RIPCHECK" render "$WORK/bad.ps" "$WORK/bad.pam" 2>"$WORK/err.txt"; then echo "FAIL bad job rendered"; fail=1
elif grep -q '%%\[ Error: undefined' "$WORK/err.txt"; then echo "ok   error job fails with its error line"
else echo "FAIL error line missing"; cat "$WORK/err.txt"; fail=1; fi

exit $fail
