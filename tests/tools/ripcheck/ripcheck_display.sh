#!/usr/bin/env bash
# The Display command in the real program (`ripcheck display`, first-start
# settings, the folder's Bitmaps folder made as an installation has it):
# - 8-bit grey, RGB and CMYK TIFF (ImageMagick) and PostScript jobs are
#   rendered into a cache file that ImageMagick decodes to exactly the bitmap
#   slot 0 shows (--bitmap, GetDIBits);
# - a second display finds the cache file and does not render; a source
#   changed since is rendered again;
# - a three-page job written by Ghostscript (PostScript: every page rendered
#   in one run, each into a cache file of its own; PDF: the page asked for)
#   equals Ghostscript's rendering of each page, pixel for pixel, also when
#   the page arrows of the real window step through the pages;
# - a BMP job's bitmap is ImageMagick's decoding of it;
# - grey TIFF jobs of 1, 4, 8 and 16 bits (black or white is zero), 16-bit
#   RGB and palette images are shown as libtiff decodes them, with and
#   without a cache;
# - the job display inside `wine explorer /desktop` under an Xvfb of its own,
#   captured with `import -window root` and cut to the printed image
#   rectangle, equals the shown bitmap's printed source rectangle
#   point-sampled to the drawn size (RMSE under 2 %) at fit, 100 %, 400 % and
#   400 % scrolled. The job is smooth (gradients) so that a sampling phase of
#   one pixel moves the error little; a wrong rectangle or zoom moves it far.
# - a groff manual page of 4 pages, all on one layout of a 36 in roll: --page
#   N shows page N's item, equal to Ghostscript's page, and on the screen the
#   display lies over the main window shown active;
# - with ICC correction off, the PostScript pages' bitmaps equal Ghostscript's
#   own rendering at the bitmap's resolution exactly: ppmraw with the
#   interpreter's RGB output (CMYK=rgb), pamcmyk32 through the display's
#   CMYK-to-BGR formula (255 - min(255, ink + black)) with CMYK output.
# The zoom is set through the job display's zoom box: a fit chosen from its
# list, a percentage typed (130 % is on no list entry). The fits of width and
# height equal the page fit in a window of the image's shape. The pictures
# are kept in build/shots.
# Argument: the ripcheck program.
set -euo pipefail
RIPCHECK="$1"
TOOLS="$(cd "$(dirname "$0")/.." && pwd)"
source "$TOOLS/jobscripts.sh"
qm_scratch
qm_own_display 1280x1024
SHOTS="${QM_BUILD_DIR:-$WORK}/shots"
mkdir -p "$SHOTS"
fail=0

qm_first_start_folder "$WORK/prog" "$RIPCHECK"
mkdir -p "$WORK/prog/Bitmaps"

# The jobs: three TIFF files and three PostScript pages, one of each colour space.
for space in gray rgb cmyk; do
  convert -size 160x100 gradient:white-navy \( -size 160x100 gradient:red-yellow -rotate 90 -resize 160x100! \) \
    -compose multiply -composite -colorspace "$space" -type "$(case $space in gray) echo Grayscale ;; rgb) echo TrueColor ;; *) echo ColorSeparation ;; esac)" \
    -depth 8 -compress none -density 72 -units PixelsPerInch "$WORK/t$space.tif"
done
[ "$(identify -format '%[colorspace]' "$WORK/tcmyk.tif")" = CMYK ] || { echo "FAIL: the CMYK TIFF is not CMYK"; fail=1; }
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 144 72\n0.3 setgray 0 0 72 72 rectfill 0.8 setgray 72 0 72 36 rectfill showpage\n' >"$WORK/pgray.ps"
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 144 72\n0.9 0.2 0.1 setrgbcolor 0 0 72 72 rectfill 0.1 0.3 0.9 setrgbcolor 72 0 72 36 rectfill showpage\n' >"$WORK/prgb.ps"
printf '%%!PS-Adobe-3.0\n%%%%BoundingBox: 0 0 144 72\n0.7 0.1 0 0.1 setcmykcolor 0 0 72 72 rectfill 0 0.6 0.8 0 setcmykcolor 72 0 72 36 rectfill showpage\n' >"$WORK/pcmyk.ps"

# display OUT JOB [OPTIONS...]: runs ripcheck display, the line in OUT.
display() {
  local out="$1" job="$2"
  shift 2
  local rc=0 try
  for try in 1 2; do
    rc=0
    timeout 300 wine "$RIPCHECK" display --folder "$WORK/prog" "$@" "$job" </dev/null >"$out" 2>"$out.err" || rc=$?
    # ripcheck always has its say on the way out, and a crash of ours makes
    # wine report it; a process gone without a word was ended from outside
    # (seen once in a while on a loaded machine): it is said and run again.
    [ "$rc" != 0 ] && [ "$try" = 1 ] && [ ! -s "$out.err" ] || break
    echo "note $(basename "$job"): the display ended without a word (exit code $rc); run again"
  done
  [ "$rc" = 0 ] || echo "exit code $rc" >>"$out.err"
  return "$rc"
}
unix_path() { local p="${1#Z:}"; echo "${p//\\//}"; }

for job in tgray trgb tcmyk pgray prgb pcmyk; do
  file="$WORK/$job.tif"
  [ -f "$file" ] || file="$WORK/$job.ps"
  if ! display "$WORK/$job.out" "$file" --bitmap "$WORK/$job.ppm"; then
    bad "$job: the display failed"; cat "$WORK/$job.out.err"; continue
  fi
  read -r _ cache how _ < <(grep '^cache' "$WORK/$job.out")
  [ "$how" = render ] || bad "$job: the first display did not render ($how)"
  cache="$(unix_path "$cache")"
  if [ ! -f "$cache" ]; then bad "$job: no cache file $cache"; continue; fi
  convert "$cache" ppm:"$WORK/$job-cache.ppm"
  differ=$(compare -metric AE "$WORK/$job-cache.ppm" "$WORK/$job.ppm" null: 2>&1 || true)
  if [ "$differ" = 0 ]; then ok "$job: the cache file decodes to the shown bitmap ($(identify -format '%wx%h' "$cache"))"
  else bad "$job: the cache file and the shown bitmap differ in $differ pixels"; fi
  # The second display finds the file.
  if display "$WORK/$job-2.out" "$file"; then
    read -r _ cache2 how2 _ < <(grep '^cache' "$WORK/$job-2.out")
    if [ "$how2" = hit ] && [ "$(unix_path "$cache2")" = "$cache" ]; then ok "$job: the second display finds the cache file"
    else bad "$job: the second display gave $how2 $cache2"; fi
  else
    bad "$job: the second display failed"; cat "$WORK/$job-2.out.err" "$WORK/$job-2.out"
  fi
done

# A cache file made stale by a changed source (rewritten with other pixels,
# the same size) is rendered again, and shows the new pixels.
convert "$WORK/trgb.tif" -negate -compress none "$WORK/trgb-new.tif"
cp "$WORK/trgb-new.tif" "$WORK/trgb.tif"
touch -d '+2 seconds' "$WORK/trgb.tif"
if display "$WORK/stale.out" "$WORK/trgb.tif" --bitmap "$WORK/stale.ppm"; then
  read -r _ _ how _ < <(grep '^cache' "$WORK/stale.out")
  [ "$how" = render ] || bad "stale: a changed source gave a cache $how"
  # the first display's bitmap, negated
  convert "$WORK/trgb.ppm" -negate "$WORK/trgb-negated.ppm"
  differ=$(compare -metric AE "$WORK/stale.ppm" "$WORK/trgb-negated.ppm" null: 2>&1 || true)
  if [ "$how" = render ] && [ "$differ" = 0 ]; then ok "stale: a changed source is rendered again and shown"
  else bad "stale: the shown bitmap differs from the changed source in $differ pixels"; fi
else
  bad "stale: the display failed"; cat "$WORK/stale.out.err"
fi

# A multipage job written by Ghostscript (PostScript, and PDF): each page
# gets a cache file of its own, equal to Ghostscript's rendering of that page
# at the display's resolution (its CMYK inks shown as the display shows
# them: red = 255 - min(255, C + K) and so on). The page arrows step through
# the pages in the real window; --page N shows page N (a PDF display renders
# the page asked for).
qm_write_three_pages "$WORK/pages.ps"
gs -q -dSAFER -sDEVICE=ps2write -o "$WORK/three.ps" "$WORK/pages.ps" >/dev/null
gs -q -dSAFER -sDEVICE=pdfwrite -o "$WORK/book.pdf" "$WORK/pages.ps" >/dev/null
# same_page NAME BITMAP JOB PAGE: BITMAP (any format) equals Ghostscript's
# rendering of page PAGE of JOB at the bitmap's resolution.
same_page() {
  local name="$1" bitmap="$2" job="$3" page="$4" width dpi differ
  width=$(identify -format '%w' "$bitmap")
  dpi=$((width * 72 / 144))
  # (every page: FirstPage and LastPage do not select pages of PostScript)
  rm -f "$WORK"/ref-*.pam
  gs -q -dSAFER -r"$dpi" -sDEVICE=pamcmyk32 -o "$WORK/ref-%d.pam" "$job" >/dev/null
  python3 - "$WORK/ref-$page.pam" "$WORK/ref.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
head, _, body = data.partition(b'ENDHDR\n')
fields = dict(l.split(None, 1) for l in head.decode().splitlines()[1:] if ' ' in l)
w, h = int(fields['WIDTH']), int(fields['HEIGHT'])
out = bytearray()
for i in range(0, w * h * 4, 4):
    c, m, y, k = body[i:i + 4]
    out += bytes((255 - min(255, c + k), 255 - min(255, m + k), 255 - min(255, y + k)))
open(sys.argv[2], 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + out)
PY
  differ=$(compare -metric AE "$bitmap" "$WORK/ref.ppm" null: 2>&1 || true)
  if [ "$differ" = 0 ]; then ok "$name: equals Ghostscript's page $page at $dpi dpi"
  else bad "$name: differs from Ghostscript's page $page at $dpi dpi in $differ pixels"; fi
}
if display "$WORK/ps.out" "$WORK/three.ps" --bitmap "$WORK/ps.ppm" --step next --step next --step next \
  --step previous; then
  for page in 1 2 3; do
    file="$WORK/prog/Bitmaps/THREE($page).bmp"
    if [ -f "$file" ]; then same_page "ps cache file $page" "$file" "$WORK/three.ps" "$page"
    else bad "ps: no cache file THREE($page).bmp"; fi
  done
  same_page "ps shown first" "$WORK/ps.ppm" "$WORK/three.ps" 1
  # step K: enabled or not, the page and title after it, the page shown.
  for row in "1 enabled 2" "2 enabled 3" "3 disabled 3" "4 enabled 2"; do
    read -r k state page <<<"$row"
    line="$(grep "^step $k " "$WORK/ps.out" || true)"
    [ "$line" = "step $k $state page $page title THREE.PS (Page $page of 3)" ] || bad "ps step $k: $line"
    same_page "ps step $k" "$WORK/ps-step$k.ppm" "$WORK/three.ps" "$page"
  done
else
  bad "ps: the display failed"; cat "$WORK/ps.out.err"
fi
# The system menu's Previous Page and Next Page, chosen from page 1 (the
# cache files made above): each entry there, enabled as its arrow is.
if display "$WORK/psm.out" "$WORK/three.ps" --bitmap "$WORK/psm.ppm" --step previous-menu --step next-menu \
  --step next-menu --step next-menu --step previous-menu; then
  for row in "1 92 Previous disabled 1" "2 93 Next enabled 2" "3 93 Next enabled 3" "4 93 Next disabled 3" \
    "5 92 Previous enabled 2"; do
    read -r k id word state page <<<"$row"
    menu="$(grep "^menu $k " "$WORK/psm.out" || true)"
    [ "$menu" = "menu $k $id $word Page" ] || bad "ps menu step $k: $menu"
    line="$(grep "^step $k " "$WORK/psm.out" || true)"
    [ "$line" = "step $k $state page $page title THREE.PS (Page $page of 3)" ] || bad "ps menu step $k: $line"
    same_page "ps menu step $k" "$WORK/psm-step$k.ppm" "$WORK/three.ps" "$page"
  done
else
  bad "ps menu steps: the display failed"; cat "$WORK/psm.out.err"
fi
if display "$WORK/ps2.out" "$WORK/three.ps" --page 2 --bitmap "$WORK/ps2.ppm"; then
  read -r _ cache how _ < <(grep '^cache' "$WORK/ps2.out")
  [ "$how" = hit ] && [ "$(unix_path "$cache")" = "$WORK/prog/Bitmaps/THREE(2).bmp" ] ||
    bad "ps --page 2: gave $how $cache"
  same_page "ps --page 2" "$WORK/ps2.ppm" "$WORK/three.ps" 2
else
  bad "ps --page 2: the display failed"; cat "$WORK/ps2.out.err"
fi
for page in 3 1; do
  if display "$WORK/pdf.out" "$WORK/book.pdf" --page "$page" --bitmap "$WORK/pdf$page.ppm"; then
    read -r _ cache how _ < <(grep '^cache' "$WORK/pdf.out")
    [ "$how" = render ] && [ "$(unix_path "$cache")" = "$WORK/prog/Bitmaps/BOOK($page).bmp" ] ||
      bad "pdf --page $page: gave $how $cache"
    same_page "pdf --page $page" "$WORK/pdf$page.ppm" "$WORK/book.pdf" "$page"
  else
    bad "pdf --page $page: the display failed"; cat "$WORK/pdf.out.err"
  fi
done

# A manual page set by groff (4 A4 pages) on a 36 in roll with LayoutMultipage:
# all four pages are items of one layout. The display shows the current item
# alone (no layout composition), so --page N shows page N's item, equal to
# Ghostscript's rendering of that page. Shown inside `wine explorer /desktop`
# with the main window shown active as a start from a shortcut shows it, the
# screen within the display's image rectangle is the display's bitmap, not the
# main window lying under it.
mkdir -p "$WORK/roll"
cp -r "$WORK/prog/." "$WORK/roll/"
rm -rf "$WORK/roll/Bitmaps" && mkdir -p "$WORK/roll/Bitmaps"
qm_roll_36in "$WORK/roll"
qm_set_ini "$WORK/roll/qmmarlo.ini" LayoutMultipage 1
{
  printf '.TH QMPAGES 1\n.SH NAME\nqmpages \\- four pages of a manual\n'
  for section in $(seq 24); do
    printf '.SH SECTION %d\n' "$section"
    for para in 1 2 3; do
      printf '.TP\n.B \\-%s%d\n' "$para" "$section"
      printf 'Paragraph %d of section %d sets a line of text that the display must show as Ghostscript renders it, ' "$para" "$section"
      printf 'with a second sentence so that the paragraph wraps onto another line.\n'
    done
  done
} >"$WORK/manual.1"
groff -man -Tps -dpaper=a4 -P-pa4 "$WORK/manual.1" >"$WORK/manual.ps" 2>/dev/null
pages=$(grep -c '^%%Page:' "$WORK/manual.ps" || true)
[ "$pages" = 4 ] || bad "groff manual: $pages pages, not 4"
rm -f "$WORK"/man-ref-*.ppm
gs -q -dSAFER -r150 -sDEVICE=ppmraw -o "$WORK/man-ref-%d.ppm" "$WORK/manual.ps" >/dev/null
# roll_display OUT PAGE [OPTIONS...]: the manual's page PAGE shown from the roll folder.
roll_display() {
  local out="$1" page="$2"
  shift 2
  timeout 300 wine "$RIPCHECK" display --folder "$WORK/roll" --page "$page" "$@" "$WORK/manual.ps" </dev/null \
    >"$out" 2>"$out.err"
}
for page in 1 2 4 3; do
  if roll_display "$WORK/man$page.out" "$page" --bitmap "$WORK/man$page.ppm"; then
    items="$(sed -n 's/.*page [0-9]* is item \([0-9-]*\) of \([0-9]*\) on the layout.*/\1 \2/p' "$WORK/man$page.out.err")"
    [ "$items" = "$((page - 1)) 4" ] || bad "manual --page $page: item and layout count $items, not $((page - 1)) 4"
    differ=$(compare -metric AE "$WORK/man$page.ppm" "$WORK/man-ref-$page.ppm" null: 2>&1 || true)
    if [ "$differ" = 0 ]; then ok "manual --page $page: item $((page - 1)) of the one layout, equal to Ghostscript's page $page"
    else bad "manual --page $page: differs from Ghostscript's page $page at 150 dpi in $differ pixels"; fi
  else
    bad "manual --page $page: the display failed"; cat "$WORK/man$page.out.err"
  fi
done
rm -f "$WORK/manw.out"
timeout 300 wine explorer /desktop="qm$$",1280x1024 "$RIPCHECK" display --folder "$WORK/roll" --page 3 --main-active \
  --hold 20 "$WORK/manual.ps" </dev/null >"$WORK/manw.out" 2>"$WORK/manw.err" &
pid=$!
for _ in $(seq 600); do grep -q '^cache' "$WORK/manw.out" && break; sleep 0.2; done
if grep -q '^cache' "$WORK/manw.out"; then
  read -r -a f <<<"$(grep '^cache' "$WORK/manw.out")"
  # ... image L T R B main L T R B: the main window lies under the image.
  left=${f[16]} top=${f[17]} vw=$((f[18] - f[16])) vh=$((f[19] - f[17]))
  [ "${f[20]:-}" = main ] && [ "${f[21]}" -lt "${f[18]}" ] && [ "${f[23]}" -gt "$left" ] &&
    [ "${f[22]}" -lt "${f[19]}" ] && [ "${f[24]}" -gt "$top" ] ||
    bad "manual on the screen: the main window (${f[*]:20}) does not lie under the image"
  # Text point-sampled at another phase differs pixel by pixel: both sides
  # are compared as averages of 16 x 16 blocks (RMSE 0.016 here; 63 pixels
  # of the main window's edge in the rectangle give 0.06).
  convert "$WORK/man3.ppm" -sample "${f[13]}x${f[14]}!" -crop "${vw}x${vh}+0+0" +repage -filter box -resize 6.25% \
    "$WORK/manw-ref.png"
  rmse="" shown=false
  for _ in $(seq 10); do
    sleep 1
    import -window root "$WORK/manw-screen.png"
    convert "$WORK/manw-screen.png" -crop "${vw}x${vh}+${left}+${top}" +repage -filter box -resize 6.25% \
      "$WORK/manw-window.png"
    rmse=$(compare -metric RMSE "$WORK/manw-window.png" "$WORK/manw-ref.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p' || true)
    if [ -n "$rmse" ] && python3 -c "import sys; sys.exit(0 if float('$rmse') < 0.03 else 1)"; then shown=true; break; fi
  done
  wait $pid || bad "manual on the screen: ripcheck display failed"
  cp "$WORK/manw-screen.png" "$SHOTS/display-manual-screen.png"
  if $shown; then ok "manual on the screen: the display lies over the active main window (RMSE $rmse)"
  else bad "manual on the screen: the image rectangle is not the display's bitmap (RMSE ${rmse:-none})"; fi
else
  bad "manual on the screen: no page shown"; cat "$WORK/manw.err"; wait $pid || true
fi

# Another rotation: rendered a quarter turn, the page gets a cache file of its
# own ("r1"); with WinRotateBMP (--turn-cached) and only the upright file
# there, that one is shown turned without rendering, equal to the rendering.
if display "$WORK/r1.out" "$WORK/pcmyk.ps" --rotate 1 --bitmap "$WORK/r1.ppm"; then
  read -r _ cache how _ < <(grep '^cache' "$WORK/r1.out")
  cache="$(unix_path "$cache")"
  [ "$how" = render ] && [ "$(basename "$cache")" = "PCMYKr1.bmp" ] || bad "rotate 1: gave $how $cache"
  rm -f "$cache"
  if display "$WORK/turned.out" "$WORK/pcmyk.ps" --rotate 1 --turn-cached --bitmap "$WORK/turned.ppm"; then
    read -r _ cache how _ < <(grep '^cache' "$WORK/turned.out")
    [ "$how" = hit ] && [ "$(basename "$(unix_path "$cache")")" = "PCMYK.bmp" ] ||
      bad "turned: the upright file was not shown ($how $cache)"
    differ=$(compare -metric AE "$WORK/turned.ppm" "$WORK/r1.ppm" null: 2>&1 || true)
    if [ "$differ" = 0 ]; then ok "turned: the upright cache file turned equals the quarter-turn rendering"
    else bad "turned: the turned cache file differs from the quarter-turn rendering in $differ pixels"; fi
  else
    bad "turned: the display failed"; cat "$WORK/turned.out.err"
  fi
else
  bad "rotate 1: the display failed"; cat "$WORK/r1.out.err"
fi

# Against Ghostscript, in both interpreter colour modes: RGB rows (CMYK=rgb)
# and CMYK rows. The page is 144 pt wide: the bitmap's width gives the dpi.
gs_reference() { # JOB.ps MODE OUT.ppm DPI
  if [ "$2" = rgb ]; then
    gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r"$4" -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 \
      -dFIXEDMEDIA -o "$3" "$1"
  else
    gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pamcmyk32 -r"$4" -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 \
      -dFIXEDMEDIA -o "$3.pam" "$1"
    python3 - "$3.pam" "$3" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
head, body = data.split(b'ENDHDR\n', 1)
fields = dict(line.split(b' ', 1) for line in head.split(b'\n')[1:] if b' ' in line)
w, h = int(fields[b'WIDTH']), int(fields[b'HEIGHT'])
out = bytearray()
for i in range(0, 4 * w * h, 4):
    c, m, y, k = body[i:i + 4]
    out += bytes(255 - min(255, v + k) for v in (c, m, y))
open(sys.argv[2], 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes(out))
PY
  fi
}
cp -r "$WORK/prog" "$WORK/progrgb"
rm -f "$WORK/progrgb/Bitmaps/"*
sed -i 's/^CMYK=.*/CMYK=rgb\r/' "$WORK/progrgb/qmmarlo.ini"
for mode in rgb cmyk; do
  folder="$WORK/prog"; [ $mode = cmyk ] || folder="$WORK/progrgb"
  grep -aq "^CMYK=$mode" "$folder/qmmarlo.ini" || bad "the $mode folder's settings say $(grep -a '^CMYK=' "$folder/qmmarlo.ini")"
  for job in pgray prgb pcmyk; do
    rm -f "$folder/Bitmaps/"*
    if ! timeout 300 wine "$RIPCHECK" display --folder "$folder" --bitmap "$WORK/$mode-$job.ppm" "$WORK/$job.ps" \
        </dev/null >"$WORK/$mode-$job.out" 2>"$WORK/$mode-$job.err"; then
      bad "$mode $job: the display failed"; cat "$WORK/$mode-$job.err"; continue
    fi
    width=$(identify -format '%w' "$WORK/$mode-$job.ppm")
    dpi=$((width / 2))
    gs_reference "$WORK/$job.ps" "$mode" "$WORK/$mode-$job-gs.ppm" "$dpi"
    differ=$(compare -metric AE "$WORK/$mode-$job-gs.ppm" "$WORK/$mode-$job.ppm" null: 2>&1 || true)
    if [ "$differ" = 0 ]; then ok "$mode $job: the bitmap equals Ghostscript's at $dpi dpi"
    else bad "$mode $job: the bitmap and Ghostscript's differ in $differ pixels"; fi
  done
done

# Named colours are displayed through the spot list (not the job's red
# alternates): with CMYK rows its inks (a Separation at full and half tint, a
# DeviceN of it with black), with RGB rows its display colour; each bitmap
# equals Ghostscript's rendering of the same page in plain colours.
spot_line='"Quill Yellow", 0, 0, 10000, 0, 0, 0, 0, 0, 0, 250, 220, 10, 0, 0, 0, 0'
{
  printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 144 72'
  echo '[/Separation (Quill Yellow) /DeviceCMYK { 0 exch dup 0 }] setcolorspace 1 setcolor 0 0 48 72 rectfill'
  echo '0.5 setcolor 48 0 48 72 rectfill'
  echo '[/DeviceN [(Quill Yellow) /Black] /DeviceCMYK { pop pop 0 1 1 0 }] setcolorspace 1 1 setcolor 96 0 48 72 rectfill'
  echo showpage
} >"$WORK/named-cmyk.ps"
sed -e 's/^\[\/Separation.* 1 setcolor/0 0 1 0 setcmykcolor/' -e 's/^0.5 setcolor/0 0 127 255 div 0 setcmykcolor/' \
  -e 's/^\[\/DeviceN.* 1 1 setcolor/0 0 1 1 setcmykcolor/' "$WORK/named-cmyk.ps" >"$WORK/named-cmyk-ref.ps"
grep -v -e '^0.5' -e DeviceN "$WORK/named-cmyk.ps" >"$WORK/named-rgb.ps"
sed 's/^\[\/Separation.* 1 setcolor/250 255 div 220 255 div 10 255 div setrgbcolor/' "$WORK/named-rgb.ps" \
  >"$WORK/named-rgb-ref.ps"
# (both folders' settings name the first-start folder's spot colour file)
cp "$WORK/prog/qmarch.spt" "$WORK/first-start.spt"
printf '%s\r\n' 'Spot Color File Version 1' "$spot_line" >"$WORK/prog/qmarch.spt"
for mode in cmyk rgb; do
  folder="$WORK/prog"; [ $mode = cmyk ] || folder="$WORK/progrgb"
  rm -f "$folder/Bitmaps/"*
  if ! timeout 300 wine "$RIPCHECK" display --folder "$folder" --bitmap "$WORK/named-$mode.ppm" \
      "$WORK/named-$mode.ps" </dev/null >"$WORK/named-$mode.out" 2>"$WORK/named-$mode.err"; then
    bad "$mode named colours: the display failed"; cat "$WORK/named-$mode.err"; continue
  fi
  dpi=$(($(identify -format '%w' "$WORK/named-$mode.ppm") / 2))
  gs_reference "$WORK/named-$mode-ref.ps" "$mode" "$WORK/named-$mode-gs.ppm" "$dpi"
  differ=$(compare -metric AE "$WORK/named-$mode-gs.ppm" "$WORK/named-$mode.ppm" null: 2>&1 || true)
  if [ "$differ" = 0 ]; then ok "$mode named colours: displayed through the spot list"
  else bad "$mode named colours: the bitmap and the spot list's colours differ in $differ pixels"; fi
done
mv "$WORK/first-start.spt" "$WORK/prog/qmarch.spt"

# A turned job is shown turned, a quarter turn being counter-clockwise (the
# print road's turn, ImageMagick's -rotate 270): raster jobs (RGB TIFF, BMP
# with its rows bottom first), whose rows reach the display upright, against
# ImageMagick's decoding turned, an 8-bit grey TIFF against its upright
# display turned; a PostScript page against Ghostscript's rendering turned.
# Both the cache file and the shown bitmap.
convert -size 40x25 gradient:white-navy -fill black -draw 'rectangle 2,2 9,6' -fill red -draw 'point 39,24' \
  -density 72 -units PixelsPerInch -type TrueColor "$WORK/turn.ppm"
convert "$WORK/turn.ppm" -depth 8 -compress none "$WORK/turn.tif"
convert "$WORK/turn.ppm" BMP3:"$WORK/turnbmp.bmp"
convert "$WORK/turn.ppm" -colorspace gray -type Grayscale -depth 8 -compress none "$WORK/turngray.tif"
rm -f "$WORK/prog/Bitmaps/"*
display "$WORK/turngray.out" "$WORK/turngray.tif" && convert "$WORK/prog/Bitmaps/TURNGRAY.bmp" ppm:"$WORK/turngray-up.ppm" ||
  bad "turned turngray.tif: the upright display failed"
for row in "turn.tif TURN" "turnbmp.bmp TURNBMP" "turngray.tif TURNGRAY" "prgb.ps PRGB"; do
  read -r job base <<<"$row"
  for turns in 1 2 3; do
    name="turned $job $turns"
    folder="$WORK/prog"; [ "$job" = prgb.ps ] && folder="$WORK/progrgb"
    rm -f "$folder/Bitmaps/"*
    if ! timeout 300 wine "$RIPCHECK" display --folder "$folder" --rotate "$turns" --bitmap "$WORK/turned.ppm" \
        "$WORK/$job" </dev/null >"$WORK/turned.out" 2>"$WORK/turned.err"; then
      bad "$name: the display failed"; cat "$WORK/turned.err"; continue
    fi
    if [ "$job" = prgb.ps ]; then
      width=$(identify -format '%w' "$WORK/turned.ppm"); height=$(identify -format '%h' "$WORK/turned.ppm")
      gs_reference "$WORK/$job" rgb "$WORK/turned-up.ppm" $(( (turns % 2 ? height : width) / 2 ))
    elif [ "$job" = turngray.tif ]; then
      cp "$WORK/turngray-up.ppm" "$WORK/turned-up.ppm"
    else
      convert "$WORK/$job" ppm:"$WORK/turned-up.ppm"
    fi
    convert "$WORK/turned-up.ppm" -rotate $(( turns * 270 % 360 )) "$WORK/turned-ref.ppm"
    cache="$folder/Bitmaps/${base}r$turns.bmp"
    [ -f "$cache" ] || { bad "$name: no cache file $(basename "$cache")"; continue; }
    convert "$cache" ppm:"$WORK/turned-cache.ppm"
    for shown in cache:"$WORK/turned-cache.ppm" shown:"$WORK/turned.ppm"; do
      differ=$(compare -metric AE "${shown#*:}" "$WORK/turned-ref.ppm" null: 2>&1 || true)
      if [ "$differ" = 0 ]; then ok "$name: the ${shown%%:*} bitmap is the job turned ($(identify -format '%wx%h' "${shown#*:}"))"
      else bad "$name: the ${shown%%:*} bitmap differs from the job turned in $differ pixels"; fi
    done
  done
done

# A BMP job (rows stored bottom first) stands upright: the shown bitmap is
# ImageMagick's decoding of the file, pixel for pixel.
convert -size 160x100 gradient:white-navy \( -size 160x100 gradient:red-yellow -rotate 90 -resize 160x100! \) \
  -compose multiply -composite -fill black -draw 'rectangle 5,5 30,20' -density 72 -units PixelsPerInch \
  -type TrueColor BMP3:"$WORK/bmpjob.bmp"
if display "$WORK/bmpjob.out" "$WORK/bmpjob.bmp" --bitmap "$WORK/bmpjob.ppm"; then
  convert "$WORK/bmpjob.bmp" ppm:"$WORK/bmpjob-im.ppm"
  differ=$(compare -metric AE "$WORK/bmpjob-im.ppm" "$WORK/bmpjob.ppm" null: 2>&1 || true)
  if [ "$differ" = 0 ]; then ok "bmp: the shown bitmap is ImageMagick's decoding of the BMP job"
  else bad "bmp: the shown bitmap and ImageMagick's decoding differ in $differ pixels"; fi
else
  bad "bmp: the display failed"; cat "$WORK/bmpjob.out.err"
fi

# The window on the screen, zoomed and scrolled.
convert -size 400x300 gradient:white-navy \( -size 400x300 gradient:orange-green -rotate 90 -resize 400x300! \) \
  -compose multiply -composite -depth 8 -compress none -density 72 -units PixelsPerInch "$WORK/screen.tif"
for run in "fit --zoom fit" "100 --zoom 100" "130 --zoom 130" "400 --zoom 400" "400s --zoom 400 --scroll 20 15"; do
  read -r name options <<<"$run"
  rm -f "$WORK/s.out"
  # A desktop of this script's own name: scripts running at once under one
  # wineserver would otherwise share one desktop window across their screens.
  # shellcheck disable=SC2086
  timeout 300 wine explorer /desktop="qm$$",1280x1024 "$RIPCHECK" display --folder "$WORK/prog" $options --hold 20 \
    --bitmap "$WORK/s-$name.ppm" "$WORK/screen.tif" </dev/null >"$WORK/s.out" 2>"$WORK/s.err" &
  pid=$!
  for _ in $(seq 600); do grep -q '^cache' "$WORK/s.out" && break; sleep 0.2; done
  if ! grep -q '^cache' "$WORK/s.out"; then
    bad "$name: no page shown"; cat "$WORK/s.err"; wait $pid || true; continue
  fi
  line="$(grep '^cache' "$WORK/s.out")"
  read -r -a f <<<"$line"
  # cache PATH HOW bitmap WxH zoom Z source X Y W H drawn W H image L T R B
  sx=${f[8]} sy=${f[9]} sw=${f[10]} sh=${f[11]} dw=${f[13]} dh=${f[14]} left=${f[16]} top=${f[17]}
  vw=$((f[18] - left)) vh=$((f[19] - top))
  # The source fitted into the drawn size (the area's when the image fills
  # it), cut to the part the scroll bars leave visible.
  convert "$WORK/s-$name.ppm" -crop "${sw}x${sh}+${sx}+${sy}" +repage -sample "${dw}x${dh}" \
    -crop "${vw}x${vh}+0+0" +repage "$WORK/s-$name-ref.png"
  # The screen is captured until the window has painted the page (a loaded
  # machine paints late), for as long as the display is held.
  rmse="" shown=false
  for _ in $(seq 10); do
    sleep 1
    import -window root "$WORK/s-$name-screen.png"
    convert "$WORK/s-$name-screen.png" -crop "${vw}x${vh}+${left}+${top}" +repage "$WORK/s-$name-window.png"
    rmse=$(compare -metric RMSE "$WORK/s-$name-window.png" "$WORK/s-$name-ref.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p' || true)
    if [ -n "$rmse" ] && python3 -c "import sys; sys.exit(0 if float('$rmse') < 0.02 else 1)"; then shown=true; break; fi
  done
  wait $pid || bad "$name: ripcheck display failed"
  cp "$WORK/s-$name-screen.png" "$SHOTS/display-$name-screen.png"
  if $shown; then
    ok "$name: the window shows the bitmap (RMSE $rmse): ${line#* * }"
  else
    bad "$name: the window differs from the bitmap (RMSE ${rmse:-none}): $line"
  fi
  case "$name" in
    400s) [ "$sx" -gt 0 ] && [ "$sy" -gt 0 ] || bad "$name: the scroll did not move the source ($sx $sy)" ;;
    fit) [ "$sw" = 400 ] && [ "$sh" = 300 ] || bad "$name: the fit shows only $sw x $sh" ;;
  esac
  # The shown zoom is the drawn size's, within 1 % of the zoom asked for.
  if [ "$name" != fit ]; then
    want=$(( ${name%s} * 100 ))
    [ $(( (f[6] - want) * (f[6] - want) * 10000 )) -le $(( want * want )) ] || bad "$name: the zoom is ${f[6]}"
  fi
done
# Grey and deep TIFF jobs (ImageMagick) are shown as libtiff decodes them
# (tiff2rgba), in a folder with its Bitmaps folder (the cache file too) and
# in one without, as a first start leaves it (the shown bitmap alone):
# black-is-zero and white-is-zero grey of 1, 4 and 8 bits exactly, 16-bit
# grey and RGB (LZW with differencing), whose samples the row loop narrows
# to bytes, within one level (it rounds from the ninth bit, libtiff cuts);
# 8- and 4-bit palette images exactly (the bitmap takes the job's palette).
convert -size 48x30 gradient:white-black -fill black -draw 'rectangle 2,2 9,6' -fill white -draw 'rectangle 30,20 40,26' \
  -density 72 -units PixelsPerInch -colorspace gray -depth 8 "$WORK/greysrc.pgm"
convert -size 48x30 gradient:orange-navy -fill red -draw 'rectangle 2,2 9,6' -density 72 -units PixelsPerInch \
  "$WORK/coloursrc.ppm"
cp -r "$WORK/prog" "$WORK/nocache"
rm -rf "$WORK/nocache/Bitmaps"
# levels_apart A B MOST: A and B (any format) are of one size and no sample is more than MOST apart.
levels_apart() {
  convert "$1" -depth 8 ppm:"$WORK/a.ppm" && convert "$2" -depth 8 ppm:"$WORK/b.ppm" &&
    python3 - "$WORK/a.ppm" "$WORK/b.ppm" "$3" "$TOOLS" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
import pamcompare
a, b = pamcompare.read(sys.argv[1]), pamcompare.read(sys.argv[2])
if a[:4] != b[:4]: sys.exit('size %s against %s' % (a[:4], b[:4]))
worst = max(abs(x - y) for x, y in zip(a[4], b[4]))
print('%dx%d, at most %d levels apart' % (a[0], a[1], worst))
sys.exit(0 if worst <= int(sys.argv[3]) else 1)
PY
}
for row in "grey8 greysrc.pgm 0 -depth 8" "grey4 greysrc.pgm 0 -depth 4" "grey1 greysrc.pgm 0 -threshold 50% -type bilevel" \
    "grey8w greysrc.pgm 0 -depth 8 -define quantum:polarity=min-is-white" \
    "grey4w greysrc.pgm 0 -depth 4 -define quantum:polarity=min-is-white" \
    "grey16 greysrc.pgm 1 -depth 16 -compress lzw" "rgb16 coloursrc.ppm 1 -type TrueColor -depth 16 -compress lzw" \
    "palette8 coloursrc.ppm 0 -colors 200 -type Palette -depth 8" "palette4 coloursrc.ppm 0 -colors 16 -type Palette -depth 4"; do
  read -r name src most args <<<"$row"
  # shellcheck disable=SC2086 # (the options are words)
  convert "$WORK/$src" $args "$WORK/$name.tif"
  tiff2rgba "$WORK/$name.tif" "$WORK/$name-rgba.tif" && convert "$WORK/$name-rgba.tif" -alpha off "$WORK/$name-ref.ppm"
  for folder in prog nocache; do
    rm -f "$WORK/prog/Bitmaps/"*
    if ! timeout 300 wine "$RIPCHECK" display --folder "$WORK/$folder" --bitmap "$WORK/$name.ppm" "$WORK/$name.tif" \
        </dev/null >"$WORK/$name.out" 2>"$WORK/$name.out.err"; then
      bad "$name ($folder): the display failed"; cat "$WORK/$name.out.err"; continue
    fi
    shown=("shown:$WORK/$name.ppm")
    [ $folder = prog ] && shown+=("cache:$WORK/prog/Bitmaps/$(tr a-z A-Z <<<"$name").bmp")
    for bitmap in "${shown[@]}"; do
      if verdict="$(levels_apart "${bitmap#*:}" "$WORK/$name-ref.ppm" "$most")"; then
        ok "$name ($folder): the ${bitmap%%:*} bitmap is libtiff's decoding ($verdict)"
      else bad "$name ($folder): the ${bitmap%%:*} bitmap is not libtiff's decoding (${verdict:-no bitmap})"; fi
    done
  done
done
# The bitmap, zoom, source and drawn size of each fit.
fitted=""
for fit in fit fitw fith; do
  if display "$WORK/$fit.out" "$WORK/screen.tif" --zoom "$fit"; then
    view="$(awk '/^cache/ {print $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15}' "$WORK/$fit.out")"
    if [ "$fit" = fit ]; then fitted="$view"
    elif [ -n "$view" ] && [ "$view" = "$fitted" ]; then ok "$fit: the fit of the page: $view"
    else bad "$fit: $view, not the fit of the page: ${fitted:-none}"; fi
  else
    bad "$fit: the zoom box did not fit the view"; cat "$WORK/$fit.out.err"
  fi
done
exit $fail
