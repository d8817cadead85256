#!/usr/bin/env bash
# The Color Adjustments sheet and its curve editor in the running program,
# driven by dlgcheck set: the power form's points for 1.00 and 2.00, Reset
# Curve, and the inks of a cyan ramp (a CMYK TIFF) rendered without colour
# management after "Use Curve" 2.00 within one code value of ImageMagick's
# -channel C -gamma 0.5, and halved again by "Max. Ink" 50; HTLayers is 0
# after the sheet closed whatever the settings file held; drags of the
# editor's graph; the fourth box of a printer without a fourth ink.
# Arguments: the dlgcheck and ripcheck programs.
set -euo pipefail
DLGCHECK="$1"
RIPCHECK="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

F="$WORK/prog"
mkdir -p "$F/temp"
cp -r "$QM_BUILD_DIR/System" "$F/"
# A defined printer: the start-up opens no add sheet.
qm_write_hp_printer_list "$F"
settings() {
  printf '%s\r\n' '[Color Controls]' 'ColorBlind=0' 'Finish=smooth' 'HTLayers=1' '[RGB]' 'CMYKEnableBlack=0' \
    'EnableBlack=0' >"$F/qmmarlo.ini"
}
sheet() { qm_dialog_set 28 "$@"; }
# points NAME EXPECTED...: the 21 point edits 504-524 as "value[ disabled]".
points() {
  local name="$1"
  shift
  local got
  got="$(grep -E '^control (50[4-9]|51[0-9]|52[0-4]):' "$WORK/out.txt" | sed 's/^control [0-9]*: //' | paste -sd'|')"
  local want
  want="$(printf '%s\n' "$@" | paste -sd'|')"
  if [ "$got" = "$want" ]; then ok "$name"; else bad "$name: '$got', expected '$want'"; fi
}

settings
sheet "Use Curve 1.00" click:612 click:502 text:503=1 states cancel cancel
D=" [disabled]"
points "Use Curve 1.00" "0$D" "5$D" "10$D" "15$D" "20$D" "25$D" "30$D" "35$D" "40$D" "45$D" "50$D" "55$D" "60$D" \
  "65$D" "70$D" "75$D" "80$D" "85$D" "90$D" "95$D" "100$D"
sheet "Use Curve 2.00" click:612 click:502 text:503=2 states cancel cancel
grep -qxF "control 514: 25 [disabled]" "$WORK/out.txt" && ok "2.00 gives 25 at 50 %" || bad "2.00 at 50 %: $(grep '^control 514' "$WORK/out.txt")"
sheet "Reset Curve" click:612 text:514=40 click:527 states cancel cancel
points "Reset Curve" 0 "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" 100
grep -q '^HTLayers=0' "$F/qmmarlo.ini" && ok "HTLayers 0 after the sheet" || bad "HTLayers: $(grep HTLayers "$F/qmmarlo.ini")"

# Drags through the real editor's graph (after Reset Curve and 40 at 50 %):
# the set point at 50 % taken to 75 % across, 60 % up moves there; taken
# past the right edge, onto the set 100 % point, it stops at the nearest free
# position before it (95 %). Aimed at where the graph drew its points.
sheet "the graph's points" click:612 click:527 text:514=40 states cancel cancel
read -r x0 y0 x10 y10 x20 y20 < <(for k in 0 10 20; do sed -n "s/^graph point $k: \([0-9]*\),\([0-9]*\)$/\1 \2/p" "$WORK/out.txt"; done | paste -sd' ')
if [ -z "${y20:-}" ]; then
  bad "the graph's points: $(grep '^graph point' "$WORK/out.txt" | paste -sd'|')"
else
  y60=$(( y0 - (y0 - y20) * 6 / 10 ))
  # drag NAME TO-X EDIT: after the drag 50 % is empty and EDIT holds the height of y60 (DragCurvePoint's scale).
  drag() {
    sheet "$1" click:612 click:527 text:514=40 "drag:501=$x10,$y10>$2,$y60" states cancel cancel
    local want
    want=$(python3 -c "v = ((($y0 - $y60) * 20000 // ($y0 - $y20)) + 1) // 2; print(('%.2f' % (v / 100)).rstrip('0').rstrip('.'))")
    grep -qx "control 514: " "$WORK/out.txt" && grep -qx "control $3: $want" "$WORK/out.txt" && ok "$1" ||
      bad "$1: $(grep -E '^control (514|519|523|524):' "$WORK/out.txt" | paste -sd'|'), expected $3 at $want"
  }
  drag "a drag to a free position" $(( x0 + (x20 - x0) * 3 / 4 )) 519
  drag "a drag onto a set point stops before it" $(( x20 + 20 )) 523
  grep -qx "control 524: 100" "$WORK/out.txt" || bad "the 100 % point after the drag onto it: $(grep '^control 524' "$WORK/out.txt")"
fi

# A cyan ramp through the curves.
python3 -c "open('$WORK/ramp.raw','wb').write(b''.join(bytes([x,0,0,0]) for x in range(256))*4)"
convert -size 256x4 -depth 8 cmyk:"$WORK/ramp.raw" "$WORK/ramp.tif"
# render NAME SCALE: the inks against ImageMagick's gamma 0.5 of cyan, times SCALE.
render() {
  if ! wine "$RIPCHECK" render --stage inks --folder "$F" "$WORK/ramp.tif" "$WORK/got.pam" 2>"$WORK/err.txt"; then
    bad "$1: ripcheck failed"; cat "$WORK/err.txt"; return
  fi
  convert "$WORK/ramp.tif" -channel C -gamma 0.5 -depth 8 cmyk:"$WORK/ref.raw"
  if python3 - "$WORK/got.pam" "$WORK/ref.raw" "$2" <<'PY'; then ok "$1"; else bad "$1"; fi
import sys
data = open(sys.argv[1], 'rb').read()
got = data[data.index(b'ENDHDR\n') + 7:]
ref = open(sys.argv[2], 'rb').read()
scale = float(sys.argv[3])
if len(got) != len(ref): print('%d samples, expected %d' % (len(got), len(ref))); sys.exit(1)
worst = max(abs(got[i] - (ref[i] * scale if i % 4 == 0 else ref[i])) for i in range(len(ref)))
print('largest difference %.1f' % worst)
sys.exit(worst > 1)
PY
}
settings
sheet "Use Curve 2.00 applied" click:612 click:502 text:503=2 ok ok
grep -q '^CyanUseCurve=1.$' "$F/qmmarlo.ini" || bad "CyanUseCurve: $(grep CyanUseCurve "$F/qmmarlo.ini")"
render "cyan with Use Curve 2.00 as ImageMagick's gamma 0.5" 1
sheet "Max. Ink 50" text:4814=50 ok
render "Max. Ink 50 halves it" 0.5

# Unset and unusable points in the settings file (the unset mark, a value
# above the maximum, an index past the last point) show as empty edits, and
# OK writes the curve without them; the set points stay.
while IFS='|' read -r curve stored; do
  printf '%s\r\n' '[Color Controls]' 'ColorBlind=0' "CyanCurve=$curve" >"$F/qmmarlo.ini"
  sheet "CyanCurve=$curve" click:612 states ok ok || continue
  edits="$(grep -E '^control (504|514|519|524):' "$WORK/out.txt" | sed 's/^control [0-9]*: //' | paste -sd'|')"
  got="$(grep -a '^CyanCurve=' "$F/qmmarlo.ini" | tr -d '\r')"
  want_edits="0||${stored:+70}|100"
  if [ "$edits" = "$want_edits" ] && [ "$got" = "CyanCurve=0,0 ${stored:+$stored }20,10000" ] && ! grep -q '^box' "$WORK/out.txt"; then
    ok "CyanCurve=$curve"
  else
    bad "CyanCurve=$curve: edits '$edits' (expected '$want_edits'), stored '$got'"
  fi
done <<'CASES'
0,0 10,15001 20,10000|
0,0 10,20000 15,7000 20,10000|15,7000
0,0 25,5000 20,10000|
CASES

# An extended printer (the HP 5000) whose ink set names no fourth ink: the
# fourth channel box is untitled and disabled, its edit showing the fixed
# 100 %; OK keeps every maximum.
H="$WORK/hp5000"
mkdir -p "$H/temp"
cp -r "$QM_BUILD_DIR/System" "$H/"
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=HP\r\nModel=5000 series\r\nPort=LPT2\r\n' >"$H/qmmarlo.qmp"
printf '%s\r\n' '[Misc]' 'InstalledLight4=' >"$H/qmmarlo.ini"
if timeout 90 wine "$DLGCHECK" set --folder "$H" --command 28 ok >"$WORK/out.txt" 2>&1; then
  sed -i 's/\r$//' "$WORK/out.txt"
  for line in "control 620:  [disabled]" "control 610:  [disabled]" "control 615: Edit... [disabled]" \
              "control 4817: 100 [disabled]" "control 619: Yellow" "control 614: Edit..." "control 4816: 100"; do
    grep -qxF "$line" "$WORK/out.txt" || bad "no fourth ink: no line '$line'"
  done
  grep -q '^InkDensity=100 100 100 100 ' <(tr -d '\r' <"$H/qmmarlo.ini") && ok "no fourth ink disables box 4" ||
    bad "no fourth ink: $(grep -a InkDensity "$H/qmmarlo.ini")"
else
  bad "no fourth ink: dlgcheck set failed"; cat "$WORK/out.txt"
fi

# The dot-name row has no control on the page: OK keeps the dot the settings
# file named (the row applies the index it started with).
for dot in Round InvertedEllipseC Square; do
  printf '%s\r\n' '[Color Controls]' 'ColorBlind=0' "HTDotName=$dot" >"$F/qmmarlo.ini"
  sheet "the dot name $dot" ok
  got="$(grep -a '^HTDotName=' "$F/qmmarlo.ini" | tr -d '\r')"
  [ "$got" = "HTDotName=$dot" ] && ok "OK keeps HTDotName $dot" || bad "HTDotName $dot: $got"
done
exit $fail
