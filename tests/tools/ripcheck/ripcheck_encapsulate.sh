#!/usr/bin/env bash
# Scaled and turned raster images go through the interpreter: the RIP pass
# writes the image as a PostScript job (the image wrapper and its rows) and
# rips that. `ripcheck render` of 150 dpi images at 300 dpi with the 200 %
# scale the layout gives them, and turned:
# - a CMYK TIFF: the bands equal ImageMagick's `-sample 200%` of it, turned
#   a quarter (90: a quarter counter-clockwise, as PostScript's orientation
#   turns the page, ImageMagick's -rotate 270) and a half;
# - an RGB JPEG: the bands equal Ghostscript's rendering of a PostScript
#   image of ImageMagick's decoding of it, drawn at twice its size; printed
#   with colour management (sRGB images to PostScript CMYK) the interpreter
#   renders it as RGB and the inks equal lcms2's own transform (cmsref) of
#   Ghostscript's RGB rendering of the same page;
# - images the wrapper carries once their rows are made 8-bit grey, RGB or
#   CMYK: palette TIFFs of 4- and 8-bit indices (expanded to RGB), bilevel
#   TIFFs min-is-black and min-is-white (bytes of 0 or 255), grey TIFFs of
#   2 and 4 bits (bytes over the whole range; min-is-white ones against
#   libtiff's decoding, tiff2rgba, as this ImageMagick leaves their samples
#   uninverted), 16-bit grey and
#   RGB (reduced as the raster road reduces them; grey within one level of
#   Ghostscript's own 16-bit image) equal Ghostscript's rendering of
#   ImageMagick's decoding of them at twice their size; an L*a*b* TIFF equals
#   lcms2's conversion of its samples (cmsref) to the CMYK output profile,
#   doubled, and in an RGB run to the RGB output profile;
#   an L*a*b* TIFF without colour management is refused with the message;
# - bitmaps (RGB and palette) and a Targa file, whose rows are stored bottom
#   row first and blue first, likewise equal ImageMagick's decoding;
# - the 150 dpi CMYK TIFF beside a 300 dpi one on a layout printed with
#   `ripcheck print --layout` to LPT2 ("draft" dither): its own pass renders
#   it doubled into an intermediate file, and the decoded planes equal both
#   images' pixels (the first as ImageMagick's -sample 200%) at their places,
#   screened from the page origin.
# Arguments: the ripcheck and rtldecode programs.
set -euo pipefail
RIPCHECK="$1"
RTLDECODE="$2"
CMSREF="$QM_BUILD_DIR/tests/tools/cmsref/cmsref"
ICC=/usr/share/color/icc/ghostscript
source "$(dirname "$0")/../jobscripts.sh"
qm_scratch lpt2
fail=0

convert -size 40x30 gradient:'#ff2000-#0060ff' -colorspace CMYK -depth 8 -density 150 -units PixelsPerInch \
  -compress none "$WORK/cmyk.tif"
convert -size 40x30 gradient:'#ff3300-#2266ff' -density 150 -units PixelsPerInch -quality 90 "$WORK/rgb.jpg"
convert -size 40x30 gradient: -depth 16 -density 150 -units PixelsPerInch -compress none "$WORK/grey16.tif"
convert -size 40x30 gradient:'#ff3300-#2266ff' -depth 16 -density 150 -units PixelsPerInch -compress none "$WORK/rgb16.tif"
convert -size 40x30 pattern:checkerboard -type bilevel -depth 1 -density 150 -units PixelsPerInch -compress none \
  "$WORK/bilevel.tif"
cp "$WORK/bilevel.tif" "$WORK/bilevel_white.tif"
tiffset -s 262 0 "$WORK/bilevel_white.tif"
for bits in 2 4; do
  convert -size 40x30 gradient: -depth "$bits" -density 150 -units PixelsPerInch -compress none "$WORK/grey$bits.tif"
  cp "$WORK/grey$bits.tif" "$WORK/grey${bits}_white.tif"
  tiffset -s 262 0 "$WORK/grey${bits}_white.tif"
done
# Palettes of exact 8-bit colours (ImageMagick stores them as c x 257): six
# colours in 4-bit indices, forty in 8-bit ones.
python3 - "$WORK" <<'PY'
import sys
work = sys.argv[1]
six = [(255, 32, 0), (0, 96, 255), (250, 250, 250), (10, 10, 10), (128, 200, 64), (255, 255, 0)]
forty = [(i * 6, 255 - i * 5, i * 37 % 256) for i in range(40)]
for name, colours, pick in (('six', six, lambda x, y: (x // 7 + y // 5) % 6), ('forty', forty, lambda x, y: (x + y) % 40)):
    pixels = b''.join(bytes(colours[pick(x, y)]) for y in range(30) for x in range(40))
    open('%s/%s.ppm' % (work, name), 'wb').write(b'P6 40 30 255\n' + pixels)
PY
convert "$WORK/six.ppm" -type Palette -density 150 -units PixelsPerInch -compress none "$WORK/palette4.tif"
convert "$WORK/forty.ppm" -type Palette -density 150 -units PixelsPerInch -compress none "$WORK/palette8.tif"
convert -size 40x30 gradient:'#ff3300-#2266ff' -colorspace Lab -depth 8 -density 150 -units PixelsPerInch \
  -compress none "$WORK/lab.tif"
# Bitmaps and Targa files store their rows bottom row first, blue first.
convert -size 40x30 gradient:'#ff3300-#2266ff' -density 150 -units PixelsPerInch -type TrueColor "bmp3:$WORK/rgb.bmp"
convert "$WORK/six.ppm" -type Palette -density 150 -units PixelsPerInch "bmp3:$WORK/palette.bmp"
convert -size 40x30 gradient:'#ff3300-#2266ff' "tga:$WORK/rgb.tga"

# compare OUT.pam REFERENCE-SAMPLES WIDTH HEIGHT
compare_bands() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
head, body = data.split(b'ENDHDR\n', 1)
fields = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
size = (int(fields[b'WIDTH']), int(fields[b'HEIGHT']))
want = open(sys.argv[2], 'rb').read()
if size != (int(sys.argv[3]), int(sys.argv[4])):
    print('the bands are %d x %d, wanted %s x %s' % (size + tuple(sys.argv[3:5]))); sys.exit(1)
if body != want:
    i = next((i for i in range(min(len(body), len(want))) if body[i] != want[i]), min(len(body), len(want)))
    print('%d of %d samples differ, first at pixel %d' % (sum(a != b for a, b in zip(body, want)), len(want), i // 4)); sys.exit(1)
PY
}

# Runs: rotation, ImageMagick's turn of the doubled image, width, height.
for run in "0 0 80 60" "90 270 60 80" "180 180 80 60" "270 90 60 80"; do
  read -r rotation turn w h <<<"$run"
  convert "$WORK/cmyk.tif" -sample 200% -rotate "$turn" -depth 8 "cmyk:$WORK/want.cmyk"
  if ! wine "$RIPCHECK" render --dpi 300 --scale 20000 --rotation "$rotation" "$WORK/cmyk.tif" "$WORK/out.pam" \
      </dev/null >/dev/null 2>"$WORK/err.txt"; then
    echo "FAIL the CMYK TIFF turned $rotation was not rendered"; cat "$WORK/err.txt"; fail=1
  elif compare_bands "$WORK/out.pam" "$WORK/want.cmyk" "$w" "$h"; then
    echo "ok   a 150 dpi CMYK TIFF at 300 dpi, turned $rotation, equals ImageMagick's -sample 200% -rotate $turn"
  else
    echo "FAIL the CMYK TIFF turned $rotation differs from ImageMagick's -sample 200% -rotate $turn"; fail=1
  fi
done

# gs_reference RAW SPACE BITS OUT: Ghostscript's rendering at 300 dpi, as
# CMYK samples, of a page of the image's size (40 x 30 pixels at 150 dpi:
# 19.2 x 14.4 pt) filled by the 40 x 30 image of RAW's samples in SPACE.
gs_reference() {
  python3 - "$1" "$2" "$3" "$WORK/ref.ps" <<'PY'
import sys
pixels, space, bits = open(sys.argv[1], 'rb').read(), sys.argv[2], int(sys.argv[3])
decode = {'DeviceGray': 1, 'DeviceRGB': 3, 'DeviceCMYK': 4}[space] * '0 1 '
open(sys.argv[4], 'w').write(
    '<< /PageSize [19.2 14.4] >> setpagedevice\n19.2 14.4 scale /%s setcolorspace\n'
    '<< /ImageType 1 /Width 40 /Height 30 /BitsPerComponent %d /Decode [%s] /ImageMatrix [40 0 0 -30 0 30]\n'
    '/DataSource <%s> >> image\nshowpage\n' % (space, bits, decode, pixels.hex()))
PY
  gs -q -dSAFER -r300 -sDEVICE=pamcmyk32 -o "$WORK/ref.pam" "$WORK/ref.ps"
  python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); open(sys.argv[2], 'wb').write(d.split(b'ENDHDR\n', 1)[1])" \
    "$WORK/ref.pam" "$4"
}

# The JPEG against Ghostscript drawing ImageMagick's pixels of it.
convert "$WORK/rgb.jpg" -depth 8 "rgb:$WORK/rgb.raw"
gs_reference "$WORK/rgb.raw" DeviceRGB 8 "$WORK/want.cmyk"
if ! wine "$RIPCHECK" render --dpi 300 --scale 20000 "$WORK/rgb.jpg" "$WORK/out.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the RGB JPEG was not rendered"; cat "$WORK/err.txt"; fail=1
elif compare_bands "$WORK/out.pam" "$WORK/want.cmyk" 80 60; then
  echo "ok   a 150 dpi RGB JPEG at 300 dpi equals Ghostscript's rendering of its pixels at twice their size"
else
  echo "FAIL the RGB JPEG differs from Ghostscript's rendering of its pixels"; fail=1
fi

# The same JPEG with colour management: the page's RGB through the RGB image
# profile, as the JPEG's own rows go when it prints unscaled.
qm_write_hp_printer_list "$WORK/managed"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nColorBlind=1\r\nICCProfileIn_RGBImage="%s" 0 1\r\nICCProfileOut_CMYK="%s" 0 1\r\n[JAWS]\r\nOutputType=printer\r\n[Printer Options]\r\nQMPName=Proofer\r\n' \
  "$(winepath -w "$ICC/srgb.icc")" "$(winepath -w "$ICC/ps_cmyk.icc")" >"$WORK/managed/qmmarlo.ini"
gs -q -dSAFER -r300 -sDEVICE=ppmraw -o "$WORK/ref.ppm" "$WORK/ref.ps"
python3 -c "import sys; d = open(sys.argv[1], 'rb').read(); open(sys.argv[2], 'wb').write(d[len(d) - 80 * 60 * 3:])" \
  "$WORK/ref.ppm" "$WORK/ref.rgb"
"$QM_BUILD_DIR/tests/tools/cmsref/cmsref" transform "$WORK/ref.rgb" "$WORK/want.cmyk" rgb8 cmyk8 "$ICC/srgb.icc" 0 \
  "$ICC/ps_cmyk.icc" 0
if ! wine "$RIPCHECK" render --stage inks --folder "$WORK/managed" --dpi 300 --scale 20000 "$WORK/rgb.jpg" \
    "$WORK/inks.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the RGB JPEG was not rendered with colour management"; cat "$WORK/err.txt"; fail=1
elif python3 - "$WORK/inks.pam" "$WORK/want.cmyk" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
head, body = data.split(b'ENDHDR\n', 1)
fields = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
maxval, want = int(fields[b'MAXVAL']), open(sys.argv[2], 'rb').read()
size = 2 if maxval > 255 else 1
got = [int.from_bytes(body[i:i + size], 'big') for i in range(0, len(body), size)]
if (int(fields[b'WIDTH']), int(fields[b'HEIGHT'])) != (80, 60) or len(got) != len(want):
    print('the inks are %s x %s, wanted 80 x 60' % (fields[b'WIDTH'], fields[b'HEIGHT'])); sys.exit(1)
# 12-bit inks of the error diffusion road: each the byte of lcms2's result widened (v << 4 | v >> 4).
bad = [i for i, (g, w) in enumerate(zip(got, want)) if g != (w << 4 | w >> 4 if size == 2 else w)]
if bad:
    print('%d of %d inks differ, first at pixel %d: %d, wanted %d' % (len(bad), len(want), bad[0] // 4,
                                                                     got[bad[0]], want[bad[0]])); sys.exit(1)
PY
then echo "ok   the RGB JPEG with colour management equals lcms2's transform of Ghostscript's RGB rendering"
else echo "FAIL the RGB JPEG with colour management differs from lcms2's transform of the RGB rendering"; fail=1; fi

# The raster road's reduction of 16-bit samples (ImageMagick's decoding,
# most significant byte first): the high byte, one up when the low byte is
# at least 128 (below 255).
reduce16() {
  python3 - "$1" "$2" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
v = [d[i] << 8 | d[i + 1] for i in range(0, len(d), 2)]
open(sys.argv[2], 'wb').write(bytes(min(255, (x >> 8) + ((x & 255) >= 128)) for x in v))
PY
}

# Runs: file, how the reference samples are made (ImageMagick's decoding in
# a colour space, the 16-bit reduction, or lcms2), Ghostscript's space.
for run in "palette4.tif rgb DeviceRGB" "palette8.tif rgb DeviceRGB" "bilevel.tif gray DeviceGray" \
           "bilevel_white.tif gray DeviceGray" "grey2.tif gray DeviceGray" "grey2_white.tif libtiff DeviceGray" \
           "grey4.tif gray DeviceGray" "grey4_white.tif libtiff DeviceGray" "grey16.tif gray16 DeviceGray" "rgb16.tif rgb16 DeviceRGB" \
           "lab.tif lab DeviceCMYK" "rgb.bmp rgb DeviceRGB" "palette.bmp rgb DeviceRGB" "rgb.tga rgb DeviceRGB"; do
  read -r name decode space <<<"$run"
  folder=()
  case "$decode" in
  rgb | gray) convert "$WORK/$name" -depth 8 "$decode:$WORK/samples.raw" ;;
  libtiff)
    tiff2rgba -n "$WORK/$name" "$WORK/rgb.tif"
    convert "$WORK/rgb.tif" -channel R -separate -depth 8 "gray:$WORK/samples.raw" ;;
  gray16 | rgb16)
    convert "$WORK/$name" -endian MSB -depth 16 "${decode%16}:$WORK/deep.raw"
    reduce16 "$WORK/deep.raw" "$WORK/samples.raw"
    # Grey goes to black one to one: there the reduction shows as it is.
    [ "$decode" = gray16 ] && gs_reference "$WORK/deep.raw" "$space" 16 "$WORK/gs16.cmyk" ;;
  lab)
    # A program folder with colour management to the CMYK output profile;
    # the TIFF's own samples (a and b signed) as lcms2's 8-bit L*a*b*.
    mkdir -p "$WORK/managed/profile/output"
    cp "$ICC/default_cmyk.icc" "$QM_BUILD_DIR/tests/fixtures/cms/pslabpcs.icm" "$WORK/managed/profile/output/"
    printf '%s\r\n' '[Color Controls]' 'ColorBlind=1' 'ICCProfileOut_CMYK="default_cmyk.icc" 1 1' \
      >"$WORK/managed/qmmarlo.ini"
    folder=(--folder "$WORK/managed")
    qm_lab_tiff_samples "$WORK/lab.tif" "$WORK/lab.raw"
    "$CMSREF" transform "$WORK/lab.raw" "$WORK/samples.raw" lab8 cmyk8 "$WORK/managed/profile/output/pslabpcs.icm" 3 \
      "$WORK/managed/profile/output/default_cmyk.icc" 1 ;;
  esac
  gs_reference "$WORK/samples.raw" "$space" 8 "$WORK/want.cmyk"
  if ! wine "$RIPCHECK" render "${folder[@]}" --dpi 300 --scale 20000 "$WORK/$name" "$WORK/out.pam" \
      </dev/null >/dev/null 2>"$WORK/err.txt"; then
    echo "FAIL the scaled $name was not rendered"; cat "$WORK/err.txt"; fail=1
  elif ! compare_bands "$WORK/out.pam" "$WORK/want.cmyk" 80 60; then
    echo "FAIL the scaled $name differs from its samples ($decode) drawn by Ghostscript"; fail=1
  elif [ -f "$WORK/gs16.cmyk" ] && ! python3 - "$WORK/out.pam" "$WORK/gs16.cmyk" <<'PY'; then
import sys
got = open(sys.argv[1], 'rb').read().split(b'ENDHDR\n', 1)[1]
want = open(sys.argv[2], 'rb').read()
worst = max(abs(a - b) for a, b in zip(got, want))
if worst > 1: print('%d levels from the 16-bit image' % worst); sys.exit(1)
PY
    echo "FAIL the scaled $name strays from Ghostscript's own 16-bit image"; fail=1
  else
    echo "ok   a 150 dpi $name at 300 dpi equals its samples ($decode) drawn at twice their size"
  fi
  rm -f "$WORK/gs16.cmyk"
done

# In an RGB run L*a*b* becomes RGB through the RGB output profile: the
# bands equal lcms2's conversion, each pixel doubled.
cp "$ICC/srgb.icc" "$WORK/managed/profile/output/"
printf '%s\r\n' '[Color Controls]' 'ColorBlind=1' 'ICCProfileOut_RGB="srgb.icc" 1 1' >"$WORK/managed/qmmarlo.ini"
"$CMSREF" transform "$WORK/lab.raw" "$WORK/samples.raw" lab8 rgb8 "$WORK/managed/profile/output/pslabpcs.icm" 3 \
  "$WORK/managed/profile/output/srgb.icc" 1
python3 - "$WORK/samples.raw" "$WORK/want.rgb" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(b''.join(d[((y // 2) * 40 + x // 2) * 3:][:3] for y in range(60) for x in range(80)))
PY
if ! wine "$RIPCHECK" render --folder "$WORK/managed" --colors rgb --dpi 300 --scale 20000 "$WORK/lab.tif" \
    "$WORK/out.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the scaled L*a*b* TIFF was not rendered in an RGB run"; cat "$WORK/err.txt"; fail=1
elif python3 -c "import sys; sys.exit(open(sys.argv[1], 'rb').read().split(b'ENDHDR\n', 1)[1] != open(sys.argv[2], 'rb').read())" \
    "$WORK/out.pam" "$WORK/want.rgb"; then
  echo "ok   a scaled L*a*b* TIFF in an RGB run equals lcms2's RGB of its samples, doubled"
else
  echo "FAIL the scaled L*a*b* TIFF in an RGB run differs from lcms2's RGB of its samples"; fail=1
fi

# L*a*b* without colour management cannot be converted.
if wine "$RIPCHECK" render --dpi 300 --scale 20000 "$WORK/lab.tif" "$WORK/out.pam" </dev/null >/dev/null 2>"$WORK/err.txt"; then
  echo "FAIL the L*a*b* TIFF was printed scaled without colour management"; fail=1
elif grep -q "cannot be converted to CMYK" "$WORK/err.txt"; then
  echo "ok   a scaled L*a*b* TIFF without colour management is refused with the message"
else
  echo "FAIL the scaled L*a*b* TIFF failed without the message"; cat "$WORK/err.txt"; fail=1
fi

# ---- a scaled image on a layout ----
qm_write_hp_printer_list "$WORK/prog"
printf '[Color Controls]\r\nInkDensity=100 100 100 100 100 100 100 100 100 100\r\nFinish=draft\r\nSharpness=0\r\n[JAWS]\r\nOutputType=printer\r\nTemporaryDirectory=%s\r\n[Printer Options]\r\nQMPName=Proofer\r\n' \
  "$(winepath -w "$WORK/prog/temp")" >"$WORK/prog/qmmarlo.ini"
convert -size 60x40 gradient:'#00ff40-#ff00c0' -colorspace CMYK -depth 8 -density 300 -units PixelsPerInch \
  -compress none "$WORK/sharp.tif"
convert "$WORK/cmyk.tif" -sample 200% -depth 8 "cmyk:$WORK/a.cmyk"
convert "$WORK/sharp.tif" -depth 8 "cmyk:$WORK/b.cmyk"
: >"$WORK/port.out"
ln -s "$WORK/port.out" "$LINK"
status=0
wine "$RIPCHECK" print --layout --folder "$WORK/prog" "$WORK/cmyk.tif" "$WORK/sharp.tif" </dev/null \
  >"$WORK/items.txt" 2>"$WORK/err.txt" || status=$?
rm -f "$LINK"
if [ $status != 0 ] || ! wine "$RTLDECODE" "Z:$WORK/port.out" "Z:$WORK/decoded" </dev/null >"$WORK/decode.txt" 2>&1; then
  echo "FAIL the layout with a scaled image did not print or decode"; cat "$WORK/err.txt" "$WORK/decode.txt"; fail=1
elif python3 - "$WORK" "$QM_SOURCE_DIR/colour/Screening.cpp" "$(dirname "$0")" <<'PY'
import sys
work, screening = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from ordered_dither import load_matrix, pbm
matrix = load_matrix(screening)
items = [list(map(int, l.split()[1:])) for l in open(work + '/items.txt') if l.startswith('item ')]
sizes = [(80, 60), (60, 40)]
if [tuple(i[2:4]) for i in items] != sizes:
    print('the items are %s, wanted sizes %s' % (items, sizes)); sys.exit(1)
planes = [pbm('%s/decoded_p1_%d.pbm' % (work, p)) for p in range(4)]  # K, C, M, Y
w, h = planes[0][0], planes[0][1]
rb = (w + 7) // 8
expect = [bytearray(rb * h) for _ in range(4)]
order = {0: 3, 1: 0, 2: 1, 3: 2}
for (x, y, iw, ih), name in zip(items, 'ab'):
    pixels = open('%s/%s.cmyk' % (work, name), 'rb').read()
    for r in range(ih):
        t = matrix[(y + r) & 15]
        for c in range(iw):
            px = pixels[(r * iw + c) * 4:(r * iw + c) * 4 + 4]
            for p in range(4):
                if t[(x + c) & 15] < px[order[p]]:
                    expect[p][(y + r) * rb + (x + c) // 8] |= 0x80 >> ((x + c) % 8)
bad = 0
for p in range(4):
    got = planes[p][2][:rb * h]
    if bytes(expect[p]) != got:
        i = next(i for i in range(rb * h) if got[i] != expect[p][i])
        print('plane %d differs first at row %d byte %d' % (p, i // rb, i % rb)); bad = 1
sys.exit(bad)
PY
then echo "ok   a 150 dpi TIFF on a layout prints doubled beside a 300 dpi one, both as their pixels"
else echo "FAIL the layout with a scaled image differs from the images' pixels"; cat "$WORK/items.txt"; fail=1; fi
exit $fail
