#!/usr/bin/env bash
# A Marlo printer made through the windows of the running program and
# rendered on the settings they left: a first start without printers opens
# the add sheet, where an L45 is added; the folder's L45 selections are then
# set to 1440 x 720 and the Printer Settings sheet's Marlo page turns
# bidirectional printing on and picks a microweave. The job's inks
# (dlgcheck's render step) have the size of Ghostscript's rendering of the
# job at 1440 x 720 dpi, and the settings file keeps the page's choices. The
# printer is defined on a raw Windows printer of the prefix.
# Argument: the dlgcheck program.
set -euo pipefail
DLGCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
PROG="$WORK/prog"
RAW="QM Marlo Raw"
trap 'wine "$DLGCHECK" rawprinter remove "$RAW" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
mkdir -p "$PROG/temp"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

wine "$DLGCHECK" rawprinter add "$RAW" "QMMARLORAW:" "$WORK/raw.out" || bad "the raw printer"
timeout 120 wine "$DLGCHECK" set --folder "$PROG" --startup text:5026=M45 select:5028=1 "pick:5029=$RAW" click:5030 ok \
  >"$WORK/add.txt" 2>&1 || { bad "the start-up add sheet"; cat "$WORK/add.txt"; }
grep -q $'^Model=Marlo SPL45\r$' "$PROG/qmmarlo.qmp" || { bad "no L45 definition"; cat "$PROG/qmmarlo.qmp"; }
grep -q "^Port=$RAW"$'\r$' "$PROG/qmmarlo.qmp" || { bad "the L45 is not on the raw printer"; cat "$PROG/qmmarlo.qmp"; }
grep -q $'^QMPName=M45\r$' "$PROG/qmmarlo.ini" || bad "M45 is not the current printer"
sed -i 's/^MarloL45Selections=[^,]*,/MarloL45Selections=1440 x 720 variable dot,/' "$PROG/qmmarlo.ini"

cat >"$WORK/job.ps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 72 36
%%EndComments
0 0 0 1 setcmykcolor 6 6 30 24 rectfill
1 0 0 0 setcmykcolor 40 4 28 28 rectfill
showpage
PS
timeout 300 wine "$DLGCHECK" set --folder "$PROG" --command 24 page:1 click:918 select:927=1 states ok \
  "render:$WORK/job.ps=$WORK/m.pam" >"$WORK/render.txt" 2>&1 || { bad "the render run"; cat "$WORK/render.txt"; }
grep '^render: ' "$WORK/render.txt" || true
weave="$(grep '^control 927: ' "$WORK/render.txt" | sed 's/^control 927: //')"
[ -n "$weave" ] || bad "the Marlo page shows no microweave"

gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pamcmyk32 -r1440x720 -sOutputFile="$WORK/gs.pam" "$WORK/job.ps"
size() { sed -n '2,3p' "$1" | awk '{print $2}' | paste -sd' '; }
if [ ! -f "$WORK/m.pam" ]; then bad "no inks written"
elif [ "$(size "$WORK/m.pam")" != "$(size "$WORK/gs.pam")" ]; then
  bad "the inks are $(size "$WORK/m.pam"), Ghostscript's page at 1440 x 720 $(size "$WORK/gs.pam")"
else echo "ok   the inks have the size of the page at 1440 x 720 ($(size "$WORK/m.pam"))"; fi

line="$(grep '^MarloL45Selections=' "$PROG/qmmarlo.ini" | tr -d '\r')"
echo "$line"
IFS=, read -r res dot w inks bidi rest <<<"${line#MarloL45Selections=}"
[ "$res" = "1440 x 720 variable dot" ] || bad "the resolution became '$res'"
[ "$w" = "$weave" ] || bad "the microweave kept is '$w', the page showed '$weave'"
[ "$bidi" = 1 ] || bad "bidirectional printing is '$bidi', not on"
[ $fail -ne 0 ] || echo "ok   the settings file keeps the Marlo page's choices"

exit $fail
