#!/usr/bin/env bash
# The linearisation target through a real queue: the Linearization Options
# sheet's "Print target" (driven by dlgcheck set) copies the target image of
# the program's System folder into the spool queue's hot folder as a
# calibration job; a plain copy of the same image follows it. One run of the
# real spooler (ripcheck spool) then prints both, in turn, to an HP plotter on
# LPT2. The folder limits the total ink to 150 %: the calibration job prints
# as the image printed without the ink corrections, the plain job after it
# is corrected again (as the image printed with the folder's own settings).
# Arguments: the dlgcheck, ripcheck and rtldecode programs.
set -euo pipefail
DLGCHECK="$1"
RIPCHECK="$2"
RTLDECODE="$3"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

PROG="$WORK/prog"
HOT="$PROG/spooler"
mkdir -p "$HOT" "$PROG/System" "$PROG/temp"
qm_write_hp_printer_list "$PROG"
settings() { # settings FOLDER INKLIMIT: the folder's qmmarlo.ini
  printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nColorBlind=0\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\n[Spooler]\r\nSpoolerOnHold=0\r\n[Linearize]\r\nLinearize=0\r\n[RGB]\r\nInkLimit=%s\r\n' \
    "$2" >"$1/qmmarlo.ini"
}
settings "$PROG" "1 150"
# The target: all four inks full beside half cyan, 300 dpi.
TARGET="$PROG/System/Quillmarch Strip Lin.tif"
convert -size 60x60 xc:'cmyk(255,255,255,255)' \( -size 60x60 xc:'cmyk(128,0,0,0)' \) +append -depth 8 \
  -units PixelsPerInch -density 300 -compress none "$TARGET"
cp "$TARGET" "$WORK/strip.tif"
# The reference prints run in program folders of their own.
for ref in plain corrected; do
  mkdir -p "$WORK/$ref"
  qm_write_hp_printer_list "$WORK/$ref"
done
settings "$WORK/plain" "0 150"
settings "$WORK/corrected" "1 150"

# "Print target": the sheet copies the target into the queue and closes.
W="Z:$(echo "$PROG" | tr / '\\')"
timeout 120 wine "$DLGCHECK" set --folder "$PROG" --command 29 click:1712 closes >"$WORK/sheet.txt" 2>&1 ||
  { bad "the Linearization sheet"; cat "$WORK/sheet.txt"; }
if grep -qF "box 10183: " "$WORK/sheet.txt" && grep -qF "$W\\System\\Quillmarch Strip Lin.tif" "$WORK/sheet.txt"; then
  ok "Print target: the target was sent to the queue"
else bad "Print target did not report the target sent"; cat "$WORK/sheet.txt"; fi
if [ -f "$HOT/Quillmarch Strip Lin.tif.bCalibrate" ] && cmp -s "$HOT/Quillmarch Strip Lin.tif.bCalibrate" "$TARGET"; then
  ok "the target is in the hot folder as a calibration job"
else bad "no calibration job in the hot folder"; ls -la "$HOT"; fi
# The plain copy arrives later than the target.
sleep 1.1
cp "$WORK/strip.tif" "$HOT/strip.tif"

# LPT2 is a FIFO; each opening of it by a job goes to port.N in turn.
qm_fifo_port
trap 'qm_fifo_port_end; rm -rf "$WORK"' EXIT
timeout 300 wine "$RIPCHECK" spool --folder "$PROG" --list --rip on --until-idle 12 </dev/null >"$WORK/spool.list" \
  2>"$WORK/spool.err" || { bad "ripcheck spool failed"; cat "$WORK/spool.err"; }
cat "$WORK/spool.list"
if [ "$(grep -c '^Done list' "$WORK/spool.list" || true)" = 2 ] && ! grep -q '^Job list' "$WORK/spool.list"; then
  ok "both jobs printed from the queue and moved to the Done list"
else bad "the queue's lists after the pass"; cat "$WORK/spool.err"; fi

decode() { # decode STREAM PREFIX
  [ -s "$1" ] && wine "$RTLDECODE" "Z:$1" "Z:$2" </dev/null >/dev/null 2>&1
}
for ref in plain corrected; do
  : >"$WORK/$ref.out"
  rm -f "$LINK"; ln -s "$WORK/$ref.out" "$LINK"
  wine "$RIPCHECK" print --folder "$WORK/$ref" "Z:$WORK/strip.tif" </dev/null >/dev/null 2>&1 || bad "the $ref reference print"
  decode "$WORK/$ref.out" "$WORK/$ref" || bad "the $ref reference does not decode"
done
rm -f "$LINK"
# The two references differ: the ink limit shows.
if qm_same_planes "$WORK/plain" "$WORK/corrected"; then bad "the ink limit changes nothing on the target"; fi
if decode "$WORK/port.0" "$WORK/first" && qm_same_planes "$WORK/first" "$WORK/plain"; then
  ok "the calibration job printed without the ink corrections"
else bad "the calibration job is not the target printed without the ink corrections"; fi
if decode "$WORK/port.1" "$WORK/second" && qm_same_planes "$WORK/second" "$WORK/corrected"; then
  ok "the job after it is corrected again"
else bad "the job after the calibration job is not corrected"; fi
[ -s "$WORK/port.2" ] && bad "more streams than jobs"
exit $fail
