#!/usr/bin/env bash
# Bilevel TIFF images that ImageMagick wrote (min-is-black and min-is-white),
# on the settings a first start writes: printed to the HP on LPT2, the black
# plane's dots are the image's black samples and the other planes are blank;
# converted to a TIFF file (the menu's Convert to TIFF) it is a one-bit file
# of the same pixels; printed to a CMYK TIFF printer, the file's black is
# 255 exactly where the image is black, the other inks 0.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_first_start_folder "$WORK/prog" "$RIPCHECK"
# The conversions' output folder: the folder's own.
mkdir -p "$WORK/prog/temp" "$WORK/tiffp/temp"
qm_set_ini "$WORK/prog/qmmarlo.ini" OutputDirectory "$(qm_winpath "$WORK/prog/temp")"
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=CMYK TIFF Printer\r\nModel=none\r\nPort=none\r\n' \
  >"$WORK/tiffp/qmmarlo.qmp"
cp "$WORK/prog/qmmarlo.ini" "$WORK/tiffp/qmmarlo.ini"
qm_set_ini "$WORK/tiffp/qmmarlo.ini" OutputDirectory "$(qm_winpath "$WORK/tiffp/temp")"

for sense in min-is-black min-is-white; do
  convert -size 203x120 xc:white -fill black -draw 'rectangle 10,10 80,60' -draw 'circle 140,60 140,100' \
    -draw 'line 0,119 202,0' -monochrome -depth 1 -density 300 -units PixelsPerInch -compress none \
    -define tiff:photometric=$sense "$WORK/$sense.tif"
  tiffinfo "$WORK/$sense.tif" | grep -q "Bits/Sample: 1" || bad "$sense: ImageMagick wrote no bilevel TIFF"
  convert "$WORK/$sense.tif" -depth 8 "gray:$WORK/$sense.gray"

  # To the HP: one plane of black dots.
  if qm_print "$WORK/prog" "$WORK/$sense.tif" "$sense to the HP"; then
    if python3 - "$WORK/$sense.gray" "$WORK/decoded" 203 <<'PY'
import sys
grey, prefix, w = open(sys.argv[1], 'rb').read(), sys.argv[2], int(sys.argv[3])
h = len(grey) // w
black = {(x, y) for y in range(h) for x in range(w) if grey[y * w + x] < 128}
def pbm(path):
    magic, size, body = open(path, 'rb').read().split(b'\n', 2)
    pw, ph = map(int, size.split())
    rb = (pw + 7) // 8
    return {(x, y) for y in range(ph) for x in range(pw) if body[y * rb + x // 8] >> (7 - x % 8) & 1}
planes = [pbm('%s_p1_%d.pbm' % (prefix, k)) for k in range(4)]
if planes[0] != black or any(planes[1:]):
    sys.exit('black %d dots (%d of the image\'s %d black pixels), others %s'
             % (len(planes[0]), len(planes[0] & black), len(black), [len(p) for p in planes[1:]]))
PY
    then ok "$sense to the HP: the black plane's dots are the image's black pixels"
    else bad "$sense to the HP: the planes are not the image"; fi
  fi

  # Convert to TIFF: a one-bit file of the same pixels.
  rm -f "$WORK/prog/temp/"*
  if ! wine "$RIPCHECK" print --command 5 --folder "$WORK/prog" "$WORK/$sense.tif" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt"; then
    bad "$sense converted: the conversion failed"; cat "$WORK/err.txt"
  else
    file="$(find "$WORK/prog/temp" -maxdepth 1 -iname "$sense.tif" | head -1)"
    if [ -z "$file" ]; then bad "$sense converted: no file in the output folder"; ls -l "$WORK/prog/temp"
    elif ! tiffinfo "$file" 2>/dev/null | grep -q "Bits/Sample: 1"; then bad "$sense converted: not a one-bit file"
    elif convert "$file" -depth 8 "gray:$WORK/file.gray" 2>/dev/null && cmp -s "$WORK/file.gray" "$WORK/$sense.gray"; then
      ok "$sense converted: a one-bit TIFF file of the image's pixels"
    else bad "$sense converted: the file's pixels differ from the image's"; fi
  fi

  # To the CMYK TIFF printer: black ink where the image is black.
  rm -f "$WORK/tiffp/temp/"*
  if ! wine "$RIPCHECK" print --folder "$WORK/tiffp" "$WORK/$sense.tif" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt"; then
    bad "$sense to the TIFF printer: the print failed"; cat "$WORK/err.txt"
  else
    file="$(find "$WORK/tiffp/temp" -maxdepth 1 -iname "$sense.tif" | head -1)"
    if [ -z "$file" ]; then bad "$sense to the TIFF printer: no file"; ls -l "$WORK/tiffp/temp"
    elif convert "$file" -depth 8 "cmyk:$WORK/file.cmyk" 2>/dev/null &&
        python3 - "$WORK/$sense.gray" "$WORK/file.cmyk" <<'PY'
import sys
grey, cmyk = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
want = b''.join(bytes([0, 0, 0, 255 if g < 128 else 0]) for g in grey)
sys.exit(0 if cmyk == want else '%d of %d pixels differ' % (sum(cmyk[i:i + 4] != want[i:i + 4] for i in range(0, len(want), 4)), len(grey)))
PY
    then ok "$sense to the TIFF printer: black ink exactly where the image is black"
    else bad "$sense to the TIFF printer: the file's inks are not the image"; fi
  fi
done
exit $fail
