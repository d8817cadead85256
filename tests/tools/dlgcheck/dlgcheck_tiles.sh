#!/usr/bin/env bash
# The Change Tiles dialog in the running program, opened by dlgcheck set
# --open over a 12 x 12 in TIFF (ImageMagick) placed with --job and tiled
# 6 x 6 by the folder's tile settings: counts of 0 and 51 are clamped with
# their messages (and 50 rows, below the minimum tile, fall back to the tile
# settings after message 275), Cancel after count changes leaves the tiling of before, Undo
# Tiling leaves one tile, and only the restriction reaches qmmarlo.ini.
# Argument: the dlgcheck program.
set -euo pipefail
DLGCHECK="$1"
HERE="$(dirname "$0")"
source "$HERE/../jobscripts.sh"
qm_scratch
PROG="$WORK/prog"
mkdir -p "$PROG/temp"
cp -r "$QM_BUILD_DIR/System" "$PROG/"
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=Marlo\r\nModel=Marlo SPL40\r\nPort=none\r\n' >"$PROG/qmmarlo.qmp"
# A 36 in roll: the job fits as a whole and as 36 tiles on one layout.
printf '[Printer Options]\r\nCurrImageArea=259200 259200\r\n[Misc]\r\nTileSize=14400 14400\r\nTileOverlap=0 0 0 0\r\nTileTrim=0 0 0 0\r\n' >"$PROG/qmmarlo.ini"
convert -size 3600x3600 -density 300 -units PixelsPerInch gradient:white-navy "$PROG/job.tif"
JOB="--job Z:$(echo "$PROG/job.tif" | tr / '\\')"
fail=0
# The job opens the layout window, whose place the settings file keeps.
# shellcheck disable=SC2086
for i in 1 2; do timeout 60 wine "$DLGCHECK" set --folder "$PROG" $JOB --command 61 cancel >/dev/null; done
cp "$PROG/qmmarlo.ini" "$WORK/base.ini"

source "$HERE/dlgcheck_cases.sh"
B216="box 216: Value exceeds maximum, using maximum"
B217="box 217: Value too small, using minimum"
B275="box 275: Tile size smaller than minimum - Resetting!"

# tiles NAME "STEPS" "BOXES" "WHAT THE DIALOG LEFT" KEY=VALUE...
tiles() {
  local name="$1" steps="$2" boxes="$3" left="$4"
  shift 4
  check "$name" "$JOB --open CHANGETILES $steps" "$boxes" "$@"
  if ! grep -qx "opened CHANGETILES: $left" "$WORK/out.txt"; then
    echo "FAIL: $name: expected 'opened CHANGETILES: $left'"; grep '^opened' "$WORK/out.txt" || true; fail=1
  fi
}

tiles "0 columns: 1" "text:1017=0 ok" "$B217" "result 1, 1 x 6, 6 tiles"
tiles "51 rows: 50, below the minimum tile" "text:1018=51 ok" "$B216|$B275" "result 1, 6 x 6, 36 tiles"
tiles "4 x 4 then Cancel" "text:1017=4 text:1018=4 cancel" "" "result 0, 6 x 6, 36 tiles"
tiles "4 x 4 then OK" "text:1017=4 text:1018=4 ok" "" "result 1, 4 x 4, 16 tiles"
tiles "Undo Tiling then OK" "click:1025 ok" "" "result 1, 1 x 1, 1 tiles"
tiles "the restriction at OK" "click:1021 ok" "" "result 1, 6 x 6, 36 tiles" "Misc/RestrictTileSize=column"
tiles "the restriction cancelled" "click:1021 cancel" "" "result 0, 6 x 6, 36 tiles"
exit $fail
