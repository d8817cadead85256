#!/usr/bin/env bash
# Pages the band device cannot separate are rendered as separation files and
# printed as a plate job. A PostScript job of six spot colours (Separation
# fills at 100, 50 and 30 %, a DeviceN fill, /All, an image in a Separation
# space, a process fill under a spot) and its PDF from Ghostscript's PDF
# writer: every separation `ripcheck separations` reads back equals tifftopnm
# of Ghostscript's tiffsep plate of the same job byte for byte, and inks.pam
# the process plates plus each spot plate through its spot colour's tint
# curves (the sixth, not in the spot list, through its alternate CMYK).
# Each page of a three-page PostScript job of six spot colours a page is
# that page's tiffsep plates. The messages window's "Spots:" lines are the
# band road's. A spot colour defined by its L*a*b* values prints the same
# inks on both roads: lcms2's of its L*a*b* through the output profile.
# Overprint (setoverprint in PostScript, /OP in the PDF) while CMYKOverprint
# honours it: the plates are tiffsep's, the process ink kept under an
# overprinted spot. On a Marlo L45 with "8 colors" the installed Hexachrome
# Orange and a spot colour with ink 5 print on ink 5. A job that fails in
# the interpreter or is stopped prints nothing, says so, and leaves no file
# in the temporary folder. Arguments: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

mkdir -p "$WORK/tmp"
qm_plain_inks_folder "$WORK/prog" '[JAWS]' "TemporaryDirectory=$(echo "Z:$WORK/tmp" | tr / '\\')" 'CMYKOverprint=1'
# name|C M Y K amounts of the spot list (1/100 %), none: not listed|alternate at full tint
SPOTS='Quill One|10000 0 0 10000|0.5 0 0 1
Quill Two|0 7500 0 2000|0 1 0 0
Quill Three|0 0 10000 0|0 0 1 0
Quill Four|3000 3000 0 0|1 1 0 0
Quill Five|0 0 0 5000|0 0 0 1
Quill Six|none|0.5 0 1 0'
{
  echo 'Spot Color File Version 1'
  while IFS='|' read -r name amounts alternate; do
    [ "$amounts" = none ] || echo "\"$name\", $(echo $amounts | sed 's/ /, /g'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"
  done <<<"$SPOTS"
} | sed 's/$/\r/' >"$WORK/prog/qmarch.spt"

# The job: spot i in the column 24 i - 24 .. 24 i, at 100, 50 and 30 %.
{
  printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 144 96' '%%EndComments' '<< /PageSize [144 96] >> setpagedevice'
  echo '0.2 0.1 0 0.3 setcmykcolor 0 0 144 12 rectfill'
  i=0
  while IFS='|' read -r name amounts alternate; do
    set -- $alternate
    printf '/s%d [/Separation (%s) /DeviceCMYK { dup %s mul exch dup %s mul exch dup %s mul exch %s mul }] def\n' \
      $i "$name" "$1" "$2" "$3" "$4"
    printf 's%d setcolorspace 1 setcolor %d 12 24 16 rectfill 0.5 setcolor %d 28 24 16 rectfill' $i $((24 * i)) $((24 * i))
    printf ' 0.3 setcolor %d 44 24 16 rectfill\n' $((24 * i))
    i=$((i + 1))
  done <<<"$SPOTS"
  cat <<'PS'
[/DeviceN [(Quill One) (Quill Six)] /DeviceCMYK { 2 copy 0 4 1 roll add 1 min 0 }] setcolorspace
0.7 0.2 setcolor 0 60 48 12 rectfill
[/Separation /All /DeviceCMYK { dup dup dup }] setcolorspace 0.4 setcolor 48 60 24 12 rectfill
s2 setcolorspace gsave 72 60 translate 72 12 scale
<< /ImageType 1 /Width 8 /Height 2 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [8 0 0 2 0 0]
   /DataSource <00204080a0c0e0ff ff806040200a0500> >> image grestore
0.1 0.6 0 0 setcmykcolor 0 72 144 24 rectfill
s1 setcolorspace 0.6 setcolor 24 78 96 12 rectfill
showpage
PS
} >"$WORK/six.ps"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/six.pdf" "$WORK/six.ps" >/dev/null 2>&1

# tiffsep JOB BASE [GS-OPTION...]: tiffsep's plates of JOB as $WORK/BASE(NAME).tif
tiffsep() {
  local job="$1" base="$2"
  shift 2
  gs -q -dSAFER -sDEVICE=tiffsep -r72 "$@" -o "$WORK/$base.tif" "$job" >/dev/null 2>&1
}
# separations JOB OUTDIR [FOLDER]: ripcheck separations of JOB
separations() {
  rm -rf "$2"
  mkdir -p "$2"
  wine "$RIPCHECK" separations --folder "${3:-$WORK/prog}" "$1" "$2" </dev/null 2>"$WORK/err.txt" ||
    { cat "$WORK/err.txt"; return 1; }
}
# no_temporary_files WHAT: the temporary folder is empty
no_temporary_files() {
  if [ -n "$(ls -A "$WORK/tmp")" ]; then echo "left in the temporary folder after $1:"; ls "$WORK/tmp"; return 1; fi
}

names=()
while IFS='|' read -r name amounts alternate; do names+=("$name"); done <<<"$SPOTS"
for job in six.ps six.pdf; do
  base="${job%.*}"
  tiffsep "$WORK/$job" "ref_$base"
  if ! separations "$WORK/$job" "$WORK/out_$base"; then
    bad "$job: ripcheck separations failed"; continue
  fi
  qm_same_plates "$WORK/out_$base" "$base" "$WORK/ref_$base" "${names[@]}" &&
    ok "$job: every separation is tiffsep's plate" || bad "$job: every separation is tiffsep's plate"
  for plate in Cyan Magenta Yellow Black "${names[@]}"; do
    tifftopnm "$WORK/ref_$base($plate).tif" >"$WORK/plate.pgm" 2>/dev/null
    qm_raster "$WORK/plate.pgm" >"$WORK/${base}_$plate.raw"
  done
  python3 - "$WORK" "$base" "$SPOTS" <<'PY' && ok "$job: inks.pam is the process plates plus the spots through their tint curves" ||
import sys
work, base, spots = sys.argv[1:4]
def raw(name):  # a plate in ink sense
    head, data = open(f'{work}/{base}_{name}.raw', 'rb').read().split(b'\n', 1)
    width, height = map(int, head.split())
    return width, height, [255 - v for v in data]
process = [raw(n) for n in ['Cyan', 'Magenta', 'Yellow', 'Black']]
width, height, _ = process[0]
curves = []
for line in spots.splitlines():
    name, amounts, alternate = line.split('|')
    # a colour not in the list takes its alternate's amounts
    a = [round(float(v) * 10000) for v in alternate.split()] if amounts == 'none' else [int(v) for v in amounts.split()]
    # curve value of tint j: j a / 10000, half up
    curves.append((raw(name)[2], [[(j * x + 5000) // 10000 for j in range(256)] for x in a]))
data = open(f'{work}/out_{base}/inks.pam', 'rb').read()
end = data.index(b'ENDHDR\n') + 7
inks = data[end:]
if len(inks) != width * height * 4:
    print('inks.pam size', len(inks), width, height); sys.exit(1)
differing = 0
for p in range(width * height):
    for c in range(4):
        want = min(255, process[c][2][p] + sum(curve[c][plate[p]] for plate, curve in curves))
        if inks[p * 4 + c] != want:
            if differing < 5: print('pixel', p % width, p // width, 'ink', c, inks[p * 4 + c], 'want', want)
            differing += 1
# Quill One at 100 % (column 0, y 12..28 from the bottom) is the list's full cyan and black
p = (96 - 20) * width + 12
print('full Quill One', list(inks[p * 4:p * 4 + 4]), 'differing', differing)
sys.exit(1 if differing or list(inks[p * 4:p * 4 + 4]) != [255, 0, 0, 255] else 0)
PY
  bad "$job: inks.pam is the process plates plus the spots through their tint curves"
done
# The messages window names the page's spot colours ("Spots:" lines,
# SpotShowNames) as the band road names them: a job of four spots on the
# band road and the same job overprinting (separation files) show the same
# lines; six spots show all six; SpotShowNames=0 shows none.
spot_lines() { grep '^Spots: ' "$1/messages.txt" || true; }
want=$(printf 'Spots: %s\n' "${names[@]}")
[ "$(spot_lines "$WORK/out_six")" = "$want" ] && ok "six spots: a Spots: line for each" ||
  { bad "six spots: a Spots: line for each"; spot_lines "$WORK/out_six"; }
{ head -n 13 "$WORK/six.ps"; echo showpage; } >"$WORK/four.ps"
sed 's/^<< \/PageSize \[144 96\] >> setpagedevice$/& true setoverprint/' "$WORK/four.ps" >"$WORK/four_op.ps"
if separations "$WORK/four.ps" "$WORK/out_four" && separations "$WORK/four_op.ps" "$WORK/out_four_op" &&
  [ "$(spot_lines "$WORK/out_four")" = "$(printf 'Spots: %s\n' "${names[@]:0:4}")" ] &&
  [ "$(spot_lines "$WORK/out_four_op")" = "$(spot_lines "$WORK/out_four")" ]; then
  ok "separation files show the Spots: lines the band road shows"
else
  bad "separation files show the Spots: lines the band road shows"
  echo band:; spot_lines "$WORK/out_four"; echo separation files:; spot_lines "$WORK/out_four_op"
fi
cp -r "$WORK/prog" "$WORK/prog_quiet"
printf '%s\r\n' '[Misc]' 'SpotShowNames=0' >>"$WORK/prog_quiet/qmmarlo.ini"
if separations "$WORK/six.ps" "$WORK/out_quiet" "$WORK/prog_quiet" && [ -z "$(spot_lines "$WORK/out_quiet")" ]; then
  ok "SpotShowNames=0: no Spots: lines"
else
  bad "SpotShowNames=0: no Spots: lines"; spot_lines "$WORK/out_quiet"
fi
# The second page of a two-page PDF: its own separations only.
cat >"$WORK/pages.ps" <<'PS'
%!PS
<< /PageSize [144 48] >> setpagedevice
[/Separation (Page Spot A) /DeviceCMYK { dup 0.5 mul exch 0 exch 0 exch }] setcolorspace 1 setcolor 0 0 72 48 rectfill
showpage
[/Separation (Page Spot B) /DeviceCMYK { 0 exch 0 0 }] setcolorspace 0.5 setcolor 72 0 72 48 rectfill
showpage
PS
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/pages.pdf" "$WORK/pages.ps" >/dev/null 2>&1
tiffsep "$WORK/pages.pdf" ref_pages -dFirstPage=2 -dLastPage=2
rm -rf "$WORK/out_pages"
mkdir -p "$WORK/out_pages"
if wine "$RIPCHECK" separations --page 2 --folder "$WORK/prog" "$WORK/pages.pdf" "$WORK/out_pages" </dev/null \
  2>"$WORK/err.txt" && qm_same_plates "$WORK/out_pages" pages "$WORK/ref_pages" "Page Spot B"; then
  ok "a PDF's second page is separated as tiffsep separates that page"
else
  bad "a PDF's second page is separated as tiffsep separates that page"; cat "$WORK/err.txt"
fi
# A PostScript job of three pages, six spot colours on each page and each
# page's its own, over a process fill: every page is separated as tiffsep
# separates that page of the job, process plates included.
{
  printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 144 48' '%%Pages: 3' '%%EndComments'
  for page in 1 2 3; do
    echo "%%Page: $page $page"
    echo '<< /PageSize [144 48] >> setpagedevice'
    echo "0.$page 0 0.$((4 - page)) 0.1 setcmykcolor 0 0 144 8 rectfill"
    for spot in 0 1 2 3 4 5; do
      printf '[/Separation (Page %d Spot %d) /DeviceCMYK { dup %s mul exch 0 exch dup 0.3 mul exch 0.1 mul }] setcolorspace\n' \
        $page $spot "0.$((spot + page))"
      printf '%s setcolor %d %d 24 %d rectfill\n' "0.$((9 - spot - page))" $((24 * spot)) $((4 * page)) $((40 - 8 * page))
    done
    echo showpage
  done
  echo '%%EOF'
} >"$WORK/pages3.ps"
tiffsep "$WORK/pages3.ps" "ref_pages3_%d"
for page in 1 2 3; do
  plates=()
  for file in "$WORK/ref_pages3_$page("*").tif"; do
    name="${file##*/ref_pages3_$page(}"; plates+=("${name%).tif}")
  done
  rm -rf "$WORK/out_pages3"
  mkdir -p "$WORK/out_pages3"
  if wine "$RIPCHECK" separations --page $page --folder "$WORK/prog" "$WORK/pages3.ps" "$WORK/out_pages3" </dev/null \
    2>"$WORK/err.txt" && [ ${#plates[@]} = 10 ] &&
    qm_same_plates "$WORK/out_pages3" pages3 "$WORK/ref_pages3_$page" "${plates[@]}"; then
    ok "page $page of a three-page PostScript job is separated as tiffsep separates that page"
  else
    bad "page $page of a three-page PostScript job is separated as tiffsep separates that page"
    echo "tiffsep plates: ${plates[*]}"; cat "$WORK/err.txt"
  fi
done
# A PDF colour named with characters a file name cannot hold as they stand:
# its separation is found under the name the device gives its file.
printf '%s\n' '%!PS' '<< /PageSize [72 48] >> setpagedevice' \
  '[/Separation (Quill 50%/R\351d:) /DeviceCMYK { 0 exch dup 0 }] setcolorspace 0.5 setcolor 0 0 36 48 rectfill' \
  'showpage' >"$WORK/odd.ps"
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/odd.pdf" "$WORK/odd.ps" >/dev/null 2>&1
tiffsep "$WORK/odd.pdf" ref_odd
if separations "$WORK/odd.pdf" "$WORK/out_odd" && qm_same_plates "$WORK/out_odd" odd "$WORK/ref_odd" "Quill 50%25%2FR%E9d%3A"; then
  ok "a colour whose name a file name cannot hold is separated as tiffsep separates it"
else
  bad "a colour whose name a file name cannot hold is separated as tiffsep separates it"; ls "$WORK/out_odd" "$WORK"/ref_odd*
fi
# The job's scale and turn are the device's: scaled to 200 % the page's inks
# are those of the page rendered at twice the resolution, turned by 90
# degrees those of the page turned as the band road turns it (within a
# level at a few pixels: Ghostscript's own rendering of the turned page).
if wine "$RIPCHECK" render --stage inks --scale 20000 --folder "$WORK/prog" "$WORK/six.ps" "$WORK/scaled.pam" \
  </dev/null 2>"$WORK/err.txt" &&
  wine "$RIPCHECK" render --stage inks --dpi 144 --folder "$WORK/prog" "$WORK/six.ps" "$WORK/dpi144.pam" \
    </dev/null 2>>"$WORK/err.txt" &&
  wine "$RIPCHECK" render --stage inks --rotation 90 --folder "$WORK/prog" "$WORK/six.ps" "$WORK/turned.pam" \
    </dev/null 2>>"$WORK/err.txt"; then
  cmp -s "$WORK/scaled.pam" "$WORK/dpi144.pam" && ok "a scaled job's separations are rendered at its scale" ||
    bad "a scaled job's separations are rendered at its scale"
  python3 - "$WORK" <<'PY' && ok "a turned job's separations are turned" || bad "a turned job's separations are turned"
import sys
def pam(name):
    d = open(f'{sys.argv[1]}/{name}', 'rb').read()
    e = d.index(b'ENDHDR\n') + 7
    h = dict(l.split(b' ', 1) for l in d[:e].split(b'\n')[1:-2])
    return int(h[b'WIDTH']), int(h[b'HEIGHT']), d[e:]
w, h, upright = pam('out_six/inks.pam')
tw, th, turned = pam('turned.pam')
def px(data, width, x, y): return data[(y * width + x) * 4:(y * width + x) * 4 + 4]
# (Ghostscript renders a few tints of the turned page a level apart)
apart = [max(abs(a - b) for a, b in zip(px(turned, tw, y, w - 1 - x), px(upright, w, x, y)))
         for y in range(h) for x in range(w)] if (tw, th) == (h, w) else [255]
print('turned', (tw, th), 'pixels apart', sum(1 for a in apart if a), 'most', max(apart))
sys.exit(0 if max(apart) <= 1 and sum(1 for a in apart if a) <= w * h // 20 else 1)
PY
else
  bad "the scaled and turned jobs: ripcheck failed"; cat "$WORK/err.txt"
fi
no_temporary_files "the prints" && ok "the separation and plate files are gone after the print" ||
  bad "the separation and plate files are gone after the print"

# Overprint: magenta under a cyan fill and a spot that overprint, a spot
# that knocks out beside them.
cat >"$WORK/op.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 48
%%EndComments
<< /PageSize [144 48] >> setpagedevice
0 1 0 0 setcmykcolor 0 0 144 48 rectfill
true setoverprint
1 0 0 0 setcmykcolor 0 0 48 24 rectfill
[/Separation (Quill One) /DeviceCMYK { dup 0.5 mul exch 0 exch 0 exch }] setcolorspace 1 setcolor 48 0 48 48 rectfill
false setoverprint
[/Separation (Quill Two) /DeviceCMYK { 0 exch 0 0 }] setcolorspace 0.5 setcolor 96 0 48 48 rectfill
showpage
PS
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/op.pdf" "$WORK/op.ps" >/dev/null 2>&1
for job in op.ps op.pdf; do
  base="${job%.*}"
  tiffsep "$WORK/$job" "ref_$base"
  if ! separations "$WORK/$job" "$WORK/out_$base"; then
    bad "$job: ripcheck separations of the overprinting job failed"; continue
  fi
  # the magenta plate keeps its ink under the overprinted spot (x 72)
  kept=$(python3 -c "
d = open('$WORK/out_$base/$base(Magenta).pgm', 'rb').read().split(b'\n', 3)[3]; print(255 - d[24 * 144 + 72])")
  qm_same_plates "$WORK/out_$base" "$base" "$WORK/ref_$base" "Quill One" "Quill Two" && [ "$kept" = 255 ] &&
    ok "$job: overprint separates as tiffsep separates it (magenta under the spot $kept)" ||
    bad "$job: overprint separates as tiffsep separates it (magenta under the spot $kept)"
done
# With CMYKOverprint off the PDF's objects knock out, as tiffsep's with overprint disabled.
qm_plain_inks_folder "$WORK/prog_ko" '[JAWS]' "TemporaryDirectory=$(echo "Z:$WORK/tmp" | tr / '\\')" 'CMYKOverprint=0'
cp "$WORK/prog/qmarch.spt" "$WORK/prog_ko/"
tiffsep "$WORK/op.pdf" ref_ko -sOverprint=disable
if separations "$WORK/op.pdf" "$WORK/out_ko" "$WORK/prog_ko"; then
  qm_same_plates "$WORK/out_ko" op "$WORK/ref_ko" "Quill One" "Quill Two" &&
    ok "op.pdf without CMYKOverprint knocks out as tiffsep does with overprint disabled" ||
    bad "op.pdf without CMYKOverprint knocks out as tiffsep does with overprint disabled"
else
  bad "op.pdf without CMYKOverprint: ripcheck separations failed"
fi

# BlackOverprint and TextOverprint (PostScript): black fills, strokes and a
# grey fill (left), and black text (right), over magenta, printed as tiffsep
# prints the job with overprint asked for around exactly those objects.
cat >"$WORK/black.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 48
%%EndComments
<< /PageSize [144 48] >> setpagedevice
0 1 0 0.2 setcmykcolor 0 0 144 48 rectfill
%FILL 0 0 0 1 setcmykcolor 4 4 20 40 rectfill
%FILL 8 setlinewidth 30 4 moveto 30 44 lineto stroke
%GREY 0.4 setgray 40 4 16 40 rectfill
0.5 0 0 1 setcmykcolor 58 4 12 40 rectfill
%TEXT 0 0 0 0.8 setcmykcolor /Helvetica-Bold findfont 30 scalefont setfont 72 10 moveto (MW) show
showpage
PS
# reference OBJECTS...: the job with overprint around the named kinds of object
reference() {
  local kinds="$*" line kind
  while IFS= read -r line; do
    case "$line" in
      %FILL*|%GREY*|%TEXT*)
        kind="${line:1:4}"; line="${line:6}"
        [ "$kind" = GREY ] && line="${line/0.4 setgray/0 0 0 0.6 setcmykcolor}"
        case " $kinds " in *" $kind "*) echo "true setoverprint 1 .setoverprintmode $line false setoverprint 0 .setoverprintmode" ;;
          *) echo "$line" ;; esac ;;
      *) echo "$line" ;;
    esac
  done <"$WORK/black.ps"
}
sed 's/^%\(FILL\|GREY\|TEXT\) //' "$WORK/black.ps" >"$WORK/black_job.ps"
reference FILL GREY TEXT >"$WORK/black_all.ps"
reference TEXT >"$WORK/black_text.ps"
while IFS='|' read -r setting ref what; do
  qm_plain_inks_folder "$WORK/prog_$setting" '[JAWS]' "TemporaryDirectory=$(echo "Z:$WORK/tmp" | tr / '\\')" \
    'CMYKOverprint=0' "$setting=1"
  tiffsep "$WORK/$ref.ps" "ref_$setting"
  if separations "$WORK/black_job.ps" "$WORK/out_$setting" "$WORK/prog_$setting"; then
    kept=$(python3 -c "
d = open('$WORK/out_$setting/black_job(Magenta).pgm', 'rb').read().split(b'\n', 3)[3]
print(*[255 - d[24 * 144 + x] for x in (12, 48, 100)])")
    qm_same_plates "$WORK/out_$setting" black_job "$WORK/ref_$setting" && no_temporary_files "$setting" &&
      ok "$setting: $what overprint as tiffsep prints them overprinting (magenta under fill, grey, text: $kept)" ||
      bad "$setting: $what overprint as tiffsep prints them overprinting (magenta under fill, grey, text: $kept)"
  else
    bad "$setting: ripcheck separations failed"
  fi
done <<'CASES'
BlackOverprint|black_all|black fills, strokes, grey and text
TextOverprint|black_text|black text alone
CASES

# A job that fails in the interpreter (an error after its spots: its error
# line is the message, as in any pass), and a job stopped while it renders:
# nothing prints, nothing is left behind.
sed 's/^showpage/nosuchoperator showpage/' "$WORK/six.ps" >"$WORK/broken.ps"
if wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/broken.ps" "$WORK/broken.pam" </dev/null \
  2>"$WORK/err.txt"; then
  bad "a failing job prints nothing"
elif grep -q "Error: undefined; OffendingCommand: nosuchoperator" "$WORK/err.txt" && no_temporary_files "the failed job"; then
  ok "a job that fails in the interpreter is reported, prints nothing and leaves no file"
else
  bad "a job that fails in the interpreter is reported, prints nothing and leaves no file"; cat "$WORK/err.txt"
fi
{
  grep -v '^showpage' "$WORK/six.ps"
  echo '0 1 3000000 { pop s0 setcolorspace 0.5 setcolor 0 0 144 96 rectfill } for showpage'
} >"$WORK/long.ps"
started=$(date +%s)
wine "$RIPCHECK" render --stage inks --stop-after 1500 --folder "$WORK/prog" "$WORK/long.ps" "$WORK/long.pam" \
  </dev/null 2>"$WORK/err.txt" || true
took=$(($(date +%s) - started))
if [ ! -s "$WORK/long.pam" ] && [ "$took" -lt 120 ] && no_temporary_files "the stopped job"; then
  ok "a stopped job prints nothing and leaves no file (${took} s)"
else
  bad "a stopped job prints nothing and leaves no file (${took} s)"; tail -5 "$WORK/err.txt"
fi

# A Marlo L45 with "8 colors": the installed Hexachrome Orange (ink 5) and a
# spot colour of cyan and ink 5 print on ink 5 (inks 5-8 make the job take
# separation files).
qm_first_start_folder "$WORK/l45" "$RIPCHECK"
# A spot colour of the list defined by its L*a*b* values (no inks; the
# file's L*a*b* switch on) prints them through the CMYK output profile on
# this road as on the band road: a job of it alone (band road) and the same
# job overprinting (separation files) print the same inks, and full tint is
# lcms2's colour of its L*a*b* through the profile (within a level).
ICC=/usr/share/color/icc/ghostscript
mkdir -p "$WORK/labprog/profile/output"
cp "$ICC/default_cmyk.icc" "$ICC/srgb.icc" "$WORK/labprog/profile/output/"
qm_plain_inks_folder "$WORK/labprog" '[JAWS]' "TemporaryDirectory=$(echo "Z:$WORK/tmp" | tr / '\\')" 'CMYKOverprint=1'
sed -i 's/^ColorBlind=0\r$/ColorBlind=1\r\nICCProfileOut_CMYK="default_cmyk.icc" 4 1\r\nICCProfileOut_RGB="srgb.icc" 4 1\r/' \
  "$WORK/labprog/qmmarlo.ini"
printf '%s\r\n' 'Spot Color File Version 1' \
  '"Quill Lab", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5000, 4000, -3000, 1' >"$WORK/labprog/qmarch.spt"
printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 72 48' '%%EndComments' '<< /PageSize [72 48] >> setpagedevice' \
  '[/Separation (Quill Lab) /DeviceCMYK { dup 0 0 }] setcolorspace 1 setcolor 0 0 36 48 rectfill' \
  '0.5 setcolor 36 0 36 48 rectfill showpage' >"$WORK/lab.ps"
sed 's/^<< \/PageSize \[72 48\] >> setpagedevice$/& true setoverprint/' "$WORK/lab.ps" >"$WORK/lab_op.ps"
python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('<3H', (int(50*255*0.01*2570)+5)//10, 40*257+32896, -30*257+32896))" >"$WORK/lab16.raw"
if separations "$WORK/lab.ps" "$WORK/out_lab" "$WORK/labprog" && separations "$WORK/lab_op.ps" "$WORK/out_lab_op" "$WORK/labprog" &&
  [ -f "$WORK/out_lab_op/lab_op(Quill Lab).pgm" ]; then
  for intent in 0 1 3; do
    "$QM_BUILD_DIR/tests/tools/cmsref/cmsref" transform "$WORK/lab16.raw" "$WORK/labref$intent.raw" lab16 cmyk8 \
      "$QM_BUILD_DIR/tests/fixtures/cms/pslabpcs.icm" $intent "$WORK/labprog/profile/output/default_cmyk.icc" $intent
  done
  python3 - "$WORK" <<'PY' && ok "an L*a*b* spot colour prints the band road's inks, its L*a*b* through the output profile" ||
import sys
work = sys.argv[1]
def inks(name):
    data = open(f'{work}/{name}/inks.pam', 'rb').read()
    return data[data.index(b'ENDHDR\n') + 7:]
band, separated = inks('out_lab'), inks('out_lab_op')
full = list(band[(24 * 72 + 18) * 4:(24 * 72 + 18) * 4 + 4])
refs = {i: list(open(f'{work}/labref{i}.raw', 'rb').read()) for i in (0, 1, 3)}
near = [i for i, r in refs.items() if max(abs(a - b) for a, b in zip(full, r)) <= 1]
print('full tint', full, 'half', list(band[(24 * 72 + 54) * 4:(24 * 72 + 54) * 4 + 4]), 'lcms2', refs, 'within a level:', near)
sys.exit(0 if band == separated and any(full) and near else 1)
PY
  bad "an L*a*b* spot colour prints the band road's inks, its L*a*b* through the output profile"
else
  bad "an L*a*b* spot colour prints through separation files"
fi
qm_write_marlo_l45_list "$WORK/l45"
qm_set_ini "$WORK/l45/qmmarlo.ini" MarloL45Selections "180 x 180 single dot,Normal dot,Off,8 colors,0,0,0,0,0"
qm_set_ini "$WORK/l45/qmmarlo.ini" LayoutResolution "180 180"
printf '%s\r\n' 'Spot Color File Version 1' \
  '"Quill Orange", 10000, 0, 0, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0' >"$WORK/l45/qmarch.spt"
cat >"$WORK/extra.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 144 72
%%EndComments
<< /PageSize [144 72] >> setpagedevice
[/Separation (Hexachrome Orange) /DeviceCMYK { 0 exch dup 0 }] setcolorspace 1 setcolor 8 8 40 56 rectfill
[/Separation (Quill Orange) /DeviceCMYK { 0 exch dup 0 }] setcolorspace 1 setcolor 96 8 40 56 rectfill
showpage
PS
if qm_print_planes "$WORK/l45" "$WORK/extra.ps" extra; then
  python3 - "$WORK" "$(dirname "$0")" <<'PY' && ok "on 8 inks Hexachrome Orange and a spot colour's ink 5 print on ink 5" ||
import sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from ordered_dither import pnm
w, h, e5 = pnm(f'{work}/extra_e5.pbm')
_, _, c = pnm(f'{work}/extra_c.pbm')
# 180 dpi: the patches at x 20..120 and 240..340, y 20..160 from the top
def inside(x, y, x0): return x0 + 4 <= x < x0 + 96 and 24 <= y < 156
def outside(x, y): return not (16 <= y < 164 and (16 <= x < 124 or 236 <= x < 344))
orange = sum(e5[y * w + x] for y in range(h) for x in range(w) if inside(x, y, 20))
mixed = sum(e5[y * w + x] for y in range(h) for x in range(w) if inside(x, y, 240))
cyan = sum(c[y * w + x] for y in range(h) for x in range(w) if inside(x, y, 240))
stray = sum(e5[y * w + x] + c[y * w + x] for y in range(h) for x in range(w) if outside(x, y))
cyan_orange = sum(c[y * w + x] for y in range(h) for x in range(w) if inside(x, y, 20))
area = 92 * 132
print('ink 5 dots', orange, mixed, 'cyan', cyan, cyan_orange, 'stray', stray, 'of', area)
sys.exit(0 if orange == area and mixed == area and cyan == area and cyan_orange == 0 and stray == 0 else 1)
PY
  bad "on 8 inks Hexachrome Orange and a spot colour's ink 5 print on ink 5"
else
  bad "the 8-ink print failed"
fi
exit $fail
