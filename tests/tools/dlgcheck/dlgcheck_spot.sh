#!/usr/bin/env bash
# The spot colour sheet in the running program (command 31): an import
# through the real page and its file dialog, its summary and a second import
# that adds and changes nothing; an imported colour printed by its recipe; the
# list changers of the spot page disabled while a real job runs; Import from
# PS collecting a real run's named colours into the list and the spot file.
# Argument: the dlgcheck program.
set -euo pipefail
DLGCHECK="$1"
HERE="$(dirname "$0")"
source "$HERE/../jobscripts.sh"
qm_scratch lpt2
PROG="$WORK/prog"
mkdir -p "$PROG/temp" "$PROG/out"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
# A defined printer (an HP plotter on LPT2, a file here): the start-up opens
# no add sheet, and a print has its port.
qm_write_hp_printer_list "$PROG"
: >"$WORK/lpt2.out"
ln -s "$WORK/lpt2.out" "$LINK"
W="Z:$(echo "$PROG" | tr / '\\')"
fail=0
timeout 60 wine "$DLGCHECK" set --folder "$PROG" --command 61 cancel >/dev/null

printf '#ColorBlind Spot Color File\r\nBEGIN_DATA\r\nPANTONE_185_C 0 91 76 0\r\nSky_Blue 60 10 0 0\r\nEND_DATA\r\n' >"$PROG/spots.txt"
: >"$PROG/empty.txt"
boxes() { grep '^box ' "$WORK/out.txt" | paste -sd'|' || true; }
expect() {
  local name="$1" expected="$2" got
  got="$(boxes)"
  if [ "$got" != "$expected" ]; then echo "FAIL: $name: boxes '$got', expected '$expected'"; cat "$WORK/out.txt"; fail=1; fi
}

timeout 90 wine "$DLGCHECK" set --folder "$PROG" --command 31 "file:$W\\spots.txt" click:859 "file:$W\\spots.txt" click:859 \
  ok >"$WORK/out.txt" 2>&1 || { echo "FAIL: import run"; cat "$WORK/out.txt"; fail=1; }
expect "import twice" "box 0: 2 spot color(s) added 0 spot color(s) changed|box 0: 0 spot color(s) added 0 spot color(s) changed"

# After an import (in the same run) a job filling /Separation (PANTONE 185
# C), whose alternate is pure cyan, prints the imported recipe's inks (0,
# 91 %, 76 %, 0: bytes 0, 232, 194, 0) as a job painting those process inks
# does, and not its alternate's (without colour management, unscreened).
R="$WORK/recipe"
mkdir -p "$R/temp"
cp -r "$QM_BUILD_DIR/System" "$R/"
qm_write_hp_printer_list "$R"
printf '%s\r\n' '[Color Controls]' 'ColorBlind=0' 'Finish=smooth' 'Sharpness=0' >"$R/qmmarlo.ini"
page() { printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 36 36\n%%%%EndComments\n%s 0 0 36 36 rectfill\nshowpage\n' "$1"; }
page '[/Separation (PANTONE 185 C) /DeviceCMYK {0 0 0}] setcolorspace 1 setcolor' >"$R/pantone.ps"
page '0 232 255 div 194 255 div 0 setcmykcolor' >"$R/recipe.ps"
page '1 0 0 0 setcmykcolor' >"$R/cyan.ps"
timeout 150 wine "$DLGCHECK" set --folder "$R" --command 31 "file:$W\\spots.txt" click:859 ok \
  "render:$R/pantone.ps=$WORK/pantone.pam" "render:$R/recipe.ps=$WORK/recipe.pam" "render:$R/cyan.ps=$WORK/cyan.pam" \
  >"$WORK/out.txt" 2>&1 || { echo "FAIL: recipe run"; cat "$WORK/out.txt"; fail=1; }
compare() { python3 "$HERE/../pamcompare.py" "$WORK/$1.pam" "$WORK/$2.pam"; }
compare pantone recipe >/dev/null || { echo "FAIL: the spot job does not print the recipe's inks: $(compare pantone recipe)"; fail=1; }
compare pantone cyan >/dev/null && { echo "FAIL: the spot job prints its alternate"; fail=1; }

timeout 90 wine "$DLGCHECK" set --folder "$PROG" --command 31 "file:$W\\empty.txt" click:859 cancel \
  >"$WORK/out.txt" 2>&1 || { echo "FAIL: empty import run"; cat "$WORK/out.txt"; fail=1; }
expect "empty file" "box 201: Read Error "

# A job that never ends by itself keeps the job thread running while the sheet is open.
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 72 72\n%%%%EndComments\n{ 0 0 1 1 rectfill } loop\nshowpage\n' >"$PROG/loop.ps"
timeout 150 wine "$DLGCHECK" set --folder "$PROG" --print "$PROG/loop.ps" --command 31 cancel >"$WORK/run.txt" 2>&1 ||
  { echo "FAIL: the sheet during a job"; cat "$WORK/run.txt"; fail=1; }
for id in 811 812 813 818 859 860 861 878; do
  if ! grep -q "^control $id: .*\[disabled\]" "$WORK/run.txt"; then
    echo "FAIL: control $id is not disabled while the job runs"; fail=1
  fi
done
for id in 810 862; do
  if grep -q "^control $id: .*\[disabled\]" "$WORK/run.txt"; then echo "FAIL: control $id disabled"; fail=1; fi
done
# Import from PS: a real run of a job with three /Separation colours, one of
# them (PANTONE 185 C) imported above, records them and prints nothing; its
# end reports both lines in the messages window (logged), the page's list
# afterwards holds the new names with their alternate CMYK, and the spot file
# written at shut-down stores them as its lines.
mkdir -p "$PROG/logs"
timeout 60 wine "$DLGCHECK" set --folder "$PROG" --command 34 click:551 "text:552=$W\\logs" ok >/dev/null 2>&1 || true
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 144 72\n%%%%EndComments\n[/Separation (PANTONE 185 C) /DeviceCMYK {0 exch dup 0.91 mul exch 0.76 mul 0}] setcolorspace 1 setcolor 0 0 48 72 rectfill\n[/Separation (Brand Green) /DeviceCMYK {dup 0.8 mul exch 0 exch 0.6 mul 0}] setcolorspace 1 setcolor 48 0 48 72 rectfill\n[/Separation (Brand Grey) /DeviceCMYK {0 0 0 4 -1 roll 0.4 mul}] setcolorspace 1 setcolor 96 0 48 72 rectfill\nshowpage\n' >"$PROG/three.ps"
: >"$WORK/lpt2.out"
timeout 150 wine "$DLGCHECK" set --folder "$PROG" --command 31 click:818 "file:$W\\three.ps" click:860 idle cancel >"$WORK/ps.txt" 2>&1 ||
  { echo "FAIL: Import from PS run"; cat "$WORK/ps.txt"; fail=1; }
sed -i 's/\r$//' "$WORK/ps.txt"
log="$(cat "$PROG"/logs/qm*.log | tr -d '\r')"
for line in "2 spot color(s) added to spot color list." "1 duplicate spot color(s) found (already defined in spot color list)."; do
  grep -qF "$line" <<<"$log" || { echo "FAIL: no line '$line' in the messages window"; echo "$log"; fail=1; }
done
[ -s "$WORK/lpt2.out" ] && { echo "FAIL: the collected job was printed"; fail=1; }
grep -q "^run: still running" "$WORK/ps.txt" && { echo "FAIL: the collection run did not end"; fail=1; }
# The last colour the job met is selected. The new colours carry their
# alternates' inks (the interpreter's equivalents as device bytes: 0.8 is
# 204, 80.00 %); the known one differs from the job's (232 and 194 of 255 are
# 90.98 % and 76.08 %): with "Allow import file to overwrite spot colors"
# switched off on the page it is asked once, the job thread's box answered
# Yes, and its definition is the job's.
grep -qx "control 810: Brand Grey" "$WORK/ps.txt" || { echo "FAIL: combo 810 after the collection"; cat "$WORK/ps.txt"; fail=1; }
[ "$(grep -c '^box [0-9]*: Overwrite spot color definition for PANTONE 185 C$' "$WORK/ps.txt")" = 1 ] ||
  { echo "FAIL: the overwrite question, once"; cat "$WORK/ps.txt"; fail=1; }
spots="$(tr -d '\r' <"$PROG"/qmarch.spt)"
for line in 'Spot Color File Version 1' \
            '"PANTONE 185 C", 0, 9098, 7608, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' \
            '"Sky Blue", 6000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' \
            '"Brand Green", 8000, 0, 6000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' \
            '"Brand Grey", 0, 0, 0, 4000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0'; do
  grep -qxF "$line" <<<"$spots" || { echo "FAIL: spot file line $line"; echo "$spots"; fail=1; }
done
# Import from PS of a PDF job (from Ghostscript's PDF writer) of six named
# colours, more than the band's spot channels: the separation files' device
# reports every one with its alternate, all six are added and nothing prints.
{
  printf '%s\n' '%!PS' '<< /PageSize [144 24] >> setpagedevice'
  for k in 1 2 3 4 5; do
    printf '[/Separation (PDF Spot %d) /DeviceCMYK { dup 0.%d mul exch 0 exch 0 exch 0 exch pop }] setcolorspace' $k $((2 * k))
    printf ' 1 setcolor %d 0 24 24 rectfill\n' $((24 * k - 24))
  done
  printf '%s\n' '[/Separation (PDF Spot 6) /DeviceCMYK { 0 exch 0 exch 0 exch 0.4 mul }] setcolorspace 1 setcolor 120 0 24 24 rectfill' showpage
} >"$WORK/six.ps"
sed -i 's/0\.10 mul/1 mul/' "$WORK/six.ps"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$PROG/six.pdf" "$WORK/six.ps" >/dev/null 2>&1
rm -f "$PROG"/logs/qm*.log
: >"$WORK/lpt2.out"
timeout 150 wine "$DLGCHECK" set --folder "$PROG" --command 31 click:818 "file:$W\\six.pdf" click:860 idle cancel >"$WORK/pdf.txt" 2>&1 ||
  { echo "FAIL: Import from PS run of a PDF job"; cat "$WORK/pdf.txt"; fail=1; }
log="$(cat "$PROG"/logs/qm*.log 2>/dev/null | tr -d '\r')"
grep -qF "6 spot color(s) added to spot color list." <<<"$log" ||
  { echo "FAIL: the PDF job's six colours were not added"; echo "$log"; fail=1; }
[ -s "$WORK/lpt2.out" ] && { echo "FAIL: the collected PDF job was printed"; fail=1; }
spots="$(tr -d '\r' <"$PROG"/qmarch.spt)"
for line in '"PDF Spot 1", 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' \
            '"PDF Spot 4", 8000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' \
            '"PDF Spot 5", 10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' \
            '"PDF Spot 6", 0, 0, 0, 4000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0'; do
  grep -qxF "$line" <<<"$spots" || { echo "FAIL: spot file line $line"; echo "$spots"; fail=1; }
done

# "Search all PostScript files for separations" switched on with a
# PostScript item placed: the item is identified again and marked searched
# (flags2 0x1000), its paged flag (0x4000000, which every PostScript job
# carries) left as it was; switched on already, nothing is searched.
S="$WORK/search"
mkdir -p "$S/temp"
qm_write_hp_printer_list "$S"
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 72 72\n%%%%EndComments\n0 0 36 36 rectfill\nshowpage\n' >"$S/plain.ps"
item_line() { grep '^item 0:' "$WORK/search.txt" || echo none; }
for before in 0 1; do
  printf '[Misc]\r\nSpotSearch=%s\r\n' "$before" >"$S/qmmarlo.ini"
  click=""
  [ $before = 0 ] && click=click:820
  timeout 90 wine "$DLGCHECK" set --folder "$S" --job "$S/plain.ps" --items --command 31 page:2 $click ok \
    >"$WORK/search.txt" 2>&1 || { echo "FAIL: the separation search run"; cat "$WORK/search.txt"; fail=1; }
  sed -i 's/\r$//' "$WORK/search.txt"
  line="$(item_line)"
  flags2=$(( $(echo "$line" | sed -n 's/.*flags2 \(0x[0-9a-f]*\|0\).*/\1/p') ))
  flags=$(( $(echo "$line" | sed -n 's/.*, flags \(0x[0-9a-f]*\|0\),.*/\1/p') ))
  if [ $(( flags & 0x4000000 )) = 0 ]; then echo "FAIL: SpotSearch $before: the paged flag is gone: $line"; fail=1; fi
  marked=$(( (flags2 & 0x1000) != 0 ))
  want=$(( before == 0 ))
  if [ $marked != $want ]; then echo "FAIL: SpotSearch $before -> 1: searched mark $marked: $line"; fail=1; fi
  grep -q '^SpotSearch=1' <(tr -d '\r' <"$S/qmmarlo.ini") || { echo "FAIL: SpotSearch not on after OK"; fail=1; }
done
# An 8-ink printer (a Marlo L45 whose selections in the settings file give
# it "8 colors"): the Ink Sets page shows the 8-colour group, also after
# another group was chosen there; a 4-ink printer shows the 6-colour group.
T="$WORK/eight"
mkdir -p "$T/temp"
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Eight\r\nPrinter=Marlo\r\nModel=Marlo SPL45\r\nPort=LPT2\r\n' \
  >"$T/qmmarlo.qmp"
# group_shown WANT NAME STEPS...: after the steps, the last Ink Sets page read
# shows group radio WANT.
group_shown() {
  local want="$1" name="$2" shown
  shift 2
  if ! timeout 90 wine "$DLGCHECK" set --folder "$T" --command 31 "$@" >"$WORK/group.txt" 2>&1; then
    echo "FAIL: $name: dlgcheck failed"; cat "$WORK/group.txt"; fail=1; return
  fi
  shown="$(tr -d '\r' <"$WORK/group.txt" | grep -E '^control 79[123]: .*\[checked\]' | tail -1 | cut -c9-11)"
  [ "$shown" = "$want" ] && echo "ok   $name" ||
    { echo "FAIL: $name: group ${shown:-none}"; grep '^control 79' "$WORK/group.txt"; fail=1; }
}
# The program writes the model's selections at shut-down; the ink count
# (the fourth field) becomes 8 colours.
timeout 90 wine "$DLGCHECK" set --folder "$T" --command 31 cancel >"$WORK/group.txt" 2>&1 || true
sed -i 's/^\(MarloL45Selections=[^,]*,[^,]*,[^,]*,\)[^,]*,/\18 colors,/' "$T/qmmarlo.ini"
grep -q '^MarloL45Selections=[^,]*,[^,]*,[^,]*,8 colors,' "$T/qmmarlo.ini" ||
  { echo "FAIL: no L45 selections to set to 8 colours"; grep -a Marlo "$T/qmmarlo.ini"; fail=1; }
group_shown 793 "an 8-ink printer shows the 8-colour group after the 7-colour one was chosen" \
  page:1 click:792 ok command:31 page:1 cancel
qm_write_hp_printer_list "$T"
group_shown 791 "a 4-ink printer shows the 6-colour group" page:1 cancel
[ $fail = 0 ] && echo "spot sheet checks passed"
exit $fail
