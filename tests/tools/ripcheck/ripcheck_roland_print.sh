#!/usr/bin/env bash
# Prints a PostScript job with ripcheck print to a Roland FJ-740 definition on
# LPT2 (linked to a file): the printer settings' Roland exchange gives the
# FJ-740's start mode 0, so the stream carries the Roland PJL header with
# scan and feed resolution 360 x 720, its raster is set up for the page at
# that resolution, and its planes are the screened rows the band thread
# handed to the driver.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0
mkdir -p "$WORK/prog/temp"
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Cutter\r\nPrinter=Roland\r\nModel=FJ-740/540 (print and cut printer)\r\nPort=LPT2\r\n' \
  >"$WORK/prog/qmmarlo.qmp"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Cutter\r\n' \
  >"$WORK/prog/qmmarlo.ini"
cat >"$WORK/job.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 72 36
%%EndComments
<< /PageSize [72 36] >> setpagedevice
0.2 0.7 0.1 0.05 setcmykcolor 10 10 50 20 rectfill
showpage
PS
qm_print "$WORK/prog" "$WORK/job.ps" "Roland FJ-740" || exit 1
for line in "@PJL SET SCANRESOLUTION=360" "@PJL SET FEEDRESOLUTION=720"; do
  if grep -aq "$line" "$WORK/port.out"; then echo "ok   $line"; else echo "FAIL no '$line' in the stream"; fail=1; fi
done
# The raster start sets up 72 x 36 pt at 360 x 720 dpi: 360 x 360 pixels.
if grep -q "360 x 360 pixels" "$WORK/decode.txt"; then echo "ok   the page is 360 x 360 pixels"
else echo "FAIL the page is not 360 x 360 pixels"; cat "$WORK/decode.txt"; fail=1; fi
if qm_compare_planes "$WORK/screened" "$WORK/decoded"; then echo "ok   the stream's planes are the screened rows"
else echo "FAIL the stream's planes are not the screened rows"; fail=1; fi
exit $fail
