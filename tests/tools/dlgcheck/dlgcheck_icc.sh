#!/usr/bin/env bash
# The ICC Profile Options sheet in the running program, driven by dlgcheck set:
# - end to end: an RGB TIFF made by ImageMagick renders (ripcheck render
#   --stage inks) within one code value of lcms2's own srgb -> default_cmyk
#   transform (tests/tools/cmsref); choosing a98.icc from a sub-folder of the
#   profile folder for "RGB image:" with "Relative Colorimetric" stores its
#   bare name, and the next run renders within one of lcms2's a98 ->
#   default_cmyk transform with that intent, and so does a print after the
#   sheet in the run whose print before it rendered srgb; with another
#   a98.icc earlier in the search the full path is kept;
# - a CMYK profile in an RGB slot, a file that is no profile, a device link
#   made by linkicc, colour management off, a slot switched off.
# Arguments: the dlgcheck and ripcheck programs.
set -euo pipefail
DLGCHECK="$1"
RIPCHECK="$2"
CMSREF="$QM_BUILD_DIR/tests/tools/cmsref/cmsref"
ICC=/usr/share/color/icc/ghostscript
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

F="$WORK/prog"
mkdir -p "$F/temp" "$F/profile/input" "$F/profile/output" "$F/profile/sub"
cp -r "$QM_BUILD_DIR/System" "$F/"
# A defined printer: the start-up opens no add sheet.
qm_write_hp_printer_list "$F"
cp "$ICC/srgb.icc" "$F/profile/input/"
cp "$ICC/default_cmyk.icc" "$F/profile/output/"
cp "$ICC/a98.icc" "$F/profile/sub/"
W="Z:$(echo "$F" | tr / '\\')" # the folder as the program sees it
BASE=('[Color Controls]' 'ColorBlind=1' 'Finish=smooth' 'ICCProfileIn_RGBImage="srgb.icc" 0 1'
      'ICCProfileOut_CMYK="default_cmyk.icc" 0 1' '[RGB]' 'CMYKEnableBlack=0' 'EnableBlack=0')
settings() { printf '%s\r\n' "$@" >"$F/qmmarlo.ini"; }

# An RGB chart (every mix of five levels), as raw samples and as a TIFF.
python3 - "$WORK/chart.ppm" "$WORK/chart.raw" <<'PY'
import itertools, sys
px = [bytes(p) for p in itertools.product([0, 40, 128, 200, 255], repeat=3)]
open(sys.argv[1], 'wb').write(b'P6\n25 5\n255\n' + b''.join(px))
open(sys.argv[2], 'wb').write(b''.join(px))
PY
convert "$WORK/chart.ppm" -depth 8 -type TrueColor "$WORK/j.tif"

# render OUT.pam REFERENCE-PROFILE LCMS-INTENT NAME: the job's inks against lcms2.
render() {
  if ! wine "$RIPCHECK" render --stage inks --folder "$F" "$WORK/j.tif" "$1" 2>"$WORK/err.txt"; then
    bad "$4: ripcheck failed"; cat "$WORK/err.txt"; return
  fi
  against_lcms "$@"
}
# against_lcms INKS.pam REFERENCE-PROFILE LCMS-INTENT NAME: within one of lcms2's transform to default_cmyk.
against_lcms() {
  "$CMSREF" transform "$WORK/chart.raw" "$WORK/ref.raw" rgb8 cmyk8 "$2" "$3" "$ICC/default_cmyk.icc" "$3"
  within_one "$1" "$WORK/ref.raw" "$4"
}
# within_one INKS.pam REFERENCE.raw NAME: every ink within one of the reference's.
within_one() {
  if python3 - "$1" "$2" <<'PY'; then ok "$3"; else bad "$3"; fi
import sys
data = open(sys.argv[1], 'rb').read()
got = data[data.index(b'ENDHDR\n') + 7:]
ref = open(sys.argv[2], 'rb').read()
worst = max(abs(a - b) for a, b in zip(got, ref)) if len(got) == len(ref) else 256
print('largest difference %d' % worst)
sys.exit(worst > 1)
PY
}

set_sheet() { qm_dialog_set 27 "$@"; }
has() { grep -qxF -- "$2" "$WORK/out.txt" || { bad "$1: no line '$2'"; grep -E "^(box|control 7[0-6][0-9]:)" "$WORK/out.txt"; }; }
ini_has() { grep -qF -- "$2" "$F/qmmarlo.ini" || { bad "$1: the settings lack '$2'"; grep ICCProfileIn_RGBImage "$F/qmmarlo.ini"; }; }

# ---- end to end ----
settings "${BASE[@]}"
render "$WORK/a.pam" "$ICC/srgb.icc" 0 "srgb to default_cmyk as lcms2"
set_sheet "choose a98" "file:$W\\profile\\sub\\a98.icc" click:726 select:729=1 ok &&
  has "choose a98" "control 725: a98.icc"
ini_has "a98 by its bare name" 'ICCProfileIn_RGBImage="a98.icc" 1 1'
render "$WORK/b.pam" "$ICC/a98.icc" 1 "a98 relative colorimetric to default_cmyk as lcms2"
# The same in one run: the sheet's change rebuilds the transform that the
# run's first print built (the chart at the printer's 300 dpi prints pixel
# for pixel).
settings "${BASE[@]}"
convert "$WORK/chart.ppm" -depth 8 -type TrueColor -units PixelsPerInch -density 300 "$WORK/j300.tif"
if timeout 150 wine "$DLGCHECK" set --folder "$F" "render:$WORK/j300.tif=$WORK/sa.pam" command:27 \
    "file:$W\\profile\\sub\\a98.icc" click:726 select:729=1 ok "render:$WORK/j300.tif=$WORK/sb.pam" >"$WORK/out.txt" 2>&1; then
  against_lcms "$WORK/sa.pam" "$ICC/srgb.icc" 0 "one run: srgb before the sheet"
  against_lcms "$WORK/sb.pam" "$ICC/a98.icc" 1 "one run: a98 relative colorimetric after the sheet"
else
  bad "one run: dlgcheck set failed"; cat "$WORK/out.txt"
fi
# Another a98.icc (an RGB profile of other colours) in the slot's own folder,
# which the bare name would find first: the chosen file keeps its path.
settings "${BASE[@]}"
cp "$ICC/srgb.icc" "$F/profile/input/a98.icc"
set_sheet "choose a98 behind another" "file:$W\\profile\\sub\\a98.icc" click:726 ok
ini_has "the full path when the bare name finds another file" "ICCProfileIn_RGBImage=\"$W\\profile\\sub\\a98.icc\" 0 1"
render "$WORK/c.pam" "$ICC/a98.icc" 0 "the chosen a98 is the one used"
rm "$F/profile/input/a98.icc"
if cmp -s "$WORK/a.pam" "$WORK/b.pam"; then bad "the two profiles rendered alike"; fi

# ---- the CMYK output's intent alone (slot 6), from a restored environment ----
# An L*a*b* TIFF made by ImageMagick prints within one of lcms2's transform to
# default_cmyk with relative colorimetric; restoring an environment that
# differs only in that slot's intent (absolute colorimetric: default_cmyk's
# other intents convert alike), a print in the same run
# follows lcms2 with the new intent: the transforms from L*a*b* were rebuilt.
cp "$QM_BUILD_DIR/tests/fixtures/cms/pslabpcs.icm" "$F/profile/output/"
convert -size 40x30 gradient:'#ff3300-#2266ff' -colorspace Lab -depth 8 -density 300 -units PixelsPerInch \
  -compress none "$WORK/lab.tif"
qm_lab_tiff_samples "$WORK/lab.tif" "$WORK/lab.raw"
LAB=('[Color Controls]' 'ColorBlind=1' 'Finish=smooth' 'ICCProfileOut_CMYK="default_cmyk.icc" 1 1'
     '[RGB]' 'CMYKEnableBlack=0' 'EnableBlack=0')
settings "${LAB[@]}"
settings_env="$WORK/absolute.env"
printf '%s\r\n' "${LAB[@]/ICCProfileOut_CMYK=\"default_cmyk.icc\" 1 1/ICCProfileOut_CMYK=\"default_cmyk.icc\" 3 1}" \
  >"$settings_env"
lab_against_lcms() { # INKS.pam INTENT NAME
  "$CMSREF" transform "$WORK/lab.raw" "$WORK/labref.raw" lab8 cmyk8 "$F/profile/output/pslabpcs.icm" 3 \
    "$ICC/default_cmyk.icc" "$2"
  within_one "$1" "$WORK/labref.raw" "$3"
}
if timeout 150 wine "$DLGCHECK" set --folder "$F" "render:$WORK/lab.tif=$WORK/la.pam" \
    command:37 "file:Z:$(echo "$settings_env" | tr / '\\')" "render:$WORK/lab.tif=$WORK/lb.pam" >"$WORK/out.txt" 2>&1; then
  lab_against_lcms "$WORK/la.pam" 1 "L*a*b* TIFF: relative colorimetric before the restore"
  lab_against_lcms "$WORK/lb.pam" 3 "L*a*b* TIFF: absolute colorimetric after a restore that changes slot 6's intent only"
  if cmp -s "$WORK/la.pam" "$WORK/lb.pam"; then bad "the two intents rendered alike"; fi
else
  bad "slot 6's intent: dlgcheck set failed"; cat "$WORK/out.txt"
fi

# ---- the checks of a chosen profile ----
echo "just text" >"$F/profile/notes.icc"
linkicc -o "$F/profile/link.icc" "$ICC/srgb.icc" "$ICC/default_cmyk.icc" >/dev/null 2>&1
settings "${BASE[@]}"
set_sheet "a CMYK profile for RGB" "text:725=$W\\profile\\output\\default_cmyk.icc" ok
has "a CMYK profile for RGB" "box 307: This profile manages a different colorspace - $W\\profile\\output\\default_cmyk.icc"
has "a CMYK profile for RGB keeps the path" "control 725: srgb.icc"
ini_has "a CMYK profile for RGB" 'ICCProfileIn_RGBImage="srgb.icc" 0 1'
set_sheet "no profile" "text:725=$W\\profile\\notes.icc" ok
has "no profile" "box 308: This file is not a valid profile - $W\\profile\\notes.icc"
has "no profile keeps the path" "control 725: srgb.icc"
set_sheet "a device link" "text:725=$W\\profile\\link.icc" ok
has "a device link" "control 730: Device Link: RGB -> CMYK"
ini_has "a device link by its bare name" 'ICCProfileIn_RGBImage="link.icc" 0 1'

# ---- a 300-character path in the settings file ----
# (Cut to the setting's 255 characters when read: the sheet opens and closes,
# the slot stays as a path that names no file, the file keeps its sections.)
long="Z:\\$(printf 'd%.0s' {1..60})\\$(printf 'd%.0s' {1..60})\\$(printf 'd%.0s' {1..60})\\$(printf 'd%.0s' {1..60})\\$(printf 'd%.0s' {1..60})\\p.icc"
settings "${BASE[@]/ICCProfileIn_RGBImage=\"srgb.icc\" 0 1/ICCProfileIn_RGBImage=\"$long\" 0 1}"
if set_sheet "a 300-character profile path" ok; then
  stored="$(grep -a '^ICCProfileIn_RGBImage=' "$F/qmmarlo.ini" | tr -d '\r')"
  case "$stored" in
    "ICCProfileIn_RGBImage=\"${long:0:255}\""*) ok "a 300-character profile path is cut to the setting's 255 characters" ;;
    *) bad "a 300-character profile path: $stored" ;;
  esac
  grep -q '^\[Linearize\]' "$F/qmmarlo.ini" || bad "a 300-character profile path: the settings file lost its sections"
fi

# ---- enabling ----
settings "${BASE[@]}"
set_sheet "a slot switched off" click:727 ok
for line in "control 725: srgb.icc [disabled]" "control 726: Find [disabled]" "control 727: Off" \
            "control 729: Perceptual [disabled]" "control 719:  [disabled]" "control 721: Off"; do
  has "a slot switched off" "$line"
done
ini_has "a slot switched off" 'ICCProfileIn_RGBImage="srgb.icc" 0 0'
settings "${BASE[@]/ColorBlind=1/ColorBlind=0}"
set_sheet "colour management off" cancel
enabled="$(grep -E '^control [0-9]+:' "$WORK/out.txt" | grep -v '\[disabled\]' || true)"
if [ -n "$enabled" ]; then bad "colour management off leaves controls enabled: $enabled"; else ok "colour management off"; fi
set_sheet "colour management off, second page" page:1 cancel
enabled="$(grep -E '^control [0-9]+:' "$WORK/out.txt" | grep -v '\[disabled\]' || true)"
if [ -n "$enabled" ]; then bad "the second page leaves controls enabled: $enabled"; else ok "colour management off, second page"; fi
exit $fail
