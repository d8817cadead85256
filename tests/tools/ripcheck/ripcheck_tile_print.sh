#!/usr/bin/env bash
# A CMYK TIFF job and an EPS job larger than the media, tiled as the Tile and
# Save commands do (`ripcheck print --layout --tile`: tiles of 2 x 2 in,
# inner overlaps of 0.1 in, trims 0 and not, each tile on a layout page of its
# own), printed to LPT2 (HP RTL, "draft" dither). Every tile prints: each
# decoded page equals the job's pixels (the EPS job's: Ghostscript's rendering
# of the whole job) cut at the listed tile rectangle plus its
# allowances, screened from the page origin (with RotateTileColumns an odd
# column's tiles turned by 180 degrees); the rectangles without
# allowances tile the image (less its trims) exactly. The layout saved with
# --save-layout and printed again with --layout-file gives the same stream.
# Tiles laid out again after TileToLayout was turned on (as the Tiling
# Options dialog does it) share layouts and print the stream of a tiling made
# with TileToLayout on. Printed to a CMYK TIFF printer, every tile is a file
# of its own holding the job's pixels (Ghostscript's rendering of the EPS
# job) at the tile with its allowances, byte for byte.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0
qm_write_hp_printer_list "$WORK/prog"

# 1500 x 900 CMYK pixels at 300 dpi (5 x 3 in): ramps, a tint and a disc
# across the tile edges.
python3 - "$WORK/job.cmyk" <<'PY'
import sys
w, h = 1500, 900
out = bytearray()
for y in range(h):
    for x in range(w):
        d = (x - 600) ** 2 + (y - 600) ** 2 < 150 ** 2
        out += bytes((x * 255 // (w - 1), y * 255 // (h - 1), 90 if (x // 60 + y // 60) % 2 else 20, 200 if d else 0))
open(sys.argv[1], 'wb').write(out)
PY
convert -size 1500x900 -depth 8 "cmyk:$WORK/job.cmyk" -density 300 -units PixelsPerInch -compress none "$WORK/job.tif"
# An EPS job of the same size (tints, a ramp, a disc across the tile edges);
# its expected pixels are Ghostscript's rendering of the whole job.
cat >"$WORK/job.eps" <<'PS'
%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 360 216
0.1 0.6 0.2 0.05 setcmykcolor 0 0 360 216 rectfill
0 1 359 { /x exch def x 360 div 0 0.3 0 setcmykcolor x 0 1 60 rectfill } for
0 0 0 1 setcmykcolor newpath 144 72 36 0 360 arc fill
0.9 0 0.5 0 setcmykcolor 130 120 100 60 rectfill
showpage
PS
gs -q -dSAFER -dEPSCrop -r300 -sDEVICE=pamcmyk32 -o "$WORK/eps.pam" "$WORK/job.eps" >/dev/null
python3 - "$WORK/eps.pam" "$WORK/eps.cmyk" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(data[data.index(b'ENDHDR\n') + 7:])
PY

# print_job NAME STREAM ARGS...: ripcheck print with ARGS to the port drained
# into STREAM.
print_job() {
  local name="$1" stream="$2"; shift 2
  if ! qm_print_to_port "$stream" wine "$RIPCHECK" print --folder "$WORK/prog" "$@" </dev/null >"$WORK/out.txt" \
      2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; return 1
  fi
}

# Runs: the job, its overlap and its trims (an EPS tile's clip is given to
# the interpreter in points: whole points keep its edges on Ghostscript's).
# With RotateTileColumns (the last run) the tiles of the odd column print
# turned by 180 degrees.
# A cropped job (the "crop" run: x 20 %, y 10 %, 60 % wide, 70 % high, that
# is 300, 90, 900 x 630 pixels) tiles its crop only.
for run in "tif 0 720 0 0 0 0" "tif 0 720 720 360 720 360" "crop 0 720 0 0 0 0" "eps 0 1800 600 1200 600 1200" \
    "eps 1 1800 600 1200 600 1200"; do
  read -r kind rotate overlap trim <<<"$run"
  trim="${run#* * * }"
  raster="$WORK/job.cmyk"; [ "$kind" = eps ] && raster="$WORK/eps.cmyk"
  area="0 0 1500 900"; cropping=()
  if [ "$kind" = crop ]; then kind=tif; area="300 90 900 630"; cropping=(--crop 2000,1000,6000,7000); fi
  printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\nCurrImageArea=19200 19200\r\n[Misc]\r\nTileSize=14400 14400\r\nTileOverlap=%s %s %s %s\r\nTileTrim=%s\r\nTileToLayout=0\r\nRotateTileColumns=%s\r\n' "$overlap" "$overlap" "$overlap" "$overlap" "$trim" "$rotate" >"$WORK/prog/qmmarlo.ini"
  name="$kind tiles with trims $trim"
  [ ${#cropping[@]} = 0 ] || name="$name, cropped"
  [ "$rotate" = 1 ] && name="$name, odd columns turned"
  rm -f "$WORK"/decoded_*
  print_job "$name" "$WORK/port.out" --layout --tile "${cropping[@]}" --save-layout "$WORK/tiles.qlf" "$WORK/job.$kind" || { fail=1; continue; }
  cp "$WORK/out.txt" "$WORK/tiles.txt"
  if ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
    echo "FAIL $name: the stream does not decode"; cat "$WORK/decode.txt"; fail=1; continue
  fi
  cat >"$WORK/check.py" <<'PY'
import sys
work, screening, trim, prefix, raster = sys.argv[1], sys.argv[2], list(map(int, sys.argv[3].split())), sys.argv[4], sys.argv[6]
rotate = sys.argv[7] == '1'
ax, ay, aw, ah = map(int, sys.argv[8].split())  # the area tiled: the job or its crop
sys.path.insert(0, sys.argv[5])
from ordered_dither import load_matrix, pbm, screen_row
matrix = load_matrix(screening)
W, H = 1500, 900
job = open(raster, 'rb').read()
assert len(job) == W * H * 4
tiles = [list(map(int, l.split()[1:])) for l in open(work + '/tiles.txt') if l.startswith('tile ')]
bad = 0
# The rectangles tile the image (or its crop) less its trims without gap or
# overlap.
t = [v * 300 // 7200 for v in trim]
cover = bytearray(W * H)
for i, c, r, x, y, w, h, al, at, ar, ab in tiles:
    for Y in range(y, y + h):
        for X in range(x, x + w):
            cover[Y * W + X] += 1
inside = all(cover[Y * W + X] == (1 if ax + t[0] <= X < ax + aw - t[2] and ay + t[1] <= Y < ay + ah - t[3] else 0)
             for Y in range(H) for X in range(W))
if not inside:
    print('the tile rectangles do not tile the image exactly'); bad = 1
order = {0: 3, 1: 0, 2: 1, 3: 2}  # decoded plane K C M Y -> CMYK sample
def turned_tile(x0, y0, pw, ph):
    import subprocess
    pt = lambda v: '%.2f' % (v * 72 / 300)
    setup = '<</PageSize [%s %s] /Orientation 2 /BeginPage {pop -%s -%s translate}>> setpagedevice' % (
        pt(pw), pt(ph), pt(x0), pt(H - y0 - ph))
    pam = subprocess.run(['gs', '-q', '-dSAFER', '-r300', '-sDEVICE=pamcmyk32', '-o', '-', '-c', setup, '-f',
                          work + '/job.eps'], check=True, capture_output=True).stdout
    return pam[pam.index(b'ENDHDR\n') + 7:]
for page, (i, c, r, x, y, w, h, al, at, ar, ab) in enumerate(tiles, 1):
    x0, y0, pw, ph = x - al, y - at, w + al + ar, h + at + ab
    # A turned tile: Ghostscript's rendering of the job on the tile's page
    # (its allowances included) turned by 180 degrees.
    turned = rotate and c % 2 == 1 and turned_tile(x0, y0, pw, ph)
    for p in range(4):
        try:
            dw, dh, rows = pbm('%s/%s_p%d_%d.pbm' % (work, prefix, page, p))
        except OSError:
            print('tile %d: no page %d' % (i, page)); bad = 1; break
        rb = (dw + 7) // 8
        if dh != ph or dw < pw:
            print('tile %d page %d is %dx%d, expected %dx%d' % (i, page, dw, dh, pw, ph)); bad = 1; break
        for Y in range(ph):
            if turned:
                start = (Y * pw) * 4 + order[p]
                source = turned[start:start + pw * 4:4]
            else:
                start = ((y0 + Y) * W + x0) * 4 + order[p]
                source = job[start:start + pw * 4:4]
            if screen_row(source, Y, matrix, rb) != rows[Y * rb:(Y + 1) * rb]:
                print('tile %d plane %d differs first at row %d' % (i, p, Y)); bad = 1; break
sys.exit(bad)
PY
  if python3 "$WORK/check.py" "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$trim" decoded "$(dirname "$0")" "$raster" "$rotate" "$area"
  then echo "ok   $name: $(grep -c '^tile ' "$WORK/tiles.txt") tiles print as the job's pixels cut at each tile"
  else echo "FAIL $name"; cat "$WORK/tiles.txt" "$WORK/decode.txt"; fail=1; continue; fi
  # The saved layout prints the same stream again.
  print_job "$name, from its layout file" "$WORK/again.out" --layout-file "$WORK/tiles.qlf" || { fail=1; continue; }
  if cmp -s "$WORK/port.out" "$WORK/again.out"; then echo "ok   $name: the saved layout file prints the same stream"
  else
    echo "FAIL $name: the layout file printed another stream ($(stat -c %s "$WORK/port.out") / $(stat -c %s "$WORK/again.out") bytes)"
    wine "$RTLDECODE" "Z:$WORK/again.out" "Z:$WORK/again" </dev/null >"$WORK/again.txt" 2>&1 || true
    diff "$WORK/decode.txt" "$WORK/again.txt" | head -20
    python3 "$WORK/check.py" "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$trim" again "$(dirname "$0")" "$raster" "$rotate" "$area" || true
    fail=1
  fi
  # The first run again with TileToLayout turned on after the tiling, as the
  # Tiling Options dialog turns it: the tiles are laid out again sharing
  # layouts (the 2.67 in square image area takes the small ones beside each
  # other), and the stream equals, byte for byte, a tiling made with
  # TileToLayout on from the start.
  [ "$run" = "tif 0 720 0 0 0 0" ] || continue
  pages=$(grep -c '^page ' "$WORK/decode.txt" || true)
  print_job "$name, re-tiled onto shared layouts" "$WORK/retiled.out" --layout --tile --retile-to-layout \
    "$WORK/job.$kind" || { fail=1; continue; }
  sed -i 's/TileToLayout=0/TileToLayout=1/' "$WORK/prog/qmmarlo.ini"
  print_job "$name, tiled onto shared layouts" "$WORK/shared.out" --layout --tile "$WORK/job.$kind" || { fail=1; continue; }
  wine "$RTLDECODE" "Z:$WORK/retiled.out" "Z:$WORK/retiled" </dev/null >"$WORK/retiled.txt" 2>&1 || true
  retiled=$(grep -c '^page ' "$WORK/retiled.txt" || true)
  if [ "$retiled" -lt "$pages" ] && [ "$retiled" -gt 0 ] && cmp -s "$WORK/retiled.out" "$WORK/shared.out"; then
    echo "ok   $name: re-tiled onto shared layouts, $pages pages become $retiled, the stream of a tiling onto them"
  else
    echo "FAIL $name: re-tiled onto shared layouts: $retiled page(s) from $pages, streams $(stat -c %s "$WORK/retiled.out") / $(stat -c %s "$WORK/shared.out") bytes"
    cat "$WORK/retiled.txt"; fail=1
  fi
done

# The same jobs tiled for a CMYK TIFF printer: each tile goes to a file of its
# own (named by the tile template), which libtiff reads without fault, and
# each file holds, byte for byte, the job's pixels (the EPS job's:
# Ghostscript's rendering of the whole job) at its tile with the allowances,
# so that the files put back together give the job and each overlap the
# neighbour's pixels.
mkdir -p "$WORK/tiffprog/temp"
printf 'Quillmarch printer definition list. Rev. 1\r\nName=Proofer\r\nPrinter=CMYK TIFF Printer\r\nModel=none\r\nPort=none\r\n' \
  >"$WORK/tiffprog/qmmarlo.qmp"
for kind in tif eps; do
  raster="$WORK/job.cmyk"; [ "$kind" = eps ] && raster="$WORK/eps.cmyk"
  printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\nCurrImageArea=19200 19200\r\n[Misc]\r\nTileSize=14400 14400\r\nTileOverlap=1800 600 1200 600\r\nTileTrim=0 0 0 0\r\nTileToLayout=0\r\n' \
    >"$WORK/tiffprog/qmmarlo.ini"
  rm -f "$WORK"/tiffprog/temp/*
  name="$kind tiles as TIFF files"
  if ! wine "$RIPCHECK" print --folder "$WORK/tiffprog" --layout --tile "$WORK/job.$kind" </dev/null >"$WORK/tiles.txt" \
      2>"$WORK/err.txt"; then
    echo "FAIL $name: the print failed"; cat "$WORK/err.txt"; fail=1; continue
  fi
  faults=""
  for f in "$WORK"/tiffprog/temp/*.tif; do
    if ! tiffinfo -D "$f" >"$WORK/info.txt" 2>&1 || grep -v "does not end in null byte" "$WORK/info.txt" | grep -q -i "warning\|error"; then
      faults="$faults $(basename "$f")"
    fi
    convert "$f" -depth 8 "cmyk:${f%.tif}.raw" 2>/dev/null || faults="$faults $(basename "$f")"
  done
  if [ -n "$faults" ]; then echo "FAIL $name: libtiff or ImageMagick cannot read$faults"; fail=1; continue; fi
  if python3 - "$WORK" "$raster" <<'PY'
import glob, sys
work, raster = sys.argv[1], sys.argv[2]
W, H = 1500, 900
job = open(raster, 'rb').read()
tiles = [list(map(int, l.split()[1:])) for l in open(work + '/tiles.txt') if l.startswith('tile ')]
files = sorted(glob.glob(work + '/tiffprog/temp/*.raw'))
if len(files) != len(tiles) or len(tiles) < 2:
    print('%d tile files for %d tiles' % (len(files), len(tiles))); sys.exit(1)
bad = 0
for (i, c, r, x, y, w, h, al, at, ar, ab), path in zip(tiles, files):
    pw, ph, x0, y0 = w + al + ar, h + at + ab, x - al, y - at
    data = open(path, 'rb').read()
    if len(data) != pw * ph * 4:
        print('tile %d: %s holds %d bytes, expected %d x %d pixels' % (i, path, len(data), pw, ph)); bad = 1; continue
    for Y in range(ph):
        s = ((y0 + Y) * W + x0) * 4
        if data[Y * pw * 4:(Y + 1) * pw * 4] != job[s:s + pw * 4]:
            print('tile %d: row %d differs from the job' % (i, Y)); bad = 1; break
sys.exit(bad)
PY
  then echo "ok   $name: $(grep -c '^tile ' "$WORK/tiles.txt") files, each the job's pixels at its tile with its overlaps"
  else echo "FAIL $name"; cat "$WORK/tiles.txt"; ls "$WORK/tiffprog/temp"; fail=1; fi
done
exit $fail
