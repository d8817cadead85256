#!/usr/bin/env bash
# Named colours of a PostScript job print through their spot channels: the
# inks of a job with two Separation colours (fills at 100, 50 and 30 %, a
# DeviceN fill of both, an image in a Separation space, process fills beside
# and under them) equal a reference computed from Ghostscript's tiffsep plates
# of the same job: the process plates, plus each spot plate through the spot
# list's colour of its name (Quill Red: 100 % cyan and 100 % black, unlike
# its alternate) or, for a name the list does not hold (Quill Green), through
# its alternate CMYK. A job without named colours prints the inks of
# Ghostscript's CMYK raster of it.
set -euo pipefail
RIPCHECK="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail=0
source "$(dirname "$0")/../jobscripts.sh"

qm_plain_inks_folder "$WORK/prog"
printf '%s\r\n' 'Spot Color File Version 1' \
  '"Quill Red", 10000, 0, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' >"$WORK/prog/qmarch.spt"

# Alternates of whole ink amounts: a tint t is t of each ink of the alternate.
cat >"$WORK/spots.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 96
%%EndComments
<< /PageSize [144 96] >> setpagedevice
/red [/Separation (Quill Red) /DeviceCMYK { 0 exch dup 0 }] def
/green [/Separation (Quill Green) /DeviceCMYK { dup 0 exch 0 }] def
0.2 0.1 0 0.3 setcmykcolor 0 0 144 12 rectfill
red setcolorspace
1 setcolor 0 12 24 24 rectfill 0.5 setcolor 24 12 24 24 rectfill 0.3 setcolor 48 12 24 24 rectfill
green setcolorspace
1 setcolor 72 12 24 24 rectfill 0.5 setcolor 96 12 24 24 rectfill 0.3 setcolor 120 12 24 24 rectfill
[/DeviceN [(Quill Red) (Quill Green)] /DeviceCMYK { 2 copy 0 4 1 roll add 1 min 0 }] setcolorspace
0.7 0.2 setcolor 0 36 36 24 rectfill 0.1 0.9 setcolor 36 36 36 24 rectfill
red setcolorspace gsave 72 36 translate 72 24 scale
<< /ImageType 1 /Width 8 /Height 2 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [8 0 0 2 0 0]
   /DataSource <00204080a0c0e0ff ff806040200a0500> >> image grestore
0.1 0.6 0 0 setcmykcolor 0 60 144 36 rectfill
green setcolorspace 0.6 setcolor 36 66 72 24 rectfill
showpage
PS
# tiffsep_raws JOB PREFIX: tiffsep's plates of JOB as $WORK/PREFIX$plate.raw
tiffsep_raws() {
  gs -q -dSAFER -sDEVICE=tiffsep -r72 -dMaxBitmap=0 -dBandHeight=16 -o "$WORK/$2sep.tif" "$1" >/dev/null 2>&1
  for plate in Cyan Magenta Yellow Black "Quill Red" "Quill Green"; do
    tifftopnm "$WORK/$2sep($plate).tif" >"$WORK/$2$plate.pgm" 2>/dev/null
    qm_raster "$WORK/$2$plate.pgm" >"$WORK/$2$plate.raw"
  done
}
# merged_inks PAM PREFIX: PAM holds tiffsep's process plates plus each spot
# plate through its colour (Quill Red the list's, Quill Green its alternate)
merged_inks() {
  python3 - "$WORK" "$1" "$2" <<'PY'
import sys
work, pam, prefix = sys.argv[1:4]
def pgm(name):  # the plate as qm_raster gives it, in ink sense
    head, data = open(f'{work}/{prefix}{name}.raw', 'rb').read().split(b'\n', 1)
    width, height = map(int, head.split())
    return width, height, [255 - v for v in data]
plates = {n: pgm(n) for n in ['Cyan', 'Magenta', 'Yellow', 'Black', 'Quill Red', 'Quill Green']}
width, height, _ = plates['Cyan']
data = open(f'{work}/{pam}', 'rb').read()
end = data.index(b'ENDHDR\n') + 7
head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
if (int(head[b'WIDTH']), int(head[b'HEIGHT']), int(head[b'DEPTH'])) != (width, height, 4):
    print('size', head, width, height); sys.exit(1)
inks = data[end:]
red = (255, 0, 0, 255)        # the spot list's Quill Red
green = (255, 0, 255, 0)      # Quill Green's alternate
differing = 0
for p in range(width * height):
    r, g = plates['Quill Red'][2][p], plates['Quill Green'][2][p]
    for c, name in enumerate(['Cyan', 'Magenta', 'Yellow', 'Black']):
        want = min(255, plates[name][2][p] + (r * red[c] + 127) // 255 + (g * green[c] + 127) // 255)
        if inks[p * 4 + c] != want:
            if differing < 5: print('pixel', p % width, p // width, 'ink', c, inks[p * 4 + c], 'want', want)
            differing += 1
# the full Quill Red fill is cyan and black only
p = (96 - 24) * width + 12
print('full red', list(inks[p * 4:p * 4 + 4]))
sys.exit(1 if differing or list(inks[p * 4:p * 4 + 4]) != [255, 0, 0, 255] else 0)
PY
}
tiffsep_raws "$WORK/spots.ps" ""

if ! wine "$RIPCHECK" render --stage inks --band-height 16 --folder "$WORK/prog" "$WORK/spots.ps" "$WORK/inks.pam" \
  2>"$WORK/err.txt"; then
  bad "the job with named colours: ripcheck failed"
  cat "$WORK/err.txt"
else
  merged_inks inks.pam "" && ok "named colours print through their spot channels as tiffsep separates them" ||
  bad "named colours print through their spot channels as tiffsep separates them"
fi

# A PDF job made by Ghostscript's PDF writer from a PostScript job with the
# same named colours (tints the writer keeps exactly) prints as tiffsep
# separates it, its spots through the spot list as the PostScript job's
# are (it is rendered as separation files: the band device's rounding of
# the PostScript job's eighths is a level above tiffsep's).
sed -e 's/0.2 0.1 0 0.3 setcmykcolor/0.25 0.125 0 0.375 setcmykcolor/; s/0.3 setcolor/0.25 setcolor/g' \
  -e 's/0.7 0.2 setcolor/0.75 0.25 setcolor/; s/0.1 0.9 setcolor/0.125 0.875 setcolor/' \
  -e 's/0.1 0.6 0 0 setcmykcolor/0.125 0.625 0 0 setcmykcolor/; s/0.6 setcolor/0.625 setcolor/' \
  "$WORK/spots.ps" >"$WORK/exact.ps"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/exact.pdf" "$WORK/exact.ps" >/dev/null 2>&1
if wine "$RIPCHECK" render --stage inks --band-height 16 --folder "$WORK/prog" "$WORK/exact.ps" "$WORK/exact_ps.pam" \
  2>"$WORK/err.txt" &&
  wine "$RIPCHECK" render --stage inks --band-height 16 --folder "$WORK/prog" "$WORK/exact.pdf" "$WORK/exact_pdf.pam" \
    2>>"$WORK/err.txt"; then
  # the full Quill Red fill (upper left) is the spot list's cyan and black
  full_red=$(python3 -c "
d = open('$WORK/exact_pdf.pam', 'rb').read(); d = d[d.index(b'ENDHDR\n') + 7:]; p = (96 - 24) * 144 + 12
print(*d[p * 4:p * 4 + 4])")
  tiffsep_raws "$WORK/exact.pdf" pdf_
  if merged_inks exact_pdf.pam pdf_ && [ "$full_red" = "255 0 0 255" ]; then
    ok "a PDF job's named colours print as tiffsep separates them, through the spot list"
  else
    bad "a PDF job's named colours print as tiffsep separates them, through the spot list (full red: $full_red)"
  fi
else
  bad "the PDF job with named colours: ripcheck failed"
  cat "$WORK/err.txt"
fi

# ripcheck separations: every separation the interpreter reported equals
# tiffsep's plate of its name byte for byte, and inks.pam the inks above;
# a job of six spot colours, more than the band's spot channels, is
# rendered as separation files: all six are tiffsep's plates.
mkdir -p "$WORK/seps"
if wine "$RIPCHECK" separations --band-height 16 --folder "$WORK/prog" "$WORK/spots.ps" "$WORK/seps" 2>"$WORK/err.txt"; then
  qm_same_plates "$WORK/seps" spots "$WORK/sep" Cyan Magenta Yellow Black "Quill Red" "Quill Green" &&
    ok "ripcheck separations: the separations are tiffsep's plates" ||
    bad "ripcheck separations: the separations are tiffsep's plates"
  if cmp -s "$WORK/seps/inks.pam" "$WORK/inks.pam"; then ok "ripcheck separations: inks.pam holds the merged inks"
  else bad "ripcheck separations: inks.pam holds the merged inks"; fi
else
  bad "ripcheck separations failed"
  cat "$WORK/err.txt"
fi
{
  printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 144 48' '%%EndComments' '<< /PageSize [144 48] >> setpagedevice'
  for i in 1 2 3 4 5 6; do
    printf '[/Separation (Spot %d) /DeviceCMYK { dup 0.%d mul exch dup 0.5 mul exch 0 }] setcolorspace\n' $i $i
    printf '0.%d setcolor %d 0 24 48 rectfill\n' $((10 - i)) $((24 * i - 24))
  done
  echo showpage
} >"$WORK/six.ps"
gs -q -dSAFER -sDEVICE=tiffsep -r72 -dMaxBitmap=0 -dBandHeight=16 -o "$WORK/six.tif" "$WORK/six.ps" >/dev/null 2>&1
mkdir -p "$WORK/six"
if wine "$RIPCHECK" separations --band-height 16 --folder "$WORK/prog" "$WORK/six.ps" "$WORK/six" 2>"$WORK/err.txt"; then
  qm_same_plates "$WORK/six" six "$WORK/six" "Spot 1" "Spot 2" "Spot 3" "Spot 4" "Spot 5" "Spot 6" &&
    ok "six spot colours: all six are separated as tiffsep separates them" ||
    bad "six spot colours: all six are separated as tiffsep separates them"
else
  bad "ripcheck separations of six spot colours failed"
  cat "$WORK/err.txt"
fi

# The fifth and sixth of six spot colours have no spot channel: defined in
# the spot list, they print through its colours all the same, as they do in
# a job where they are the only two (and have channels of their own).
mkdir -p "$WORK/prog6"
cp "$WORK/prog/qmmarlo.ini" "$WORK/prog6/"
printf '%s\r\n' 'Spot Color File Version 1' \
  '"Spot 5", 0, 0, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' \
  '"Spot 6", 0, 10000, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' >"$WORK/prog6/qmarch.spt"
grep -v -e '(Spot [1-4])' -e '^0\.[6-9] setcolor' "$WORK/six.ps" >"$WORK/two.ps"
render_six_two() { # SUFFIX: the inks of six$SUFFIX.ps and two$SUFFIX.ps with the two spot colours listed
  wine "$RIPCHECK" render --stage inks --band-height 16 --folder "$WORK/prog6" "$WORK/six$1.ps" "$WORK/six$1.pam" \
    2>"$WORK/err.txt" &&
    wine "$RIPCHECK" render --stage inks --band-height 16 --folder "$WORK/prog6" "$WORK/two$1.ps" "$WORK/two$1.pam" \
      2>>"$WORK/err.txt"
}
if render_six_two ""; then
  python3 - "$WORK" <<'PY' && ok "spot colours beyond the fourth print through the spot list" ||
import sys
work = sys.argv[1]
def inks(name):
    data = open(f'{work}/{name}', 'rb').read()
    return data[data.index(b'ENDHDR\n') + 7:]
six, two = inks('six.pam'), inks('two.pam')
# stripes 5 and 6: x 96..143 of every row, 4 inks a pixel
same = all(six[(y * 144 + 96) * 4:(y * 144 + 144) * 4] == two[(y * 144 + 96) * 4:(y * 144 + 144) * 4] for y in range(48))
p5, p6 = (24 * 144 + 108) * 4, (24 * 144 + 132) * 4
print('spot 5', list(six[p5:p5 + 4]), 'spot 6', list(six[p6:p6 + 4]))
sys.exit(0 if same and six[p5:p5 + 4] == bytes([0, 0, 0, 127]) and six[p6 + 1] == 102 and six[p6 + 3] == 51 else 1)
PY
  bad "spot colours beyond the fourth print through the spot list"
else
  bad "the jobs of six and two spot colours: ripcheck failed"
  cat "$WORK/err.txt"
fi
# DeviceN colours of those two (one beside a process ink) print as they do
# where the two have channels, byte for byte, not through the job's all-cyan
# alternate.
dn='[/DeviceN [(Spot 5) (Spot 6)] /DeviceCMYK { pop pop 1 0 0 0 }] setcolorspace 0.5 0.75 setcolor 96 0 48 24 rectfill
[/DeviceN [/Magenta (Spot 6) /None] /DeviceCMYK { pop pop pop 1 0 0 0 }] setcolorspace 0.3 0.6 1 setcolor 96 24 24 24 rectfill'
for job in six two; do awk -v dn="$dn" '/^showpage/ { print dn } { print }' "$WORK/$job.ps" >"$WORK/${job}_dn.ps"; done
if render_six_two _dn; then
  python3 - "$WORK" <<'PY' && ok "DeviceN colours without channels print through the spot list" ||
import sys
work = sys.argv[1]
def inks(name):
    data = open(f'{work}/{name}', 'rb').read()
    return data[data.index(b'ENDHDR\n') + 7:]
six, two = inks('six_dn.pam'), inks('two_dn.pam')
at = [(y * 144 + x) * 4 + c for y in range(48) for x in range(96, 144) for c in range(4)]
most = max(abs(six[i] - two[i]) for i in at)
both, process = (36 * 144 + 120) * 4, (12 * 144 + 108) * 4
print('most apart', most, 'both', list(six[both:both + 4]), list(two[both:both + 4]),
      'with magenta', list(six[process:process + 4]), list(two[process:process + 4]))
# with channels: Spot 5 at 50 % and Spot 6 at 75 %: K 127 + 96, M 191; magenta 30 % and Spot 6 at 60 %
sys.exit(0 if most == 0 and two[both:both + 4] == bytes([0, 191, 0, 223]) and
         two[process:process + 4] == bytes([0, 229, 0, 77]) and six[both] == six[process] == 0 else 1)
PY
  bad "DeviceN colours without channels print through the spot list"
else
  bad "the DeviceN jobs of six and two spot colours: ripcheck failed"
  cat "$WORK/err.txt"
fi
# An antialiased run has no spot channels: its named colours print through
# the spot list too.
mkdir -p "$WORK/prog_aa"
cp "$WORK/prog6/qmarch.spt" "$WORK/prog_aa/"
{ cat "$WORK/prog/qmmarlo.ini"; printf '%s\r\n' '[JAWS]' 'Antialias=1' 'AntialiasSamples=2'; } >"$WORK/prog_aa/qmmarlo.ini"
if wine "$RIPCHECK" render --stage inks --folder "$WORK/prog_aa" "$WORK/two.ps" "$WORK/two_aa.pam" 2>"$WORK/err.txt"; then
  centres=$(python3 -c "
d = open('$WORK/two_aa.pam', 'rb').read(); d = d[d.index(b'ENDHDR\n') + 7:]
print(*[v for x in (108, 132) for v in d[(24 * 144 + x) * 4:(24 * 144 + x) * 4 + 4]])")
  [ "$centres" = "0 0 0 127 0 102 0 51" ] && ok "an antialiased run prints named colours through the spot list" ||
    bad "an antialiased run prints named colours through the spot list ($centres)"
else
  bad "the antialiased run: ripcheck failed"
  cat "$WORK/err.txt"
fi

# An RGB run prints a listed colour through its display colour (each of R,
# G and B: 255 less the tint's share of what the colour takes from white), a
# DeviceN of listed colours through the sum of what each takes, and
# a listed colour without a display colour through the job's alternate. A grey
# run prints a listed colour's inks as the interpreter greys them.
mkdir -p "$WORK/prog_rgb"
cp "$WORK/prog/qmmarlo.ini" "$WORK/prog_rgb/"
printf '%s\r\n' 'Spot Color File Version 1' \
  '"Quill Red", 10000, 0, 0, 10000, 0, 0, 0, 0, 0, 200, 30, 40, 0, 0, 0, 0' \
  '"Quill Blue", 0, 0, 0, 5000, 0, 0, 0, 0, 0, 20, 60, 220, 0, 0, 0, 0' \
  '"Quill Dark", 0, 0, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' >"$WORK/prog_rgb/qmarch.spt"
cat >"$WORK/rgb.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 48
%%EndComments
<< /PageSize [144 48] >> setpagedevice
[/Separation (Quill Red) /DeviceCMYK { 0 exch dup 0 }] setcolorspace 1 setcolor 0 0 24 48 rectfill
0.5 setcolor 24 0 24 48 rectfill
[/Separation (Quill Dark) /DeviceCMYK { 0 0 3 -1 roll 0 }] setcolorspace 1 setcolor 48 0 24 48 rectfill
[/DeviceN [(Quill Red) (Quill Blue)] /DeviceCMYK { pop pop 1 0 0 0 }] setcolorspace 0.5 0.75 setcolor 72 0 24 48 rectfill
[/Separation (Quill Blue) /DeviceCMYK { 0 0 0 4 -1 roll }] setcolorspace 0.6 setcolor 96 0 24 48 rectfill
showpage
PS
sed -e 's/^\[.*(Quill Red).*setcolorspace 1 setcolor/1 0 0 1 setcmykcolor/' -e 's/^0.5 setcolor/127 255 div 0 0 2 index setcmykcolor/' \
  "$WORK/rgb.ps" >"$WORK/grey_inks.ps"
if wine "$RIPCHECK" render --colors rgb --folder "$WORK/prog_rgb" "$WORK/rgb.ps" "$WORK/rgb.pam" 2>"$WORK/err.txt" &&
  wine "$RIPCHECK" render --colors rgb --folder "$WORK/prog" "$WORK/rgb.ps" "$WORK/rgb_alt.pam" 2>>"$WORK/err.txt" &&
  wine "$RIPCHECK" render --colors gray --folder "$WORK/prog_rgb" "$WORK/rgb.ps" "$WORK/grey.pam" 2>>"$WORK/err.txt" &&
  wine "$RIPCHECK" render --colors gray --folder "$WORK/prog_rgb" "$WORK/grey_inks.ps" "$WORK/grey_inks.pam" \
    2>>"$WORK/err.txt"; then
  python3 - "$WORK" <<'PY' && ok "RGB and grey runs print listed named colours through the spot list" ||
import sys
work = sys.argv[1]
def pixels(name, depth, x):
    data = open(f'{work}/{name}', 'rb').read()
    data = data[data.index(b'ENDHDR\n') + 7:]
    return [data[(24 * 144 + x) * depth + c] for c in range(depth)]
def takes(tint, display):  # what a colour takes from white at a tint byte
    return [(tint * (255 - d) + 127) // 255 for d in display]
red, blue = (200, 30, 40), (20, 60, 220)
want = {12: red, 36: [255 - a for a in takes(127, red)], 60: pixels('rgb_alt.pam', 3, 60),
        84: [max(0, 255 - a - b) for a, b in zip(takes(127, red), takes(191, blue))],
        108: [255 - a for a in takes(153, blue)]}
allowed = {12: 0, 36: 0, 60: 0, 84: 0, 108: 0}
bad = 0
for x, colour in want.items():
    got = pixels('rgb.pam', 3, x)
    print(x, got, list(colour))
    bad += max(abs(g - w) for g, w in zip(got, colour)) > allowed[x]
greys = [pixels(n, 1, x)[0] for n in ('grey.pam', 'grey_inks.pam') for x in (12, 36)]
print('grey', greys)
sys.exit(1 if bad or greys[:2] != greys[2:] or pixels('rgb_alt.pam', 3, 12) == list(red) else 0)
PY
  bad "RGB and grey runs print listed named colours through the spot list"
else
  bad "the RGB and grey runs: ripcheck failed"
  cat "$WORK/err.txt"
fi

# A job without named colours keeps the CMYK bands: its inks are those of
# Ghostscript's CMYK raster of the job.
grep -v -e 'red' -e 'green' -e 'DeviceN' -e 'ImageType' -e 'DataSource' -e 'setcolor ' "$WORK/spots.ps" >"$WORK/process.ps"
gs -q -dSAFER -sDEVICE=tiff32nc -r72 -o "$WORK/process.tif" "$WORK/process.ps"
if wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/process.ps" "$WORK/process.pam" 2>"$WORK/err.txt" &&
  wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/process.tif" "$WORK/raster.pam" 2>>"$WORK/err.txt"; then
  if cmp -s "$WORK/process.pam" "$WORK/raster.pam"; then ok "a job without named colours prints Ghostscript's CMYK"
  else bad "a job without named colours prints Ghostscript's CMYK"; fi
else
  bad "the job without named colours: ripcheck failed"
  cat "$WORK/err.txt"
fi
exit $fail
