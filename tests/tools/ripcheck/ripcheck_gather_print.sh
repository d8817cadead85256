#!/usr/bin/env bash
# Two raster jobs (Ghostscript's TIFF renderings of two generated EPS jobs)
# gathered on one layout as a spooler pass of a layout queue adds them, then
# flushed by the rule "flush immediately", which prints the layout through
# the print request to LPT2 (a file). The decoded RTL planes must equal
# layoutcheck's composition of the same two files at the places the layout
# gave them, screened with the ordered dither of the "draft" finish from the
# page's origin, bit for bit; nothing is printed outside it.
# Arguments: the ripcheck, rtldecode and layoutcheck programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
LAYOUTCHECK="$3"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2

qm_write_hp_printer_list "$WORK/prog"
qm_write_two_eps "$WORK"
mkdir -p "$WORK/hot"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nCropMarks=0\r\nQMPName=Proofer\r\n' >"$WORK/prog/qmmarlo.ini"
for job in a b; do
  gs -q -dSAFER -dEPSCrop -r300 -sDEVICE=tiff32nc -o "$WORK/hot/$job.tif" "$WORK/$job.eps" >/dev/null
done

: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
if ! wine "$RIPCHECK" print --gather --folder "$WORK/prog" "$WORK/hot/a.tif" "$WORK/hot/b.tif" </dev/null \
    >"$WORK/items.txt" 2>"$WORK/err.txt"; then
  echo "FAIL the gathered layout did not print"; cat "$WORK/err.txt"; exit 1
fi
rm -f "$LINK"
if ! grep -q '^flush Flush immediate - ' "$WORK/items.txt"; then
  echo "FAIL no flush line"; cat "$WORK/items.txt"; exit 1
fi
if [ -e "$WORK/hot/SPOOLER.qlf" ]; then echo "FAIL the spooler layout file was not deleted"; exit 1; fi
if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  echo "FAIL the stream does not decode"; cat "$WORK/decode.txt"; exit 1
fi
read -r _ DPI _ < <(grep '^dpi' "$WORK/items.txt")
args=()
for job in a b; do
  read -r _ x y _ < <(grep '^item' "$WORK/items.txt" | sed -n "$([ $job = a ] && echo 1 || echo 2)p")
  args+=("$WORK/hot/$job.tif" "$x" "$y")
done
if ! wine "$LAYOUTCHECK" --dpi "$DPI" "$WORK/composed.pam" "${args[@]}" >"$WORK/composed.txt" 2>"$WORK/err.txt"; then
  echo "FAIL layoutcheck failed"; cat "$WORK/err.txt"; exit 1
fi

if python3 "$(dirname "$0")/ordered_dither.py" composition "$WORK/items.txt" "$WORK/composed.pam" "$WORK/decoded" \
    "$QM_SOURCE_DIR/colour/Screening.cpp" 2
then echo "ok   a gathered layout flushed by its rule prints layoutcheck's composition of its items"
else echo "FAIL the printed planes are not layoutcheck's composition"; cat "$WORK/items.txt" "$WORK/composed.txt"; exit 1; fi
