#!/usr/bin/env bash
# Pre-separated PostScript jobs: every page a plate, announced by a
# "%%PlateColor:" comment after its "%%Page:" line, as page-layout programs
# write separations. The pages are Ghostscript's ps2write output of a
# four-page job (one plate's drawing per page), the plate comments written
# in as DSC says. The job prints once, as the composite of its plates:
# through --stage inks each process ink equals Ghostscript's own grey
# rendering of its page (as ink: 255 - grey), with fast separations off and
# on. A page whose colour is neither an ink nor a spot colour prints nothing;
# the job's other plates print as before. A job of three document pages prints
# each page's plates as a page of its own (a spot plate through its tint
# curves), to the HP too, and leaves no plate file, stopped or not; a picture
# placeholder on a plate page is replaced on that plate.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

qm_plain_inks_folder "$WORK/prog" '[Misc]' 'FastSeparations=0' '[JAWS]' 'TemporaryDirectory='

# plate_pages WRITTEN PREFIX X...: Ghostscript's ps2write job WRITTEN of one
# page per X (solid and half-tone fills and a grey image at X, each plate on
# its own part of the page), and its pgmraw pages PREFIX1.pgm, PREFIX2.pgm...
plate_pages() {
  local written="$1" prefix="$2" n=0 x
  shift 2
  {
    printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 144 72' "%%Pages: $#" '%%EndComments'
    for x in "$@"; do
      n=$((n + 1))
      cat <<PS
%%Page: $n $n
1 setgray 0 0 144 72 rectfill
0 setgray $x 4 20 30 rectfill
0.5 setgray $x 40 20 20 rectfill
gsave $((x + 2)) 64 translate 16 6 scale 4 2 8 [4 0 0 2 0 0] {<00407fff 20a0c0e0>} image grestore
showpage
PS
    done
    echo '%%EOF'
  } >"$written.src"
  gs -q -dSAFER -sDEVICE=ps2write -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 -dFIXEDMEDIA \
    -o "$written" "$written.src"
  gs -q -dSAFER -sDEVICE=pgmraw -r72 -dDEVICEWIDTHPOINTS=144 -dDEVICEHEIGHTPOINTS=72 -dFIXEDMEDIA \
    -o "$prefix%d.pgm" "$written"
}
plate_pages "$WORK/written.ps" "$WORK/page" 4 28 52 76

# The separations: every page of document page 1, its plate named after it.
# (second file: the yellow page's colour is one nothing knows)
python3 - "$WORK" <<'PY'
import re, sys
work = sys.argv[1]
data = open(work + '/written.ps', 'rb').read()
if data.count(b'%%Page: ') != 4:
    sys.exit('ps2write wrote %d pages' % data.count(b'%%Page: '))
def plates(names):
    return re.sub(rb'%%Page: (\d+) (\d+)',
                  lambda m: b'%%Page: 1 ' + m.group(2) + b'\n%%PlateColor: ' + names[int(m.group(2)) - 1], data)
open(work + '/job.ps', 'wb').write(plates([b'Cyan', b'Magenta', b'Yellow', b'Black']))
open(work + '/unknown.ps', 'wb').write(plates([b'Cyan', b'Magenta', b'Quill Nonesuch 9', b'Black']))
PY

check() { # PAM, then the pages that print (C M Y K: 1 or 0)
  qm_raster "$1" >"$WORK/inks.raw"
  for c in 1 2 3 4; do qm_raster "$WORK/page$c.pgm" >"$WORK/page$c.raw"; done
  shift
  python3 - "$WORK" "$@" <<'PY'
import sys
work, wanted = sys.argv[1], [int(v) for v in sys.argv[2:6]]
def read(name):
    size, pixels = open(name, 'rb').read().split(b'\n', 1)
    return tuple(map(int, size.split())), pixels
(w, h), inks = read(work + '/inks.raw')
if (w, h) != (144, 72) or len(inks) != w * h * 4:
    sys.exit('inks page %d x %d, %d bytes' % (w, h, len(inks)))
bad = 0
for c in range(4):
    size, grey = read('%s/page%d.raw' % (work, c + 1))
    if size != (w, h):
        sys.exit('page %d is %d x %d' % ((c + 1,) + size))
    for i in range(w * h):
        want = 255 - grey[i] if wanted[c] else 0
        if inks[i * 4 + c] != want:
            if bad < 8: print('ink', c, 'at', i % w, i // w, inks[i * 4 + c], 'want', want)
            bad += 1
sys.exit(1 if bad else 0)
PY
}

for fast in 0 1; do
  qm_set_ini "$WORK/prog/qmmarlo.ini" FastSeparations $fast
  if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/job.ps" "$WORK/job$fast.pam" 2>"$WORK/err.txt"; then
    bad "the pre-separated job did not print (fast separations $fast)"
    cat "$WORK/err.txt"
  elif out=$(check "$WORK/job$fast.pam" 1 1 1 1); then
    ok "fast separations $fast: the plate pages print as one page, each on its ink as Ghostscript renders it"
  else
    bad "fast separations $fast: the inks differ from the plate pages"; echo "$out"
  fi
done
# (its plate files in a temporary folder named without a closing backslash,
# gone after the run)
mkdir -p "$WORK/plates"
qm_set_ini "$WORK/prog/qmmarlo.ini" TemporaryDirectory "$(qm_winpath "$WORK/plates" | sed 's/\\$//')"
if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/prog" "$WORK/unknown.ps" "$WORK/unknown.pam" 2>"$WORK/err.txt"; then
  bad "the job with an unknown plate did not print"
  cat "$WORK/err.txt"
elif out=$(check "$WORK/unknown.pam" 1 1 0 1); then
  ok "a plate page of an unknown colour prints nothing, the others print"
else
  bad "the job with an unknown plate printed otherwise"; echo "$out"
fi
if [ -n "$(ls -A "$WORK/plates")" ]; then bad "plate files were left: $(ls "$WORK/plates")"; fi

# Printed to the HP on LPT2 from a folder a first start wrote: the run names
# the job pre-separated and each plate's layer, the unknown one ignored.
qm_first_start_folder "$WORK/first" "$RIPCHECK"
if qm_print "$WORK/first" "$WORK/unknown.ps" "pre-separated job printed" --verbose; then
  lines="$(tr -d '\r' <"$WORK/out.txt"; tr -d '\r' <"$WORK/err.txt")"
  missing=""
  for line in "Pre-separated file" "Cyan layer" "Magenta layer" "Quill Nonesuch 9 layer - Ignored" "Black layer"; do
    grep -qxF "$line" <<<"$lines" || missing="$missing [$line]"
  done
  if [ -n "$missing" ]; then bad "the printed job's lines lack$missing"; echo "$lines" | head -40
  elif ! qm_compare_planes "$WORK/screened" "$WORK/decoded" y; then bad "the printed stream is not the screened plates"
  elif python3 -c "import sys; d = open(sys.argv[1], 'rb').read().split(b'\n', 2)[2]; sys.exit(1 if d.strip(b'\0') else 0)" \
      "$WORK/decoded_p1_3.pbm"; then :
  else bad "the ignored plate printed yellow"
  fi
  [ $fail = 0 ] && ok "printed from a first-start folder: the job is pre-separated, every plate named and printed, the unknown one ignored"
else fail=1; fi

# ---- A job of three document pages: page 1's four plates, then page 2's
# four and a spot plate ("%%Page: 2 n" starts it), then page 3's cyan plate
# alone. Each document page prints as a page of its own, its inks 255 minus
# Ghostscript's rendering of its plates, the spot plate through its spot
# colour's tint curves.
spot='"Quill Spot", 0, 5000, 10000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0'
printf '%s\r\n' 'Spot Color File Version 1' "$spot" >"$WORK/prog/qmarch.spt"
qm_set_ini "$WORK/prog/qmmarlo.ini" FastSeparations 0
# Page 1's plates draw at 4, 28, 52 and 76, page 2's at 28, 52, 76 and 100,
# its spot plate at 4; page 3's cyan at 76.
plate_pages "$WORK/two.written.ps" "$WORK/plate" 4 28 52 76 28 52 76 100 4 76
python3 - "$WORK" <<'PY'
import re, sys
work = sys.argv[1]
data = open(work + '/two.written.ps', 'rb').read()
if data.count(b'%%Page: ') != 10:
    sys.exit('ps2write wrote %d pages' % data.count(b'%%Page: '))
names = [b'Cyan', b'Magenta', b'Yellow', b'Black'] * 2 + [b'Quill Spot', b'Cyan']
def plate(m):
    n = int(m.group(2))
    return b'%%%%Page: %d %d\n%%%%PlateColor: %s' % (1 if n <= 4 else 2 if n <= 9 else 3, n, names[n - 1])
open(work + '/two.ps', 'wb').write(re.sub(rb'%%Page: (\d+) (\d+)', plate, data))
PY
for n in 1 2 3 4 5 6 7 8 9 10; do qm_raster "$WORK/plate$n.pgm" >"$WORK/plate$n.raw"; done
check_two() { # PAM of the three pages, one below the other
  qm_raster "$1" >"$WORK/two.raw"
  python3 - "$WORK" <<'PY'
import sys
work = sys.argv[1]
def read(name):
    size, pixels = open(name, 'rb').read().split(b'\n', 1)
    return tuple(map(int, size.split())), pixels
(w, h), inks = read(work + '/two.raw')
if (w, h) != (144, 216) or len(inks) != w * h * 4:
    sys.exit('inks %d x %d, %d bytes (three pages of 144 x 72 wanted)' % (w, h, len(inks)))
plates = [read('%s/plate%d.raw' % (work, n))[1] for n in range(1, 11)]
white = b'\xff' * (w * 72)
pages = [plates[0:4], plates[4:8], [plates[9], white, white, white]]
spot = [0, 5000, 10000, 0]  # the spot colour's inks, 1/100 %
bad = partial = 0
for page in range(3):
    for i in range(w * 72):
        t = 255 - plates[8][i] if page == 1 else 0
        partial += 0 < t < 255
        for c in range(4):
            want = min(255, 255 - pages[page][c][i] + (t * spot[c] + 5000) // 10000)
            got = inks[(page * w * 72 + i) * 4 + c]
            if got != want:
                if bad < 8: print('page', page + 1, 'ink', c, 'at', i % w, i // w, got, 'want', want)
                bad += 1
if partial < 50:
    print('only', partial, 'partial spot tints'); bad += 1
sys.exit(1 if bad else 0)
PY
}
rm -rf "$WORK/plates"/*
if ! wine "$RIPCHECK" render --stage inks --pages 3 --folder "$WORK/prog" "$WORK/two.ps" "$WORK/two.pam" \
    2>"$WORK/err.txt"; then
  bad "the job of three document pages did not print"; cat "$WORK/err.txt"
elif out=$(check_two "$WORK/two.pam"); then
  ok "three document pages of plates print as three pages, each page's inks its own plates as Ghostscript renders them"
else
  bad "the three document pages' inks differ from their plates"; echo "$out"
fi
if [ -n "$(ls -A "$WORK/plates")" ]; then bad "plate files were left by the three-page job: $(ls "$WORK/plates")"; fi
# Stopped while it runs (in its plate pages or a page's plate pass): no
# plate file stays behind.
stops=0
for after in 50 150 300 450; do
  wine "$RIPCHECK" render --stage inks --pages 3 --stop-after $after --folder "$WORK/prog" "$WORK/two.ps" \
    "$WORK/stopped.pam" >"$WORK/stop.txt" 2>&1 || true
  grep -q '^stopped' "$WORK/stop.txt" && stops=$((stops + 1))
  if [ -n "$(ls -A "$WORK/plates")" ]; then bad "a stop after $after ms left plate files: $(ls "$WORK/plates")"; fi
done
if [ $stops = 0 ]; then bad "no stop request reached the three-page job while it ran"
else ok "$stops of 4 stop requests (50 to 450 ms) stopped the three-page job: no plate file left"; fi

# To the HP on LPT2 from the first-start folder (the spot colour added to
# its spot list): the first plate line of pages 2 and 3 names its page, the
# stream holds three pages, each the screened rows of its plates.
printf '%s\r\n' "$spot" >>"$WORK/first/qmarch.spt"
rm -f "$WORK"/screened_* "$WORK"/decoded_*
printed=1
qm_print_to_port "$WORK/port.out" wine "$RIPCHECK" print --folder "$WORK/first" --planes "Z:$WORK/screened" --verbose \
  "$WORK/two.ps" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt" || printed=0
if [ $printed = 0 ]; then bad "the three-page job did not print"; cat "$WORK/err.txt"
elif ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  bad "the three-page job's stream does not decode"; cat "$WORK/decode.txt"
else
  lines="$(tr -d '\r' <"$WORK/out.txt"; tr -d '\r' <"$WORK/err.txt")"
  missing=""
  for line in "Pre-separated file" "Cyan layer" "Black layer" "Cyan layer - Page 2" "Magenta layer" \
      "Yellow layer" "Quill Spot layer" "Cyan layer - Page 3"; do
    grep -qxF "$line" <<<"$lines" || missing="$missing [$line]"
  done
  if [ -n "$missing" ]; then bad "the three-page job's lines lack$missing"; echo "$lines" | head -60
  elif python3 - "$WORK" "$(dirname "$0")" <<'PY'
import os, re, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from ordered_dither import pbm
pages = sorted({int(m.group(1)) for f in os.listdir(work) for m in [re.match(r'decoded_p(\d+)_0\.pbm$', f)] if m})
if pages != [1, 2, 3]:
    sys.exit('decoded pages %s' % pages)
bad = 0
for name, plane in {'k': 0, 'c': 1, 'm': 2, 'y': 3}.items():
    w, h, rows = pbm('%s/screened_%s.pbm' % (work, name))
    rb = (w + 7) // 8
    for page in (1, 2, 3):
        w2, h2, rows2 = pbm('%s/decoded_p%d_%d.pbm' % (work, page, plane))
        rb2 = (w2 + 7) // 8
        mine = rows[(page - 1) * (h // 3) * rb:page * (h // 3) * rb]
        cut = b''.join(rows2[r * rb2:r * rb2 + rb] for r in range(h2))
        if h % 3 or h2 != h // 3 or cut != mine or (page < 3 or name == 'c') != bool(mine.strip(b'\0')):
            print('page', page, 'plane', name, 'differs or is blank', w, h, w2, h2); bad = 1
sys.exit(bad)
PY
  then ok "printed to the HP from a first-start folder: three pages, each page's plates named and screened"
  else bad "the HP stream of the three-page job is not its screened pages"; fi
  left="$(find "$WORK/first" "$WINEPREFIX/drive_c/users" -iname '~qmdcs*' 2>/dev/null || true)"
  if [ -n "$left" ]; then bad "the HP print left plate files: $left"; fi
fi

# ---- Picture replacement in a plate page: the black plate's page holds a
# placeholder naming an EPS picture in the search folder. With --apr the
# placeholder's body is dropped and the picture drawn in its place on that
# plate; the plate scan and the replacement share the feed. Each ink is 255
# minus Ghostscript's rendering of its plate page with the picture written
# in by hand.
mkdir -p "$WORK/pictures"
cat >"$WORK/pictures/QM_PLATE_PIC.EPS" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 60 50
0.3 setgray 5 5 30 20 rectfill
0 setgray 20 20 30 20 rectfill
showpage
PS
cyan_page() {
  printf '%s\n' '1 setgray 0 0 144 72 rectfill 0 setgray 10 10 40 40 rectfill 0.5 setgray 100 20 30 30 rectfill' 'showpage'
}
black_page() { # BODY: the placeholder's body
  printf '%s\n' '1 setgray 0 0 144 72 rectfill' 'gsave 60 10 translate' '%%BeginDocument: low.eps' '% Format: PSImage'
  printf '%s\n' "$1" '%%EndDocument' 'grestore' '0 setgray 130 60 10 10 rectfill' 'showpage'
}
{
  printf '%s\n' '%!PS-Adobe-3.0' '%%BoundingBox: 0 0 144 72' '%%Pages: 2' '%%EndComments' \
    '%%BeginSetup' '<< /PageSize [144 72] >> setpagedevice' '%%EndSetup' '%%Page: 1 1' '%%PlateColor: Cyan'
  cyan_page
  printf '%s\n' '%%Page: 1 2' '%%PlateColor: Black'
  black_page "$(printf '%s\n' '/WidthPNT 60 def /HeightPNT 50 def' '/HRFileNameType (QM_PLATE_PIC.EPS!EPSF) def' \
    '0.5 setgray 0 0 60 50 rectfill')"
  echo '%%EOF'
} >"$WORK/placeholder.ps"
{ printf '%s\n' '%!PS' '<< /PageSize [144 72] >> setpagedevice'; cyan_page; } >"$WORK/want_c.ps"
{
  printf '%s\n' '%!PS' '<< /PageSize [144 72] >> setpagedevice'
  black_page "$(printf 'save\n10 dict begin\n/WidthPNT 60.00 def\n/HeightPNT 50.00 def\n1 setgray newpath 0 0 moveto WidthPNT dup 0 rlineto 0 HeightPNT rlineto neg 0 rlineto closepath fill\n/showpage {} def\n'
    cat "$WORK/pictures/QM_PLATE_PIC.EPS"; printf '\nend restore')"
} >"$WORK/want_k.ps"
# (the cyan and black plate pages the check compares; no magenta or yellow)
gs -q -dSAFER -sDEVICE=pgmraw -r72 -o "$WORK/page1.pgm" "$WORK/want_c.ps"
gs -q -dSAFER -sDEVICE=pgmraw -r72 -o "$WORK/page4.pgm" "$WORK/want_k.ps"
qm_set_ini "$WORK/prog/qmmarlo.ini" FastSeparations 0
rm -rf "$WORK/plates"/*
if ! wine "$RIPCHECK" render --stage inks --apr "$WORK/pictures" --folder "$WORK/prog" "$WORK/placeholder.ps" \
    "$WORK/apr.pam" 2>"$WORK/err.txt"; then
  bad "the plate job with a placeholder did not print"; cat "$WORK/err.txt"
elif out=$(check "$WORK/apr.pam" 1 0 0 1); then
  ok "a placeholder in a plate page: the picture is drawn on its plate, as Ghostscript renders it there"
else bad "the plate page's replaced picture differs"; echo "$out"; fi
if [ -n "$(ls -A "$WORK/plates")" ]; then bad "plate files were left by the placeholder job: $(ls "$WORK/plates")"; fi
exit $fail
