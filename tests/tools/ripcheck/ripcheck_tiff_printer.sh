#!/usr/bin/env bash
# Prints PostScript, PDF and raster jobs with ripcheck print to a CMYK TIFF and a
# VLN TIFF printer, which
# writes each page as a TIFF file into the output folder instead of sending
# a stream, and checks that libtiff reads the file without fault and that
# ImageMagick decodes it to the inks `ripcheck render --stage inks` gives for
# the same job (its 12-bit inks rounded to 8 bits). Argument: the ripcheck
# program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

# Without band noise (Sharpness 0), which a TIFF-printer run adds to its
# pages as a print run does and a render does not.
settings='[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\n'
# The TIFF printers' program folders, and one with an HP plotter for the renders.
for printer in "tiff:CMYK TIFF Printer" "vln:VLN TIFF Printer"; do
  mkdir -p "$WORK/${printer%%:*}/temp"
  printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=%s\r\nModel=none\r\nPort=none\r\n' \
    "${printer#*:}" >"$WORK/${printer%%:*}/qmmarlo.qmp"
  printf "$settings" >"$WORK/${printer%%:*}/qmmarlo.ini"
done
qm_write_hp_printer_list "$WORK/hp"
printf "$settings" >"$WORK/hp/qmmarlo.ini"

convert -size 40x24 gradient:red-blue -depth 8 "$WORK/rgb.ppm"
cat >"$WORK/page.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 72 36
%%EndComments
<< /PageSize [72 36] >> setpagedevice
0.2 0.7 0.1 0.05 setcmykcolor 10 10 40 20 rectfill
0 0 1 setrgbcolor 40 5 moveto 70 30 lineto 4 setlinewidth stroke
0.5 setgray 50 5 15 25 rectfill
showpage
PS
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/page.pdf" "$WORK/page.ps" >/dev/null
# At the output resolution, so that the print does not scale the job.
convert -size 37x21 plasma:fractal -seed 7 -colorspace CMYK -depth 8 -compress none -density 300 -units PixelsPerInch \
  "$WORK/plasma.tif"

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
  if ! tiffinfo -D "$out" >"$WORK/info.txt" 2>&1 || grep -v "does not end in null byte" "$WORK/info.txt" | grep -q -i "warning\|error"; then
    echo "FAIL $name: libtiff reports faults"; cat "$WORK/info.txt"; fail=1; return
  fi
  if ! wine "$RIPCHECK" render --stage inks --dpi 300 --folder "Z:$WORK/hp" "Z:$job" "Z:$WORK/inks.pam" </dev/null 2>"$WORK/err.txt"; then
    echo "FAIL $name: the render failed"; cat "$WORK/err.txt"; fail=1; return
  fi
  convert "$out" -depth 8 "cmyk:$WORK/file.raw" 2>/dev/null
  if python3 - "$WORK/inks.pam" "$WORK/file.raw" "$out" <<'PY'
import struct, sys
pam, raw, tif = sys.argv[1:4]
data = open(pam, 'rb').read()
end = data.index(b'ENDHDR\n') + 7
head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
maxval, depth = int(head[b'MAXVAL']), int(head[b'DEPTH'])
body = data[end:]
inks = struct.unpack('>%dH' % (len(body) // 2), body) if maxval > 255 else body
inks = [(v * 255 + maxval // 2) // maxval for v in inks]
got = open(raw, 'rb').read()
if depth != 4 or len(got) != len(inks):
    print('%d samples in the file, %d inks of depth %d' % (len(got), len(inks), depth)); sys.exit(1)
bad = sum(a != b for a, b in zip(inks, got))
inked = sum(1 for v in inks if v)
if bad or not inked:
    print('%d of %d samples differ, %d inked' % (bad, len(got), inked)); sys.exit(1)
PY
  then echo "ok   $name"
  else echo "FAIL $name: the file's samples are not the inks"; fail=1; fi
}

check "PostScript job" "$WORK/page.ps" PAGE.tif
check "PDF job" "$WORK/page.pdf" PAGE.tif
check "RGB PPM job" "$WORK/rgb.ppm" RGB.tif
check "CMYK TIFF job" "$WORK/plasma.tif" PLASMA.tif
cp "$WORK/tiff/temp/RGB.tif" "$WORK/own.tif"
check "the program's own TIFF as a job" "$WORK/own.tif" OWN.tif
check "RGB PPM job to a VLN printer" "$WORK/rgb.ppm" RGB.tif vln

exit $fail
