#!/usr/bin/env bash
# Queues with options, end to end with ripcheck spool:
# - a layout queue ("Layout queue files", "Flush immediately"): two raster
#   jobs (Ghostscript's TIFF renderings of two generated EPS jobs) dropped
#   into its hot folder are gathered one per pass and printed to LPT2 (a
#   file) as one layout when a pass finds nothing more. The decoded planes
#   equal layoutcheck's composition of the two files at the places the same
#   gathering gives them (ripcheck print --gather), screened with the ordered
#   dither of the "draft" finish, bit for bit; the jobs end in Done and the
#   spooler layout file is gone.
# - a direct queue: a layout file of the same two jobs prints as one layout
#   with the same page; the jobs' files stay where they are.
# - a convert-only queue ("Convert only, no print", TIFF): a PostScript job
#   becomes a TIFF file in the queue's output folder, Ghostscript's rendering
#   of the job at the output resolution; nothing is printed.
# Arguments: the ripcheck, rtldecode and layoutcheck programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
LAYOUTCHECK="$3"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0
win() { echo "Z:${1//\//\\}"; }

SETTINGS='[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nCropMarks=0\r\nQMPName=Proofer\r\n'

# queue_folder PROG CONVERT LAYOUT OUTPUT: program folder PROG with one queue
# whose hot folder is PROG/hot, its "Convert only" and "Layout queue files"
# switches (0 or 1) and its output folder (may be empty).
queue_folder() {
  local prog="$1" convert="$2" layout="$3" output="$4"
  mkdir -p "$prog/hot"
  qm_write_hp_printer_list "$prog"
  printf '%b[Spooler]\r\nSpoolerFile=%s\r\nSpoolerOnHold=0\r\n' "$SETTINGS" "$(win "$prog/queues.spl")" >"$prog/qmmarlo.ini"
  # switches 0-4, texts 5-11 (monitored, output, done, temporary, error, set-up,
  # masks), numbers 12-16 (convert type, flush rule, depth, time-out, rotation),
  # switches 17-23, scale value, copies.
  printf '%s, 0, %s, 0, 0, %s, %s, %s, , %s, , , 331, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1\r\n' \
    "$convert" "$layout" "$(win "$prog/hot")" "$output" "$(win "$prog/hot/done")" "$(win "$prog/hot/Error")" \
    >"$prog/queues.spl"
}

spool() { # spool PROG NAME: one program run; its lists in $WORK/NAME.list
  if ! wine "$RIPCHECK" spool --folder "$1" --list --verbose --rip on --until-idle 12 </dev/null >"$WORK/$2.list" 2>"$WORK/$2.err"
  then
    bad "$2: ripcheck spool failed"; cat "$WORK/$2.err"; return 1
  fi
}

# ---- a layout queue gathers its jobs and prints them as one layout ----
qm_write_two_eps "$WORK"
mkdir -p "$WORK/jobs"
for job in a b; do
  gs -q -dSAFER -dEPSCrop -r300 -sDEVICE=tiff32nc -o "$WORK/jobs/$job.tif" "$WORK/$job.eps" >/dev/null
done
queue_folder "$WORK/prog" 0 1 ""
cp "$WORK/jobs/a.tif" "$WORK/jobs/b.tif" "$WORK/prog/hot/"
: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
spool "$WORK/prog" gather || true
rm -f "$LINK"
if [ "$(grep -c $'^Done list\tQJB_....\.tmp\t[ab].tif\tDone' "$WORK/gather.list")" = 2 ] &&
    ! grep -q '^Job list' "$WORK/gather.list"; then
  ok "layout queue: both jobs gathered and moved to Done"
else bad "layout queue: the jobs did not end in Done"; cat "$WORK/gather.list" "$WORK/gather.err"; fi
if [ -e "$WORK/prog/hot/SPOOLER.qlf" ]; then bad "layout queue: the spooler layout file was not deleted"
else ok "layout queue: the spooler layout file went with the flush"; fi

# The places the same gathering gives the two jobs, in the queue's order.
order=$(grep '^Done list' "$WORK/gather.list" | cut -f3)
mkdir -p "$WORK/refprog"
qm_write_hp_printer_list "$WORK/refprog"
printf '%b' "$SETTINGS" >"$WORK/refprog/qmmarlo.ini"
refs=()
for name in $order; do refs+=("$WORK/jobs/$name"); done
: >"$WORK/ref.out"
ln -s "$WORK/ref.out" "$LINK"
wine "$RIPCHECK" print --gather --folder "$WORK/refprog" "${refs[@]}" </dev/null >"$WORK/items.txt" 2>"$WORK/ref.err" ||
  bad "layout queue: the reference gathering failed"
rm -f "$LINK"
read -r _ DPI _ < <(grep '^dpi' "$WORK/items.txt")
args=()
n=1
for name in $order; do
  read -r _ x y _ < <(grep '^item' "$WORK/items.txt" | sed -n "${n}p")
  args+=("$WORK/jobs/$name" "$x" "$y")
  n=$((n + 1))
done
if wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1 &&
    [ -f "$WORK/decoded_p1_0.pbm" ] && [ ! -e "$WORK/decoded_p2_0.pbm" ] &&
    wine "$LAYOUTCHECK" --dpi "$DPI" "$WORK/composed.pam" "${args[@]}" >"$WORK/composed.txt" 2>"$WORK/err.txt" &&
    python3 "$(dirname "$0")/ordered_dither.py" composition "$WORK/items.txt" "$WORK/composed.pam" "$WORK/decoded" \
      "$QM_SOURCE_DIR/colour/Screening.cpp" 2; then
  ok "layout queue: one page printed, layoutcheck's composition of the gathered jobs"
else bad "layout queue: the printed stream is not the one gathered layout"; cat "$WORK/decode.txt" "$WORK/items.txt"; fi

# ---- a layout file in a direct queue prints as one layout ----
# The same two jobs saved as a layout file (by ripcheck print, in the queue's
# order): its items are placed anew, so the page is the gathered one again.
: >"$WORK/ref.out"
ln -s "$WORK/ref.out" "$LINK"
wine "$RIPCHECK" print --layout --folder "$WORK/refprog" --save-layout "Z:$WORK/jobs/two.qlf" "${refs[@]}" \
  </dev/null >/dev/null 2>&1 || bad "direct queue: the layout file could not be made"
rm -f "$LINK"
queue_folder "$WORK/direct" 0 0 ""
cp "$WORK/jobs/two.qlf" "$WORK/direct/hot/"
: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
spool "$WORK/direct" direct || true
rm -f "$LINK"
rm -f "$WORK"/decoded_*
if grep -q $'^Done list\tQJB_....\.tmp\ttwo.qlf\tDone\t[^\t]*\t[^\t]*\tLayout\t' "$WORK/direct.list" &&
    [ -f "$WORK/jobs/a.tif" ] && [ -f "$WORK/jobs/b.tif" ]; then
  ok "direct queue: the layout file ended in Done, its items' files where they were"
else bad "direct queue: the layout file did not end in Done"; cat "$WORK/direct.list" "$WORK/direct.err"; fi
if wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1 &&
    [ -f "$WORK/decoded_p1_0.pbm" ] && [ ! -e "$WORK/decoded_p2_0.pbm" ] &&
    python3 "$(dirname "$0")/ordered_dither.py" composition "$WORK/items.txt" "$WORK/composed.pam" "$WORK/decoded" \
      "$QM_SOURCE_DIR/colour/Screening.cpp" 2; then
  ok "direct queue: the layout file printed as one page, its two items composed"
else bad "direct queue: the printed stream is not the layout file's page"; cat "$WORK/decode.txt"; fi

# ---- a convert-only queue writes TIFF files and prints nothing ----
qm_write_poster "$WORK/poster.ps"
queue_folder "$WORK/conv" 1 0 "$(win "$WORK/conv/out")"
mkdir -p "$WORK/conv/out"
cp "$WORK/poster.ps" "$WORK/conv/hot/"
: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
spool "$WORK/conv" convert || true
rm -f "$LINK"
if [ -s "$WORK/port.out" ]; then bad "convert-only queue: something was printed"
else ok "convert-only queue: nothing printed"; fi
if grep -q $'^Done list\tQJB_....\.tmp\tposter.ps\tDone' "$WORK/convert.list"; then ok "convert-only queue: the job ended in Done"
else bad "convert-only queue: the job did not end in Done"; cat "$WORK/convert.list" "$WORK/convert.err"; fi
tiffs=("$WORK/conv/out/"*.tif)
if [ "${#tiffs[@]}" = 1 ] && [ -s "${tiffs[0]}" ]; then
  read -r width height dpi < <(identify -units PixelsPerInch -format '%w %h %x\n' "${tiffs[0]}" | head -1)
  dpi=${dpi%%.*}
  gs -q -dSAFER -r"$dpi" -sDEVICE=tiff32nc -o "$WORK/poster-gs.tif" "$WORK/poster.ps" >/dev/null
  if compare -metric AE -fuzz 10% "${tiffs[0]}" "$WORK/poster-gs.tif" null: 2>"$WORK/ae.txt" ||
      [ "$(cut -d' ' -f1 <"$WORK/ae.txt")" -le $((width * height / 100)) ]; then
    ok "convert-only queue: the TIFF file is Ghostscript's rendering of the job (${width}x${height} at $dpi dpi)"
  else bad "convert-only queue: the TIFF file differs from Ghostscript's rendering ($(cat "$WORK/ae.txt") pixels)"; fi
else bad "convert-only queue: no TIFF file in the output folder"; ls -l "$WORK/conv/out" "$WORK/conv/hot"; cat "$WORK/convert.err"; fi

exit $fail
