#!/usr/bin/env bash
# The convert commands of the menu with ripcheck print --command: a
# PostScript job and a TIFF job converted to TIFF (command 5) and to Scitex
# CT (6) files named by the output template in the output folder, the TIFF
# file equal to the job's inks (as ripcheck render --stage inks gives them,
# which ripcheck_render holds to Ghostscript's rendering), the printer
# output type given back afterwards in the settings file; cropped jobs
# convert to the cropped size, the CT header giving the lines, pixels and
# inches of the cropped TIFF file (an odd width too); Convert As TIFF
# (8) writes the file under the name given in the file dialog, which it
# offers with the template's name and opens once (the run's page start
# takes the name chosen); cancelled, it writes nothing and starts no run.
# A layout of two EPS jobs converts to one TIFF file of the layout's name,
# holding each job's inks. A three-page job converts its first page.
# Argument: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
TOOLS="$(dirname "$0")"
qm_scratch
fail=0

# settings PROMPT: the ink settings with PromptForName PROMPT.
settings() { qm_write_ink_settings "$WORK/prog/qmmarlo.ini" "PromptForName=$1\r\n"; }
qm_write_hp_printer_list "$WORK/prog"
qm_write_ink_jobs "$WORK"

# same_inks NAME JOB FILE: the TIFF FILE holds JOB's inks.
same_inks() {
  settings 0
  qm_tiff_holds_inks "$@" "$WORK/prog" || fail=1
}

# same_ct NAME CT TIFF: the Scitex CT file holds the TIFF file's inks: its
# lines of inverted ink rows (each of an even length) after the 2048-byte
# header, whose parameters give the lines and the pixels of a line, and the
# height and width in inches at the TIFF file's resolution.
same_ct() {
  convert "$3" -depth 8 "cmyk:$WORK/tif.raw" 2>/dev/null
  local res
  res="$(tiffinfo "$3" 2>/dev/null | sed -n 's/^ *Resolution: \([0-9.]*\), \([0-9.]*\) pixels\/inch.*/\1 \2/p')"
  if python3 - "$2" "$WORK/tif.raw" $res <<'PY'
import re, sys
ct, want = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
xres, yres = float(sys.argv[3]), float(sys.argv[4])
lines, width = (int(n) for n in re.findall(rb'[+-]\d{11}', ct[1056:1080]))
height_in, width_in = (float(ct[1024 + at:1024 + at + 14].replace(b'.', b'0.', 1)) for at in (4, 18))
if ct[1024] != 1 or abs(height_in - lines / yres) > 1e-7 * lines / yres or abs(width_in - width / xres) > 1e-7 * width / xres:
    print('units %d, %r x %r in for %d x %d pixels at %g x %g dpi' % (ct[1024], width_in, height_in, width, lines, xres, yres))
    sys.exit(1)
row = width + (width & 1)
got = bytearray()
for y in range(lines):
    planes = [ct[2048 + (y * 4 + p) * row:2048 + (y * 4 + p) * row + width] for p in range(4)]
    for x in range(width):
        got += bytes(255 - planes[p][x] for p in range(4))
if len(ct) != 2048 + lines * 4 * row or bytes(got) != want:
    print('%d x %d, %d bytes: not the TIFF file\'s inks' % (width, lines, len(ct))); sys.exit(1)
PY
  then echo "ok   $1: the file holds the inks of the TIFF conversion"
  else echo "FAIL $1"; fail=1; fi
}

# convert_job NAME COMMAND JOB FILE [PROMPT [ANSWER]]: the command converts
# JOB into FILE (a name in the output folder, "" for none); prints the
# dialog's offers to $WORK/offers.txt.
convert_job() {
  local name="$1" command="$2" job="$3" file="$4" prompt="${5:-0}"
  local extra=()
  [ -n "${6:-}" ] && extra=(--save-as "$6")
  rm -f "$WORK/prog/temp/"*
  settings "$prompt"
  if ! wine "$RIPCHECK" print --command "$command" "${extra[@]}" "${crop[@]}" --folder "Z:$WORK/prog" "Z:$job" \
    </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt"; then
    echo "FAIL $name: the conversion failed"; cat "$WORK/out.txt" "$WORK/err.txt"; fail=1; return 1
  fi
  grep -a "file dialog offered" "$WORK/err.txt" | tr -d '\r' >"$WORK/offers.txt" || true
  local files
  files="$(ls "$WORK/prog/temp")"
  if [ "$files" != "$file" ]; then
    echo "FAIL $name: the output folder holds '$files', wanted '$file'"; cat "$WORK/out.txt"; fail=1; return 1
  fi
  if ! grep -q -x -F $'OutputType=printer\r' "$WORK/prog/qmmarlo.ini"; then
    echo "FAIL $name: the output type was not given back"; grep -a "OutputType" "$WORK/prog/qmmarlo.ini"; fail=1; return 1
  fi
  echo "ok   $name: ${file:-no file}, the printer output type given back"
}

crop=()
for job in page.ps:page plasma.tif:plasma; do
  if convert_job "Convert to TIFF: ${job%%:*}" 5 "$WORK/${job%%:*}" "${job#*:}.tif"; then
    cp "$WORK/prog/temp/${job#*:}.tif" "$WORK/${job#*:}.tif"
    same_inks "Convert to TIFF: ${job%%:*}" "$WORK/${job%%:*}" "$WORK/${job#*:}.tif"
  fi
  if convert_job "Convert to CT: ${job%%:*}" 6 "$WORK/${job%%:*}" "${job#*:}.CT"; then
    same_ct "Convert to CT: ${job%%:*}" "$WORK/prog/temp/${job#*:}.CT" "$WORK/${job#*:}.tif"
  fi
done

# Beside the progress dialog a conversion names its run on the activity
# line and the file it writes, lower-cased, on the note line below it.
for run in "5:Creating TIFF file:page.tif" "6:Creating Scitex CT file:page.ct"; do
  IFS=: read -r command activity file <<<"$run"
  rm -f "$WORK/prog/temp/"*
  settings 0
  wine "$RIPCHECK" print --command "$command" --progress "$WORK/convert.log" --folder "Z:$WORK/prog" \
    "Z:$WORK/page.ps" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" || true
  if grep -a -q -x -F "line 180 $activity" <(cut -d' ' -f2- "$WORK/convert.log" | tr -d '\r') &&
     grep -a -q -x "line 181 [a-z]:.*\\\\temp\\\\$file" <(cut -d' ' -f2- "$WORK/convert.log" | tr -d '\r'); then
    echo "ok   command $command beside the progress dialog: \"$activity\" and the file $file"
  else
    echo "FAIL command $command beside the progress dialog: no \"$activity\" or no file line"
    grep -a " line 18[01] " "$WORK/convert.log"; fail=1
  fi
done
# Cropped jobs (25 % in, 20 % down, half the width, 60 % of the height): the
# CT file holds the cropped TIFF conversion's inks, its header the cropped
# size; 300 x 150 pixels give 150 x 90, 37 x 21 pixels an odd width.
crop=(--crop 2500,2000,5000,6000)
for job in page.ps:page:'^150 90$' plasma.tif:plasma:'^(18|19) (12|13)$'; do
  IFS=: read -r file base size <<<"$job"
  if convert_job "Convert to TIFF: cropped $file" 5 "$WORK/$file" "$base.tif"; then
    cp "$WORK/prog/temp/$base.tif" "$WORK/${base}_crop.tif"
    got="$(identify -format '%w %h' "$WORK/${base}_crop.tif" 2>/dev/null)"
    if [[ "$got" =~ $size ]]; then echo "ok   Convert to TIFF: cropped $file: $got"
    else echo "FAIL Convert to TIFF: cropped $file: $got"; fail=1; fi
    if convert_job "Convert to CT: cropped $file" 6 "$WORK/$file" "$base.CT"; then
      same_ct "Convert to CT: cropped $file" "$WORK/prog/temp/$base.CT" "$WORK/${base}_crop.tif"
    fi
  fi
done
crop=()

# Convert As with PromptForName on: one dialog, the run keeps its answer.
if convert_job "Convert As TIFF" 8 "$WORK/page.ps" chosen.tif 1 "Z:$WORK/prog/temp/chosen.tif"; then
  if [ "$(wc -l <"$WORK/offers.txt")" = 1 ] && grep -q -i 'page\.tif$' "$WORK/offers.txt"; then
    echo "ok   Convert As TIFF: one dialog, offering the template's name"
  else
    echo "FAIL Convert As TIFF: the dialogs offered:"; cat "$WORK/offers.txt"; fail=1
  fi
  cp "$WORK/prog/temp/chosen.tif" "$WORK/chosen.tif"
  same_inks "Convert As TIFF" "$WORK/page.ps" "$WORK/chosen.tif"
fi
if convert_job "Convert As TIFF cancelled" 8 "$WORK/page.ps" "" 0 cancel; then
  cat "$WORK/out.txt" "$WORK/err.txt" | grep -a -q "command: no run" && echo "ok   Convert As TIFF cancelled: no run" ||
    { echo "FAIL Convert As TIFF cancelled: a run started"; cat "$WORK/out.txt"; fail=1; }
fi
# A job of three pages, each on a layout of its own: a conversion converts
# the current layout (the first page) into the one file the template names
# (no page number: the pages go to no TIFF printer), the others stay.
cat >"$WORK/three.ps" <<'PS'
%!PS
%%BoundingBox: 0 0 144 72
<< /PageSize [144 72] >> setpagedevice
1 1 3 { /n exch def
  n 0.3 mul 0 0.2 0 setcmykcolor 10 10 n 30 mul 40 rectfill
  0 0 0 1 setcmykcolor 100 20 n 10 mul 30 rectfill
  showpage } for
PS
if convert_job "Convert to TIFF: a three-page job" 5 "$WORK/three.ps" three.tif; then
  cp "$WORK/prog/temp/three.tif" "$WORK/three.tif"
  if [ "$(tiffinfo "$WORK/three.tif" 2>/dev/null | grep -c "TIFF Directory")" = 1 ]; then
    same_inks "Convert to TIFF: a three-page job, its first page" "$WORK/three.ps" "$WORK/three.tif"
  else
    echo "FAIL Convert to TIFF: a three-page job: three.tif holds more than one page"; fail=1
  fi
fi
# The layout: its page is layout.tif (beside the items' own files).
qm_write_two_eps "$WORK"
rm -f "$WORK/prog/temp/"*
settings 0
if wine "$RIPCHECK" print --layout --command 5 --folder "Z:$WORK/prog" "Z:$WORK/a.eps" "Z:$WORK/b.eps" \
  </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" && [ -f "$WORK/prog/temp/layout.tif" ]; then
  items=()
  for job in a b; do
    wine "$RIPCHECK" render --stage inks --dpi 300 --folder "Z:$WORK/prog" "Z:$WORK/$job.eps" "Z:$WORK/$job.pam" </dev/null 2>/dev/null
    width="$(python3 -c "import sys; sys.path.insert(0, sys.argv[1]); from find_raster import read_pam
data, width = read_pam(sys.argv[2]); open(sys.argv[3], 'wb').write(data); print(width)" "$TOOLS" "$WORK/$job.pam" "$WORK/$job.raw")"
    items+=("$WORK/$job.raw:$width")
  done
  cp "$WORK/prog/temp/layout.tif" "$WORK/layout.tif"
  convert "$WORK/layout.tif" -depth 8 "cmyk:$WORK/layout.raw" 2>/dev/null
  if python3 "$TOOLS/find_raster.py" 4 "$WORK/layout.raw" "$(identify -format %w "$WORK/layout.tif" 2>/dev/null)" "${items[@]}" \
    >"$WORK/found.txt" && grep -a -q -x -F $'OutputType=printer\r' "$WORK/prog/qmmarlo.ini"; then
    echo "ok   Convert to TIFF: a layout: layout.tif with both jobs' inks ($(sed 's|.*/||' "$WORK/found.txt" | tr '\n' ' '))"
  else
    echo "FAIL Convert to TIFF: a layout: the jobs are not in layout.tif"; cat "$WORK/found.txt"; fail=1
  fi
else
  echo "FAIL Convert to TIFF: a layout: no layout.tif"; ls "$WORK/prog/temp"; cat "$WORK/out.txt" "$WORK/err.txt"; fail=1
fi
exit $fail
