#!/usr/bin/env bash
# Runs rtldecode on one of the printer-stream fixtures and checks that it
# writes one PBM per plane, of the size it reports; a raw block of rows
# (mode 4); its Marlo form on a
# hand-made Mimaki stream and on Ghostscript's stcolor streams.
set -euo pipefail
TOOL="$1"
FIXTURES="$QM_BUILD_DIR/fixtures/output"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
out="$(wine "$TOOL" "Z:$FIXTURES/shapes_paintjet.prn" "Z:$WORK/shapes" </dev/null | tr -d '\r')"
echo "$out"
echo "$out" | grep -q "^page 1: 5760 x 570 pixels, 3 plane(s)"
for plane in 0 1 2; do
  head -c 13 "$WORK/shapes_p1_$plane.pbm" | grep -aq "^P4"
  [ "$(stat -c %s "$WORK/shapes_p1_$plane.pbm")" -eq $((12 + 720 * 570)) ]
done
# A stream that ends inside a row is refused.
head -c 1000 "$FIXTURES/shapes_ljet2p.prn" >"$WORK/cut.prn"
if wine "$TOOL" "Z:$WORK/cut.prn" "Z:$WORK/cut" </dev/null >/dev/null 2>"$WORK/err"; then
  echo "a truncated stream was accepted" >&2
  exit 1
fi
grep -q "past the end" "$WORK/err"
# A raw block (mode 4, as the Zelko printer takes its rows): the row width
# in bits, then two rows of two planes of 4 bytes each; a block that is not
# whole rows is refused.
printf '\033*r-2U\033*b4M\033*r0A\033*b20W\040\000\000\000\377\000\000\001\000\360\000\000\200\000\000\000\000\000\000\017\033*rC' >"$WORK/raw.prn"
out="$(wine "$TOOL" "Z:$WORK/raw.prn" "Z:$WORK/raw" </dev/null | tr -d '\r')"
echo "$out"
echo "$out" | grep -q "^page 1: 32 x 2 pixels, 2 plane(s) (declared -2), .*modes 0x10"
[ "$(tail -c 8 "$WORK/raw_p1_0.pbm" | xxd -p)" = "ff00000180000000" ]
[ "$(tail -c 8 "$WORK/raw_p1_1.pbm" | xxd -p)" = "00f000000000000f" ]
printf '\033*r-2U\033*b4M\033*r0A\033*b10W\040\000\000\000\377\000\000\001\000\360\033*rC' >"$WORK/raw.prn"
if wine "$TOOL" "Z:$WORK/raw.prn" "Z:$WORK/raw" </dev/null >/dev/null 2>"$WORK/err"; then
  echo "a raw block of part of a row was accepted" >&2
  exit 1
fi
grep -q "whole rows" "$WORK/err"
# A Mimaki stream: the head block, a cyan row of four dots, a packed
# magenta row on the next line.
printf '\033@\033@MP\002\001\377\000\377\377\377\377\377\033(v\002\000\001\000\033i\002\000\001\001\000\001\000\360\033(v\002\000\001\000\033i\001\001\001\002\000\001\000\377\017\014' >"$WORK/mimaki.prn"
out="$(wine "$TOOL" --marlo "Z:$WORK/mimaki.prn" "Z:$WORK/mimaki" </dev/null | tr -d '\r')"
echo "$out"
echo "$out" | grep -q "^marlo: 16 x 3 pixels, 3 plane(s), 2 raster command(s), MP block"
[ "$(tail -c 6 "$WORK/mimaki_1.pbm" | xxd -p)" = "0000f0000000" ]
[ "$(tail -c 6 "$WORK/mimaki_2.pbm" | xxd -p)" = "000000000f0f" ]
# Anchored on another writer of the language: Ghostscript's stcolor stream
# of a page of 0 % and 100 % inks, under two screens, decodes to the dots of
# its CMYK rendering (rows of ESC "." with 128 as a run of 129, line feeds,
# ESC "(V").
cat >"$WORK/inks.ps" <<'PS'
%!PS
<< /PageSize [360 288] >> setpagedevice
1 0 0 0 setcmykcolor 72 72 54 144 rectfill
0 1 0 0 setcmykcolor 108 90 72 90 rectfill
0 0 1 0 setcmykcolor 186 76 40 100 rectfill
0 0 0 1 setcmykcolor 236 136 50 60 rectfill
0 0 0 0 setcmykcolor 116 116 20 20 rectfill
1 0 1 0 setcmykcolor 186 196 90 7 rectfill
0 1 1 0 setcmykcolor 250 80 3.3 50.7 rectfill
showpage
PS
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pamcmyk32 -r360 -sOutputFile="$WORK/inks.pam" "$WORK/inks.ps"
for dither in gscmyk fscmyk; do
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=stcolor -r360 -sDithering=$dither -sOutputFile="$WORK/st.prn" "$WORK/inks.ps"
  out="$(wine "$TOOL" --marlo "Z:$WORK/st.prn" "Z:$WORK/st" </dev/null | tr -d '\r')"
  echo "stcolor $dither: $out"
  python3 "$(dirname "$0")/cmyk_planes.py" "$WORK/inks.pam" "$WORK/st"
done
echo "rtldecode: ok"
