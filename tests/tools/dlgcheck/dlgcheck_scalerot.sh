#!/usr/bin/env bash
# File Attributes end to end: a 300-dpi image made by ImageMagick is placed
# as the open command places it, set to 50 % and 90 degrees in the dialog
# (command 19, driven by dlgcheck set) and printed on an HP plotter on LPT2,
# which the wine prefix links to a file. rtldecode reads the stream back:
# the planes have the job's width and height exchanged and halved, against a
# print of the same job untouched (Cancel leaves it as it was).
# Arguments: the dlgcheck and rtldecode programs.
set -euo pipefail
DLGCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
PROG="$WORK/prog"
mkdir -p "$PROG/temp"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
ln -s "$WORK/port.out" "$LINK"
# The settings a first start writes, with the plotter defined: then the
# folder prints to it.
qm_write_hp_printer_list "$PROG"
timeout 180 wine "$DLGCHECK" set --folder "$PROG" --command 61 cancel >/dev/null
sed -i 's/^OutputType=.*/OutputType=printer\r/; s/^Printer=.*/Printer=hp650c\r/; s/^LPT=.*/LPT=LPT2\r/; s/^QMPName=.*/QMPName=Proofer\r/' \
  "$PROG/qmmarlo.ini"
# A 300-dpi TIFF of 320 x 160 pixels made by ImageMagick (a ramp with a dark
# corner), and the same image as EPS.
convert -size 320x160 gradient:white-gray40 -fill black -draw 'rectangle 0,0 40,20' -type TrueColor \
  -units PixelsPerInch -density 300 -depth 8 "$WORK/job.tif"
convert "$WORK/job.tif" -units PixelsPerInch -density 300 eps3:"$WORK/job.eps"
fail=0

# print JOB STEPS...: the job placed, the dialog of command 19 driven by
# STEPS, then the layout printed and the stream decoded; sets W and H to the
# planes' size.
print() {
  local job="$1"
  shift
  : >"$WORK/port.out"
  rm -f "$WORK"/decoded_*
  W=0 H=0
  timeout 300 wine "$DLGCHECK" set --folder "$PROG" --job "$WORK/$job" "$@" print: >"$WORK/out.txt" 2>"$WORK/err.txt" ||
    { echo "FAIL: dlgcheck set $*"; cat "$WORK/out.txt" "$WORK/err.txt"; fail=1; }
  if [ ! -s "$WORK/port.out" ]; then echo "FAIL: nothing reached the port ($job $*)"; cat "$WORK/out.txt"; fail=1; return; fi
  wine "$RTLDECODE" "$WORK/port.out" "$WORK/decoded" >"$WORK/decode.txt" 2>&1 || { echo "FAIL: rtldecode"; fail=1; }
  read -r W H <<<"$(identify -format '%w %h' "$WORK/decoded_p1_0.pbm")"
  echo "$job $*: planes $W x $H"
}
# expect TEXT W H: the planes of the last print are W x H.
expect() {
  if [ "$W" != "$2" ] || [ "$H" != "$3" ]; then echo "FAIL: $1: planes $W x $H, not $2 x $3"; cat "$WORK/decode.txt"; fail=1; fi
}
# shows ID TEXT: the dialog's control showed TEXT before OK.
shows() {
  grep -qxF "control $1: $2" "$WORK/out.txt" || { echo "FAIL: control $1 did not show '$2'"; grep "control $1:" "$WORK/out.txt"; fail=1; }
}

print job.tif --command 19 cancel
expect "untouched TIFF" 320 160
shows 576 100
shows 183 1.07i
print job.eps --command 19 cancel
expect "untouched EPS" 320 160
print job.eps --command 19 click:590 text:576=50 ok
expect "50 % and 90 degrees" 80 160
shows 576 50
# The TIFF itself set so: a turned or scaled raster image goes through the
# interpreter wrapped as PostScript.
print job.tif --command 19 click:590 text:576=50 ok
expect "the TIFF at 50 % and 90 degrees" 80 160
grep -q '300 dpi' "$WORK/decode.txt" || { echo "FAIL: not printed at 300 dpi"; cat "$WORK/decode.txt"; fail=1; }
exit $fail
