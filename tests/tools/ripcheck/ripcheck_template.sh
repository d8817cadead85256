#!/usr/bin/env bash
# Output file names from the templates of a program folder's settings:
# ripcheck template for the default template and for a template with a
# folder and a unique number, beside files that already hold numbers.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch
fail=0

# expect LABEL WANTED ARGS...: the name line ripcheck prints must be WANTED.
expect() {
  local label="$1" wanted="$2"; shift 2
  local got
  got="$(wine "$RIPCHECK" template --folder "$WORK/prog" "$@" | tr -d '\r' | sed -n 's/^name //p')"
  if [ "$got" = "$wanted" ]; then echo "ok   $label: $got"; else echo "FAIL $label: $got, wanted $wanted"; fail=1; fi
}

mkdir -p "$WORK/prog/temp" "$WORK/prog/out"
winout="$(winepath -w "$WORK/prog/out")"
printf '[JAWS]\r\nOutputDirectory=%s\r\n' "$(winepath -w "$WORK/prog/temp")" >"$WORK/prog/qmmarlo.ini"
touch "$WORK/photo.ps"
expect "default template" photo.tif --mode 2 --ext tif "$WORK/photo.ps"
expect "page 3 of 5, turned" photo3r1.tif --mode 2 --ext tif --page 3 --pages 5 --rotation 1 "$WORK/photo.ps"
expect "Save As" photo.ps.tif --mode 4 --ext tif "$WORK/photo.ps"
expect "default layout name" layout --mode 1 "$WORK/photo.ps"

printf '[JAWS]\r\nOutputDirectory=%s\r\nTemplate=%s\\%%f_%%n\r\n' "$(winepath -w "$WORK/prog/temp")" "$winout" \
  >"$WORK/prog/qmmarlo.ini"
expect "first number" photo_000.tif --mode 2 --ext tif "$WORK/photo.ps"
touch "$WORK/prog/out/photo_000.tif" "$WORK/prog/out/photo_001.tif"
expect "next free number" photo_002.tif --mode 2 --ext tif "$WORK/photo.ps"
exit $fail
