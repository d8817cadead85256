#!/usr/bin/env bash
# The layout option dialogs (Layout Options 23, Tiling Options 33, Multipage
# Job Options 22) in the running program, driven with dlgcheck set: OK writes
# exactly the settings their rows bind into qmmarlo.ini at shut-down (every
# other line byte-identical), Cancel nothing, out-of-range numbers are
# clamped with messages 216 and 217; Refit leaves the layout order; on a
# six-page PDF made by Ghostscript and placed as the open command places it,
# "1-3 5" leaves pages 1, 2, 3 and 5 and Delete All answered No leaves them
# all; a change made while a print runs waits for the run's end. The program
# folder prints to an HP plotter on LPT2, which the wine prefix links to a
# file. Argument: the dlgcheck program.
set -euo pipefail
DLGCHECK="$1"
HERE="$(dirname "$0")"
source "$HERE/../jobscripts.sh"
qm_scratch lpt2
PROG="$WORK/prog"
mkdir -p "$PROG/temp"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
ln -s "$WORK/port.out" "$LINK"
: >"$WORK/port.out"
qm_write_hp_printer_list "$PROG" # a defined printer: the start-up opens no add sheet
fail=0

# Two starts and stops settle the first start's derived values; then the
# folder's printer is an HP plotter on LPT2, lengths are in inches.
for i in 1 2; do timeout 90 wine "$DLGCHECK" set --folder "$PROG" --command 23 cancel >/dev/null; done
sed -i 's/^OutputType=.*/OutputType=printer\r/; s/^QMPName=.*/QMPName=Proofer\r/; s/^Units=.*/Units=inches\r/' \
  "$PROG/qmmarlo.ini"
qm_write_two_eps "$WORK"
# Six pages of 2 x 2 inches, each with its number.
cat >"$WORK/six.ps" <<'PS'
%!PS
1 1 6 { << /PageSize [144 144] >> setpagedevice /Helvetica findfont 60 scalefont setfont
  40 40 moveto 3 string cvs show showpage } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -o "$WORK/six.pdf" "$WORK/six.ps"
# A first print settles what a run keeps; a placed job what placing keeps.
timeout 120 wine "$DLGCHECK" set --folder "$PROG" --command 23 cancel "print:$WORK/b.eps" >/dev/null
timeout 120 wine "$DLGCHECK" set --folder "$PROG" --job "$WORK/a.eps" --command 23 cancel >/dev/null
cp "$PROG/qmmarlo.ini" "$WORK/base.ini"

source "$HERE/dlgcheck_cases.sh"
# has LINE [COUNT]: the last run printed the line (COUNT times).
has() {
  local count
  count="$(grep -cxF "$1" "$WORK/out.txt" || true)"
  if [ "$count" -lt 1 ] || { [ -n "${2:-}" ] && [ "$count" != "$2" ]; }; then
    echo "FAIL: '$1' printed $count times"; cat "$WORK/out.txt"; fail=1
  fi
}
# Steps with blanks in them: one step a line (IFS of check's word splitting).
steps() { printf '%s\n' "$@"; }

B216="box 216: Value exceeds maximum, using maximum"
B217="box 217: Value too small, using minimum"
M="Misc"

# Layout Options: every row through its control.
check "Layout Options rows" \
  "--command 23 click:484 click:488 click:491 text:489=sheet text:490=12 click:479 click:482 select:486=3 ok" "" \
  "$M/LayoutDirect=0" "$M/TooBigError=1" "$M/PreciseLayoutPlacement=1" "$M/LayoutTemplate=sheet" \
  "$M/LayoutAutoInc=12" "$M/LayoutTop=bottom" "$M/LayoutOrder=smallest" "$M/LayoutProcedure=abort"
check "Layout Options cancel" "--command 23 click:484 click:488 text:489=sheet click:479 select:486=3 cancel" ""
check "auto-increment above 999" "--command 23 text:490=1000 ok" "$B216" "$M/LayoutAutoInc=999"
has "control 490: 999"
# Refit with a placed job: the layout is placed in the dialog's order, the
# order itself is not kept.
check "Refit keeps the layout order" "--job $WORK/a.eps --command 23 click:479 click:482 click:483 cancel" ""
has "control 479: Bottom To Top [checked]"

# Tiling Options: every row through its control; tile sizes at their minimum.
check "Tiling Options rows" \
  "--command 33 click:1002 click:1003 click:1004 text:1005=5 text:1006=4 text:1007=0.5 text:1010=0.25 text:1011=0.1 text:1016=3 text:1029=%f-tile ok" \
  "" "$M/TileOrder=column" "$M/TileToLayout=0" "$M/RotateTileColumns=1" "$M/TileSize=36000 28800" \
  "$M/TileOverlap=3600 0 0 1800" "$M/TileTrim=720 0 0 0" "$M/MinimumTileSize=14400 21600" "$M/TileTemplate=%f-tile"
check "Tiling Options cancel" "--command 33 click:1002 click:1003 text:1005=5 cancel" ""
check "a tile width of one inch" "--command 33 text:1005=1 ok" "$B217" "$M/TileSize=14400 43200"
has "control 1005: 2i"

# Multipage Job Options: the layout mode is the setting.
check "Multipage mode" "--command 22 click:1161 ok" "" "$M/LayoutMultipage=1 0 0 0"
check "Multipage cancel" "--command 22 click:1161 cancel" ""
# A six-page PDF placed: "1-3 5" leaves pages 1, 2, 3 and 5 (the dialog
# opened again shows them), a range typed is no setting.
IFS=$'\n' check "pages 1-3 5 of six" \
  "$(steps --job "$WORK/six.pdf" --command 22 click:1165 "text:1166=1-3 5" ok command:22 states cancel)" ""
has "control 1166: 1-3,5" 2
has "control 1165: Pages [checked]"
# A range of 300 characters: cut to the field's 256 and read as the pages it names.
LONG="$(printf '2 %.0s' $(seq 150))"
IFS=$'\n' check "a page range of 300 characters" \
  "$(steps --job "$WORK/six.pdf" --command 22 click:1165 "text:1166=$LONG" ok command:22 states cancel)" ""
has "control 1166: 2" 2
# Delete All answered No leaves every page (the dialog again offers it),
# Yes removes them (the dialog again has no multipage job to work on).
W="Z:$(echo "$WORK" | tr / '\\')"
check "Delete All answered No" \
  "--job $WORK/six.pdf --command 22 answer:no click:1170 cancel command:22 cancel" \
  "box 10866: Remove all pages in job? - $W\\six.pdf"
has "control 1170: Delete All" 2
check "Delete All answered Yes" \
  "--job $WORK/six.pdf --command 22 answer:yes click:1170 closes command:22 cancel" \
  "box 10866: Remove all pages in job? - $W\\six.pdf"
has "control 1170: Delete All [disabled]"

# Set Current Position: OK with the values as shown leaves the item (and no setting) as it was.
check "Set Current Position unchanged" "--job $WORK/a.eps --command 12 ok command:12 states cancel" ""
if [ "$(grep -c '^control 651: ' "$WORK/out.txt")" != 2 ] ||
   [ "$(grep '^control 651: ' "$WORK/out.txt" | sort -u | wc -l)" != 1 ]; then
  echo "FAIL: the position moved"; grep '^control 65[12]: ' "$WORK/out.txt"; fail=1
fi

# A job that works for a while: the tiling change made during its run is
# all in the settings file after it (the working copies at the run's end).
cat >"$WORK/slow.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 72 72
%%EndComments
0 1 30000000 { pop } for
0 0 0 1 setcmykcolor 10 10 50 50 rectfill
showpage
PS
check "a change during a print job" "start:$WORK/slow.ps command:33 click:1002 click:1003 ok" "" \
  "$M/TileOrder=column" "$M/TileToLayout=0"
has "run: still running after the dialog of command 33"
if [ ! -s "$WORK/port.out" ]; then echo "FAIL: the job printed nothing"; fail=1; else echo "ok   the job printed"; fi
exit $fail
