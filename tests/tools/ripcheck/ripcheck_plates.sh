#!/usr/bin/env bash
# Plate sets of 1-bit TIFF files: Ghostscript's tiffsep1 plates of a composite
# page, renamed job_cyan.tif .. job_black.tif, print through --stage inks to
# exactly the inks of the composite page itself (tiff32nc of the same job),
# whichever plate the set is opened through, uncompressed, PackBits or LZW
# (tiffsep1's and ImageMagick's); a sibling of another size or compression is
# left out of the set; a compressed plate cut short stops the job with the
# early end-of-file message.
# On an 8-ink printer (a Marlo L45 with "8 colors": Hexachrome Orange and
# Green, Light Cyan and Light Magenta as inks 5-8), printed to LPT2 with the
# planes decoded (ImageMagick plates in strips of 8 rows, uncompressed, and
# PackBits or LZW where a plate moves to another slot): a light ink's plate, made from its process ink, prints as
# the spot colour of its name (the planes of a CMYK TIFF with that colour's
# values), and a plate named as an extra ink prints on that ink alone; on 4
# inks a light ink's plate prints as its spot colour too.
# Arguments: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

mkdir -p "$WORK/prog" "$WORK/set" "$WORK/odd"
qm_plain_inks_folder "$WORK/prog"

# Solid fills of each ink, overlapping, so that the halftoned plates are exact.
cat >"$WORK/comp.ps" <<'PS'
%!PS
<< /PageSize [144 72] >> setpagedevice
1 0 0 0 setcmykcolor 0 0 72 72 rectfill
0 1 0 0 setcmykcolor 36 0 72 36 rectfill
0 0 1 0 setcmykcolor 72 36 72 36 rectfill
0 0 0 1 setcmykcolor 100 10 20 20 rectfill
1 1 0 0 setcmykcolor 4 50 10 10 rectfill
showpage
PS
gs -q -dSAFER -sDEVICE=tiff32nc -r72 -o "$WORK/comp.tif" "$WORK/comp.ps"
gs -q -dSAFER -sDEVICE=tiffsep1 -sCompression=none -r72 -o "$WORK/set/a.tif" "$WORK/comp.ps"
for c in Cyan Magenta Yellow Black; do
  mv "$WORK/set/a($c).tif" "$WORK/set/a_$(echo $c | tr A-Z a-z).tif"
done
rm -f "$WORK/set/a.tif"

render() {
  if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$1" "$2" 2>"$WORK/err.txt"; then
    bad "$3: ripcheck failed"
    cat "$WORK/err.txt"
    return 1
  fi
}
render "$WORK/comp.tif" "$WORK/comp.pam" composite
for plate in cyan black; do
  render "$WORK/set/a_$plate.tif" "$WORK/set_$plate.pam" "set through $plate" || continue
  if cmp -s "$WORK/comp.pam" "$WORK/set_$plate.pam"; then ok "plate set through a_$plate.tif equals the composite"
  else bad "plate set through a_$plate.tif differs from the composite"; fi
done

# without_ink RENDERED.pam INK: the inks of RENDERED are the composite's
# with ink INK (0..3) empty.
without_ink() {
  python3 - "$WORK/comp.pam" "$1" "$2" <<'PY'
import sys
def pam(name):
    data = open(name, 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    return data[:end], bytearray(data[end:])
head, comp = pam(sys.argv[1])
head2, rendered = pam(sys.argv[2])
for i in range(int(sys.argv[3]), len(comp), 4):
    comp[i] = 0
sys.exit(0 if head == head2 and comp == rendered else 1)
PY
}

# Compressed sets print as one page too, each plate decoded on its own:
# tiffsep1's PackBits and LZW plates, and ImageMagick's (strips of a few
# rows each, so that the plates change strips at different rows).
compressed_set() { # DIR HOW: HOW is gs:COMPRESSION or im:COMPRESSION:ROWS-PER-STRIP
  local dir="$1" how="$2"
  mkdir -p "$dir"
  if [ "${how%%:*}" = gs ]; then
    gs -q -dSAFER -sDEVICE=tiffsep1 -sCompression="${how#gs:}" -r72 -o "$dir/a.tif" "$WORK/comp.ps"
    for c in Cyan Magenta Yellow Black; do mv "$dir/a($c).tif" "$dir/a_$(echo $c | tr A-Z a-z).tif"; done
    rm -f "$dir/a.tif"
  else
    local rest="${how#im:}"
    for c in cyan magenta yellow black; do
      convert "$WORK/set/a_$c.tif" -compress "${rest%%:*}" -define tiff:rows-per-strip="${rest#*:}" "$dir/a_$c.tif"
    done
  fi
}
for how in gs:pack gs:lzw im:RLE:5 im:LZW:7; do
  dir="$WORK/set_${how//:/_}"
  compressed_set "$dir" "$how"
  kind="$(tiffinfo "$dir/a_magenta.tif" 2>/dev/null | sed -n 's/^ *Compression Scheme: //p')"
  render "$dir/a_magenta.tif" "$dir.pam" "$how set" || continue
  if cmp -s "$WORK/comp.pam" "$dir.pam"; then ok "a set of $kind plates ($how) equals the composite"
  else bad "a set of $kind plates ($how) differs from the composite"; fi
done

# A plate compressed otherwise than the plate the set is opened through is
# not one of the set (as a plate of another size).
mkdir -p "$WORK/mixed"
cp "$WORK/set_gs_pack/"a_{cyan,magenta,black}.tif "$WORK/set_gs_lzw/a_yellow.tif" "$WORK/mixed/"
if render "$WORK/mixed/a_cyan.tif" "$WORK/mixed.pam" "mixed set"; then
  without_ink "$WORK/mixed.pam" 2 && ok "an LZW plate beside PackBits plates is left out of their set" ||
    bad "an LZW plate beside PackBits plates is left out of their set"
fi

# A compressed plate cut short inside its data: the job stops with the early
# end-of-file message (ripcheck's own failure, not a crash).
for how in pack lzw; do
  dir="$WORK/cut_$how"
  mkdir -p "$dir"
  cp "$WORK/set_gs_$how/"a_*.tif "$dir/"
  size=$(stat -c %s "$dir/a_magenta.tif")
  truncate -s $((size * 2 / 3)) "$dir/a_magenta.tif"
  status=0
  timeout 120 wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$dir/a_cyan.tif" "$dir.pam" \
    </dev/null >/dev/null 2>"$WORK/err.txt" || status=$?
  if [ "$status" = 1 ] && grep -q '^Early end-of-file encountered!' "$WORK/err.txt" && [ ! -e "$dir.pam" ]; then
    ok "a $how plate cut short stops the set with the early end-of-file message"
  else
    bad "a $how plate cut short: exit $status, no early end-of-file message"; cat "$WORK/err.txt"
  fi
done

# The yellow plate of a page of another size: not one of the set.
cp "$WORK/set/a_cyan.tif" "$WORK/set/a_magenta.tif" "$WORK/set/a_black.tif" "$WORK/odd/"
sed 's/144 72/150 72/' "$WORK/comp.ps" >"$WORK/wide.ps"
gs -q -dSAFER -sDEVICE=tiffsep1 -sCompression=none -r72 -o "$WORK/wide.tif" "$WORK/wide.ps"
mv "$WORK/wide(Yellow).tif" "$WORK/odd/a_yellow.tif"
if render "$WORK/odd/a_cyan.tif" "$WORK/odd.pam" "odd sibling"; then
  without_ink "$WORK/odd.pam" 2 && ok "a sibling of another size is left out" || bad "a sibling of another size is left out"
fi

# Printed from a first-start folder (300 dpi), the 72 dpi set is refused: the
# run ends at once with its message, the plate pass not repeated.
qm_first_start_folder "$WORK/first" "$RIPCHECK"
if timeout 120 env RIPCHECK_TRACE=1 wine "$RIPCHECK" print --folder "$WORK/first" "$WORK/set/a_cyan.tif" \
    </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt"; then
  bad "a plate set at another resolution printed"
elif passes="$(awk '/^-----/ { exit } /A_CYAN.TIF/ { n++ } END { print n + 0 }' "$WORK/err.txt")" &&
    [ "$passes" != 1 ] || ! grep -q '^box: This image would have to be scaled' "$WORK/err.txt"; then
  bad "a refused plate set: $passes passes (the traced lines before the run's summary), not one with its message"
else ok "a plate set at another resolution is refused once, with its message"; fi

# Patches 15 x 51 pixels, 18 apart: C, M, Y, K, then the extra plate's.
patches() { # OUT.cmyk EXTRA-INK EXTRA-VALUE (CMYK samples; ink -1: none)
  python3 - "$@" <<'PY'
import sys
out, ink, value = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
w, h = 144, 72
px = bytearray(w * h * 4)
for b, (c, v) in enumerate([(0, 255), (1, 255), (2, 255), (3, 255), (ink, value)]):
    for y in range(10, 61):
        for x in range(4 + 18 * b, 19 + 18 * b):
            if c >= 0: px[(y * w + x) * 4 + c] = v
open(out, 'wb').write(px)
PY
}
plate_file() { # FILE PATCH COMPRESSION
  local x=$((4 + 18 * $2))
  convert -size 144x72 xc:white -fill black -draw "rectangle $x,10 $((x + 14)),60" -density 180 -units PixelsPerInch \
    -type bilevel -depth 1 -compress "$3" -define tiff:rows-per-strip=8 "$1"
}

# A Marlo L45 with 8 and with 4 inks. Applying the Marlo set-up page makes
# the layout resolution the model's (180 x 180 here); a raster job of another
# resolution would be scaled, which plate sets cannot be.
for inks in 8 4; do
  qm_first_start_folder "$WORK/l45_$inks" "$RIPCHECK"
  qm_write_marlo_l45_list "$WORK/l45_$inks"
  qm_set_ini "$WORK/l45_$inks/qmmarlo.ini" MarloL45Selections "180 x 180 single dot,Normal dot,Off,$inks colors,0,0,0,0,0"
  qm_set_ini "$WORK/l45_$inks/qmmarlo.ini" LayoutResolution "180 180"
done
# inks|name|the composite's extra ink and value (a light ink's colour: 50 %
# of its process ink, 128)|the plane the plate alone prints on (none: -)|
# the plates' compression (ImageMagick's; RLE is PackBits)
while IFS='|' read -r inks name ink value alone compression; do
  key="$inks${name// /}$compression"
  rm -rf "$WORK/p8"
  mkdir -p "$WORK/p8"
  b=0
  for c in cyan magenta yellow black; do plate_file "$WORK/p8/s_$c.tif" $b "$compression"; b=$((b + 1)); done
  plate_file "$WORK/p8/s_$name.tif" 4 "$compression"
  patches "$WORK/$key.cmyk" "$ink" "$value"
  convert -size 144x72 -depth 8 "cmyk:$WORK/$key.cmyk" -density 180 -units PixelsPerInch -compress none \
    "$WORK/$key.tif"
  if ! qm_print_planes "$WORK/l45_$inks" "$WORK/p8/s_cyan.tif" "set$key" ||
      ! qm_print_planes "$WORK/l45_$inks" "$WORK/$key.tif" "comp$key"; then
    bad "$name: a job did not print on $inks inks"; continue
  fi
  what="on $inks inks a plate set's \"$name\" plate ($compression) prints as its ink gives"
  python3 - "$WORK" "$key" "$alone" "$(dirname "$0")" "$inks" <<'PY' && ok "$what" || bad "$what"
import sys
work, key, alone = sys.argv[1:4]
sys.path.insert(0, sys.argv[4])
from ordered_dither import pnm
bad = 0
for c in ['c', 'm', 'y', 'k', 'e5', 'e6', 'e7', 'e8'][:int(sys.argv[5])]:
    w, h, plate = pnm('%s/set%s_%s.pbm' % (work, key, c))
    cw, ch, comp = pnm('%s/comp%s_%s.pbm' % (work, key, c))
    if c != alone:
        if (w, h, plate) != (cw, ch, comp):
            print('plane', c, 'differs from the composite TIFF'); bad = 1
        continue
    inside = [plate[y * w + x] for y in range(10, 61) for x in range(76, 91)]
    if any(comp) or not all(inside) or sum(plate) != len(inside):
        print('plane %s: %d of %d patch dots, %d in all' % (c, sum(inside), len(inside), sum(plate))); bad = 1
sys.exit(bad)
PY
done <<'CASES'
8|Light Cyan|0|128|-|None
8|Light Magenta|1|128|-|None
8|Hexachrome Orange|-1|0|e5|None
4|Light Cyan|0|128|-|None
8|Light Magenta|1|128|-|RLE
8|Hexachrome Orange|-1|0|e5|LZW
CASES
exit $fail
