#!/usr/bin/env bash
# The stages of `ripcheck render` beyond the interpreter's bands:
# - raster jobs through the raster road: the rows the band renderer receives
#   equal the tools' own decoding of the generated reader fixtures;
# - --stage inks with a program folder: identity tables leave the bands as
#   they are (8-bit road, no InkDensity in the settings file) or widen them
#   exactly (12-bit road), RGB bands become their inverse without colour
#   management and black (also from raster jobs, Scitex CT's inverted inks
#   included), InkDensity scales its channel, and with colour management on
#   the inks equal the same bands converted through the same profiles by
#   `ripcheck convert` (which ripcheck_convert.sh checks against lcms2);
# - --stage screened: flat tints on 4096 x 512 patches diffused with the
#   coverage gamma off cover what the tint asks within 1 % and within 1 % of
#   Ghostscript's own error diffusion (tiffscaled4) of the same page; the
#   threshold matrices cover v/255 within 0.1 % and the ordered dither
#   exactly v/256; the same page twice gives the same dots;
# - a program folder without settings is refused.
set -euo pipefail
RIPCHECK="$1"
FIXTURES="$QM_BUILD_DIR/fixtures/readers"
ICC=/usr/share/color/icc/ghostscript
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail=0
source "$(dirname "$0")/../jobscripts.sh"

# render NAME ARGS...: ripcheck render, its messages shown on failure.
render() {
  local name="$1"
  shift
  if ! wine "$RIPCHECK" render "$@" 2>"$WORK/err.txt"; then
    bad "$name: ripcheck failed"
    cat "$WORK/err.txt"
    return 1
  fi
}

# ---- raster jobs: the rows as delivered against the reference decoding ----
for name in tiff_rgb_lzw tiff_rgb_packbits_mm tiff_bilevel tiff_cmyk tiff_palette tiff_grey16 tiff_lab \
            bmp_rgb24 bmp_bilevel tga_rgb_rle tga_top_down ppm_rgb ct_cmyk jpeg_rgb jpeg_grey jpeg_cmyk r104_cmyk; do
  line="$(grep "^name=$name " "$FIXTURES/cases.txt")" || { bad "$name: no such fixture"; continue; }
  file="$(sed 's/.* file=\([^ ]*\).*/\1/' <<<"$line")"
  ref="$(sed 's/.* ref=\([^ ]*\).*/\1/' <<<"$line")"
  render "raster $name" --band-height 7 "$FIXTURES/$file" "$WORK/got.pam" || continue
  if python3 - "$WORK/got.pam" "$FIXTURES/$ref" "$FIXTURES/$file" "$line" <<'PY'; then ok "raster $name"; else fail=1; fi
import sys
got, ref, job, case = sys.argv[1:5]
fields = dict(f.split('=', 1) for f in case.split())
data = open(got, 'rb').read()
end = data.index(b'ENDHDR\n') + 7
head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
width, height, depth, maxval = (int(head[k]) for k in (b'WIDTH', b'HEIGHT', b'DEPTH', b'MAXVAL'))
samples = data[end:]
reference = open(ref, 'rb').read()
rowbytes = len(reference) // height
planar = int(fields.get('kind', '0'), 16) & 1
big = open(job, 'rb').read(2) != b'II'
# The reference's stored rows in the PAM's form: interleaved samples, 16-bit
# samples most significant byte first, packed pixels one sample each.
want = bytearray()
for y in range(height):
    row = reference[y * rowbytes:(y + 1) * rowbytes]
    if maxval == 255:
        plane = rowbytes // depth
        for x in range(width):
            for p in range(depth):
                want.append(row[p * plane + x] if planar else row[x * depth + p])
    elif maxval == 65535:
        for i in range(width * depth):
            pair = row[2 * i:2 * i + 2]
            want += pair if big else pair[::-1]
    else:
        bits = maxval.bit_length()
        for x in range(width):
            at = x * bits
            want.append(row[at // 8] >> (8 - bits - at % 8) & maxval)
if bytes(want) != samples:
    diff = next(i for i in range(min(len(want), len(samples))) if want[i] != samples[i]) if len(want) == len(samples) else -1
    print('FAIL %s: %d samples, %d expected, first difference at %d' % (fields['name'], len(samples), len(want), diff))
    sys.exit(1)
PY
done

# ---- program folders ----
# folder NAME INI-LINES...: a program folder with its qmmarlo.ini and profiles.
folder() {
  local dir="$WORK/$1"
  shift
  mkdir -p "$dir/profile/input" "$dir/profile/output"
  cp "$ICC/default_cmyk.icc" "$dir/profile/input/"
  cp "$ICC/ps_cmyk.icc" "$dir/profile/output/"
  printf '%s\r\n' "$@" >"$dir/qmmarlo.ini"
}
DENSITY='InkDensity=100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00 100.00'
NOBLACK=('[RGB]' 'CMYKEnableBlack=0' 'EnableBlack=0')
# (smooth has no InkDensity: a missing key means full ink)
folder smooth '[Color Controls]' 'Finish=smooth' 'ColorBlind=0' "${NOBLACK[@]}"
folder draft '[Color Controls]' 'Finish=draft' 'ColorBlind=0' "$DENSITY" "${NOBLACK[@]}"
folder normal '[Color Controls]' 'Finish=normal' 'ColorBlind=0' "$DENSITY" "${NOBLACK[@]}" '[Misc]' 'EvenBetterGamma=1 10'
folder density '[Color Controls]' 'Finish=smooth' 'ColorBlind=0' \
  'InkDensity=100.00 100.00 100.00 50.00 100.00 100.00 100.00 100.00 100.00 100.00' "${NOBLACK[@]}"
folder managed '[Color Controls]' 'Finish=smooth' 'ColorBlind=1' "$DENSITY" \
  'ICCProfileIn_CMYKImage="default_cmyk.icc" 0 1' 'ICCProfileOut_CMYK="ps_cmyk.icc" 0 1' "${NOBLACK[@]}"

# A page of CMYK ramps, RGB and grey fills.
cat >"$WORK/ramps.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 256 64
0 1 255 { /i exch def i 255 div 0.2 1 i 255 div sub 0.6 setcmykcolor i 0 1 32 rectfill } for
0 1 255 { /i exch def 0 0 0 i 255 div setcmykcolor i 32 1 16 rectfill } for
0.2 0.5 0.9 setrgbcolor 0 48 128 16 rectfill
0.3 setgray 128 48 128 16 rectfill
showpage
PS
render "bands" "$WORK/ramps.ps" "$WORK/bands.pam"
render "inks smooth" --stage inks --folder "$WORK/smooth" "$WORK/ramps.ps" "$WORK/inks8.pam"
render "inks normal" --stage inks --folder "$WORK/normal" "$WORK/ramps.ps" "$WORK/inks12.pam"
render "inks density" --stage inks --folder "$WORK/density" "$WORK/ramps.ps" "$WORK/density.pam"
render "rgb bands" --colors rgb "$WORK/ramps.ps" "$WORK/rgbbands.pam"
render "rgb inks" --colors rgb --stage inks --folder "$WORK/smooth" "$WORK/ramps.ps" "$WORK/rgbinks.pam"
render "inks managed" --stage inks --folder "$WORK/managed" "$WORK/ramps.ps" "$WORK/managed.pam"
wine "$RIPCHECK" convert --in "$ICC/default_cmyk.icc" --out "$ICC/ps_cmyk.icc" "$WORK/bands.pam" "$WORK/converted.pam" \
  2>"$WORK/err.txt" || { bad "convert"; cat "$WORK/err.txt"; }
python3 - "$WORK" <<'PY' || fail=1
import sys
work = sys.argv[1]
def pam(name):
    data = open('%s/%s.pam' % (work, name), 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
    raw = data[end:]
    if int(head[b'MAXVAL']) > 255:
        raw = [raw[i] << 8 | raw[i + 1] for i in range(0, len(raw), 2)]
    return (int(head[b'WIDTH']), int(head[b'HEIGHT']), int(head[b'DEPTH']), int(head[b'MAXVAL'])), list(raw)
failed = False
def check(name, good):
    global failed
    print(('ok   ' if good else 'FAIL ') + name)
    failed = failed or not good
shape, bands = pam('bands')
check('bands are CMYK 256 x 64', shape == (256, 64, 4, 255))
s8, inks8 = pam('inks8')
check('identity tables leave the 8-bit inks as the bands', s8 == shape and inks8 == bands)
s12, inks12 = pam('inks12')
check('the 12-bit road widens every ink exactly',
      s12 == (256, 64, 4, 4095) and inks12 == [v << 4 | v >> 4 for v in bands])
sd, density = pam('density')
check('InkDensity 50 % halves black and no other ink',
      sd == shape and all((d in (b // 2, (b + 1) // 2)) if i % 4 == 3 else d == b
                          for i, (b, d) in enumerate(zip(bands, density))))
check('InkDensity 50 % takes full black to 128', 128 in density[3::4] and max(density[3::4]) == 128)
sr, rgb = pam('rgbbands')
si, rgbinks = pam('rgbinks')
check('RGB bands become inverted inks without black', sr == (256, 64, 3, 255) and si == shape and
      rgbinks == [255 - rgb[3 * (i // 4) + i % 4] if i % 4 < 3 else 0 for i in range(len(rgbinks))])
sm, managed = pam('managed')
sc, converted = pam('converted')
check('colour-managed inks equal the bands through the same profiles', sm == shape and managed == converted)
check('colour management changed the inks', managed != bands)
sys.exit(1 if failed else 0)
PY

# ---- screened: flat tints against the expected coverage and Ghostscript ----
# Five 4096 x 512 patches, a different tint in each channel of each patch.
cat >"$WORK/tints.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 4096 2560
<< /PageSize [4096 2560] >> setpagedevice
/t [13 51 128 191 242] def
0 1 4 { /i exch def
  t i get 255 div t i 1 add 5 mod get 255 div t i 2 add 5 mod get 255 div t i 3 add 5 mod get 255 div setcmykcolor
  0 i 512 mul 4096 512 rectfill } for
showpage
PS
render "screened tints" --stage screened --folder "$WORK/normal" "$WORK/tints.ps" "$WORK/dots.pam"
render "screened tints again" --stage screened --folder "$WORK/normal" "$WORK/tints.ps" "$WORK/dots2.pam"
render "threshold tints" --stage screened --folder "$WORK/smooth" "$WORK/tints.ps" "$WORK/threshold.pam"
render "dithered tints" --stage screened --folder "$WORK/draft" "$WORK/tints.ps" "$WORK/dither.pam"
cmp -s "$WORK/dots.pam" "$WORK/dots2.pam" && ok "the same page twice gives the same dots" || bad "the dots of two runs differ"
gs -q -dSAFER -sDEVICE=tiffscaled4 -dDownScaleFactor=1 -sCompression=none -r72 -o "$WORK/gs.tif" "$WORK/tints.ps"
gs -q -dSAFER -sDEVICE=pamcmyk32 -r72 -o "$WORK/tints.pam" "$WORK/tints.ps"
python3 - "$WORK" <<'PY' || fail=1
import struct, sys
work = sys.argv[1]
W, H, P = 4096, 512, 5
def pam(path):
    data = open(path, 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
    return int(head[b'WIDTH']), int(head[b'HEIGHT']), int(head[b'MAXVAL']), data[end:]
w, h, maxval, dots = pam(work + '/dots.pam')
_, _, _, tints = pam(work + '/tints.pam')
failed = w != W or h != H * P or maxval != 1
# Ghostscript's dots: one strip set of chunky 1-bit CMYK rows.
tif = open(work + '/gs.tif', 'rb').read()
order = '<' if tif[:2] == b'II' else '>'
ifd = struct.unpack(order + 'I', tif[4:8])[0]
tags = {}
for i in range(struct.unpack(order + 'H', tif[ifd:ifd + 2])[0]):
    tag, typ, n, value = struct.unpack(order + 'HHII', tif[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
    if typ not in (3, 4):
        continue
    size = 2 if typ == 3 else 4
    raw = tif[ifd + 10 + 12 * i:ifd + 10 + 12 * i + n * size] if n * size <= 4 else tif[value:value + n * size]
    tags[tag] = struct.unpack(order + ('H' if size == 2 else 'I') * n, raw)
gsrows = b''.join(tif[o:o + c] for o, c in zip(tags[273], tags[279]))
rowbytes = W // 2
for p in range(P):
    area = dots[p * H * W * 4:(p + 1) * H * W * 4]
    strip = gsrows[p * H * rowbytes:(p + 1) * H * rowbytes]
    for ch in range(4):
        v = tints[(p * H * W + 1000) * 4 + ch]
        expected = (v << 4 | v >> 4) / 4095.0
        ours = area[ch::4].count(1) / float(W * H)
        table = bytes(((b >> (7 - ch)) & 1) + ((b >> (3 - ch)) & 1) for b in range(256))
        theirs = sum(strip.translate(table)) / float(W * H)
        good = abs(ours - expected) <= 0.01 and abs(ours - theirs) <= 0.01
        print('%s tint %3d channel %d: coverage %.4f, expected %.4f, Ghostscript %.4f'
              % ('ok  ' if good else 'FAIL', v, ch, ours, expected, theirs))
        failed = failed or not good
# The threshold matrices cover v/255 within 0.1 %; the ordered dither covers
# exactly v of every 256 pixels (each patch holds whole 16 x 16 tiles).
for name, want, tolerance in (('threshold', lambda v: v / 255.0, 0.001), ('dither', lambda v: v / 256.0, 0)):
    w, h, maxval, screened = pam('%s/%s.pam' % (work, name))
    good = (w, h, maxval) == (W, H * P, 1)
    for p in range(P):
        area = screened[p * H * W * 4:(p + 1) * H * W * 4]
        for ch in range(4):
            v = tints[(p * H * W + 1000) * 4 + ch]
            got = area[ch::4].count(1) / float(W * H)
            good = good and abs(got - want(v)) <= tolerance
    print('%s %s screening covers its tints' % ('ok  ' if good else 'FAIL', name))
    failed = failed or not good
sys.exit(1 if failed else 0)
PY

# Raster jobs through the colour stage (12-bit road, no colour management,
# no black): RGB rows invert, CMYK rows keep their inks, Scitex CT rows
# (stored as inverted inks) invert; 16-bit RGB rows are narrowed to bytes
# first (rounded from the ninth bit), then invert.
for pair in tiff_rgb_lzw:rgb tiff_rgb16_lzw_predictor:rgb16 tiff_cmyk:same ct_cmyk:invert; do
  name="${pair%%:*}" rule="${pair#*:}"
  file="$(grep "^name=$name " "$FIXTURES/cases.txt" | sed 's/.* file=\([^ ]*\).*/\1/')"
  render "raster bands $name" "$FIXTURES/$file" "$WORK/rb.pam" || continue
  render "raster inks $name" --stage inks --folder "$WORK/normal" "$FIXTURES/$file" "$WORK/ri.pam" || continue
  if python3 - "$WORK/rb.pam" "$WORK/ri.pam" "$rule" <<'PY'; then ok "raster inks $name ($rule)"; else bad "raster inks $name ($rule)"; fi
import sys
def pam(path):
    data = open(path, 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    head = dict(l.split(b' ', 1) for l in data[:end].split(b'\n')[1:-2])
    raw = data[end:]
    if int(head[b'MAXVAL']) > 255:
        raw = [raw[i] << 8 | raw[i + 1] for i in range(0, len(raw), 2)]
    return int(head[b'DEPTH']), list(raw)
(depth, bands), (inkDepth, inks) = pam(sys.argv[1]), pam(sys.argv[2])
rule = sys.argv[3]
pixels = len(bands) // depth
if rule == 'rgb16':
    bands = [min(255, (v >> 8) + ((v & 255) >= 128)) for v in bands]
    rule = 'rgb'
if rule == 'rgb':
    want = [255 - bands[3 * (i // 4) + i % 4] if i % 4 < 3 else 0 for i in range(4 * pixels)]
else:
    want = [255 - v if rule == 'invert' else v for v in bands]
sys.exit(0 if inkDepth == 4 and inks == [v << 4 | v >> 4 for v in want] else 1)
PY
done

# A program folder without settings is refused.
mkdir -p "$WORK/empty"
if wine "$RIPCHECK" render --stage inks --folder "$WORK/empty" "$WORK/ramps.ps" "$WORK/x.pam" 2>"$WORK/err.txt"; then
  bad "a folder without qmmarlo.ini was taken"
elif grep -q "qmmarlo.ini" "$WORK/err.txt"; then ok "a folder without qmmarlo.ini is refused"
else bad "no reason for the refused folder"; cat "$WORK/err.txt"; fi
exit $fail
