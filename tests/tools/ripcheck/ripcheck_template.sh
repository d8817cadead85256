#!/usr/bin/env bash
# Output file names from the templates of a program folder's settings:
# ripcheck template for the default template and for a template with a
# folder and a unique number, beside files that already hold numbers. Then
# real conversions (the menu's Convert to TIFF and to CT through ripcheck
# print --command) with the template "out\%f_%n": run twice they write
# out\photo_000.tif and out\photo_001.tif, both read by libtiff; with all
# 1000 numbered names taken the run stops with its message and no file is
# written or changed, also for a layout printed to a TIFF printer.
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

# convert COMMAND: the conversion of photo.ps with the main-window command;
# its output in $WORK/out.txt and $WORK/err.txt. The template's folder
# "out\" lies in the program's working folder, its program folder.
qm_write_hp_printer_list "$WORK/prog"
qm_write_ink_jobs "$WORK"
cp "$WORK/page.ps" "$WORK/photo.ps"
qm_write_ink_settings "$WORK/prog/qmmarlo.ini" 'Template=out\\%f_%n\r\n'
rm -rf "$WORK/prog/out"
mkdir -p "$WORK/prog/out"
convert_photo() {
  local command=()
  [ "$1" != print ] && command=(--command "$1")
  wine "$RIPCHECK" print --verbose "${command[@]}" --folder "Z:$WORK/prog" "Z:$WORK/photo.ps" \
    </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" 
}
for number in 000 001; do
  if convert_photo 5 && [ -f "$WORK/prog/out/photo_$number.tif" ]; then
    echo "ok   Convert to TIFF with out\\%f_%n: out\\photo_$number.tif"
  else
    echo "FAIL Convert to TIFF with out\\%f_%n: no out\\photo_$number.tif"; ls "$WORK/prog/out"; cat "$WORK/out.txt" "$WORK/err.txt"; fail=1
  fi
done
for number in 000 001; do
  if tiffinfo "$WORK/prog/out/photo_$number.tif" >"$WORK/info.txt" 2>&1 && grep -q "Image Width" "$WORK/info.txt" &&
    ! grep -v "does not end in null byte" "$WORK/info.txt" | grep -q -i "warning\|error"; then
    echo "ok   out\\photo_$number.tif read by tiffinfo: $(grep -m1 "Image Width" "$WORK/info.txt" | tr -s ' ')"
  else
    echo "FAIL out\\photo_$number.tif: tiffinfo reports"; cat "$WORK/info.txt"; fail=1
  fi
done
# All 1000 names taken: TIFF and CT conversions, and a print whose output
# type is TIFF (its page start asks for the name), stop and leave every file.
for case in 5:tif 6:CT print:tif; do
  command="${case%%:*}" extension="${case#*:}"
  if [ "$command" = print ]; then
    qm_write_ink_settings "$WORK/prog/qmmarlo.ini" 'OutputType=tiff\r\nTemplate=out\\%f_%n\r\n'
    sed -i '/^OutputType=printer\r$/d' "$WORK/prog/qmmarlo.ini"
  fi
  rm -rf "$WORK/prog/out"
  mkdir -p "$WORK/prog/out"
  for i in $(seq -w 0 999); do printf 'kept %s\n' "$i" >"$WORK/prog/out/photo_$i.$extension"; done
  convert_photo "$command" || true
  count="$(ls "$WORK/prog/out" | wc -l)"
  if [ "$count" = 1000 ] && [ "$(cat "$WORK/prog/out/photo_999.$extension")" = "kept 999" ] &&
    grep -a -q "Every numbered output file name from 000 to 999 is taken; no file is overwritten." "$WORK/out.txt" "$WORK/err.txt"; then
    echo "ok   $command with all 1000 names taken: stopped with the message, photo_999.$extension unchanged"
  else
    echo "FAIL $command with all 1000 names taken: $count files, photo_999.$extension holds '$(head -c 40 "$WORK/prog/out/photo_999.$extension" | tr -d '\0')'"
    cat "$WORK/out.txt" "$WORK/err.txt"; fail=1
  fi
done
# A layout of two jobs printed to a CMYK TIFF printer: its page is named as
# its run composes it; with every numbered name taken the print stops with
# the message alone (no write error) and the files stay.
mkdir -p "$WORK/tiff/temp" "$WORK/tiff/out"
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=CMYK TIFF Printer\r\nModel=none\r\nPort=none\r\n' \
  >"$WORK/tiff/qmmarlo.qmp"
qm_write_ink_settings "$WORK/tiff/qmmarlo.ini" 'Template=out\\%f_%n\r\n'
qm_write_two_eps "$WORK"
for i in $(seq -w 0 999); do printf 'kept %s\n' "$i" >"$WORK/tiff/out/layout_$i.tif"; done
wine "$RIPCHECK" print --verbose --layout --folder "Z:$WORK/tiff" "Z:$WORK/a.eps" "Z:$WORK/b.eps" \
  </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" || true
count="$(ls "$WORK/tiff/out" | wc -l)"
if [ "$count" = 1000 ] && [ "$(cat "$WORK/tiff/out/layout_999.tif")" = "kept 999" ] &&
  grep -a -q "Every numbered output file name from 000 to 999 is taken" "$WORK/out.txt" "$WORK/err.txt" &&
  ! grep -a -q "Write Error" "$WORK/out.txt" "$WORK/err.txt"; then
  echo "ok   a layout to a TIFF printer with all 1000 names taken: stopped with the message, layout_999.tif unchanged"
else
  echo "FAIL a layout to a TIFF printer with all 1000 names taken: $count files"; cat "$WORK/out.txt" "$WORK/err.txt"; fail=1
fi
exit $fail
