#!/usr/bin/env bash
# The Linearization Options sheet in the running program, driven by dlgcheck
# set: "Launch Huegauge" without the program (its message, the sheet stays),
# with a stand-in built by the tests (started in its folder and not waited
# for, the sheet closes) and with a file that cannot be started; "Print
# target" without a spool queue to take the target (its message, the sheet
# closes); a linearisation file chosen in a sub-folder of the default folder
# is kept by its bare name only when that name finds it; a file the reader
# rejects shows the reader's errors and keeps the previous name.
# Arguments: the dlgcheck program and the folder of huegauge.exe.so.
set -euo pipefail
DLGCHECK="$1"
STANDIN_DIR="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

F="$WORK/prog"
mkdir -p "$F/temp" "$F/lin/sub" "$F/lin/other"
# A defined printer: the start-up opens no add sheet.
qm_write_hp_printer_list "$F"
W="Z:$(echo "$F" | tr / '\\')"
HG="$F/Profiling Tools & Docs/Huegauge"
settings() { printf '%s\r\n' '[Linearize]' 'Linearize=1' "LinDefaultPath=$W\\lin" "$@" >"$F/qmmarlo.ini"; }
sheet() { qm_dialog_set 29 "$@"; }
has() {
  if grep -qxF -- "$2" "$WORK/out.txt"; then ok "$1"; else bad "$1: no line '$2'"; grep '^box' "$WORK/out.txt" || true; fi
}
ini() { grep -a "^$1=" "$F/qmmarlo.ini" | tr -d '\r'; }

# ---- Huegauge ----
settings
sheet "no Huegauge" page:1 click:1714 cancel
has "no Huegauge: its message with the full path" "box 10184: Huegauge program not found! - $W\\Profiling Tools & Docs\\Huegauge\\Huegauge.exe"

mkdir -p "$HG"
echo "not a program" >"$HG/Huegauge.exe"
sheet "unstartable Huegauge" page:1 click:1714 cancel
has "unstartable Huegauge" "box 10185: Huegauge program cannot be started! - $W\\Profiling Tools & Docs\\Huegauge\\Huegauge.exe"

# The stand-in: a builtin-program stub whose code (huegauge.exe.so) wine
# finds through WINEDLLPATH.
rm "$HG/Huegauge.exe"
winebuild --exe --fake-module -m64 -E /dev/null -o "$HG/Huegauge.exe"
# (the build folder's huegauge.exe is a launcher script wine would take first)
mkdir -p "$WORK/standin"
cp "$STANDIN_DIR/huegauge.exe.so" "$WORK/standin/"
DLLPATH="$WINEDLLPATH"
export WINEDLLPATH="$WINEDLLPATH:$WORK/standin"
sheet "the stand-in Huegauge" page:1 click:1714 closes
export WINEDLLPATH="$DLLPATH"
if [ -f "$HG/started.txt" ] && [ "$(cat "$HG/started.txt")" = "$W\\Profiling Tools & Docs\\Huegauge" ]; then
  ok "Huegauge starts in its own folder"
else
  bad "Huegauge did not start in its folder: $(cat "$HG/started.txt" 2>/dev/null || echo none)"
fi
if [ -f "$HG/done.txt" ]; then bad "the sheet waited for Huegauge"; else ok "the sheet closes without waiting"; fi
if grep -q '^box' "$WORK/out.txt"; then bad "the stand-in gave a box: $(grep '^box' "$WORK/out.txt")"; fi
rm -rf "$F/Profiling Tools & Docs"

# ---- Print target: no queue takes it (or no image) ----
settings
sheet "print target" click:1712 closes
has "print target without a queue" "box 350: Linearization target missing or in error! - $W\\System\\Quillmarch Strip Lin.tif"

# ---- the linearisation file ----
plain() { printf '%s\r\n' 'Measured by hand' 'BEGIN_DATA' '"Cyan 0%" 0.05 0.05 0.05 0.05' '"Cyan 50%" 0.6 0.1 0.1 0.1' \
  '"cyan 100%" 1.4 0.2 0.1 0.1' >"$1"; }
plain "$F/lin/sub/measured.txt"
settings
sheet "a file in a sub-folder" "file:$W\\lin\\sub\\measured.txt" click:1418 ok
[ "$(ini LinFile)" = "LinFile=measured.txt" ] && ok "a file in a sub-folder by its bare name" ||
  bad "a file in a sub-folder: $(ini LinFile)"
if grep -q '^box' "$WORK/out.txt"; then bad "the file gave boxes: $(grep '^box' "$WORK/out.txt")"; fi
# Another measured.txt that the tree search meets first: the path is kept.
plain "$F/lin/measured.txt"
settings
sheet "a file found elsewhere first" "file:$W\\lin\\sub\\measured.txt" click:1418 ok
[ "$(ini LinFile)" = "LinFile=$W\\lin\\sub\\measured.txt" ] && ok "the full path when the bare name finds another file" ||
  bad "a file found elsewhere first: $(ini LinFile)"
rm "$F/lin/measured.txt"

printf '%s\r\n' 'Quillmarch chart' 'no data here' >"$F/lin/other/nodata.txt"
settings 'LinFile=measured.txt'
sheet "a rejected file" "file:$W\\lin\\other\\nodata.txt" click:1418 ok
if grep -q '^box 0: .*NODATA.TXT' "$WORK/out.txt"; then ok "a rejected file shows the reader's errors"; else
  bad "a rejected file: no error box"; cat "$WORK/out.txt"; fi
[ "$(ini LinFile)" = "LinFile=measured.txt" ] && ok "a rejected file keeps the previous name" ||
  bad "a rejected file: $(ini LinFile)"

# ---- a 300-character lin path in the settings file: cut to 255, no crash ----
long="Z:\\$(printf 'e%.0s' {1..60})\\$(printf 'e%.0s' {1..60})\\$(printf 'e%.0s' {1..60})\\$(printf 'e%.0s' {1..60})\\$(printf 'e%.0s' {1..60})\\m.txt"
settings "LinFile=$long"
if sheet "a 300-character lin path" ok; then
  [ "$(ini LinFile)" = "LinFile=${long:0:255}" ] && ok "a 300-character lin path is cut to the setting's 255 characters" ||
    bad "a 300-character lin path: $(ini LinFile)"
  grep -q '^\[Color Controls\]' "$F/qmmarlo.ini" || bad "a 300-character lin path: the settings file lost its sections"
fi

# ---- OK in "fileminus" mode reads the file: the values it stores are kept ----
# (The value rows have no control on the page: the sheet's apply must not
# put the values it opened with back over the reader's.) Cyan's Dmax 1.40
# less LinDmaxMinus 10 % is the desired 1.26; the opening baselines go. With
# No to the question the opened values stay.
plain "$F/lin/dmax.txt"
for answer in yes no; do
  settings 'LinFile=dmax.txt' 'LinUseDmaxSetting=fileminus' 'LinDmaxMinus=1000' 'LinCyan=1 2 3 4 5'
  sheet "fileminus, $answer" "answer:$answer" ok
  has "fileminus, $answer: the question" "box 10186: Changes to Dmax/Chroma may invalidate your ICC profile! Are you sure you want to do this?"
  want="LinCyan=3000001 3000001 3000001 3000001 12600"
  [ $answer = no ] && want="LinCyan=1 2 3 4 5"
  [ "$(ini LinCyan)" = "$want" ] && ok "fileminus, $answer: $want" || bad "fileminus, $answer: $(ini LinCyan), expected $want"
  want="LinDataCyan=3 5 60 140" # the file's table: three points, its densities
  [ $answer = no ] && want="LinDataCyan=0"
  [ "$(ini LinDataCyan)" = "$want" ] || bad "fileminus, $answer: the table $(ini LinDataCyan), expected $want"
done
rm "$F/lin/dmax.txt"

# ---- "Copy" (1416, no control on the page): the file into the default folder ----
mkdir -p "$F/elsewhere"
plain "$F/elsewhere/copied.txt"
settings "LinFile=$W\\elsewhere\\copied.txt"
sheet "Copy" command:1416 ok
[ "$(ini LinFile)" = "LinFile=copied.txt" ] && ok "Copy names the copy by its bare name" || bad "Copy: $(ini LinFile)"
cmp -s "$F/elsewhere/copied.txt" "$F/lin/copied.txt" && ok "Copy copies the file into the default folder" ||
  bad "Copy: no copy in the default folder"
# The folder holds that name already: nothing is overwritten, the path stays.
printf 'kept\r\n' >"$F/lin/copied.txt"
settings "LinFile=$W\\elsewhere\\copied.txt"
sheet "Copy onto a name the folder holds" command:1416 ok
[ "$(ini LinFile)" = "LinFile=$W\\elsewhere\\copied.txt" ] && ok "Copy onto a held name keeps the path" ||
  bad "Copy onto a held name: $(ini LinFile)"
[ "$(cat "$F/lin/copied.txt")" = "$(printf 'kept\r')" ] && ok "Copy never overwrites" || bad "Copy overwrote a file"
# A missing file: nothing changes.
settings "LinFile=$W\\elsewhere\\gone.txt"
sheet "Copy of a missing file" command:1416 ok
[ "$(ini LinFile)" = "LinFile=$W\\elsewhere\\gone.txt" ] && ok "Copy of a missing file changes nothing" ||
  bad "Copy of a missing file: $(ini LinFile)"

# ---- the chroma method (1713, no control): OK keeps it ----
for method in method1 method2; do
  settings "LinChromaMethod=$method"
  sheet "chroma $method" ok
  [ "$(ini LinChromaMethod)" = "LinChromaMethod=$method" ] && ok "OK keeps LinChromaMethod $method" ||
    bad "LinChromaMethod $method: $(ini LinChromaMethod)"
done
exit $fail
