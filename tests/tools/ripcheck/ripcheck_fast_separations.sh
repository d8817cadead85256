#!/usr/bin/env bash
# FastSeparations=1 in a program folder a first start made: a composite job
# prints to the HP on LPT2 and converts to TIFF exactly as with the first
# start's FastSeparations=0, also with cut marks; only the plates of a
# pre-separated job take the fast road.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_first_start_folder "$WORK/plain" "$RIPCHECK"
grep -q '^FastSeparations=0' "$WORK/plain/qmmarlo.ini" || bad "the first start does not write FastSeparations=0"
mkdir -p "$WORK/plain/temp"
# Without band noise, whose random numbers differ from run to run.
qm_set_ini "$WORK/plain/qmmarlo.ini" Sharpness 0
qm_set_ini "$WORK/plain/qmmarlo.ini" OutputDirectory "$(qm_winpath "$WORK/plain/temp")"
cp -r "$WORK/plain" "$WORK/fast"
qm_set_ini "$WORK/fast/qmmarlo.ini" FastSeparations 1
qm_set_ini "$WORK/fast/qmmarlo.ini" OutputDirectory "$(qm_winpath "$WORK/fast/temp")"

cat >"$WORK/comp.ps" <<'PS'
%!PS
%%BoundingBox: 0 0 144 72
<< /PageSize [144 72] >> setpagedevice
1 0 0 0 setcmykcolor 0 0 72 72 rectfill
0 1 0 0 setcmykcolor 36 0 72 36 rectfill
0 0 0.5 0 setcmykcolor 72 36 72 36 rectfill
0 0 0 1 setcmykcolor 100 10 20 20 rectfill
showpage
PS

# print NAME JOB: the job printed from both folders; the streams must be the same.
print_both() {
  local name="$1" job="$2"
  qm_print "$WORK/plain" "$job" "$name, FastSeparations=0" || { fail=1; return; }
  cp "$WORK/port.out" "$WORK/plain.out"
  qm_print "$WORK/fast" "$job" "$name, FastSeparations=1" || { fail=1; return; }
  if [ ! -s "$WORK/plain.out" ]; then bad "$name: nothing printed"
  elif cmp -s "$WORK/plain.out" "$WORK/port.out"; then ok "$name: the same stream with FastSeparations=1"
  else bad "$name: the stream differs with FastSeparations=1"; fi
}
# convert NAME JOB: the job converted to TIFF from both folders; the files must be the same.
convert_both() {
  local name="$1" job="$2" folder file
  for folder in plain fast; do
    rm -rf "$WORK/$folder/temp/"*
    if ! wine "$RIPCHECK" print --command 5 --folder "$WORK/$folder" "$job" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt"; then
      bad "$name converted ($folder): the conversion failed"; cat "$WORK/err.txt"; return
    fi
  done
  file="$(cd "$WORK/plain/temp" && ls | head -1)"
  if [ -z "$file" ]; then bad "$name converted: no file"; return; fi
  # The pixels as ImageMagick decodes them (the files' ids differ).
  for folder in plain fast; do
    if ! tiffinfo -D "$WORK/$folder/temp/$file" >/dev/null 2>&1 ||
        ! convert "$WORK/$folder/temp/$file" -depth 8 "$WORK/$folder.pam" 2>/dev/null; then
      bad "$name converted ($folder): $file does not decode"; return
    fi
  done
  if cmp -s "$WORK/plain.pam" "$WORK/fast.pam"; then ok "$name converted: the same pixels with FastSeparations=1"
  else bad "$name converted: the pixels differ with FastSeparations=1"; fi
}

print_both "composite job" "$WORK/comp.ps"
convert_both "composite job" "$WORK/comp.ps"
for folder in plain fast; do qm_set_ini "$WORK/$folder/qmmarlo.ini" CropMarks 1; done
print_both "composite job with cut marks" "$WORK/comp.ps"
exit $fail
