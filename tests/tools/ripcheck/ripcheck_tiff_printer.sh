#!/usr/bin/env bash
# Prints PostScript, PDF and raster jobs with ripcheck print to a CMYK TIFF and a
# VLN TIFF printer, which
# writes each page as a TIFF file into the output folder instead of sending
# a stream, and checks that libtiff reads the file without fault and that
# ImageMagick decodes it to the inks `ripcheck render --stage inks` gives for
# the same job (its 12-bit inks rounded to 8 bits). Then: a layout of two
# jobs, also cropped (each item's raster in the file at its place), cropped
# raster and PostScript jobs (the inks cut at the box), a page with cut marks (the file as large as the
# page with its mark margins), and the continuous-tone photo printers,
# LightJet and Lambda, whose prints are RGB TIFF files equal to
# Ghostscript's RGB rendering (turned a quarter for the LightJet), with the
# output settings of the print given back after it, and a layout of two jobs
# on each, one RGB TIFF file of Ghostscript's renderings at the items' places.
# Slugs on both: the strips Ghostscript renders (turned with the LightJet's
# page), the images as printed without slugs; cut marks on both: a layout
# is white but for its jobs printed alone, marks and all, at their places.
# Argument: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
TOOLS="$(dirname "$0")"
qm_scratch
fail=0

# The TIFF printers' program folders, and one with an HP plotter for the renders.
for printer in "tiff:CMYK TIFF Printer" "vln:VLN TIFF Printer"; do
  mkdir -p "$WORK/${printer%%:*}/temp"
  printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=%s\r\nModel=none\r\nPort=none\r\n' \
    "${printer#*:}" >"$WORK/${printer%%:*}/qmmarlo.qmp"
  qm_write_ink_settings "$WORK/${printer%%:*}/qmmarlo.ini"
done
qm_write_hp_printer_list "$WORK/hp"
qm_write_two_eps "$WORK"
qm_write_ink_settings "$WORK/hp/qmmarlo.ini"

convert -size 40x24 gradient:red-blue -depth 8 "$WORK/rgb.ppm"
qm_write_ink_jobs "$WORK"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/page.pdf" "$WORK/page.ps" >/dev/null
# check NAME JOB OUTPUT [FOLDER]: the printed file OUTPUT (in the output
# folder) of JOB, printed with program folder FOLDER (tiff or vln).
check() {
  local name="$1" job="$2" folder="$WORK/${4:-tiff}"
  local out="$folder/temp/$3"
  rm -f "$out"
  if ! wine "$RIPCHECK" print --folder "Z:$folder" "Z:$job" </dev/null 2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  if [ ! -f "$out" ]; then echo "FAIL $name: no file $3 in the output folder"; ls "$WORK/tiff/temp"; fail=1; return; fi
  qm_tiff_holds_inks "$name" "$job" "$out" "$WORK/hp" || fail=1
}

check "PostScript job" "$WORK/page.ps" PAGE.tif
check "PDF job" "$WORK/page.pdf" PAGE.tif
check "RGB PPM job" "$WORK/rgb.ppm" RGB.tif
check "CMYK TIFF job" "$WORK/plasma.tif" PLASMA.tif
cp "$WORK/tiff/temp/RGB.tif" "$WORK/own.tif"
check "the program's own TIFF as a job" "$WORK/own.tif" OWN.tif
check "RGB PPM job to a VLN printer" "$WORK/rgb.ppm" RGB.tif vln

# ---- A layout of two jobs: the printed file holds each item's own
# intermediate raster, pixel for pixel, side by side; also with both items
# cropped (their rasters then the boxes of the jobs' renderings).
# layout NAME [PRINT OPTION...]
layout() {
  local name="$1"
  shift
  rm -f "$WORK/tiff/temp/"*
  if ! wine "$RIPCHECK" print --layout "$@" --folder "Z:$WORK/tiff" "Z:$WORK/a.eps" "Z:$WORK/b.eps" </dev/null 2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  if [ ! -f "$WORK/tiff/temp/LAYOUT.tif" ]; then echo "FAIL $name: no LAYOUT.tif"; ls "$WORK/tiff/temp"; fail=1; return; fi
  local items=() f
  for f in "$WORK/tiff/temp/"qml*.tif; do
    convert "$f" -depth 8 "cmyk:${f%.tif}.raw" 2>/dev/null
    items+=("${f%.tif}.raw:$(identify -format %w "$f" 2>/dev/null)")
  done
  convert "$WORK/tiff/temp/LAYOUT.tif" -depth 8 "cmyk:$WORK/layout.raw" 2>/dev/null
  if python3 "$TOOLS/find_raster.py" 4 "$WORK/layout.raw" "$(identify -format %w "$WORK/tiff/temp/LAYOUT.tif" 2>/dev/null)" \
    "${items[@]}" >"$WORK/found.txt" && [ "${#items[@]}" = 2 ] && [ "$(sort -u "$WORK/found.txt" | wc -l)" = 2 ]; then
    echo "ok   $name: both items' rasters at their places ($(sed 's|.*/||' "$WORK/found.txt" | tr '\n' ' '))"
  else
    echo "FAIL $name: the items are not in the printed file"; cat "$WORK/found.txt"; fail=1
  fi
}
# The end of a print clears the layout, which deletes the items' rasters
# (LayoutDelete, on after a first start): they are kept here for the look.
python3 - "$WORK/tiff/qmmarlo.ini" <<'PY'
import re, sys
text = open(sys.argv[1], 'rb').read().decode('latin-1')
text = re.sub(r'^LayoutDelete=[^\r\n]*\r\n', '', text, flags=re.M)
if re.search(r'^\[Misc\]\r$', text, flags=re.M):
    text = re.sub(r'^(\[Misc\]\r\n)', r'\1LayoutDelete=0\r\n', text, count=1, flags=re.M)
else:
    text += '[Misc]\r\nLayoutDelete=0\r\n'
open(sys.argv[1], 'wb').write(text.encode('latin-1'))
PY
layout "layout"
layout "cropped layout" --crop 2500,2000,5000,6000
# a.eps is 300 x 225 pixels: its box starts at 75 x 45 and is 150 x 135 big.
wine "$RIPCHECK" render --stage inks --dpi 300 --folder "Z:$WORK/hp" "Z:$WORK/a.eps" "Z:$WORK/a.pam" </dev/null 2>/dev/null
first=""
for f in "$WORK/tiff/temp/"qml*.tif; do
  [ "$(identify -format %wx%h "$f" 2>/dev/null)" = 150x135 ] && first="${f%.tif}.raw"
done
if [ -n "$first" ] && [ "$(python3 "$TOOLS/find_raster.py" 4 "$WORK/a.pam" 0 "$first:150" | cut -d' ' -f2-)" = "75 45" ]; then
  echo "ok   cropped layout: the first item is its job's box"
else
  echo "FAIL cropped layout: the first item is not its job's box"; fail=1
fi

# ---- Cropped jobs: the file is the job's inks cut at the crop box (25 % in,
# 20 % down, half the width, 60 % of the height).
# cropped NAME JOB FILE SIZE-PATTERN AT-PATTERN
cropped() {
  rm -f "$WORK/tiff/temp/"*
  if ! wine "$RIPCHECK" print --crop 2500,2000,5000,6000 --folder "Z:$WORK/tiff" "Z:$2" </dev/null 2>"$WORK/err.txt" ||
    ! wine "$RIPCHECK" render --stage inks --dpi 300 --folder "Z:$WORK/hp" "Z:$2" "Z:$WORK/inks.pam" </dev/null 2>>"$WORK/err.txt"; then
    echo "FAIL $1: the print or render failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  local out="$WORK/tiff/temp/$3" size at
  convert "$out" -depth 8 "cmyk:$WORK/crop.raw" 2>/dev/null
  size="$(identify -format '%w %h' "$out" 2>/dev/null)"
  at="$(python3 "$TOOLS/find_raster.py" 4 "$WORK/inks.pam" 0 "$WORK/crop.raw:${size% *}" || true)"
  at="${at#* }"
  if [[ "$size" =~ $4 ]] && [[ "$at" =~ $5 ]] && tiffinfo -D "$out" >/dev/null 2>&1; then
    echo "ok   $1: $size at $at"
  else
    echo "FAIL $1: file $size, found at '$at'"; fail=1
  fi
}
# 37 x 21 pixels: the box starts at 9.25 x 4.2 and is 18.5 x 12.6 big.
cropped "cropped raster job" "$WORK/plasma.tif" PLASMA.tif '^(18|19) (12|13)$' '^(9|10) (4|5)$'
# 300 x 150 pixels (72 x 36 points): the box is 36 x 21.6 points at 18 x 7.2.
cropped "cropped PostScript job" "$WORK/page.ps" PAGE.tif '^150 90$' '^75 30$'

# ---- Cut marks on: the file is the page with its mark margins, the job's
# inks whole in the middle of it and the marks around them.
mkdir -p "$WORK/marks/temp"
cp "$WORK/tiff/qmmarlo.qmp" "$WORK/marks/"
qm_write_ink_settings "$WORK/marks/qmmarlo.ini" "" 'CropMarks=1\r\nCropMarkThickness=3\r\n'
if ! wine "$RIPCHECK" print --folder "Z:$WORK/marks" "Z:$WORK/page.ps" </dev/null 2>"$WORK/err.txt" ||
  ! wine "$RIPCHECK" render --stage inks --dpi 300 --folder "Z:$WORK/hp" "Z:$WORK/page.ps" "Z:$WORK/inks.pam" </dev/null 2>>"$WORK/err.txt"; then
  echo "FAIL marks: the print or render failed"; cat "$WORK/err.txt"; fail=1
else
  out="$WORK/marks/temp/PAGE.tif"
  read -r w h < <(identify -format '%w %h\n' "$out" 2>/dev/null)
  convert "$out" -depth 8 "cmyk:$WORK/marks.raw" 2>/dev/null
  at="$(python3 "$TOOLS/find_raster.py" 4 "$WORK/marks.raw" "$w" "$WORK/inks.pam:0" || true)"
  # The 300 x 150 page, its marks' margins split evenly on both sides.
  if [ "$w" -gt 300 ] && [ "$h" -gt 150 ] && [ "${at#* }" = "$(((w - 300) / 2)) $(((h - 150) / 2))" ] &&
    python3 - "$WORK/marks.raw" "$w" "${at#* }" <<'PY'
import sys
data, w = open(sys.argv[1], 'rb').read(), int(sys.argv[2])
x0, y0 = map(int, sys.argv[3].split())
outside = sum(1 for i in range(0, len(data), 4) if any(data[i:i + 4]) and not (
    x0 <= (i // 4) % w < x0 + 300 and y0 <= (i // 4) // w < y0 + 150))
sys.exit(0 if outside else 1)
PY
  then echo "ok   marks: ${w} x ${h}, the page at ${at#* }"
  else echo "FAIL marks: ${w} x ${h}, the page found at '${at#* }'"; fail=1; fi
fi

# ---- Continuous-tone photo printers (LightJet, Lambda): a print is written
# as an RGB TIFF file, equal to Ghostscript's own RGB rendering; the LightJet
# takes its pages turned a quarter. The output settings the print changes
# for its run come back after it.
for printer in "lightjet:LightJet" "lambda:Lambda"; do
  mkdir -p "$WORK/${printer%%:*}/temp"
  printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=%s\r\nModel=none\r\nPort=none\r\n' \
    "${printer#*:}" >"$WORK/${printer%%:*}/qmmarlo.qmp"
  printf '[Color Controls]\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\nSave&Print=both\r\nCMYK=rgb\r\n[Printer Options]\r\nQMPName=Proofer\r\n' \
    >"$WORK/${printer%%:*}/qmmarlo.ini"
done
gs -q -dSAFER -sDEVICE=ppmraw -r300 -o "$WORK/page_gs.ppm" "$WORK/page.ps"
gs -q -dSAFER -sDEVICE=ppmraw -r300 -o "$WORK/pdf_gs.ppm" "$WORK/page.pdf"
# contone NAME FOLDER JOB FILE REFERENCE TURN
contone() {
  local name="$1" folder="$WORK/$2" out="$WORK/$2/temp/$4"
  rm -f "$folder/temp/"*
  if ! wine "$RIPCHECK" print --folder "Z:$folder" "Z:$3" </dev/null 2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  if [ ! -f "$out" ]; then echo "FAIL $name: no file $4"; ls "$folder/temp"; fail=1; return; fi
  if ! tiffinfo -D "$out" >"$WORK/info.txt" 2>&1 || ! grep -q "Samples/Pixel: 3" "$WORK/info.txt" ||
    ! grep -q "Photometric Interpretation: RGB" "$WORK/info.txt"; then
    echo "FAIL $name: not a whole RGB TIFF"; cat "$WORK/info.txt"; fail=1; return
  fi
  convert "$out" "rgb:$WORK/got.rgb" 2>/dev/null
  convert "$5" -rotate "$6" "rgb:$WORK/want.rgb"
  if [ "$(identify -format %wx%h "$out" 2>/dev/null)" = "$(convert "$5" -rotate "$6" -format %wx%h info: 2>/dev/null)" ] &&
    cmp -s "$WORK/got.rgb" "$WORK/want.rgb"; then
    echo "ok   $name"
  else
    echo "FAIL $name: the file's pixels are not the reference's turned by $6"; fail=1
  fi
  local key
  for key in 'OutputType=printer' 'Save&Print=both' 'Finish=draft' 'LayoutDirect=1'; do
    grep -q -x -F "$key"$'\r' "$folder/qmmarlo.ini" ||
      { echo "FAIL $name: the settings file lost $key"; grep -a "OutputType\|Save&Print\|Finish\|LayoutDirect" "$folder/qmmarlo.ini"; fail=1; }
  done
}
contone "LightJet: PostScript job" lightjet "$WORK/page.ps" PAGEr1.tif "$WORK/page_gs.ppm" 270
contone "LightJet: PDF job" lightjet "$WORK/page.pdf" PAGEr1.tif "$WORK/pdf_gs.ppm" 270
contone "LightJet: RGB PPM job" lightjet "$WORK/rgb.ppm" RGBr1.tif "$WORK/rgb.ppm" 270
contone "Lambda: PostScript job" lambda "$WORK/page.ps" PAGE.tif "$WORK/page_gs.ppm" 0
contone "Lambda: RGB PPM job" lambda "$WORK/rgb.ppm" RGB.tif "$WORK/rgb.ppm" 0
# The Lambda set to write PPM files (its set-up's format, applied; only
# --lambda-ppm sets it): a print is a raw PPM file named .ppm, which netpbm
# reads whole (pamfile, ppmtoppm) and whose pixels are those of the TIFF
# print, Ghostscript's RGB rendering; the run names it "Creating PPM file".
lambda_ppm() { # NAME JOB FILE REFERENCE
  local name="$1" folder="$WORK/lambda" out="$WORK/lambda/temp/$3"
  rm -f "$folder/temp/"*
  if ! wine "$RIPCHECK" print --lambda-ppm --verbose --folder "Z:$folder" "Z:$2" </dev/null 2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  if [ ! -f "$out" ]; then echo "FAIL $name: no file $3"; ls "$folder/temp"; fail=1; return; fi
  local size
  size="$(convert "$4" -format '%w by %h' info: 2>/dev/null)"
  if ! pamfile "$out" 2>&1 | grep -q "PPM raw, $size  maxval 255" || ! ppmtoppm <"$out" >"$WORK/lambda.ppm" 2>"$WORK/netpbm.txt"; then
    echo "FAIL $name: netpbm does not read a whole $size PPM"; pamfile "$out" 2>&1; cat "$WORK/netpbm.txt"; fail=1; return
  fi
  convert "$WORK/lambda.ppm" "rgb:$WORK/got.rgb" 2>/dev/null
  convert "$4" "rgb:$WORK/want.rgb"
  if ! cmp -s "$WORK/got.rgb" "$WORK/want.rgb"; then echo "FAIL $name: the PPM's pixels are not the reference's"; fail=1
  elif ! grep -qxF "Creating PPM file" <(tr -d '\r' <"$WORK/err.txt"); then
    echo "FAIL $name: no \"Creating PPM file\" line"; cat "$WORK/err.txt"; fail=1
  else echo "ok   $name: $3, $size, the reference's pixels, \"Creating PPM file\""; fi
}
lambda_ppm "Lambda PPM: PostScript job" "$WORK/page.ps" PAGE.ppm "$WORK/page_gs.ppm"
lambda_ppm "Lambda PPM: RGB PPM job" "$WORK/rgb.ppm" RGB.ppm "$WORK/rgb.ppm"

# ---- A layout of the two EPS jobs on each: one RGB TIFF file of the
# layout's name, white but for the items, each equal to Ghostscript's RGB
# rendering of its job. The LightJet's page is the Lambda's turned a quarter
# (its width made even): its items stand where the turn takes them and are
# Ghostscript's renderings of the jobs turned.
for turn in 0 1; do
  for job in a b; do
    gs -q -dSAFER -dEPSCrop -sDEVICE=ppmraw -r300 -o "$WORK/${job}_gs$turn.ppm" \
      -c "<</Orientation $turn>> setpagedevice" -f "$WORK/$job.eps"
    convert "$WORK/${job}_gs$turn.ppm" "rgb:$WORK/${job}_gs$turn.rgb"
  done
done
# contone_layout NAME FOLDER TURN: prints "X Y" of both items (a, then b).
contone_layout() {
  local name="$1" folder="$WORK/$2" out="$WORK/$2/temp/LAYOUT.tif" size
  rm -f "$folder/temp/"*
  if ! wine "$RIPCHECK" print --layout --folder "Z:$folder" "Z:$WORK/a.eps" "Z:$WORK/b.eps" </dev/null 2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed" >&2; cat "$WORK/err.txt" >&2; return 1
  fi
  # The items render turned for the LightJet and are expected so.
  if grep -a -q "Size discrepancy error" "$WORK/err.txt"; then
    echo "FAIL $name: a size discrepancy was reported" >&2; return 1
  fi
  if [ ! -f "$out" ] || ! tiffinfo -D "$out" >"$WORK/info.txt" 2>&1 || ! grep -q "Samples/Pixel: 3" "$WORK/info.txt"; then
    echo "FAIL $name: no whole RGB LAYOUT.tif" >&2; ls "$folder/temp" >&2; return 1
  fi
  size="$(identify -format '%w %h' "$out" 2>/dev/null)"
  convert "$out" "rgb:$WORK/layout.rgb" 2>/dev/null
  python3 - "$WORK" "$3" ${size} <<'PY' || { echo "FAIL $name" >&2; return 1; }
import sys
work, turn, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
def ppm_size(path):
    lines = [l for l in open(path, 'rb').read(256).split(b'\n') if not l.startswith(b'#')]
    return tuple(map(int, lines[1].split()))
page = open(work + '/layout.rgb', 'rb').read()
want = bytearray(b'\xff' * (width * height * 3))
places = []
for job in 'ab':
    w, h = ppm_size('%s/%s_gs%s.ppm' % (work, job, turn))
    item = open('%s/%s_gs%s.rgb' % (work, job, turn), 'rb').read()
    rows = [item[y * w * 3:(y + 1) * w * 3] for y in range(h)]
    found = None
    for y in range(height - h + 1):
        at = page.find(rows[0], y * width * 3, (y + 1) * width * 3)
        while at >= 0 and found is None:
            x = at // 3 - y * width
            if at % 3 == 0 and x + w <= width and all(page[((y + i) * width + x) * 3:((y + i) * width + x + w) * 3] == rows[i] for i in range(h)):
                found = (x, y)
            at = page.find(rows[0], at + 1, (y + 1) * width * 3)
        if found: break
    if not found:
        print('%s: not in the page' % job, file=sys.stderr); sys.exit(1)
    x, y = found
    for i in range(h):
        want[((y + i) * width + x) * 3:((y + i) * width + x + w) * 3] = rows[i]
    places.append('%d %d %d %d' % (x, y, w, h))
if bytes(want) != page:
    bad = sum(1 for a, b in zip(want, page) if a != b)
    print('%d samples outside the items are not white, page %dx%d, items %s' % (bad, width, height, places), file=sys.stderr)
    sys.exit(1)
print('%d %d %s' % (width, height, ' '.join(places)))
PY
}
if lambda_at="$(contone_layout "Lambda: layout" lambda 0)" && lightjet_at="$(contone_layout "LightJet: layout" lightjet 1)"; then
  # The turn: x' = y, y' = page width - x - item width; the width made even.
  if python3 - $lambda_at $lightjet_at <<'PY'
import sys
v = list(map(int, sys.argv[1:]))
lw, lh, la, lb = v[0], v[1], v[2:6], v[6:10]
tw, th, ta, tb = v[10], v[11], v[12:16], v[16:20]
ok = tw == lh + (lh & 1) and th == lw
for (x, y, w, h), (tx, ty, _, _) in ((la, ta), (lb, tb)):
    ok = ok and tx == y and ty == lw - x - w
sys.exit(0 if ok and la[1] == lb[1] and lb[0] >= la[0] + la[2] else 1)
PY
  then echo "ok   contone layouts: Lambda $lambda_at, LightJet $lightjet_at"
  else echo "FAIL contone layouts: the LightJet page ($lightjet_at) is not the Lambda's ($lambda_at) turned"; fail=1; fi
  for key in 'OutputType=printer' 'Save&Print=both' 'Finish=draft' 'LayoutDirect=1'; do
    grep -q -x -F "$key"$'\r' "$WORK/lightjet/qmmarlo.ini" ||
      { echo "FAIL LightJet layout: the settings file lost $key"; fail=1; }
  done
else
  fail=1
fi

# ---- Slugs on the continuous-tone printers: each strip is Ghostscript's
# rendering of the program's kvlslug.ps with the job's name (its inks made
# RGB as the composer makes them), cut at the image's width, on white; the
# images are the page printed without slugs. On the LightJet the strips turn
# with the page: a layout's per-image strips stand above each turned image,
# its one layout slug leads the page. A single RGB job on either printer
# begins with its strip.
extra_settings="" # further [Printer Options] lines
slug_settings() {
  printf '[Color Controls]\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\nSave&Print=both\r\nCMYK=rgb\r\n%%Lib%%=%s\r\nTemporaryDirectory=%s\r\n[Misc]\r\nInitialBuffer=1024k\r\nPreciseLayoutPlacement=1\r\n[Printer Options]\r\nQMPName=Proofer\r\nSlugs=%d\r\nSlugHeight=800\r\nSlugGap=360\r\nSlugMargin=-1\r\nSlugLayouts=%s\r\n%b' \
    "$(winepath -w "$QM_BUILD_DIR/Lib")" "$(winepath -w "$WORK/$1/temp")" "$2" "$3" "$extra_settings" >"$WORK/$1/qmmarlo.ini"
}
# slug_print FOLDER SLUGS KIND OUT FILE JOB...: prints JOB... (a layout
# when more than one) with Slugs=SLUGS, SlugLayouts=KIND; FILE of the output
# folder becomes $WORK/OUT.rgb (its width in $WORK/OUT.width).
slug_print() {
  local folder="$1" on="$2" kind="$3" out="$4" file="$5" layout=()
  shift 5
  [ $# -gt 1 ] && layout=(--layout)
  rm -f "$WORK/$folder/temp/"*
  slug_settings "$folder" "$on" "$kind"
  if ! wine "$RIPCHECK" print "${layout[@]}" --folder "Z:$WORK/$folder" "$@" </dev/null >/dev/null 2>"$WORK/err.txt" ||
    [ ! -f "$WORK/$folder/temp/$file" ]; then
    echo "FAIL slugs: the print $out failed"; cat "$WORK/err.txt"; ls "$WORK/$folder/temp"; fail=1; return 1
  fi
  convert "$WORK/$folder/temp/$file" "rgb:$WORK/$out.rgb" 2>/dev/null
  identify -format %w "$WORK/$folder/temp/$file" >"$WORK/$out.width" 2>/dev/null
}
if slug_print lightjet 0 job plain LAYOUT.tif "Z:$WORK/a.eps" "Z:$WORK/b.eps" &&
  slug_print lightjet 1 job images LAYOUT.tif "Z:$WORK/a.eps" "Z:$WORK/b.eps" &&
  slug_print lightjet 1 layout whole LAYOUT.tif "Z:$WORK/a.eps" "Z:$WORK/b.eps" &&
  slug_print lightjet 0 job rgb_lj0 RGBr1.tif "Z:$WORK/rgb.ppm" && slug_print lightjet 1 job rgb_lj1 RGBr1.tif "Z:$WORK/rgb.ppm" &&
  slug_print lambda 0 job rgb_la0 RGB.tif "Z:$WORK/rgb.ppm" && slug_print lambda 1 job rgb_la1 RGB.tif "Z:$WORK/rgb.ppm"; then
  if python3 - "$WORK" "$TOOLS" "$QM_BUILD_DIR/Lib/kvlslug.ps" <<'PY'
import itertools, sys
work, tools, template = sys.argv[1:4]
sys.path.insert(0, tools)
from slugref import render_slug
strip = 33 + 15  # 8 pt of type and 3.6 pt of gap at 300 dpi
def page(name):
    width = int(open('%s/%s.width' % (work, name)).read())
    data = open('%s/%s.rgb' % (work, name), 'rb').read()
    return width, [data[i:i + width * 3] for i in range(0, len(data), width * 3)]
def inked_width(row):
    n = len(row) // 3
    while n > 0 and row[(n - 1) * 3:n * 3] == b'\xff\xff\xff': n -= 1
    return n
def slug_rows(text, cut, width):
    gw, gh, body = render_slug(template, '8.00', text, 300, 8, work + '/slug.ps')
    rows = []
    for y in range(strip):
        row = bytearray(b'\xff' * (width * 3))
        for x in range(cut if y < gh else 0):
            c, m, ye, k = body[(y * gw + x) * 4:(y * gw + x) * 4 + 4]
            row[x * 3:x * 3 + 3] = bytes(255 - min(255, v + k) for v in (c, m, ye))
        rows.append(bytes(row))
    if not any(b != 255 for r in rows for b in r):
        print('the slug of %s holds no ink' % text); sys.exit(1)
    return rows
bad = 0
def same(what, want, got):
    global bad
    if want != got:
        at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
        print('%s: %d rows, wanted %d; first differing row %d' % (what, len(got), len(want), at)); bad = 1
    else:
        print('ok   slugs: %s' % what)
# The LightJet layout without slugs: the images (b above a) fill their rows.
width, plain = page('plain')
items, y = [], 0
for w, rows in itertools.groupby(inked_width(r) for r in plain):
    n = len(list(rows))
    items.append((y, y + n, w))
    y += n
if [w for s, e, w in items] != [150, 225]:
    print('the LightJet layout without slugs is not b above a: %s' % items); sys.exit(1)
want = []
for (s, e, w), name in zip(items, ('b.eps', 'a.eps')):
    want += slug_rows(name, w, width) + plain[s:e]
same('LightJet layout, a strip above each turned image', want, page('images')[1])
same('LightJet layout, the layout slug leads the turned page', slug_rows('layout', width, width) + plain, page('whole')[1])
for printer, suffix in (('LightJet', 'lj'), ('Lambda', 'la')):
    width, alone = page('rgb_%s0' % suffix)
    same('%s, an RGB job begins with its strip' % printer, slug_rows('rgb.ppm', width, width) + alone, page('rgb_%s1' % suffix)[1])
sys.exit(bad)
PY
  then :; else echo "FAIL slugs on the continuous-tone printers"; fail=1; fi
fi

# ---- Cut marks on the continuous-tone printers: a layout of the two EPS
# jobs is, byte for byte, a white page with each job's page printed alone
# (the job with its marks around it) at the item's place; the marks of a job
# alone lie just outside the image (3 rows above its first row and below
# its last); the LightJet's items stand turned, their marks around them on
# the turned page.
extra_settings='CropMarks=1\r\nCropMarkThickness=3\r\n'
marks_ok=1
for printer in lightjet:LightJet lambda:Lambda; do
  folder="${printer%%:*}" turn=""
  [ "$folder" = lightjet ] && turn=r1
  slug_print "$folder" 0 job "${folder}_marks_a" "A$turn.tif" "Z:$WORK/a.eps" &&
    slug_print "$folder" 0 job "${folder}_marks_b" "B$turn.tif" "Z:$WORK/b.eps" &&
    slug_print "$folder" 0 job "${folder}_marks_layout" LAYOUT.tif "Z:$WORK/a.eps" "Z:$WORK/b.eps" || marks_ok=0
done
if [ $marks_ok = 1 ] && python3 - "$WORK" <<'PY'
import sys
work = sys.argv[1]
def page(name):
    width = int(open('%s/%s.width' % (work, name)).read())
    data = open('%s/%s.rgb' % (work, name), 'rb').read()
    return width, len(data) // (width * 3), data
def find(big, small):
    W, H, P = big
    w, h, I = small
    rows = [I[y * w * 3:(y + 1) * w * 3] for y in range(h)]
    k = max(range(h), key=lambda y: len(set(rows[y])))
    for Y in range(H - h + 1):
        line = P[(Y + k) * W * 3:(Y + k + 1) * W * 3]
        at = line.find(rows[k])
        while at >= 0:
            X = at // 3
            if at % 3 == 0 and X + w <= W and all(
                    P[((Y + i) * W + X) * 3:((Y + i) * W + X + w) * 3] == rows[i] for i in range(h)):
                return X, Y
            at = line.find(rows[k], at + 1)
    return None
bad = 0
places = {}
for printer in ('lightjet', 'lambda'):
    layout = page(printer + '_marks_layout')
    W, H, P = layout
    want = bytearray(b'\xff' * len(P))
    for job in 'ab':
        alone = page('%s_marks_%s' % (printer, job))
        w, h, I = alone
        inked = lambda x, y: I[(y * w + x) * 3:(y * w + x) * 3 + 3] != b'\xff\xff\xff'
        image = [y for y in range(h) if inked(w // 2, y)]
        marks = [y for y in range(h) if inked(0, y)]
        if not image or marks != list(range(image[0] - 3, image[0])) + list(range(image[-1] + 1, image[-1] + 4)):
            print('%s, %s alone: the marks at the left edge are in rows %s, the image in rows %d to %d' % (
                printer, job, marks, image[0] if image else -1, image[-1] if image else -1)); bad = 1
        at = find(layout, alone)
        if at is None:
            print('%s layout: %s (with its marks) is not in the page' % (printer, job)); bad = 1; continue
        places[printer, job] = at
        for i in range(h):
            want[((at[1] + i) * W + at[0]) * 3:((at[1] + i) * W + at[0] + w) * 3] = I[i * w * 3:(i + 1) * w * 3]
    if bytes(want) != P:
        print('%s layout: the page is not white around the jobs printed alone' % printer); bad = 1
    else:
        print('ok   marks: %s layout %d x %d, the jobs with their marks at %s' % (
            printer, W, H, [places.get((printer, j)) for j in 'ab']))
sys.exit(bad)
PY
then :; else echo "FAIL cut marks on the continuous-tone printers"; fail=1; fi
extra_settings=""

exit $fail
