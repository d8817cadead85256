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
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; fail=1; }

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
mkfifo "$WORK/lpt2.fifo"
ln -s "$WORK/lpt2.fifo" "$LINK"
( i=0; while [ -e "$WORK/lpt2.fifo" ]; do
    cat "$WORK/lpt2.fifo" >"$WORK/port.$i" || break; [ -s "$WORK/port.$i" ] && i=$((i + 1)); done ) 2>/dev/null &
READER=$!
trap 'kill $READER 2>/dev/null; exec 5<>"$WORK/lpt2.fifo"; exec 5>&-; rm -f "$LINK"; rm -rf "$WORK"' EXIT
timeout 300 wine "$RIPCHECK" spool --folder "$PROG" --list --rip on --until-idle 12 </dev/null >"$WORK/spool.list" \
  2>"$WORK/spool.err" || { bad "ripcheck spool failed"; cat "$WORK/spool.err"; }
cat "$WORK/spool.list"
if [ "$(grep -c '^Done list' "$WORK/spool.list" || true)" = 2 ] && ! grep -q '^Job list' "$WORK/spool.list"; then
  ok "both jobs printed from the queue and moved to the Done list"
else bad "the queue's lists after the pass"; cat "$WORK/spool.err"; fi

# same_planes A B: the decoded planes of one page agree (error diffusion
# differs from run to run): equal sizes, dots within 1 % overall and close in
# every 20 x 20 block.
same_planes() {
  python3 - "$1" "$2" <<'PY'
import os, sys
def load(path):
    data = open(path, 'rb').read()
    magic, size, rest = data.split(b'\n', 2)
    w, h = map(int, size.split())
    rb = (w + 7) // 8
    return w, h, [[(rest[r * rb + x // 8] >> (7 - x % 8)) & 1 for x in range(w)] for r in range(h)]
a, b = sys.argv[1], sys.argv[2]
if not os.path.exists(a + '_p1_0.pbm') or not os.path.exists(b + '_p1_0.pbm'): sys.exit(1)
for plane in range(4):
    wa, ha, pa = load('%s_p1_%d.pbm' % (a, plane))
    wb, hb, pb = load('%s_p1_%d.pbm' % (b, plane))
    if (wa, ha) != (wb, hb): sys.exit(1)
    ta, tb = sum(map(sum, pa)), sum(map(sum, pb))
    if abs(ta - tb) > ta // 100 + 8: sys.exit(1)
    for y in range(0, ha, 20):
        for x in range(0, wa, 20):
            ba = sum(sum(row[x:x + 20]) for row in pa[y:y + 20])
            bb = sum(sum(row[x:x + 20]) for row in pb[y:y + 20])
            if abs(ba - bb) > 40: sys.exit(1)
PY
}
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
if same_planes "$WORK/plain" "$WORK/corrected"; then bad "the ink limit changes nothing on the target"; fi
if decode "$WORK/port.0" "$WORK/first" && same_planes "$WORK/first" "$WORK/plain"; then
  ok "the calibration job printed without the ink corrections"
else bad "the calibration job is not the target printed without the ink corrections"; fi
if decode "$WORK/port.1" "$WORK/second" && same_planes "$WORK/second" "$WORK/corrected"; then
  ok "the job after it is corrected again"
else bad "the job after the calibration job is not corrected"; fi
[ -s "$WORK/port.2" ] && bad "more streams than jobs"
exit $fail
