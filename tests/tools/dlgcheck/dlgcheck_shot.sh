#!/usr/bin/env bash
# Opens every option dialog template (a sheet: each of its pages) by its command in the real program
# (and PANE: the job-queue pane of the main window),
# inside a wine desktop (which draws the captions), and checks its layout with
# dlgcheck shot; the pictures are kept as PNG in build/shots. A job is placed
# first (a 12 x 12 in TIFF made by ImageMagick, tiled 6 x 6), which the
# layout dialogs show. Argument: the dlgcheck program.
set -euo pipefail
DLGCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
SHOTS="$QM_BUILD_DIR/shots"
rm -rf "$SHOTS"
mkdir -p "$SHOTS" "$WORK/prog/temp"
cp -r "$QM_BUILD_DIR/System" "$WORK/prog/"
# A defined printer: the start-up opens no add sheet, the edit sheet has one to show.
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=Marlo\r\nModel=Marlo SPL40\r\nPort=none\r\n' >"$WORK/prog/qmmarlo.qmp"

TEMPLATES=(PANE OUTOPTS JAWSOPTS JAWSADVOPTS MISCOPTS WINOPTS RGBOPTS MARLOSUPPORT DIROPEN SPOOLER SPOOLSPECIAL
  ADDPRINTER EDITPRINTER PRINTER_GENERAL PRINTER_FILE_DELETION 2456 2457 2458 2459
  2462 2464 2472 EDITCURVE 2486 2488 MULTIPAGE LAYOUTOPTS TILEOPTS CHANGEPOSITION CHANGETILES SCALEROT
  FILEINFO STEPREPEAT CROPSIZE)
# The job (for the dialogs that describe it): 12 x 12 in, tiled in 2-in tiles (6 x 6) by the folder's tile settings.
convert -size 3600x3600 -density 300 -units PixelsPerInch gradient:white-navy "$WORK/job.tif"
printf '[Misc]\r\nTileSize=14400 14400\r\nTileOverlap=0 0 0 0\r\nTileTrim=0 0 0 0\r\n' >"$WORK/prog/qmmarlo.ini"
# A desktop of this script's own name: scripts running at once under one
# wineserver would otherwise share one desktop window across their screens.
timeout 200 wine explorer /desktop="qm$$",1280x1024 "$DLGCHECK" shot --folder "$WORK/prog" --out "$SHOTS" \
  --job "$WORK/job.tif" \
  "${TEMPLATES[@]}" >"$WORK/shot.out" 2>&1 || true
cat "$WORK/shot.out"
fail=0
for name in "${TEMPLATES[@]}"; do
  if ! grep -qx "$name ok" "$WORK/shot.out"; then
    echo "FAIL: $name did not pass its layout check"; fail=1
  fi
  if [ -f "$SHOTS/$name.bmp" ]; then
    convert "$SHOTS/$name.bmp" "$SHOTS/$name.png" && rm -f "$SHOTS/$name.bmp"
    # ImageMagick reads the picture back: a dialog's size, not an empty image.
    size=$(identify -format '%w %h' "$SHOTS/$name.png")
    read -r w h <<<"$size"
    if [ "$w" -lt 100 ] || [ "$h" -lt 60 ]; then echo "FAIL: $name picture is $size"; fail=1; fi
  else
    echo "FAIL: no picture of $name"; fail=1
  fi
done
if grep -v -e ' ok$' -e '^dlgcheck [0-9.]*s: ' "$WORK/shot.out" | grep -q .; then echo "FAIL: faults reported"; fail=1; fi
exit $fail
