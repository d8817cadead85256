#!/usr/bin/env bash
# The Printer Settings sheet (command 24) in the running program, driven
# through its pages with dlgcheck set: OK writes exactly the settings its rows
# bind into qmmarlo.ini at shut-down (every other line byte-identical), Cancel
# nothing, out-of-range numbers are clamped with messages 216 and 217, the
# deletion radios enable their edits, and a change made while a real print
# job runs waits for the job's end. The program folder prints to an HP plotter
# on LPT2, which the wine prefix links to a file. Argument: the dlgcheck
# program.
set -euo pipefail
DLGCHECK="$1"
HERE="$(dirname "$0")"
source "$HERE/../jobscripts.sh"
qm_scratch lpt2
PROG="$WORK/prog"
mkdir -p "$PROG/temp"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
# With a printer definition: a folder without one opens the start-up's Add
# Printer sheet, which would stand beside the sheet under test.
qm_write_hp_printer_list "$PROG"
ln -s "$WORK/port.out" "$LINK"
: >"$WORK/port.out"
fail=0

# Two starts and stops settle the first start's derived values; then the
# folder's printer is an HP plotter on LPT2 and the output goes to it.
for i in 1 2; do timeout 60 wine "$DLGCHECK" set --folder "$PROG" --command 24 cancel >/dev/null; done
sed -i 's/^OutputType=.*/OutputType=printer\r/; s/^Printer=.*/Printer=hp650c\r/; s/^LPT=.*/LPT=LPT2\r/' "$PROG/qmmarlo.ini"
# Two prints settle what a run keeps (the PostScript check size, and the
# layout window's place: kept inside the screen when it opens again).
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 72 72\n%%%%EndComments\n0 0 0 1 setcmykcolor 10 10 50 50 rectfill showpage\n' >"$WORK/tiny.ps"
for i in 1 2; do timeout 120 wine "$DLGCHECK" set --folder "$PROG" --command 24 cancel "print:$WORK/tiny.ps" >/dev/null; done
cp "$PROG/qmmarlo.ini" "$WORK/base.ini"

source "$HERE/dlgcheck_cases.sh"
# has LINE: the last run printed the line.
has() {
  if ! grep -qxF "$1" "$WORK/out.txt"; then echo "FAIL: no line '$1'"; cat "$WORK/out.txt"; fail=1; fi
}

B216="box 216: Value exceeds maximum, using maximum"
B217="box 217: Value too small, using minimum"
P="Printer Options"

check "General and File deletion rows" \
  "--command 24 select:239=2 click:248 click:286 text:266=10 click:289 page:2 click:5001 click:5003 text:5005=20 ok" "" \
  "$P/Units=inches" "$P/MirrorImage=1" "$P/bUseStandardSize=1" "$P/CurrImageArea=72000 43200" "$P/AutoRotate=1" \
  "$P/AutoDelete=1" "$P/DeleteCommand=1" "$P/DeleteCount=20"
check "Cancel" "--command 24 select:239=2 click:248 click:286 page:2 click:5001 click:5004 cancel" ""
check "deletion radios" "--command 24 page:2 click:5001 click:5003 cancel" ""
has "control 5005: 50"
has "control 5006: 25 [disabled]"
check "clamped above" "--command 24 page:2 click:5001 click:5004 text:5006=96 ok" "$B216" \
  "$P/AutoDelete=1" "$P/DeleteCommand=2" "$P/DeleteFreeSpace=95"
check "count clamped above" "--command 24 page:2 click:5001 click:5003 text:5005=300 ok" "$B216" \
  "$P/AutoDelete=1" "$P/DeleteCommand=1" "$P/DeleteCount=256"
has "control 5005: 256"
check "clamped below" "--command 24 page:2 click:5001 click:5004 text:5006=0 ok" "$B217" \
  "$P/AutoDelete=1" "$P/DeleteCommand=2" "$P/DeleteFreeSpace=1"
check "width above the printer's limit" "--command 24 select:239=2 click:286 text:266=100 ok" "$B216" \
  "$P/Units=inches" "$P/bUseStandardSize=1" "$P/CurrImageArea=320400 43200"

# A job that works for a while: the sheet's OK during its run waits for the
# run's end, which then applies it (and the job still prints).
cat >"$WORK/slow.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 72 72
%%EndComments
0 1 30000000 { pop } for
0 0 0 1 setcmykcolor 10 10 50 50 rectfill
showpage
PS
: >"$WORK/port.out"
check "a change during a print job" "start:$WORK/slow.ps command:24 click:248 ok" "" "$P/MirrorImage=1"
has "run: still running after the dialog of command 24"
if [ ! -s "$WORK/port.out" ]; then echo "FAIL: the job printed nothing"; fail=1; else echo "ok   the job printed"; fi
exit $fail
